/*
 * Keeps the communication password and the address and port of the anti-passback service in
 * process-wide atomics, with the profile as their lasting store. The Init functions copy the
 * profile into the atomics, the Set functions write the profile first and then the atomics, and
 * the getters read memory alone. Profile access goes through the current container of g_property,
 * so a container is selected before a key is read or written. Passwords pass through
 * UnprotectSecret on the way in and ProtectSecret on the way out. Until the Init functions have
 * run, the getters return the factory password and zeros.
 */
#include "controller/CommSettings.h"

#include "controller/LocalInterfaces.h"
#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace {

// Factory value of the communication password (what new controllers and the simulator
// carry), used until the profile names another.
constexpr quint16 kFactoryCommPassword = 0x0000;

constexpr char kSystemContainer[] = "System";
constexpr char kCommPassKey[] = "CommPass";
constexpr char kDefaultCommPassKey[] = "DefaultCommPass";
constexpr char kOptionsContainer[] = "Options";
constexpr char kAPInterfaceKey[] = "APNetInterface";
constexpr char kAPPortKey[] = "APPort";

// Both values mean that no particular address is configured; InitAPServiceParam then takes the
// first local one.
constexpr quint32 kNoInterface = 0;
constexpr quint32 kAnyInterface = 0xFFFFFFFF;

std::atomic<quint16> g_defaultCommPassword{kFactoryCommPassword};
std::atomic<quint16> g_commPassword{kFactoryCommPassword};
std::atomic<quint32> g_apInterface{0};
std::atomic<quint16> g_apPort{0};

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Clear and Protected both deliver a password; Absent and Unreadable leave the caller's variable
// as it was.
enum class StoredPassword { Absent, Clear, Protected, Unreadable };

// Reads a password of the current container: protected, or clear text from older versions.
StoredPassword ReadPassword(const char* key, quint16* password)
{
    QString stored;
    if (!g_property.GetProperty(Key(key), stored))
        return StoredPassword::Absent;
    // The caller's variable is written only after this succeeds, so a fallback placed there
    // beforehand survives a failure.
    QString clear;
    if (!UnprotectSecret(stored, &clear)) {
        qWarning("The stored %s setting cannot be read; it is ignored.", key);
        return StoredPassword::Unreadable;
    }
    *password = quint16(ProfileTextToDWORD(clear) & 0xFFFF);
    // Text that comes back unchanged was not protected, which is how clear values are recognised.
    return clear == stored ? StoredPassword::Clear : StoredPassword::Protected;
}

bool WritePassword(const char* key, quint16 password)
{
    // The password is stored as decimal text, the form ReadPassword parses. An empty result counts
    // as a failure, so it does not overwrite the stored value.
    const QString stored = ProtectSecret(QString::number(password));
    return !stored.isEmpty() && g_property.SetProperty(Key(key), stored) == 1;
}

// Reads the password of the current container; a clear value (from an older version, or
// typed in by an installer) is stored protected from now on.
bool LoadPassword(const char* key, quint16* password)
{
    switch (ReadPassword(key, password)) {
    case StoredPassword::Clear:
        // The result is ignored on purpose of use: the password just read is valid even if storing
        // it protected fails.
        WritePassword(key, *password);
        return true;
    case StoredPassword::Protected:
        return true;
    case StoredPassword::Absent:
    case StoredPassword::Unreadable:
        break;
    }
    return false;
}

} // namespace

quint16 GetDefaultCommPassword()
{
    return g_defaultCommPassword;
}

void InitCommPassword()
{
    if (!g_property.FindContainer(Key(kSystemContainer), 1))
        return;
    // The default is read first because it seeds the password. With DefaultCommPass 1234 and no
    // CommPass, both end up as 1234.
    quint16 defaultPassword = kFactoryCommPassword;
    LoadPassword(kDefaultCommPassKey, &defaultPassword);
    quint16 password = defaultPassword;
    LoadPassword(kCommPassKey, &password);
    g_defaultCommPassword = defaultPassword;
    g_commPassword = password;
}

void SetCommPassword(quint16 password)
{
    if (!g_property.FindContainer(Key(kSystemContainer), 1) || !WritePassword(kCommPassKey, password))
        return;
    g_commPassword = password;
    g_property.Flush();
}

quint16 GetCommPassword()
{
    return g_commPassword;
}

int InitAPServiceParam()
{
    QList<tagNetInterface> local;
    GetLocalIP(local);

    if (g_property.FindContainer(Key(kOptionsContainer), 1)) {
        // A key that cannot be read leaves its atomic alone, so on a repeated call the earlier
        // value stays in force.
        quint32 value = 0;
        if (g_property.GetProperty(Key(kAPInterfaceKey), value))
            g_apInterface = value;
        if (g_property.GetProperty(Key(kAPPortKey), value))
            g_apPort = quint16(value & 0xFFFF);
    }

    int result = kAPServiceResolved;
    const quint32 chosen = g_apInterface;
    if (chosen != kNoInterface && chosen != kAnyInterface) {
        const bool present = std::any_of(local.cbegin(), local.cend(),
                                         [chosen](const tagNetInterface& entry) { return entry.address == chosen; });
        // A configured address that is not present is reported but stays in g_apInterface; no
        // other address is substituted.
        result = present ? kAPServiceResolved : kAPServiceInterfaceGone;
    } else {
        if (!local.isEmpty())
            g_apInterface = local.first().address;
        result = kAPServiceDefaultsTaken;
    }
    if (g_apPort == 0) {
        g_apPort = kDefaultAPServicePort;
        // The missing interface is the more important news: with that and port 0, the port becomes
        // 50003 but the result remains kAPServiceInterfaceGone.
        if (result == kAPServiceResolved)
            result = kAPServiceDefaultsTaken;
    }
    // Checked last so that it overrides the results chosen above.
    if (local.isEmpty())
        result = kAPServiceNoInterface;
    return result;
}

void GetAPServiceParam(quint32& address, quint16& port)
{
    address = g_apInterface;
    port = g_apPort;
}

int SetAPServiceParam(quint32 address, quint16 port)
{
    if (!g_property.FindContainer(Key(kOptionsContainer), 1))
        return 0;
    // The two values succeed or fail independently, and one flush covers both. A stored port of 0
    // is replaced by the default port at the next InitAPServiceParam.
    bool stored = false;
    if (g_property.SetProperty(Key(kAPInterfaceKey), uint32_t(address))) {
        g_apInterface = address;
        stored = true;
    }
    if (g_property.SetProperty(Key(kAPPortKey), uint32_t(port))) {
        g_apPort = port;
        stored = true;
    }
    if (stored)
        g_property.Flush();
    return 0;
}
