/*
 * Checks that controller model names and a default record's text come from the loaded language.
 * The fixture writes a small language into a temporary folder, points the program folder at it and
 * initializes g_language; each test supplies only its "id=text" lines.
 */
#include "tests/support/ScopedLanguage.h"
#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteUtf16(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The little-endian byte order mark; the text after it is written in the machine's own order,
    // so this fits little-endian hosts.
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Loads a language of the test's own; afterwards the language loaded before is back, so every
// other test sees the names it saw.
class ModelNameLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Languages/Test"));
        WriteUtf16(dir.filePath(QStringLiteral("Languages/languages.ini")), QStringLiteral("[Languages]\nTest=Test\n"));
    }
    // Runs before the members are destroyed, so the program folder is reset while the temporary
    // one still exists.
    void TearDown() override { SetProgramFolder(QString()); }

    void LoadTexts(const QString& texts)
    {
        WriteUtf16(dir.filePath(QStringLiteral("Languages/Test/BaseString.txt")),
                   QStringLiteral("[MAINID=0 TYPE=0]\n") + texts);
        // Must come before Initialize, which asks for the program folder once at its start.
        SetProgramFolder(dir.path());
        ASSERT_EQ(g_language.Initialize(), 1);
    }

    KeepLanguage languageAsBefore;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ModelNameLanguageTest, NamesComeFromTheLanguageCutTo19Characters)
{
    LoadTexts(QStringLiteral("3=10.1.2.3\n10009=Visitor Entrance Controller 2000\n10010=Türkapı-630\n"));

    const struct {
        quint32 type;
        QString name;
    } cases[] = {
        {0x10222, QStringLiteral("Visitor Entrance Co")}, // cut to 19
        {0x10244, QStringLiteral("Türkapı-630")},
        {0x10245, QStringLiteral("VN-620")},              // the language lacks it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetCtrlTypeName(c.type), c.name);
        _tagCtrlTypeInfo info;
        // Filled with 'x' so that a name copied without its terminator shows up in the comparisons
        // below.
        std::fill(std::begin(info.name), std::end(info.name), u'x');
        ASSERT_EQ(GetControllerTypeInfo(c.type, info, 1), 1);
        EXPECT_EQ(info.Name(), c.name);
        EXPECT_EQ(info.name[kCtrlTypeNameSize - 1], u'\0');
    }

    CControllerData record;
    // The default record takes its CommString from text 3 of the test language.
    ASSERT_EQ(GetControllerDefault(0x10222, &record), 1);
    EXPECT_EQ(record.CommString, QStringLiteral("10.1.2.3"));
}
