/*
 * Tests reading and saving the care settings when the row is missing, through a full round trip,
 * and when the database cannot be opened. The fixture adds a data protection key file and a
 * cleared settings copy to the attendance database fixture.
 */
#include "AtTestSupport.h"

#include "attendance/engine/CareSettings.h"
#include "core/crypto/DataProtection.h"

namespace {

class CareSettingsTest : public AtDatabaseTest {
protected:
    void SetUp() override
    {
        AtDatabaseTest::SetUp();
        SetDataProtectionKeyFile(Path(QStringLiteral("datakey.bin")));
        ResetCareSettingsCopy();
    }
    void TearDown() override
    {
        // The last test shows that settings outlive the database connection, so the copy is
        // cleared around each test to keep it from reaching the next one.
        ResetCareSettingsCopy();
        SetDataProtectionKeyFile(QString());
        AtDatabaseTest::TearDown();
    }
};

CCareSettings Filled()
{
    CCareSettings s;
    s.EnableCare = 1;
    s.ArriveTime = MakeClock(8, 45);
    // The apostrophes here and in the password would break SQL pasted together from text, so the
    // round trip covers that as well.
    s.Server = QStringLiteral("mail.o'neill.example");
    s.Port = 587;
    s.Account = QStringLiteral("care");
    s.Password = QStringLiteral("s3cret'pass");
    s.CareMail1 = QStringLiteral("a@example.com");
    s.CareMail3 = QStringLiteral("c@example.com");
    return s;
}

TEST_F(CareSettingsTest, WithoutRowTheDefaultsStand)
{
    Run(QStringLiteral("DELETE FROM SMTPServer"));
    // Starting from filled settings shows that the read overwrites what the caller passed in.
    CCareSettings settings = Filled();
    EXPECT_EQ(CareSettingsGet(settings), 0);
    EXPECT_EQ(settings, CCareSettings());
    EXPECT_EQ(settings.Port, 25);
    EXPECT_EQ(settings.ArriveTime, MakeClock(9, 0));
    EXPECT_EQ(settings.EnableCare, 0);
    CCareSettings saved = Filled();
    EXPECT_EQ(CareSettingsSave(saved), 0) << "a missing row is not created";
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM SMTPServer")), 0);
}

TEST_F(CareSettingsTest, SavedSettingsReadBackWithTheirPasswordProtected)
{
    CCareSettings saved = Filled();
    ASSERT_EQ(CareSettingsSave(saved), 0);
    ASSERT_GE(db.Query(QStringLiteral("SELECT Password, Server, NotifyMail1 FROM SMTPServer WHERE SmtpID = 1")), 0);
    const QString stored = db.GetField(0).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$enc1$")));
    // The prefix alone would not show that the password text itself is gone.
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(db.GetField(1).toString(), QStringLiteral("mail.o'neill.example"));
    EXPECT_EQ(db.GetField(2).toString(), QString()) << "the access side's columns are left alone";

    CCareSettings loaded;
    ASSERT_EQ(CareSettingsGet(loaded), 0);
    EXPECT_EQ(loaded, saved);

    // A password stored in the clear by an older version reads unchanged.
    Run(QStringLiteral("UPDATE SMTPServer SET Password = 'plain' WHERE SmtpID = 1"));
    // `loaded` and the last saved settings still hold the old password, so getting the new one
    // proves that the row was read again.
    ASSERT_EQ(CareSettingsGet(loaded), 0);
    EXPECT_EQ(loaded.Password, QStringLiteral("plain"));
}

TEST_F(CareSettingsTest, WithoutDatabaseTheLastSettingsStand)
{
    CCareSettings saved = Filled();
    ASSERT_EQ(CareSettingsSave(saved), 0);
    db.Close();
    // Programs cannot create folders under /proc, so the open fails whatever rights the test runs
    // with.
    SetProgramFolder(QStringLiteral("/proc/no-such-folder"));
    CCareSettings settings;
    EXPECT_LT(CareSettingsGet(settings), 0);
    EXPECT_EQ(settings, saved);
}

} // namespace
