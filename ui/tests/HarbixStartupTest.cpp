/*
 * Starts and stops Harbix against a temporary program folder and checks the return value, the
 * loaded parts and the language that results. The fixture points the program folder at the
 * temporary one and fills it with three languages; each test then adds a skin picture and a
 * profile, or leaves them out, before it calls InitHarbix. The checks read state shared by the
 * whole process, such as g_language, g_property and the part flags, so TearDown shuts Harbix down
 * before it resets the code page, the executable link and the folder.
 */
#include "tests/support/ScopedLanguage.h"
#include "core/CodePage.h"
#include "ui/Harbix.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/UTF16File.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder with three one-text languages, a skin picture and a profile as each case asks.
class HarbixStartupTest : public ::testing::Test {
protected:
    KeepLanguage languageAsBefore;
    QTemporaryDir dir;

    void SetUp() override
    {
        SetProgramFolder(dir.path());
        QString index = QStringLiteral("[Languages]\r\n");
        for (int i = 0; i < 3; ++i) {
            // Index, folder and text share one number, so CurrentText shows which language is in
            // force: language 2 comes from L2 and reads "text 2".
            index += QStringLiteral("Language %1=L%1\r\n").arg(i);
            WriteUtf16(QStringLiteral("Languages/L%1/BaseString.txt").arg(i), QStringLiteral("[MAINID=0]\r\n1=text %1\r\n").arg(i));
        }
        WriteUtf16(QStringLiteral("Languages/languages.ini"), index);
    }
    void TearDown() override
    {
        // UninitHarbix writes the profile back, so it runs while the program folder still is the
        // temporary one.
        UninitHarbix();
        SetMbcsCodePage({});
        SetExecutableLink(QString());
        SetProgramFolder(QString());
    }

    void WriteUtf16(const QString& relative, const QString& text)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        CUTF16File file;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(file.Open(path, 0), 1);
        ASSERT_EQ(file.WriteString(text), 1);
        ASSERT_EQ(file.Close(), 1);
    }
    void WriteSkin()
    {
        QImage skin(8, 8, QImage::Format_RGB32);
        skin.fill(Qt::gray);
        // The format is named because QImage::save cannot tell it from the suffix .dat.
        ASSERT_TRUE(skin.save(dir.filePath(QStringLiteral("ioskin.dat")), "BMP"));
    }
    void WriteProfile(const QString& systemAttributes)
    {
        WriteUtf16(QStringLiteral("profile.xml"),
                   QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n<Root><Container name=\"System\" %1/></Root>")
                       .arg(systemAttributes));
    }
    static QString CurrentText()
    {
        QString text;
        g_language.GetString(0, 0, 1, text);
        return text;
    }
};

TEST_F(HarbixStartupTest, StoredLanguageIsClampedAndApplied)
{
    struct Case { const char* stored; int language; };
    // Three languages allow 0 to 2: -5 is raised to 0, 9 is lowered to 2, and a missing attribute
    // gives 0.
    const Case cases[] = {{"Language=\"1\"", 1}, {"Language=\"-5\"", 0}, {"Language=\"9\"", 2}, {"", 0}};
    for (const auto& c : cases) {
        WriteSkin();
        WriteProfile(QString::fromLatin1(c.stored));
        // Back to 0, so that a language left by the case before cannot satisfy this one.
        g_language.ChangeLanguage(0);
        ASSERT_EQ(InitHarbix(kHarbixSkin | kHarbixProfile), 1) << c.stored;
        EXPECT_EQ(HarbixLoadedParts(), kHarbixSkin | kHarbixProfile);
        EXPECT_EQ(g_language.GetCurrentLanguage(), c.language) << c.stored;
        EXPECT_EQ(CurrentText(), QStringLiteral("text %1").arg(c.language));
        UninitHarbix();
        EXPECT_EQ(HarbixLoadedParts(), kHarbixSkin);
    }
}

TEST_F(HarbixStartupTest, FlagsChooseThePartsAndTheResult)
{
    WriteProfile(QStringLiteral("Language=\"2\" CodePage=\"CP437\""));
    g_language.ChangeLanguage(0);
    EXPECT_EQ(InitHarbix(kHarbixSkin), 0) << "no skin picture";
    EXPECT_EQ(g_language.GetCurrentLanguage(), 0) << "no profile, no stored language";

    WriteSkin();
    EXPECT_EQ(InitHarbix(kHarbixSkin), 1);
    EXPECT_EQ(HarbixLoadedParts(), kHarbixSkin);
    EXPECT_EQ(g_language.GetCurrentLanguage(), 0);

    QFile::remove(dir.filePath(QStringLiteral("ioskin.dat")));
    EXPECT_EQ(InitHarbix(kHarbixSkin | kHarbixProfile), 0);
    // The skin loaded by the earlier call no longer counts: InitHarbix reads the picture again,
    // and its failure clears the skin flag without holding up the profile.
    EXPECT_EQ(HarbixLoadedParts(), kHarbixProfile) << "what loaded stays loaded";
    EXPECT_EQ(g_language.GetCurrentLanguage(), 2) << "the stored language is applied all the same";
    EXPECT_EQ(MbcsCodePage(), QByteArray("CP437"));

    // UninitHarbix writes the profile back.
    ASSERT_EQ(g_property.FindContainer(QStringLiteral("Version"), 1), 1);
    ASSERT_EQ(g_property.SetProperty(QStringLiteral("LastUser"), QStringLiteral("admin")), 1);
    UninitHarbix();
    // WriteProfile puts no Version container in the file, so finding it in a fresh copy shows that
    // UninitHarbix wrote it.
    CPropertiesManager back;
    ASSERT_EQ(back.Initialize(dir.filePath(QStringLiteral("profile.xml"))), 1);
    ASSERT_EQ(back.FindContainer(QStringLiteral("Version"), 0), 1);
    EXPECT_EQ(back.GetString(QStringLiteral("LastUser")), "admin");

    QFile::remove(dir.filePath(QStringLiteral("Languages/languages.ini")));
    EXPECT_EQ(InitHarbix(kHarbixProfile), 0);
    EXPECT_EQ(HarbixLoadedParts(), 0u) << "nothing is loaded without languages";
}

// Without the executable's own path the program folder is unknown: the start fails, even with a
// complete program folder as the current folder.
TEST_F(HarbixStartupTest, AnUnreadableProgramPathFailsTheStart)
{
    WriteSkin();
    WriteProfile(QString());
    const QString before = QDir::currentPath();
    // With a complete program folder as the current one, falling back on it would let the start
    // succeed and so fail the test.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SetExecutableLink(dir.filePath(QStringLiteral("no-such-link")));
    SetProgramFolder(QString());
    EXPECT_EQ(ProgramFolder(), QString());
    EXPECT_EQ(InitHarbix(kHarbixSkin | kHarbixProfile), 0);
    EXPECT_EQ(HarbixLoadedParts(), 0u);
    // TearDown does not restore the current folder, so it is done here, before dir is removed.
    QDir::setCurrent(before);
    SetExecutableLink(QString());
    EXPECT_FALSE(ProgramFolder().isEmpty()) << "the running executable's folder again";
}

} // namespace
