/*
 * Exercises the rows for dates, times, addresses, fonts, files and function-filled buffers without
 * showing a window. A test adds a row to a FakeGrid and opens it with EditItem, after which
 * grid.editor.plan holds the editor the row asks for. It then puts text or a date into grid.editor
 * and calls OnUpdateValue, the step in which the row reads the editor back. Notices gather in
 * grid.changed, so notice, stored value and modified mark can be checked apart. Rows with a button
 * get scripted dialogs through a process-wide pointer, which DialogsScope puts back.
 * DateFieldTyping is driven directly, digit by digit.
 */
#include "PropTestSupport.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/propgrid/DateFieldTyping.h"
#include "ui/propgrid/PropKinds.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The flags choose the fields, and a separator appears where neighbouring fields are both shown:
// month and day give "MM-dd", but year and day without the month run together as "yyyydd". A blank
// parts the date half from the time half, even when one field of each is left, as in "dd mm".
TEST(PropKinds, DateFormatsFollowTheShownFields)
{
    const QDateTime date(QDate(2024, 3, 7), QTime(8, 5, 9));
    struct Case {
        unsigned flags;
        QString picker;
        QString text;
    } cases[] = {
        {kDtAll, "yyyy-MM-dd HH:mm:ss", "2024-03-07 08:05:09"},
        {0x37, "yyyy-MM-dd HH:mm", "2024-03-07 08:05"},
        {kDtHour | kDtMinute, "HH:mm", "08:05"},
        {kDtMonth | kDtDay, "MM-dd", "03-07"},
        {kDtYear | kDtDay, "yyyydd", "202407"},
        {kDtDay | kDtMinute, "dd mm", "07 05"},
    };
    // The picker's format and the row's own text come from two functions that have to agree, or
    // the text would change its look when the editor opens over it.
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimePickerFormat(c.flags), c.picker) << c.flags;
        EXPECT_EQ(FormatDateFields(date, c.flags), c.text) << c.flags;
    }
    // An invalid QDateTime has an invalid time, for which Qt returns -1 as hour and as minute. The
    // formatter writes these numbers as they come.
    EXPECT_EQ(FormatDateFields(QDateTime(), kDtHour | kDtMinute), "-1:-1");
}

// Two comparisons are at work in a date row: the notice goes by the whole date and time, while the
// modified mark goes by the fields the flags show.
TEST(PropKinds, DateTimeRowEditsWithPickerAndComparesShownFields)
{
    FakeGrid grid;
    const QDateTime start(QDate(2024, 1, 1), QTime(10, 30));
    auto* row = static_cast<CPropDateTime*>(grid.Add(new CPropDateTime("At", start, "", 1, kDtHour | kDtMinute)));
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_EQ(grid.editor.plan.kind, PropEditorPlan::Kind::DateTime);
    EXPECT_EQ(grid.editor.plan.dateFormat, "HH:mm");
    // With hour and minute alone there is no date to pick from a calendar, so the plan asks for up
    // and down buttons. The check box belongs to the row kind that can be switched off.
    EXPECT_TRUE(grid.editor.plan.upDown);
    EXPECT_FALSE(grid.editor.plan.checkBox);
    EXPECT_EQ(grid.editor.date, start);

    grid.editor.date = QDateTime(QDate(2030, 5, 5), QTime(10, 30));  // another day, same time shown
    // The day differs, so a notice goes out, yet 10:30 is still 10:30 and the row counts as
    // unmodified.
    row->OnUpdateValue();
    EXPECT_EQ(grid.changed.size(), 1u);
    EXPECT_FALSE(row->IsModified()) << "only the shown hour and minute count";
    grid.editor.date = QDateTime(QDate(2030, 5, 5), QTime(11, 0));
    row->OnUpdateValue();
    EXPECT_TRUE(row->IsModified());
    EXPECT_EQ(row->FormatProperty(), "11:00");
}

// This row kind has a third state besides its old and new date: off, which the editor reports
// through hasDate and the row keeps as an invalid date.
TEST(PropKinds, EnableDateTimeUsesLeapYearAndSwitchesOff)
{
    FakeGrid grid;
    auto* row = static_cast<CPropEnableDateTime*>(
        grid.Add(new CPropEnableDateTime("Holiday", QDateTime(QDate(2023, 1, 1), QTime()), "", 1, kDtMonth | kDtDay)));
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_TRUE(grid.editor.plan.checkBox);
    EXPECT_TRUE(grid.editor.plan.upDown);

    grid.editor.date = QDateTime(QDate(2024, 2, 29), QTime());
    row->OnUpdateValue();
    // For a month-and-day row the year typed is replaced by 2008, a leap year, so 29 February
    // remains a valid date. 2024-02-29 is stored as 2008-02-29 and shown as "02-29".
    EXPECT_EQ(row->GetDate().date(), QDate(2008, 2, 29));
    EXPECT_EQ(row->FormatProperty(), "02-29");
    EXPECT_TRUE(row->IsModified());

    row->CommitModifiedValue();
    grid.editor.hasDate = false;  // check box cleared
    row->OnUpdateValue();
    EXPECT_FALSE(row->GetDate().isValid());
    EXPECT_EQ(row->FormatProperty(), LangText(0, 0, 11));
    EXPECT_TRUE(row->IsModified());
    // The count is taken after the row went off, so a second update with the box still cleared has
    // to leave it unchanged.
    const size_t notices = grid.changed.size();
    row->OnUpdateValue();
    EXPECT_EQ(grid.changed.size(), notices) << "off stays off without a notice";

    // The row was switched on both at its creation and at the commit, so going back to the
    // original value has to enable the date again.
    row->ResetOriginalValue();
    EXPECT_TRUE(row->IsDateEnabled());
    EXPECT_FALSE(row->IsModified());
}

// The fields of a picker's text, and whether the picker holds the numbers typed into them.
TEST(PropKinds, DateFieldTypingKnowsWhatWasTypedIntoEachField)
{
    // Fields are found by their digits and separators. A text without digits has none, although
    // "Multi-Value" contains a dash, while the two dashes of "2026--15" keep an empty month
    // between them.
    EXPECT_EQ(DateFieldTyping::Fields(QStringLiteral("Multi-Value")).size(), 0u);
    EXPECT_EQ(DateFieldTyping::Fields(QStringLiteral("2026--15")).size(), 3u) << "an emptied field stays a field";
    // Positions map to field numbers counted from 0. In "2026-03-15" position 6 is the second
    // digit of the month, field 1, and a position past the end counts as the last field.
    EXPECT_EQ(DateFieldTyping::FieldAt(QStringLiteral("2026-03-15"), 0), 0);
    EXPECT_EQ(DateFieldTyping::FieldAt(QStringLiteral("2026-03-15"), 6), 1);
    EXPECT_EQ(DateFieldTyping::FieldAt(QStringLiteral("2026-03-15"), 99), 2);

    struct Case {
        const char* label;
        std::function<void(DateFieldTyping&)> type;
        const char* shown;   // what the picker shows afterwards
        bool differs;
    };
    // Plays the digits a picker would pass on. The third argument of Digit marks the first digit,
    // which replaces the field's content, and the fourth is the field the picker stands on
    // afterwards. With "1990" and movesOnAfter 4, the digit at i = 3 reports field 1 and the
    // others field 0. A movesOnAfter of 0 matches no digit, so the field stays current.
    const auto digits = [](DateFieldTyping& t, int field, const char* typed, int movesOnAfter) {
        const QString text = QString::fromLatin1(typed);
        for (int i = 0; i < text.size(); ++i)
            t.Digit(field, text[i], i == 0, i + 1 == movesOnAfter ? field + 1 : field);
    };
    // What counts is whether the picker kept the number typed. Typing 1600 while the picker goes
    // back to 2026 differs, as does 29 cut to 28. An emptied field differs once the picker fills
    // it with 01 by itself. Shown takes the picker's text as the new truth, so stepping with the
    // arrows leaves nothing to differ.
    const Case cases[] = {
        {"nothing typed", [](DateFieldTyping&) {}, "2026-03-15", false},
        {"a year typed and held", [&](DateFieldTyping& t) { digits(t, 0, "1990", 4); }, "1990-03-15", false},
        {"a year below the range, put back by the picker", [&](DateFieldTyping& t) { digits(t, 0, "1600", 4); },
         "2026-03-15", true},
        {"29 made 28", [&](DateFieldTyping& t) { digits(t, 2, "29", 2); }, "2026-03-28", true},
        {"a day still being typed", [&](DateFieldTyping& t) { digits(t, 2, "1", 0); }, "2026-03-1", false},
        {"a month emptied and left so", [](DateFieldTyping& t) { t.Erased(1, QStringLiteral("2026--15")); },
         "2026-01-15", true},
        {"a month emptied, then typed", [&](DateFieldTyping& t) {
             t.Erased(1, QStringLiteral("2026--15"));
             t.Digit(1, u'7', false, 2);
         },
         "2026-07-15", false},
        {"stepped by the picker: it holds what it shows", [](DateFieldTyping& t) { t.Shown(QStringLiteral("2026-04-15")); },
         "2026-04-15", false},
    };
    for (const Case& c : cases) {
        DateFieldTyping typing;
        // The starting text goes in before the typing, since it supplies the fields that a case
        // leaves alone.
        typing.Shown(QStringLiteral("2026-03-15"));
        c.type(typing);
        EXPECT_EQ(typing.Differs(QString::fromLatin1(c.shown)), c.differs) << c.label;
    }
}

// Once the picker cannot hold what was typed, the typing goes on in the typed text: what it shows
// and the date it reads as.
TEST(PropKinds, DateFieldTypingGoesOnInTheTypedText)
{
    using Part = DateFieldTyping::Part;
    // The order in which the fields stand in the text; TypedDate needs it to know which number is
    // the year, the month and the day.
    const std::vector<Part> ymd{Part::Year, Part::Month, Part::Day};
    struct Case {
        const char* label;
        const char* shown;        // the picker's own text
        int startField;           // where the picker could no longer hold the digits
        const char* given;        // the digits given to that field before
        const char* keys;         // then: digits, '-' a separator, '<' and '>' a field to the left
                                  // or right, '#' Backspace
        const char* typed;        // the text shown
        bool fresh;               // the next digit replaces the current field
        const char* date;         // the date it reads as, "" for none
    };
    // For the first case, the year holds "16" when the typing is taken over. The keys 0 and 0
    // complete it to 1600 and move on to the month, 01 fills that and moves on to the day, and 01
    // fills the day. The day is the last field, so nothing is fresh at the end. In "4<07" the
    // month becomes 07 and the typing returns to the day, whose "0704" stays until a digit
    // replaces it.
    const Case cases[] = {
        {"a year below the range", "2000-01-01", 0, "16", "000101", "1600-01-01", false, "1600-01-01"},
        {"a separator after the typing moved on is dropped", "2000-01-01", 0, "16", "00-01-01", "1600-01-01", false,
         "1600-01-01"},
        {"a full field moves on", "2000-01-01", 0, "1600", "", "1600-01-01", true, "1600-01-01"},
        {"digits past the last field stay in it", "2008-01-07", 2, "070", "4", "2008-01-0704", false, ""},
        {"Left chooses the field before, digits replace it", "2008-01-07", 2, "070", "4<07", "2008-07-0704", true, ""},
        {"then the day typed anew reads as a date", "2008-01-07", 2, "070", "4<0704", "2008-07-04", false,
         "2008-07-04"},
        {"a month of 13", "2026-03-15", 1, "13", "", "2026-13-15", true, ""},
        {"a separator moves on from a field still being typed", "2026-03-15", 1, "1", "-", "2026-1-15", true,
         "2026-01-15"},
        {"Backspace empties a field: no date", "2026-03-15", 2, "1", "#", "2026-03-", false, ""},
        {"Right at the last field stays there", "2026-03-15", 2, "3", ">>9", "2026-03-9", false, "2026-03-09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DateFieldTyping typing;
        // The widths tell when a field is full and the typing moves on: four digits for the year,
        // two for the month and the day.
        typing.SetWidths({4, 2, 2});
        const QString shown = QString::fromLatin1(c.shown);
        typing.Shown(shown);
        const QString given = QString::fromLatin1(c.given);
        // The picker is taken to stay on its field for all the given digits. Moving on is left to
        // StartOn, which finds "1600" full and goes to the month, but stays on the year after
        // "16".
        for (int i = 0; i < given.size(); ++i)
            typing.Digit(c.startField, given[i], i == 0, c.startField);
        typing.StartOn(c.startField);
        for (QChar key : QString::fromLatin1(c.keys)) {
            // The step may ask for a field past the last one; ">>9" shows that SelectOn stays on
            // the day then, ready for its next digit to replace the old one.
            if (key == u'<' || key == u'>')
                typing.SelectOn(typing.CurrentField() + (key == u'<' ? -1 : 1));
            else if (key == u'#')
                typing.EraseOn();
            else if (DateFieldTyping::IsSeparator(key))
                typing.SeparatorOn();
            else
                typing.TypeOn(key);
        }
        // Fields without typing are filled from the picker's text, so "13" typed into the month of
        // 2026-03-15 shows as 2026-13-15.
        EXPECT_EQ(typing.TypedText(shown).toStdString(), c.typed);
        EXPECT_EQ(typing.FreshField(), c.fresh);
        QDateTime date;
        // The base date stands for what the text does not give, here the time of day. A text with
        // an empty field or a month of 13 is refused, and the result then counts as the empty
        // string instead of the untouched date.
        const bool reads = typing.TypedDate(ymd, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), date);
        EXPECT_EQ(reads ? date.date().toString(Qt::ISODate).toStdString() : std::string(), c.date);
    }
}

// The expected word holds the hour in the high byte and the minute in the low byte: 9 * 256 + 5 is
// 09:05.
struct TimeCase {
    QString input;
    bool hours48;
    uint16_t word;
};

// Input has four positions, two for the hour and two for the minute, and blanks in them do not
// count: " 9 5" is 09:05 and "1 30" is 01:30. Hours are limited to 23 or, with hours48, to 47, and
// minutes to 59. The two parts are limited separately, so "2400" becomes 23:00 and not 23:59.
TEST(PropKinds, TimeInputReadsBlankFieldsAndClampsHours)
{
    const TimeCase cases[] = {
        {" 9 5", false, 9 * 256 + 5},   {"0905", false, 9 * 256 + 5},   {"9999", false, 23 * 256 + 59},
        {"9999", true, 47 * 256 + 59},  {"    ", false, 0},             {"2400", false, 23 * 256},
        {"3030", true, 30 * 256 + 30},  {"1 30", false, 1 * 256 + 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPropTime::ParseTimeInput(c.input, c.hours48), c.word) << c.input.toStdString() << c.hours48;

    FakeGrid grid;
    auto* row = grid.Add(new CPropTime("Start", 9 * 256 + 5, "", 1, false));
    EXPECT_EQ(row->FormatProperty(), "09:05");
    // Limits apply to typed input alone. A stored word of 0xFFFF is shown byte by byte as 255:255.
    auto* odd = grid.Add(new CPropTime("Odd", 0xFFFF, "", 2, false));
    EXPECT_EQ(odd->FormatProperty(), "255:255");

    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_EQ(grid.editor.plan.mask, "dd dd");
    EXPECT_EQ(grid.editor.plan.inputTemplate, "__:__");
    EXPECT_EQ(grid.editor.text, "09:05");
    // The editor hands back the positions of its mask without the colon. "0905" is the value the
    // row already has, so no notice may follow.
    grid.editor.text = "0905";
    row->OnUpdateValue();
    EXPECT_TRUE(grid.changed.empty());
    grid.editor.text = "1745";
    row->OnUpdateValue();
    EXPECT_EQ(row->FormatProperty(), "17:45");
    EXPECT_EQ(grid.changed.size(), 1u);

    // Rows with differing values show blanks. Four blanks would read as 00:00, so the row has to
    // treat untouched blanks as no input and keep its multi-value state.
    row->SetMultiValue(true);
    EXPECT_EQ(row->FormatProperty(), "  :  ");
    grid.editor.text = "    ";
    row->OnUpdateValue();
    EXPECT_TRUE(row->IsMultiValue());
}

// An address has one byte for each part, the first part in the highest byte. The editor's text
// pads a part to three places with blanks on the right, and the drawn text leaves them out.
TEST(PropKinds, IpAddressPadsOctetsAndClampsInput)
{
    FakeGrid grid;
    auto* row = grid.Add(new CPropIpAddress("Address", 0x0A000001, "", 1));
    EXPECT_EQ(row->FormatProperty(), "10 .0  .0  .1  ") << "the editor's groups";
    EXPECT_EQ(row->DrawnText(), "10.0.0.1") << "the row shows the address without blanks inside";
    struct Case {
        QString input;
        uint32_t address;
    } cases[] = {
        {"300  1  2  3", 0xFF010203},
        {"192168  1 10", 0xC0A8010A},
        {"10 0  0  1  ", 0x0A000001},
        {"            ", 0},
        {"1  2        ", 0x01020000},
    };
    // Twelve positions make four groups of three. "300  1  2  3" has 300 limited to 255, giving
    // 0xFF010203, and the blank groups of "1  2        " read as 0.
    for (const auto& c : cases)
        EXPECT_EQ(CPropIpAddress::ParseAddressInput(c.input), c.address) << c.input.toStdString();

    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_EQ(grid.editor.plan.mask, "DDD DDD DDD DDD");
    grid.editor.text = "192168  1 10";
    row->OnUpdateValue();
    EXPECT_EQ(row->FormatProperty(), "192.168.1  .10 ");
    EXPECT_TRUE(row->IsModified());
    row->SetMultiValue(true);
    EXPECT_EQ(row->FormatProperty(), "   .   .   .   ");
}

// The value is two bare digits, and the point comes from the template: "15" shows as 1.5. A blank
// place counts as 0, so " 7" becomes 0.7.
TEST(PropKinds, DPointDShowsTwoDigitsAndFillsBlanks)
{
    FakeGrid grid;
    auto* row = grid.Add(new CPropDPointD("Hours", PropVariant::Bstr("15"), "", 1, "d d", "_._", "", ""));
    EXPECT_EQ(row->FormatProperty(), "1.5");
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    grid.editor.text = "15";
    row->OnUpdateValue();
    EXPECT_TRUE(grid.changed.empty()) << "the same digits are no change";
    grid.editor.text = " 7";
    row->OnUpdateValue();
    EXPECT_EQ(row->FormatProperty(), "0.7");
    EXPECT_EQ(grid.changed.size(), 1u);
}

// Answers the rows' dialogs at once with prepared values. The path dialogs write their result even
// when they report a cancel, so a row that took the path without looking at the return value would
// be caught.
class ScriptedDialogs : public IPropDialogs {
public:
    bool ChooseFont(IPropGrid*, LogFont& font, uint32_t& color, uint32_t) override
    {
        // A cancelled font dialog leaves the caller's font and colour as they were.
        if (!confirm)
            return false;
        font = nextFont;
        color = nextColor;
        return true;
    }
    bool SelectDirectory(IPropGrid*, QString& folder, const QString&) override
    {
        folder = nextPath;
        return confirm;
    }
    bool SelectFile(IPropGrid*, bool, QString& path, const QString&, uint32_t, const QString&) override
    {
        path = nextPath;
        return confirm;
    }
    bool SelectImageFile(QString& path, const QString&) override
    {
        path = nextPath;
        return confirm;
    }
    bool confirm = true;
    LogFont nextFont;
    uint32_t nextColor = kNoColor;
    QString nextPath;
};

// Installs dialogs for one scope and puts the former ones back. Declare it after the dialogs
// object, so that it is destroyed first and the global pointer does not outlive what it points to.
struct DialogsScope {
    explicit DialogsScope(IPropDialogs* d) : previous(SetPropDialogs(d)) {}
    ~DialogsScope() { SetPropDialogs(previous); }
    IPropDialogs* previous;
};

// The size shown is in points: a height of -16 pixels at 96 dots per inch is 16 * 72 / 96 = 12,
// and -32 gives 24.
TEST(PropKinds, FontRowShowsPointSizeAndTracksDialogChanges)
{
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    FakeGrid grid;
    LogFont font;
    font.lfHeight = -16;
    font.lfFaceName = "Sans";
    auto* row = static_cast<CPropFont*>(grid.Add(new CPropFont("Font", font, 1, "", 1)));
    EXPECT_EQ(row->FormatProperty(), "Sans(12)");
    EXPECT_FALSE(row->IsAllowEdit());

    dialogs.nextFont = font;
    row->OnClickButton();
    EXPECT_TRUE(grid.changed.empty()) << "the same font is no change";

    dialogs.nextFont.lfHeight = -32;
    row->OnClickButton();
    ASSERT_EQ(grid.changed.size(), 1u);
    EXPECT_TRUE(row->IsModified());
    EXPECT_EQ(row->FormatProperty(), "Sans(24)");
    row->ResetOriginalValue();
    EXPECT_EQ(row->GetLogFont()->lfHeight, -16);
    // Without a resolution no point size can be worked out, so the text falls back to the bare
    // name.
    grid.dpi = 0;
    EXPECT_EQ(row->FormatProperty(), "Sans");
}

// Choosing an image has two results: the row keeps the path chosen, and a copy lands in the Maps
// folder below the program folder. That folder is process-wide, so the test points it at a
// temporary one and puts it back at the end.
TEST(PropKinds, SelectFileCopiesTheImageIntoTheMapFolder)
{
    QTemporaryDir program, source;
    ASSERT_TRUE(program.isValid() && source.isValid());
    const QString oldProgram = ProgramFolder();
    SetProgramFolder(program.path() + '/');
    const QString image = source.filePath("plan.png");
    {
        // The inner block closes the file, so its bytes are on disk before the row copies it.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    QDir().mkpath(program.filePath("Maps"));
    {
        // A file of the same name is already there. QFile::copy refuses an existing target, so the
        // row has to clear the way for "new" to replace "old".
        QFile old(program.filePath("Maps/plan.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    dialogs.nextPath = image;

    FakeGrid grid;
    auto* row = grid.Add(new CPropSelectFile("Map", "", 1, ""));
    row->OnClickButton();
    EXPECT_EQ(row->FormatProperty(), image) << "the row shows the chosen file, not the copy";
    QFile copy(program.filePath("Maps/plan.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "new");

    dialogs.confirm = false;
    // The dialog still hands back "/elsewhere" although it reports a cancel, and the row must not
    // take it.
    dialogs.nextPath = "/elsewhere";
    auto* folder = grid.Add(new CPropFile("Folder", "/start", 2, ""));
    folder->OnClickButton();
    EXPECT_EQ(folder->FormatProperty(), "/start") << "a cancelled dialog changes nothing";
    SetProgramFolder(oldProgram);
}

// Appends the QString that param points to. Since it adds and does not replace, a second call
// shows whether the row kept its buffer.
int Doubler(QString& text, void* param)
{
    text += *static_cast<QString*>(param);
    return 1;
}

TEST(PropKinds, FuncRowFillsItsBufferThroughTheOwnersFunction)
{
    FakeGrid grid;
    auto* row = static_cast<CPropFunc*>(grid.Add(new CPropFunc("Card", PropVariant::Bstr(""))));
    EXPECT_EQ(row->GetFlags(), kPropFlagButton);
    row->OnClickButton();  // no function yet: nothing
    // The row gets the address of this string, so it has to live as long as the button may be
    // clicked.
    QString piece = "ab";
    row->SetFunction(&Doubler);
    row->SetParam(&piece);
    row->OnClickButton();
    row->OnClickButton();
    EXPECT_EQ(row->FormatProperty(), "abab") << "the buffer keeps its text between calls";
    EXPECT_TRUE(row->IsEnabled());
}

} // namespace
