/*
 * Runs the built langpack program as a child process and judges it by its exit code, its error
 * text and the files it leaves. The fixture writes sources into a temporary folder, and Run()
 * packs them into bin/Languages below it. One test loads the result through CLanguage, so that
 * writer and reader are checked against each other, and then looks at the raw bytes. The other
 * feeds faulty sources and expects a message with file and line and no output file.
 */
#include "tests/support/ChildProcess.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LangpackTest : ::testing::Test {
    QTemporaryDir dir;
    // The error output of the latest Run(); each run replaces it.
    QString errors;

    QString Source(const QString& name, const QByteArray& utf8)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(utf8);
        return path;
    }
    int Run(const QStringList& sources)
    {
        // The output folder does not exist before the first run; langpack has to create it.
        const testsupport::ChildRun run = testsupport::RunChild(
            QStringLiteral(LANGPACK_EXE), QStringList{QStringLiteral("--out"), dir.filePath(QStringLiteral("bin/Languages")),
                                                      QStringLiteral("--language"), QStringLiteral("English"),
                                                      QStringLiteral("--folder"), QStringLiteral("English")}
                                              + sources);
        EXPECT_TRUE(run.finished) << run.why.toStdString();
        errors = QString::fromUtf8(run.errors);
        return run.exitCode;
    }
};

} // namespace

TEST_F(LangpackTest, JoinsTheSourcesIntoFilesTheLanguageReads)
{
    // The first source has a byte-order mark, bare LF ends and no end to its last line; the second
    // has CR LF. The join must even all this out. "\\t" puts a backslash and a t in the file,
    // which the reader returns as a tab.
    const QStringList sources = {
        Source(QStringLiteral("a.txt"), "\xEF\xBB\xBF// first\n[MAINID=0]\n1=Zoë\\tTab\n[DefaultFont]\nSize=15"),
        Source(QStringLiteral("b.txt"), "[MAINID=0xD0000002 TYPE=1]\r\n5=Tür 🚪\r\n"),
    };
    ASSERT_EQ(Run(sources), 0) << errors.toStdString();

    SetProgramFolder(dir.filePath(QStringLiteral("bin")));
    CLanguage language;
    const int initialized = language.Initialize();
    // Set back before the first assertion that can leave the test, so that a failure does not pass
    // this folder on to later tests.
    SetProgramFolder(QString());
    ASSERT_EQ(initialized, 1);
    QString name;
    EXPECT_EQ(language.GetLanguageName(0, name), 1);
    EXPECT_EQ(name, QStringLiteral("English"));
    QString text;
    EXPECT_EQ(language.GetString(0, 0, 1, text), 1);
    EXPECT_EQ(text, QStringLiteral("Zoë\tTab"));
    EXPECT_EQ(language.GetString(1, 0xD0000002, 5, text), 1);
    EXPECT_EQ(text, QStringLiteral("Tür 🚪"));
    EXPECT_EQ(language.GetFontHeight(), 15);

    QFile written(dir.filePath(QStringLiteral("bin/Languages/English/BaseString.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The size is given because the bytes contain zeros, at which a plain C string would end. The
    // comment slashes right after FF FE show that the source's own mark was dropped.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE/\0/\0", 6)));
    EXPECT_TRUE(bytes.contains(QByteArray("1\0=\0", 4)));
    EXPECT_TRUE(bytes.contains(QByteArray("\r\0\n\0", 4)));
    // A CR kept from the second source would show up here as a doubled one.
    EXPECT_FALSE(bytes.contains(QByteArray("\r\0\r\0", 4)));
}

TEST_F(LangpackTest, RefusesSourcesThatWouldLoseTexts)
{
    // message need only occur somewhere in the error output, so the cases give just the telling
    // part. An empty second source is still written and passed, and adds nothing.
    struct Case { const char* name; QByteArray first; QByteArray second; const char* message; };
    // The first two cases write equal ids differently: 1 and 0x1 with the type left out or given
    // as 0, and 7 and 0x7. In the last, C3 calls for a continuation byte, and 0x28 is not one.
    const Case cases[] = {
        {"repeat across files", "[MAINID=1]\n7=a\n", "[MAINID=0x1 TYPE=0]\n7=b\n", "second.txt:2: error: text id (0, 0x1, 7) is already defined at first.txt:2"},
        {"repeat in a file", "[MAINID=2 TYPE=1]\n7=a\n0x7=b\n", "", "first.txt:3: error: text id (1, 0x2, 7)"},
        {"text outside a section", "// head\n7=a\n", "", "first.txt:2: error: text outside a section"},
        {"sections end with the file", "[MAINID=1]\n", "8=b\n", "second.txt:1: error: text outside a section"},
        {"unclosed header", "[MAINID=1\n7=a\n", "", "first.txt:1: error: malformed section header"},
        {"unknown header", "[Strings]\n", "", "first.txt:1: error: malformed section header"},
        {"type out of range", "[MAINID=1 TYPE=4]\n", "", "first.txt:1: error: malformed section header"},
        {"line without equals", "[MAINID=1]\nhello\n", "", "first.txt:2: error: line without '='"},
        {"invalid utf-8", "[MAINID=1]\n7=\xC3\x28\n", "", "first.txt:2: error: not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const QStringList sources = {Source(QStringLiteral("first.txt"), c.first), Source(QStringLiteral("second.txt"), c.second)};
        EXPECT_NE(Run(sources), 0) << c.name;
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.message))) << c.name << ": " << errors.toStdString();
    }
    // All the cases share one folder, so this single check covers every run.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bin/Languages/English/BaseString.txt"))));
}
