/*
 * Checks that secrets sealed by ProtectSecret come back unchanged through UnprotectSecret, and
 * that an altered value or a damaged key file is refused. The key file's path is state shared by
 * both calls: the fixture points it into a fresh temporary folder before a test and resets it
 * afterwards. The first sealing creates the key file there, so a test can inspect the file, damage
 * it or switch to another one between sealing and opening.
 */
#include "core/crypto/DataProtection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class DataProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetDataProtectionKeyFile(KeyFile());
    }
    // The path must not go on pointing into dir, whose folder is deleted with the fixture, after
    // TearDown has run.
    void TearDown() override { SetDataProtectionKeyFile(QString()); }

    QString KeyFile() const { return dir.filePath(QStringLiteral("keys/datakey.bin")); }

    QTemporaryDir dir;
};

QString Unprotected(const QString& stored, bool* ok)
{
    // The preset marker shows whether a refused call wrote to its output: the refusal cases expect
    // to get "untouched" back.
    QString clear = QStringLiteral("untouched");
    *ok = UnprotectSecret(stored, &clear);
    return clear;
}

} // namespace

TEST_F(DataProtectionTest, RoundTripsAndCreatesAPrivateKeyFileOnFirstUse)
{
    ASSERT_FALSE(QFile::exists(KeyFile()));
    for (const QString& secret : {QStringLiteral("12345"), QString(), QStringLiteral("pässwörd \"<&>\" 密码")}) {
        const QString stored = ProtectSecret(secret);
        ASSERT_TRUE(stored.startsWith(QStringLiteral("$enc1$"))) << stored.toStdString();
        // The empty secret is left out because any string contains the empty string.
        EXPECT_FALSE(!secret.isEmpty() && stored.contains(secret));
        bool ok = false;
        EXPECT_EQ(Unprotected(stored, &ok), secret);
        EXPECT_TRUE(ok);
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(KeyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    // A fresh nonce every time: equal secrets do not give equal stored values.
    EXPECT_NE(ProtectSecret(QStringLiteral("same")), ProtectSecret(QStringLiteral("same")));
}

TEST_F(DataProtectionTest, LegacyClearValueIsReadAsItStands)
{
    for (const QString& legacy : {QStringLiteral("4660"), QString(), QStringLiteral("enc1$abc")}) {
        bool ok = false;
        EXPECT_EQ(Unprotected(legacy, &ok), legacy);
        EXPECT_TRUE(ok);
    }
    EXPECT_FALSE(QFile::exists(KeyFile())) << "reading clear text needs no key";
}

TEST_F(DataProtectionTest, AlteredOrForeignValueIsRefused)
{
    const QString stored = ProtectSecret(QStringLiteral("4660"));
    ASSERT_FALSE(stored.isEmpty());
    // mid(6) drops the six characters of "$enc1$", leaving the Base64 text of the sealed bytes.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(6).toLatin1());

    auto withSealed = [](QByteArray bytes) { return QStringLiteral("$enc1$") + QString::fromLatin1(bytes.toBase64()); };
    QByteArray flippedBody = sealed;
    flippedBody[12] = char(flippedBody[12] ^ 0x01);
    QByteArray flippedTag = sealed;
    flippedTag[sealed.size() - 1] = char(flippedTag[sealed.size() - 1] ^ 0x80);

    const struct {
        const char* what;
        QString value;
    } cases[] = {
        {"ciphertext bit flipped", withSealed(flippedBody)},
        {"tag bit flipped", withSealed(flippedTag)},
        {"truncated", withSealed(sealed.left(sealed.size() - 1))},
        {"shorter than nonce and tag", withSealed(sealed.left(27))},
        {"not Base64", QStringLiteral("$enc1$@@not*base64@@")},
        {"empty body", QStringLiteral("$enc1$")},
    };
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(Unprotected(c.value, &ok), QStringLiteral("untouched")) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }

    // Sealed under another installation's key.
    QTemporaryDir other;
    SetDataProtectionKeyFile(other.filePath(QStringLiteral("datakey.bin")));
    const QString foreign = ProtectSecret(QStringLiteral("4660"));
    // The first key file has to be back in place before the foreign value is opened; under its own
    // key the value would open normally.
    SetDataProtectionKeyFile(KeyFile());
    bool ok = true;
    Unprotected(foreign, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(DataProtectionTest, DamagedKeyFileIsNeitherUsedNorReplaced)
{
    const QString stored = ProtectSecret(QStringLiteral("4660"));
    QFile file(KeyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("short");
    file.close();

    bool ok = true;
    Unprotected(stored, &ok);
    EXPECT_FALSE(ok);
    // An empty result is how a failed sealing shows itself. A real sealed value has at least the
    // "$enc1$" prefix, even for an empty secret.
    EXPECT_TRUE(ProtectSecret(QStringLiteral("4660")).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("short"));
}
