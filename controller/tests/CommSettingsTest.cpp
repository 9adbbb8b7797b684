/*
 * Tests the communication password and the service address and port against real profile files in
 * a temporary directory. The settings live in process memory as well as in g_property, so a
 * restart is played by opening another profile and calling the Init functions again. Local
 * addresses come from a FakeAddressSource, which keeps the results independent of the machine
 * running the tests.
 */
#include "FakeAddressSource.h"

#include "controller/CommSettings.h"
#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A private profile and key file for each test.
class CommSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its directory.
        ASSERT_TRUE(dir.isValid());
        SetDataProtectionKeyFile(dir.filePath(QStringLiteral("datakey.bin")));
        UseProfile(QStringLiteral("profile.xml"));
    }
    void TearDown() override
    {
        // TearDown runs before the dir member is destroyed, so the profile is let go while its
        // directory still exists.
        g_property.Uninitialize();
        SetDataProtectionKeyFile(QString());
    }

    // Switches g_property to another file but leaves the settings already held in memory; those
    // change only when a test calls an Init or Set function. A failed ASSERT in here leaves this
    // helper, not the calling test.
    void UseProfile(const QString& name)
    {
        ASSERT_EQ(g_property.Initialize(dir.filePath(name)), 1);
    }

    // The profile file as text (written as UTF-16LE with a byte-order mark).
    QString ProfileText(const QString& name = QStringLiteral("profile.xml")) const
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // Skips the two-byte mark; the rest is two bytes per character, hence the halved size.
        // Reading it in place as char16_t relies on a little-endian host.
        const QByteArray bytes = file.readAll().mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    // Reads through g_property rather than the file. Result codes are ignored, so a missing key
    // comes back as an empty text.
    static QString Stored(const char* container, const char* key)
    {
        QString value;
        g_property.FindContainer(QString::fromLatin1(container), 1);
        g_property.GetProperty(QString::fromLatin1(key), value);
        return value;
    }

    // SetProperty names no container, so FindContainer must select it first.
    static void Store(const char* container, const char* key, const QString& value)
    {
        ASSERT_EQ(g_property.FindContainer(QString::fromLatin1(container), 1), 1);
        ASSERT_EQ(g_property.SetProperty(QString::fromLatin1(key), value), 1);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CommSettingsTest, PasswordSurvivesARestartWithoutAppearingInClear)
{
    InitCommPassword();
    // Kept in a variable rather than written as a number, so the test holds whatever the built-in
    // default is.
    const quint16 factory = GetCommPassword();
    EXPECT_EQ(factory, GetDefaultCommPassword());

    SetCommPassword(0xBEEF); // 48879
    EXPECT_EQ(GetCommPassword(), 0xBEEF);
    // Read without a Flush, so SetCommPassword itself must have brought the value to the file.
    const QString text = ProfileText();
    ASSERT_TRUE(text.contains(QStringLiteral("CommPass=\"$enc1$"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("48879")));

    // Another profile without a password brings the default back...
    UseProfile(QStringLiteral("other.xml"));
    // Memory still holds 0xBEEF here, so the default can only return if InitCommPassword
    // overwrites it.
    InitCommPassword();
    EXPECT_EQ(GetCommPassword(), factory);
    // ...and the first one restores the stored password.
    UseProfile(QStringLiteral("profile.xml"));
    InitCommPassword();
    EXPECT_EQ(GetCommPassword(), 0xBEEF);
}

TEST_F(CommSettingsTest, ClearPasswordsOfOlderProfilesAreReadAndThenKeptProtected)
{
    // A clear password is plain decimal text: 4660 is 0x1234.
    Store("System", "DefaultCommPass", QStringLiteral("4660"));
    InitCommPassword();
    EXPECT_EQ(GetDefaultCommPassword(), 0x1234);
    EXPECT_EQ(GetCommPassword(), 0x1234) << "the configured default is in force while none is stored";

    // 70000 is 0x11170, and its low 16 bits are 0x1170, which is 4464.
    Store("System", "CommPass", QStringLiteral("70000")); // low 16 bits count
    InitCommPassword();
    EXPECT_EQ(GetCommPassword(), quint16(70000 & 0xFFFF));
    // Loading alone has rewritten both clear values in protected form; no setter was called.
    EXPECT_TRUE(Stored("System", "CommPass").startsWith(QStringLiteral("$enc1$")));
    EXPECT_TRUE(Stored("System", "DefaultCommPass").startsWith(QStringLiteral("$enc1$")));
    // Brings pending changes to the file, as the checks below read the file and not g_property.
    g_property.Flush();
    EXPECT_FALSE(ProfileText().contains(QStringLiteral("70000")));
    EXPECT_FALSE(ProfileText().contains(QStringLiteral("4660")));
}

TEST_F(CommSettingsTest, RefusedOrUnreadablePasswordLeavesThePasswordInForce)
{
    SetCommPassword(0x0102);
    ASSERT_EQ(GetCommPassword(), 0x0102);

    // An altered stored value is ignored: the default is in force.
    const QString good = Stored("System", "CommPass");
    // The prefix marks the text as protected, so it must not be taken for a clear decimal number.
    Store("System", "CommPass", QStringLiteral("$enc1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="));
    InitCommPassword();
    // The 0x0102 still in memory does not survive: an unreadable stored value counts as none.
    EXPECT_EQ(GetCommPassword(), GetDefaultCommPassword());
    // Puts back a password that differs from the default, so the failed writes below show whether
    // the old one is kept.
    Store("System", "CommPass", good);
    InitCommPassword();
    ASSERT_EQ(GetCommPassword(), 0x0102);

    // A damaged key file makes the write fail.
    {
        // The inner scope closes the file, which brings the short content to disk before the next
        // password is stored.
        QFile damaged(dir.filePath(QStringLiteral("datakey.bin")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("short");
    }
    // The new password takes effect only if it could be stored; otherwise memory and profile would
    // disagree after a restart.
    SetCommPassword(0x0304);
    EXPECT_EQ(GetCommPassword(), 0x0102);

    // No profile at all.
    g_property.Uninitialize();
    SetCommPassword(0x0506);
    EXPECT_EQ(GetCommPassword(), 0x0102);
}

namespace {
// One start of the service: the local addresses, the stored keys and the outcome. Result 0 means
// both stored values serve, -2 that a default stood in for at least one, -3 that the stored
// interface is not a local address, and -1 that no fixed address exists. When several apply, -1
// goes before -3 and -3 before -2, and address and port are set in each case.
struct APCase
{
    const char* what;
    std::vector<std::pair<const char*, bool>> local; // address, leased
    const char* storedInterface;                      // dotted; null: no key
    const char* storedPort;                           // null: no key
    int result;
    const char* interface;
    quint16 port;
};
} // namespace

TEST_F(CommSettingsTest, ServiceParametersResolveAgainstTheLocalAddresses)
{
    const APCase cases[] = {
        {"valid stored interface", {{"10.0.0.5", false}, {"192.168.1.10", false}}, "192.168.1.10", "6000", 0, "192.168.1.10", 6000},
        {"nothing stored: defaults", {{"192.168.1.10", false}, {"10.0.0.5", false}}, nullptr, nullptr, -2, "192.168.1.10", 50003},
        {"port missing", {{"192.168.1.10", false}}, "192.168.1.10", nullptr, -2, "192.168.1.10", 50003},
        {"interface missing", {{"192.168.1.10", false}}, nullptr, "6000", -2, "192.168.1.10", 6000},
        {"any interface", {{"192.168.1.10", false}}, "255.255.255.255", "6000", -2, "192.168.1.10", 6000},
        {"interface vanished", {{"192.168.1.10", false}}, "10.9.9.9", "6000", -3, "10.9.9.9", 6000},
        {"vanished, port missing", {{"192.168.1.10", false}}, "10.9.9.9", nullptr, -3, "10.9.9.9", 50003},
        {"no interface", {}, nullptr, nullptr, -1, "0.0.0.0", 50003},
        {"no interface, stored kept", {}, "192.168.1.10", "6000", -1, "192.168.1.10", 6000},
        {"only a leased address", {{"192.168.1.10", true}}, nullptr, nullptr, -1, "0.0.0.0", 50003},
        {"port low 16 bits", {{"192.168.1.10", false}}, "192.168.1.10", "65537", 0, "192.168.1.10", 1},
    };
    int n = 0;
    for (const APCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear what the previous case left in memory, then load this case's profile.
        UseProfile(QStringLiteral("scratch.xml"));
        // Done in the scratch profile because the setter also stores what it is given, which would
        // add keys that some cases need to be absent.
        SetAPServiceParam(0, 0);
        const QString name = QStringLiteral("case%1.xml").arg(n++);
        UseProfile(name);
        // Stored as the profile keeps an address: one unsigned decimal number.
        auto resolve = [](const char* dotted) { return QString::number(FakeAddressSource::Address(dotted)); };
        if (c.storedInterface)
            Store("Options", "APNetInterface", resolve(c.storedInterface));
        if (c.storedPort)
            Store("Options", "APPort", QString::fromLatin1(c.storedPort));

        FakeAddressSource source;
        for (const auto& [address, leased] : c.local)
            source.Add("eth0", address, leased);

        EXPECT_EQ(InitAPServiceParam(), c.result);
        quint32 address = 1;
        quint16 port = 1;
        GetAPServiceParam(address, port);
        EXPECT_EQ(address, FakeAddressSource::Address(c.interface));
        EXPECT_EQ(port, c.port);
        // Resolving writes nothing: the caller stores the defaults when it wants them.
        EXPECT_EQ(Stored("Options", "APNetInterface"), c.storedInterface ? resolve(c.storedInterface) : QString());
        EXPECT_EQ(Stored("Options", "APPort"), c.storedPort ? QString::fromLatin1(c.storedPort) : QString());
    }
}

TEST_F(CommSettingsTest, StoredServiceParametersAreResolvedAfterARestart)
{
    FakeAddressSource source;
    source.Add("eth0", "192.168.1.10");
    const quint32 address = FakeAddressSource::Address("192.168.1.10");
    EXPECT_EQ(SetAPServiceParam(address, 50010), 0);
    EXPECT_TRUE(ProfileText().contains(QStringLiteral("APNetInterface=\"%1\"").arg(address)));
    EXPECT_TRUE(ProfileText().contains(QStringLiteral("APPort=\"50010\"")));

    UseProfile(QStringLiteral("scratch.xml"));
    // Overwrites the values in memory, so those read back below can only come from profile.xml.
    SetAPServiceParam(0, 0);
    UseProfile(QStringLiteral("profile.xml"));
    EXPECT_EQ(InitAPServiceParam(), 0);
    quint32 storedAddress = 0;
    quint16 port = 0;
    GetAPServiceParam(storedAddress, port);
    EXPECT_EQ(storedAddress, address);
    EXPECT_EQ(port, 50010);
}
