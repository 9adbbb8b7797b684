/*
 * Tests snapshot names and the load and save of the recorder settings. The name tests build names
 * from a moment, a number and a channel, parse them back and check which names may become file
 * paths. The settings tests fill the "VideoParam" container of a profile in memory, load it into a
 * link and compare the fields, with passwords both sealed and clear. Their fixture sets a global
 * profile and key file, which have to be taken back after each test.
 */
#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoParam.h"
#include "core/crypto/DataProtection.h"
#include "ui/UiServices.h"
#include "VideoTestSupport.h"

#include "core/ProgramFolder.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SnapshotName, ClipNamesRoundTripWithAndWithoutTheNumberDigit)
{
    const QDateTime moment(QDate(2013, 5, 6), QTime(12, 30, 0));
    struct Case {
        QString name;
        int channel;
    };
    // A clip name is the moment as yyMMddhhmmss, one hexadecimal digit for the number, then the
    // channel in two digits and an "l". Number 7 gives "7" and number 15 gives "F"; the last two
    // names leave that digit out and must still parse.
    const Case cases[] = {
        {RecorderSnapshotName(moment, 7, 3), 3},
        {RecorderSnapshotName(moment, 15, 12), 12},
        {QStringLiteral("130506123000.03l"), 3},   // without the number digit
        {QStringLiteral("130506123000.12l"), 12},
    };
    EXPECT_EQ(cases[0].name, QStringLiteral("1305061230007.03l"));
    EXPECT_EQ(cases[1].name, QStringLiteral("130506123000F.12l"));
    for (const Case& c : cases) {
        SnapshotClip clip;
        // The name holds only a two-digit year, and 13 must come back as 2013 when 2026 is passed
        // in. The assert ends the test on a failed parse, as the clip's fields would then mean
        // nothing.
        ASSERT_TRUE(ParseRecorderSnapshot(c.name, 2026, clip)) << c.name.toStdString();
        EXPECT_EQ(clip.channel, c.channel) << c.name.toStdString();
        EXPECT_EQ(clip.start, moment) << c.name.toStdString();
    }
    // A picture name ends in the number alone, 10 as "A", and carries no channel.
    EXPECT_EQ(PictureSnapshotName(moment, 10), QStringLiteral("130506123000A.jpg"));
}

TEST(SnapshotName, OnlyBareNamesBecomePaths)
{
    struct Case {
        QString name;
        bool bare;
    };
    // Accepted are twelve digits, an optional number digit and a known ending. Folder separators,
    // doubled dots, another ending and an empty name are refused, so a name cannot lead out of the
    // snapshot folder.
    const Case cases[] = {
        {QStringLiteral("1305061230007.03l"), true},
        {QStringLiteral("130506123000A.jpg"), true},
        {QStringLiteral("130506123000.jpg"), true},
        {QStringLiteral("../../etc/passwd"), false},
        {QStringLiteral("130506/../1.jpg"), false},
        {QStringLiteral("1305061230007..03l"), false},
        {QStringLiteral("/tmp/130506123000A.jpg"), false},
        {QStringLiteral("130506123000A.png"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBareSnapshotName(c.name), c.bare) << c.name.toStdString();
        // The path is empty exactly when the name is refused, so a caller can test the path alone.
        EXPECT_EQ(SnapshotFilePath(QStringLiteral("/p/"), c.name).isEmpty(), !c.bare) << c.name.toStdString();
    }
    // The day folder is the first six digits of the name, here 130506.
    EXPECT_EQ(SnapshotFilePath(QStringLiteral("/p/"), QStringLiteral("130506123000A.jpg")),
              QStringLiteral("/p/Snapshots/130506/130506123000A.jpg"));
    SnapshotClip clip;
    // A bare name is not enough for a clip: this picture name passes the path check above but
    // names no channel to play.
    EXPECT_FALSE(ParseRecorderSnapshot(QStringLiteral("130506123000A.jpg"), 2026, clip));
    EXPECT_FALSE(ParseRecorderSnapshot(QStringLiteral("131306123000A.03l"), 2026, clip));  // month 13
}

namespace {

class VideoParamLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDataProtectionKeyFile(keys.path() + QStringLiteral("/key.bin"));
        SetUiProfile(&profile);
    }
    void TearDown() override
    {
        // The profile is a member of the fixture, so the global pointer is cleared before the
        // object goes away.
        SetUiProfile(nullptr);
        SetDataProtectionKeyFile(QString());
    }
    void Store(int system, const QString& password)
    {
        // SetProperty names no container, so the container has to be selected first. A later call
        // writes over the same keys, which lets one test store several cases in turn.
        profile.FindContainer(QStringLiteral("VideoParam"), 1);
        profile.SetProperty(QStringLiteral("VideoSystem"), system);
        profile.SetProperty(QStringLiteral("Port"), 9000);
        profile.SetProperty(QStringLiteral("DVRAddress"), QStringLiteral("recorder.building-seven.example"));
        profile.SetProperty(QStringLiteral("UserName"), QStringLiteral("operator"));
        profile.SetProperty(QStringLiteral("Password"), password);
        profile.SetProperty(QStringLiteral("HasDevice"), 1);
    }
    QTemporaryDir keys;
    CMemoryProfile profile;
    VideoStateGuard state;
};

} // namespace

TEST_F(VideoParamLoad, SystemZeroLeavesTheDefaultsAndOthersReadEveryKey)
{
    struct Case {
        int system;
        QString stored;
        bool read;
        int adapter;
    };
    // Sealing needs the key file set in SetUp. The prefix is checked so that the sealed cases
    // cannot pass with a password left in the clear.
    const QString sealed = ProtectSecret(QStringLiteral("s3cret"));
    ASSERT_TRUE(sealed.startsWith(QStringLiteral("$enc1$")));
    const Case cases[] = {
        {0, sealed, false, 1},
        {7, sealed, true, 1},
        {2, QStringLiteral("s3cret"), true, 2},  // a clear value of an older profile still reads
        {3, sealed, true, 3},
    };
    for (const Case& c : cases) {
        Store(c.system, c.stored);
        DvrLinkParam link;
        SetDefaultDvrLinkParam(link);
        // Taken before the load, so the case that reads nothing is compared with the real
        // defaults, whatever password is installed.
        const DvrLinkParam defaults = link;
        LoadVideoParam(&profile, link);
        EXPECT_EQ(VideoSystemSetting(), c.system);
        if (c.read) {
            EXPECT_EQ(link.Port, 9000);
            // A host name is kept whole.
            EXPECT_EQ(link.DVRAddress, QStringLiteral("recorder.building-seven.example"));
            EXPECT_EQ(link.UserName, QStringLiteral("operator"));
            EXPECT_EQ(link.Password, QStringLiteral("s3cret"));
            // HasDevice 1 in the profile turns into NoDevice 0 in the link.
            EXPECT_EQ(link.NoDevice, 0);
        } else {
            EXPECT_EQ(link.Port, defaults.Port);
            EXPECT_EQ(link.DVRAddress, defaults.DVRAddress);
            EXPECT_EQ(link.NoDevice, 1);
        }
        // Called for its effect on the setting: the load keeps the stored number, and choosing the
        // adapter then turns 0 and 7 into 1 while 2 and 3 stay.
        GetVideoManage();
        EXPECT_EQ(VideoSystemSetting(), c.adapter) << c.system;
    }
}

TEST_F(VideoParamLoad, TheSavedPasswordIsSealedAndAMissingContainerIsMade)
{
    DvrLinkParam link = TestLink();
    ASSERT_FALSE(profile.HasContainer(QStringLiteral("VideoParam")));
    ASSERT_EQ(SaveVideoParam(&profile, link), 0);
    const auto saved = profile.Container(QStringLiteral("VideoParam"));
    EXPECT_NE(saved.value(QStringLiteral("Password")), QStringLiteral("secret"));
    // Also rules out a stored value that merely wraps the clear password.
    EXPECT_FALSE(saved.value(QStringLiteral("Password")).contains(QStringLiteral("secret")));
    EXPECT_EQ(saved.value(QStringLiteral("HasDevice")), QStringLiteral("1"));
    DvrLinkParam back;
    // The new link has an empty password, so "secret" can only come from opening the stored value.
    LoadVideoParam(&profile, back);
    EXPECT_EQ(back.Password, QStringLiteral("secret"));
    EXPECT_EQ(back.DVRAddress, QStringLiteral("10.0.0.5"));
}

TEST_F(VideoParamLoad, TheDefaultPasswordComesFromTheInstalledSettings)
{
    QTemporaryDir program;
    // The program folder is global, so the old one is kept and put back at the end for later
    // tests.
    const QString saved = ProgramFolder();
    SetProgramFolder(program.path() + QLatin1Char('/'));
    EXPECT_EQ(DefaultRecorderPassword(), QString());
    {
        // The inner block destroys the QSettings object, which writes the file to disk before the
        // defaults are read from it.
        QSettings ini(program.path() + QStringLiteral("/video.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Recorder/DefaultPassword"), QStringLiteral("24680"));
    }
    DvrLinkParam link;
    SetDefaultDvrLinkParam(link);
    EXPECT_EQ(link.Password, QStringLiteral("24680"));
    EXPECT_EQ(link.Port, 8000);
    EXPECT_EQ(link.UserName, QStringLiteral("admin"));
    EXPECT_EQ(link.NoDevice, 1);
    SetProgramFolder(saved);
}
