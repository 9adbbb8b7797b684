// Mail settings: row 1 of SMTPServer with the password protected, the plug-in's copy, a missing
// row and a password an older database holds in clear.
#include "ServiceTestSupport.h"

#include "access/service/MailSettings.h"
#include "core/crypto/DataProtection.h"

#include <QDir>

namespace access_test {
namespace {

// Saves and reads the mail settings and compares three places: the caller's record, the SMTPServer
// row and the copy held in memory. The password is readable in the record but sealed in the row.
// Both the in-memory copy and the key file path outlive a single test, so SetUp and TearDown reset
// them around the database's own set-up and tear-down. Tests that need a real read from the row
// drop the copy first.
class MailSettings : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
        ResetMailSettingsCopy();
        settings.EnableEvent = 1;
        settings.Server = QStringLiteral("mail.example.org");
        settings.Port = 587;
        settings.Account = QStringLiteral("alarms");
        settings.Password = QStringLiteral("s3cret'pw");
        settings.NotifyMail1 = QStringLiteral("guard@example.org");
        settings.NotifyMail3 = QStringLiteral("chief@example.org");
    }
    void TearDown() override
    {
        ResetMailSettingsCopy();
        SetDataProtectionKeyFile(QString());
        ServiceDatabase::TearDown();
    }

    CMailSettings settings;
};

TEST_F(MailSettings, SavedSettingsComeBackWithThePasswordStoredProtected)
{
    ASSERT_EQ(settings.MailSettingsSave(), 0);
    EXPECT_EQ(MailSettingsCopy(), settings);
    const QString stored = Text(QStringLiteral("SELECT Password FROM SMTPServer WHERE SmtpID = 1"));
    // The prefix marks a sealed value, and the next check makes sure the clear text isn't simply
    // stored behind it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$enc1$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    // NotifyMail2 was never set. A NULL would not match = '' in SQL, so a count of 1 shows that an
    // empty text was stored.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SMTPServer WHERE NotifyMail2 = ''")), 1) << "no NULL";

    // Without this the copy left by the save would satisfy the last comparison, even if the read
    // didn't refresh it.
    ResetMailSettingsCopy();
    CMailSettings read;
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_EQ(read, settings);
    EXPECT_EQ(MailSettingsCopy(), settings);

    // An empty password stays empty.
    settings.Password.clear();
    ASSERT_EQ(settings.MailSettingsSave(), 0);
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_TRUE(read.Password.isEmpty());
}

TEST_F(MailSettings, AMissingRowReadsAsTheCopyAndIsCreatedBySaving)
{
    Exec(QStringLiteral("DELETE FROM SMTPServer"));
    // Starts filled, so that equality with the defaults shows the read overwrote every field. The
    // copy itself was reset in SetUp and holds the defaults.
    CMailSettings read = settings;
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_EQ(read, CMailSettings()) << "the defaults";
    EXPECT_EQ(read.Port, 25);

    ASSERT_EQ(settings.MailSettingsSave(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SMTPServer WHERE SmtpID = 1")), 1);
    ResetMailSettingsCopy();
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_EQ(read, settings);
}

TEST_F(MailSettings, AClearPasswordOfAnOlderDatabaseIsReadAndProtectedOnTheNextSave)
{
    Exec(QStringLiteral("UPDATE SMTPServer SET Password = 'plain-old' WHERE SmtpID = 1"));
    CMailSettings read;
    ASSERT_EQ(MailSettingsGet(read), 0);
    // Without the "$enc1$" prefix the value is taken as it stands, and the save below seals it.
    EXPECT_EQ(read.Password, QStringLiteral("plain-old"));
    ASSERT_EQ(read.MailSettingsSave(), 0);
    EXPECT_TRUE(Text(QStringLiteral("SELECT Password FROM SMTPServer WHERE SmtpID = 1")).startsWith(QStringLiteral("$enc1$")));

    // A value sealed under another installation's key reads as no password.
    SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("otherkey.bin")));
    // The read still succeeds: a password that can't be unsealed comes back empty and is not
    // reported as an error.
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_TRUE(read.Password.isEmpty());
}

} // namespace
} // namespace access_test
