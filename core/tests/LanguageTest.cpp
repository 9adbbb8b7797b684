/*
 * Runs CLanguage against string files that each test writes itself. The fixture makes a temporary
 * program folder; the helpers put an index, languages.ini, and one BaseString.txt per language
 * below it, and Initialize then reads the index and loads the first language whose file opens.
 * From there the tests look up texts, fonts and skin colours and switch languages, also while
 * other threads are reading. The program folder is shared by the whole process, so it is set
 * before the files are used and reset afterwards.
 */
#include "tests/support/ScopedLanguage.h"
#include "core/Language.h"

#include "core/ProgramFolder.h"
#include "core/UTF16File.h"
#include "tests/support/HangLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

// A program folder of its own with a Languages folder the test fills.
struct LanguageTest : ::testing::Test {
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetProgramFolder(dir.path());
    }
    void TearDown() override { SetProgramFolder(QString()); }

    // Creates the folders on the way and writes Windows line ends. A failed ASSERT in here records
    // the failure but leaves only this helper; the calling test goes on.
    static void WriteUtf16(const QString& path, const QString& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        CUTF16File file;
        ASSERT_EQ(file.Open(path, 0), 1) << path.toStdString();
        // replace() changes the string it is called on, hence the copy of the const text.
        ASSERT_EQ(file.WriteString(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))), 1);
        ASSERT_EQ(file.Close(), 1);
    }
    void WriteIndex(const QString& text) { WriteUtf16(dir.filePath(QStringLiteral("Languages/languages.ini")), text); }
    void WriteStrings(const QString& folder, const QString& text)
    {
        WriteUtf16(dir.filePath(QStringLiteral("Languages/%1/BaseString.txt").arg(folder)), text);
    }
    // Index of the languages L0, L1 ... with one file each holding `texts[i]` as (0, 0, 1).
    void WriteLanguages(const QStringList& texts)
    {
        QString index = QStringLiteral("[Languages]\n");
        for (int i = 0; i < texts.size(); ++i) {
            // arg() fills both places of %1, so language 1 gets the line "Language 1=L1", which
            // names the folder WriteStrings fills next.
            index += QStringLiteral("Language %1=L%1\n").arg(i);
            WriteStrings(QStringLiteral("L%1").arg(i), QStringLiteral("[MAINID=0]\n1=%1\n").arg(texts[i]));
        }
        WriteIndex(index);
    }
    // A file that opens and whose reading fails with EIO, as a bad sector's does: the process's
    // own memory read from address 0.
    void MakeUnreadable(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        // The old file goes first, because QFile::link does not replace an existing name.
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path));
    }
    static QString Text(const CLanguage& language, int type, unsigned mainId, unsigned stringId)
    {
        QString text = QStringLiteral("<none>");
        language.GetString(type, mainId, stringId, text);
        return text;
    }
};

// In a raw string \t and \n stay two characters each, so turning them into a tab and a line break
// is left to the parser under test. The blanks at the end of the line for id 20 are part of the
// data: the parser must drop them and keep those after the equals sign.
const char16_t* const kStrings = uR"(// a comment line
x
[MAINID=1 TYPE=0]
3001=Open\tfailed\nretry
3002=C:\data\x and \\t
=x
0x10=hex id
  20 =  blanks inside are kept  
no equals sign here
[mainid=0xD0000002 type=1]
5=upper-cased header
[MAINID=5]
1=five
[MAINID=6 TYPE=7]
1=type seven is type 0
[MAINID=7 TYPE=3]
1=type three
[MAINID=12]
1=decimal twelve
[MAINID=0x12]
1=hex eighteen
[MAINID=9 TYPE=2]
1=first
1=second
[DefaultFont
2=after an unclosed header
[MAINID=]
3=after an empty main id
[Something]
4=after an unknown header
[MAINID=9 TYPE=2]
5=back in section nine
)";

} // namespace

TEST_F(LanguageTest, ParsesSectionsIdsAndEscapes)
{
    WriteIndex(QStringLiteral("[Languages]\nEnglish=English\n"));
    WriteStrings(QStringLiteral("English"), QString::fromUtf16(kStrings));
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);

    // An empty key, as in "=x", counts as id 0. Numbers are decimal unless they start with 0x, so
    // MAINID=12 and MAINID=0x12, which is 18, are two sections. TYPE=7 is out of range and falls
    // back to type 0, while TYPE=3 is kept. In `\\t` the first backslash stays as it is and the
    // second one forms a tab with the t.
    struct Case { int type; unsigned mainId; unsigned stringId; const char16_t* text; };
    const Case cases[] = {
        {0, 1, 3001, u"Open\tfailed\nretry"},
        {0, 1, 3002, u"C:\\data\\x and \\\t"},  // only \t and \n are escapes
        {0, 1, 0, u"x"},
        {0, 1, 0x10, u"hex id"},
        {0, 1, 20, u"  blanks inside are kept"},
        {1, 0xD0000002, 5, u"upper-cased header"},
        {0, 0xD0000002, 5, u"<none>"},
        {0, 5, 1, u"five"},
        {0, 6, 1, u"type seven is type 0"},
        {3, 7, 1, u"type three"},
        {0, 7, 1, u"<none>"},
        {0, 12, 1, u"decimal twelve"},
        {0, 0x12, 1, u"hex eighteen"},
        {2, 9, 1, u"second"},  // a repeated key replaces the earlier text
        {2, 9, 2, u"<none>"},  // a malformed header ends the section before it
        {2, 9, 3, u"<none>"},
        {2, 9, 4, u"<none>"},
        {2, 9, 5, u"back in section nine"},
        {0, 0, 2, u"<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(language, c.type, c.mainId, c.stringId), QString::fromUtf16(c.text))
            << c.type << "/" << std::hex << c.mainId << "/" << std::dec << c.stringId;
}

TEST_F(LanguageTest, LookupOutsideTheTablesLeavesTheTextAlone)
{
    CLanguage language;
    // One variable serves the whole test, so any miss that wrote to it would show up in a later
    // comparison.
    QString text = QStringLiteral("fallback");
    EXPECT_EQ(language.GetString(0, 0, 1, text), 0);  // nothing loaded
    EXPECT_EQ(language.GetCurrentLanguage(), -1);
    EXPECT_EQ(language.GetFont(), nullptr);
    EXPECT_EQ(language.GetSkin(), nullptr);
    EXPECT_EQ(language.GetFontHeight(), 0);

    WriteLanguages({QStringLiteral("one")});
    ASSERT_EQ(language.Initialize(), 1);
    // Text (0, 1) exists under type 0, so the type alone makes these lookups miss. The types in
    // use run from 0 to 3, which makes 4 the first one past the end.
    for (const int type : {-1, 4, 1000}) {
        EXPECT_EQ(language.GetString(type, 0, 1, text), 0) << type;
        EXPECT_EQ(text, QStringLiteral("fallback"));
    }
    EXPECT_EQ(language.GetString(0, 0, 1, text), 1);
    EXPECT_EQ(text, QStringLiteral("one"));
}

TEST_F(LanguageTest, ReadsTheLanguageIndex)
{
    // Three pairs count. "Before=Section" stands ahead of the header, and the lines without a name
    // or a folder are skipped. The header matches in spite of its blanks and lower case, and a
    // later header does not end the list, so Français is still taken.
    WriteIndex(QStringLiteral("// installed languages\n"
                              "Before=Section\n"
                              "[ languages ]\n"
                              "English=Eng\n"
                              "  Deutsch =  De  \n"
                              "=NoName\n"
                              "NoFolder=\n"
                              "[Other]\n"
                              "Français=Fr\n"));
    // An empty string file is enough here: a language needs a file that opens, not one with texts
    // in it.
    for (const QString& folder : {QStringLiteral("Eng"), QStringLiteral("De"), QStringLiteral("Fr")})
        WriteStrings(folder, QString());
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    ASSERT_EQ(language.GetLanguageCount(), 3);
    const QStringList names = {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Français")};
    for (int i = 0; i < 3; ++i) {
        QString name;
        EXPECT_EQ(language.GetLanguageName(i, name), 1);
        EXPECT_EQ(name, names[i]);
    }
    // Indexes run from 0 to 2. One on either side of that range gives 0 and leaves the name as it
    // was.
    QString name = QStringLiteral("kept");
    EXPECT_EQ(language.GetLanguageName(3, name), 0);
    EXPECT_EQ(language.GetLanguageName(-1, name), 0);
    EXPECT_EQ(name, QStringLiteral("kept"));

    const QString program = dir.path() + u'/';
    QString folder;
    language.GetProgramDirectory(folder);
    EXPECT_EQ(folder, program);
    EXPECT_EQ(language.GetLanguageDirectory(1, folder), 1);
    EXPECT_EQ(folder, program + QStringLiteral("Languages/De/"));
    EXPECT_EQ(language.GetLanguageDirectory(3, folder), 0);
    // Takes no index: it gives the folder of Eng, the language Initialize has loaded. The call
    // before it failed, so this result does not come from there.
    EXPECT_EQ(language.GetResourceDirectory(folder), 1);
    EXPECT_EQ(folder, program + QStringLiteral("Languages/Eng/"));
}

TEST_F(LanguageTest, InitializeNeedsAnIndexAndAReadableLanguage)
{
    // One object goes through all the attempts, which also shows that a failed Initialize does not
    // stop a later one from succeeding.
    CLanguage language;
    EXPECT_EQ(language.Initialize(), 0);  // no index

    WriteIndex(QStringLiteral("[Languages]\n=x\ny=\n"));
    EXPECT_EQ(language.Initialize(), 0);  // no pair

    WriteIndex(QStringLiteral("[Languages]\nA=Missing\nB=AlsoMissing\n"));
    EXPECT_EQ(language.Initialize(), 0);  // no string file opens
    EXPECT_EQ(language.GetCurrentLanguage(), -1);

    // The first language whose file opens becomes current.
    WriteIndex(QStringLiteral("[Languages]\nA=Missing\nB=Present\n"));
    WriteStrings(QStringLiteral("Present"), QStringLiteral("[MAINID=0]\n1=present\n"));
    ASSERT_EQ(language.Initialize(), 1);
    // The index is the position in languages.ini. The entry whose file is missing keeps place 0,
    // so the loaded language is number 1.
    EXPECT_EQ(language.GetCurrentLanguage(), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("present"));
}

// A read error fails the load that met it: nothing of the file counts as a language, and the
// next language is not tried instead.
TEST_F(LanguageTest, AFileThatFailsToReadFailsItsLoad)
{
    WriteLanguages({QStringLiteral("zero"), QStringLiteral("one")});
    // Initialize still succeeds after this because it loads L0 and does not open the file of L1.
    MakeUnreadable(QStringLiteral("Languages/L1/BaseString.txt"));
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    EXPECT_EQ(language.ChangeLanguage(1), 0);
    EXPECT_EQ(language.GetCurrentLanguage(), 0);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("zero"));

    // The order is turned round, so the unreadable L1 comes first. L0 would load, yet it is not
    // tried, and the language loaded earlier is gone as well.
    WriteIndex(QStringLiteral("[Languages]\nOne=L1\nZero=L0\n"));
    EXPECT_EQ(language.Initialize(), 0) << "the first language that opens cannot be read";
    EXPECT_EQ(language.GetCurrentLanguage(), -1);

    MakeUnreadable(QStringLiteral("Languages/languages.ini"));
    EXPECT_EQ(language.Initialize(), 0) << "the index cannot be read";
}

TEST_F(LanguageTest, FontAndSkinComeFromTheFileOrTheDefaults)
{
    WriteIndex(QStringLiteral("[Languages]\nPlain=Plain\nStyled=Styled\n"));
    WriteStrings(QStringLiteral("Plain"), QStringLiteral("// nothing usable\n"));
    // Section and key names match in any case. Colours are hexadecimal with or without 0x, so
    // "445566" is read as 0x445566, and the unknown key is passed over.
    WriteStrings(QStringLiteral("Styled"), QStringLiteral("[defaultfont]\n"
                                                          "familyname=DejaVu Sans\n"
                                                          "SIZE=16\n"
                                                          "[SkinParameter]\n"
                                                          "PaneTitleClr=0x112233\n"
                                                          "HilightPaneTitleClr = 445566\n"
                                                          "Unknown=1\n"));
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    QString face;
    // The file of Plain sets nothing, so the face, the height and both colours checked here are
    // the built-in defaults.
    EXPECT_EQ(language.GetFontFacename(face), 1);
    EXPECT_EQ(face, QStringLiteral("Tahoma"));
    EXPECT_EQ(language.GetFontHeight(), 13);
    ASSERT_NE(language.GetSkin(), nullptr);
    EXPECT_EQ(language.GetSkin()->PaneTitleClr, ColorRef(0xEBD7CF));
    EXPECT_EQ(language.GetSkin()->HilightPaneTitleClr, ColorRef(0xE68651));

    ASSERT_EQ(language.ChangeLanguage(1), 1);
    EXPECT_EQ(language.GetSkin()->PaneTitleClr, ColorRef(0x112233));
    EXPECT_EQ(language.GetSkin()->HilightPaneTitleClr, ColorRef(0x445566));
    // ColorRef keeps red in its lowest byte: 0x112233 is red 0x33, green 0x22 and blue 0x11, the
    // reverse of QColor's argument order.
    EXPECT_EQ(language.GetSkin()->PaneTitleClr.ToQColor(), QColor(0x33, 0x22, 0x11));

    QFont* font = language.GetFont();
    QFont* bold = language.GetBoldFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(language.GetFont(), font);  // made once, owned by the language
    EXPECT_EQ(font->family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font->pixelSize(), 16);
    EXPECT_EQ(font->weight(), QFont::Normal);
    EXPECT_EQ(bold->weight(), QFont::Bold);
    EXPECT_EQ(bold->pixelSize(), 16);
}

TEST_F(LanguageTest, SetFontReplacesOnlyTheNormalFont)
{
    WriteLanguages({QStringLiteral("one")});
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    QFont* font = language.GetFont();
    QFont* bold = language.GetBoldFont();
    ASSERT_NE(font, nullptr);

    // Tahoma at 13 is already the default font, and the face name is compared without regard to
    // case, so the pointer handed out before stays the current one.
    EXPECT_EQ(language.SetFont(13, QStringLiteral("TAHOMA")), 1);  // unchanged: nothing made
    EXPECT_EQ(language.GetFont(), font);

    EXPECT_EQ(language.SetFont(20, QStringLiteral("DejaVu Serif")), 1);
    QFont* replaced = language.GetFont();
    ASSERT_NE(replaced, nullptr);
    // Different addresses prove a new object because the old font is still alive; the address of a
    // freed one could be used again.
    EXPECT_NE(replaced, font);
    EXPECT_EQ(replaced->pixelSize(), 20);
    EXPECT_EQ(replaced->family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(language.GetBoldFont(), bold);
    EXPECT_EQ(font->pixelSize(), 13);  // a pointer handed out earlier stays valid
    EXPECT_EQ(language.GetFontHeight(), 20);

    // A negative height is refused as a whole: the height stays at 20.
    EXPECT_EQ(language.SetFont(-1, QStringLiteral("x")), 0);
    EXPECT_EQ(language.GetFontHeight(), 20);
}

TEST_F(LanguageTest, SwitchKeepsThePreviousLanguageForAQuickReturn)
{
    WriteLanguages({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    // 0 is already the current language, and -1 and 3 lie outside the list of three. All of them
    // give 0 and change nothing.
    for (const int refused : {0, -1, 3})
        EXPECT_EQ(language.ChangeLanguage(refused), 0) << refused;

    ASSERT_EQ(language.ChangeLanguage(1), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("one"));

    // Edits on disk show only where a language is parsed again.
    WriteStrings(QStringLiteral("L0"), QStringLiteral("[MAINID=0]\n1=zero edited\n"));
    // L1 is the current language at this point, so its edit stays unseen until it has been dropped
    // and parsed again.
    WriteStrings(QStringLiteral("L1"), QStringLiteral("[MAINID=0]\n1=one edited\n"));
    ASSERT_EQ(language.ChangeLanguage(0), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("zero"));  // 0 -> 1 -> 0: not parsed again

    ASSERT_EQ(language.ChangeLanguage(2), 1);  // 1 was the spare slot and is dropped; 0 is kept
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("two"));
    EXPECT_EQ(language.GetCurrentLanguage(), 2);
    // 0 was in the spare slot and 2 takes its place there, so the old text "zero" comes back
    // although the file on disk was edited.
    ASSERT_EQ(language.ChangeLanguage(0), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("zero"));
    // 1 was dropped by the switch to 2, so it is parsed again and the edit shows. This switch
    // moves 0 into the spare slot and drops 2.
    ASSERT_EQ(language.ChangeLanguage(1), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("one edited"));

    // A language whose file is gone cannot be chosen; the current one stays.
    QFile::remove(dir.filePath(QStringLiteral("Languages/L2/BaseString.txt")));
    // 2 is in neither slot any more, so choosing it means reading its file, and that fails.
    EXPECT_EQ(language.ChangeLanguage(2), 0);
    EXPECT_EQ(language.GetCurrentLanguage(), 1);
    EXPECT_EQ(Text(language, 0, 0, 1), QStringLiteral("one edited"));
}

TEST_F(LanguageTest, WorkersReadTextsWhileTheLanguageChanges)
{
    constexpr int kLanguages = 3;
    constexpr int kTexts = 200;
    // The switches go 1, 2, 0, 1 and so on. Starting at 1 matters because 0 is current after
    // Initialize, and ChangeLanguage refuses the language that is already current.
    constexpr int kSwitches = 300;
    QStringList expected;
    QString index = QStringLiteral("[Languages]\n");
    for (int n = 0; n < kLanguages; ++n) {
        index += QStringLiteral("L%1=L%1\n").arg(n);
        QString strings = QStringLiteral("[MAINID=0x30000]\n");
        // The first arg() fills both %1 with the id and the second fills %2 with the language: id
        // 5 of language 1 becomes "5=language 1 text 5".
        for (int id = 0; id < kTexts; ++id)
            strings += QStringLiteral("%1=language %2 text %1\n").arg(id).arg(n);
        WriteStrings(QStringLiteral("L%1").arg(n), strings);
    }
    WriteIndex(index);
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::atomic<int> reading{0};  // workers that have read
    auto worker = [&] {
        bool counted = false;
        for (unsigned id = 0; !stop.load(); id = (id + 1) % kTexts) {
            // A fresh string for each lookup, so a miss cannot pass on the text of the round
            // before.
            QString text;
            // The worker cannot know which language is current at that moment, so it accepts any
            // language number but insists on the id it asked for. A text that is missing, torn or
            // belongs to another id counts as wrong.
            if (language.GetString(0, 0x30000, id, text) != 1
                || !text.startsWith(QStringLiteral("language ")) || !text.endsWith(QStringLiteral(" text %1").arg(id)))
                ++wrong;
            ++reads;
            // Each worker raises reading once, so a value of 2 means that both have read, not that
            // one of them has read twice.
            if (!counted) {
                counted = true;
                ++reading;
            }
        }
    };
    std::thread first(worker);
    std::thread second(worker);
    // Both read before the switches begin (a loaded machine may start them late).
    EXPECT_TRUE(korvtest::PollUntil([&] { return reading.load() >= 2; }));
    // Three languages in turn: every switch parses one and drops another.
    for (int i = 1; i <= kSwitches; ++i)
        ASSERT_EQ(language.ChangeLanguage(i % kLanguages), 1);
    stop = true;
    // The workers use language and the counters by reference, so both are joined before the totals
    // are checked and these locals go out of scope.
    first.join();
    second.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LanguageTest, GlobalLookupFallsBack)
{
    const KeepLanguage languageAsBefore;
    EXPECT_EQ(GetGlobalLanguage(), &g_language);
    WriteLanguages({QStringLiteral("hello")});
    ASSERT_EQ(g_language.Initialize(), 1);
    EXPECT_EQ(LangText(0, 0, 1), QStringLiteral("hello"));
    // LangText gives back its last argument when the text is missing, and likewise below for a
    // type outside the tables.
    EXPECT_EQ(LangText(0, 0, 2, QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(LangText(7, 0, 1, QStringLiteral("fallback")), QStringLiteral("fallback"));
}

TEST_F(LanguageTest, UnloadLeavesNoLanguageAndNoTexts)
{
    CLanguage language;
    WriteLanguages({QStringLiteral("hello")});
    ASSERT_EQ(language.Initialize(), 1);
    // Unload drops the list of languages along with the texts, so the count falls to 0 and the
    // index has to be read again by Initialize.
    language.Unload();
    QString text = QStringLiteral("kept");
    EXPECT_EQ(language.GetCurrentLanguage(), -1);
    EXPECT_EQ(language.GetLanguageCount(), 0);
    EXPECT_EQ(language.GetString(0, 0, 1, text), 0);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(language.GetFont(), nullptr);
    EXPECT_EQ(language.Initialize(), 1) << "it loads again";
}

// What the walks of the program read back: every text asked for that the language lacks, once,
// in the order first asked; a lookup whose miss is an answer, and a lookup before any language is
// loaded, note nothing.
TEST_F(LanguageTest, NotesEachTextAskedForThatTheLanguageLacks)
{
    WriteLanguages({QStringLiteral("one")});
    CLanguage language;
    QString text = QStringLiteral("kept");
    // Id 9 is missing from the loaded language as well, so it would head the list below if this
    // early lookup had been noted.
    EXPECT_EQ(language.GetString(0, 0, 9, text), 0);
    EXPECT_TRUE(language.MissingTexts().empty()) << "no language is loaded yet";
    ASSERT_EQ(language.Initialize(), 1);

    EXPECT_EQ(language.GetString(0, 0, 1, text), 1);
    EXPECT_EQ(language.GetString(0, 0xD0000004u, 3, text), 0);
    EXPECT_EQ(language.GetString(1, 15, 2004, text), 0);
    // The same text a second time: it must not get a second entry.
    EXPECT_EQ(language.GetString(0, 0xD0000004u, 3, text), 0);
    // FindString gives the same 0 on a miss but leaves no note, so (0, 1, 77) is absent from the
    // expected list.
    EXPECT_EQ(language.FindString(0, 1, 77, text), 0);
    // A type outside the tables is not noted either, as it names no text that a language could
    // supply.
    EXPECT_EQ(language.GetString(7, 0, 1, text), 0);
    // Still the text found by the first lookup after Initialize; none of the misses since then has
    // written to it.
    EXPECT_EQ(text, QStringLiteral("one"));
    const std::vector<CLanguage::MissingText> expected = {{0, 0xD0000004u, 3}, {1, 15, 2004}};
    EXPECT_EQ(language.MissingTexts(), expected);

    // Empties the list while the language stays loaded, so that later misses are collected from a
    // fresh start.
    language.ClearMissingTexts();
    EXPECT_TRUE(language.MissingTexts().empty());
}
