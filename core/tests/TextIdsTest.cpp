// Every text that the code looks up with literal ids must exist in the English language file.
//
// Convention: look texts up as LangText(type, mainId, stringId[, fallback]) or
// GetString(type, mainId, stringId, text) with integer literals (decimal or 0x hex, optionally
// with a u suffix), so that this test can find them in the sources of core, ui, controller,
// communication, shell, access and attendance (tests/ folders excepted). Ids computed at run time
// (a base plus an index, a section plus a command id, an error code) are not seen here: the click
// walk (tests/walk) asks the language for the texts it lacked while every site, pane, page, dialog
// and tool-bar button was used, and checks the ids it can count (every right of each subsystem's
// rights table has its name).
#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct TextRef {
    int type = 0;
    unsigned mainId = 0;
    unsigned stringId = 0;
    int line = 0;
    bool operator==(const TextRef&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TextRef& ref)
{
    return out << "line " << ref.line << ": (" << ref.type << ", 0x" << std::hex << ref.mainId << std::dec << ", "
               << ref.stringId << ")";
}

unsigned ParseLiteral(QString literal)
{
    literal.remove(QRegularExpression(QStringLiteral("[uUlL]+$")));
    bool ok = false;
    const unsigned value = literal.toUInt(&ok, 0);
    return ok ? value : ~0u;
}

// Lookups with three literal ids in one source text.
std::vector<TextRef> FindTextRefs(const QString& source)
{
    static const QString number = QStringLiteral(R"((0[xX][0-9a-fA-F]+|\d+)[uUlL]*)");
    static const QRegularExpression lookup(QStringLiteral(R"(\b(LangText|GetString)\s*\(\s*%1\s*,\s*%1\s*,\s*%1\s*([,)]))")
                                               .arg(number));
    std::vector<TextRef> refs;
    for (auto it = lookup.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1) == QStringLiteral("GetString") && match.captured(5) != QStringLiteral(","))
            continue;  // the language's GetString always takes the text reference
        TextRef ref;
        ref.type = int(ParseLiteral(match.captured(2)));
        ref.mainId = ParseLiteral(match.captured(3));
        ref.stringId = ParseLiteral(match.captured(4));
        ref.line = int(QStringView(source).left(match.capturedStart()).count(u'\n')) + 1;
        refs.push_back(ref);
    }
    return refs;
}

} // namespace

TEST(TextIds, ScannerFindsLiteralLookupsOnly)
{
    const QString source = QStringLiteral(
        "QString a = LangText(0, 0, 25);\n"
        "g_language.GetString(1, 0xD0000002, 5, text);\n"
        "GetGlobalLanguage()->GetString(2,0X1A,0x80000001u,text);\n"
        "QString b = LangText(\n"
        "    0,\n"
        "    1u,\n"
        "    3001, QStringLiteral(\"fallback\"));\n"
        "g_language.GetString(0, base + 1, 2, text);\n"
        "LangText(0, kMain, 1);\n"
        "GetString(0, 0, 2);\n"
        "HarbixLangText(0, 0, 1);\n"
        "g_property.GetString(QStringLiteral(\"Key\"));\n");
    const std::vector<TextRef> expected = {
        {0, 0, 25, 1},
        {1, 0xD0000002, 5, 2},
        {2, 0x1A, 0x80000001, 3},
        {0, 1, 3001, 4},
    };
    EXPECT_EQ(FindTextRefs(source), expected);
}

TEST(TextIds, EveryLiteralLookupHasAnEnglishText)
{
    SetProgramFolder(TestProgramDir());
    CLanguage english;
    const int initialized = english.Initialize();
    SetProgramFolder(QString());
    ASSERT_EQ(initialized, 1) << "the build writes " << TestProgramDir().toStdString() << "/Languages";
    QString name;
    ASSERT_EQ(english.GetLanguageName(english.GetCurrentLanguage(), name), 1);
    ASSERT_EQ(name, QStringLiteral("English"));

    const QString root = TestSourceDir();
    int scanned = 0;
    int checked = 0;
    for (const char* folder : {"core", "ui", "controller", "communication", "shell", "access", "attendance"}) {
        QDirIterator files(root + u'/' + QString::fromLatin1(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QStringLiteral("/tests/")))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++scanned;
            for (const TextRef& ref : FindTextRefs(QString::fromUtf8(file.readAll()))) {
                ++checked;
                QString text;
                EXPECT_EQ(english.GetString(ref.type, ref.mainId, ref.stringId, text), 1)
                    << "no English text for " << path.mid(root.size() + 1).toStdString() << " " << ref;
            }
        }
    }
    EXPECT_GT(scanned, 0);
    RecordProperty("LiteralLookups", checked);
}
