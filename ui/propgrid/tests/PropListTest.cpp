/*
 * Drives a real CPropList in a shown window with keys, clicks, wheel turns and drags, and checks
 * the current row, the open editor, the owner's notices and the positions of rows and dividers.
 * Rows are built first and given to the grid, points are then taken from their laid-out
 * rectangles, and events are processed before results that depend on focus or layout are read.
 * Texts are marked as cut off during painting, so tests of that repaint the grid first. Typed
 * values reach a row when its editor commits, by Enter, Tab or a loss of focus.
 */
#include "core/Language.h"
#include "ui/propgrid/PropEditors.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "ui/propgrid/tests/PropGridWindow.h"
#include "ui/UiServices.h"
#include "tests/support/WidgetTestSupport.h"

#include "tests/support/MouseSequence.h"
#include "tests/support/MouseTakers.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace propgrid_test;

// The steps run on one grid, each starting where the one before left the selection and the
// folding, so their order matters.
TEST(PropList, KeysMoveSelectionAndFoldGroups)
{
    Window w;
    auto* group = new CProperty("Door", 1, false);
    auto* name = new CProperty("Name", PropVariant::Bstr("Front"), "", 2);
    auto* delay = new CProperty("Delay", PropVariant::I4(3), "", 3);
    // The group gets its rows before it joins the grid, and opens unfolded: the second Down
    // reaches Name inside it.
    group->AddSubItem(name);
    group->AddSubItem(delay);
    auto* last = new CProperty("Notes", PropVariant::Bstr(""), "", 4);
    w.grid->AddProperty(group);
    w.grid->AddProperty(last);
    w.grid->setFocus();
    w.Settle();

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        CProperty* current;
        const char* label;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, group, "Down without a current row takes the first"},
        {Qt::Key_Down, Qt::NoModifier, name, "Down"},
        {Qt::Key_Down, Qt::NoModifier, delay, "Down"},
        {Qt::Key_Up, Qt::NoModifier, name, "Up"},
        {Qt::Key_End, Qt::NoModifier, last, "End"},
        {Qt::Key_Home, Qt::NoModifier, group, "Home"},
        {Qt::Key_Left, Qt::NoModifier, group, "Left folds an open group"},
        {Qt::Key_Down, Qt::NoModifier, last, "folded children are skipped"},
        {Qt::Key_Up, Qt::NoModifier, group, "Up"},
        {Qt::Key_Right, Qt::NoModifier, group, "Right unfolds"},
        {Qt::Key_Right, Qt::NoModifier, name, "Right on an open group moves down"},
    };
    // Left on the open group folds it and keeps it current, so the next Down goes straight to
    // Notes. Right first unfolds the group and, pressed again, moves to its first row.
    for (const auto& s : steps) {
        QTest::keyClick(w.grid, s.key, s.mods);
        EXPECT_EQ(w.grid->GetCurSel(), s.current) << s.label;
    }
    EXPECT_TRUE(group->IsExpanded());

    const int width = w.grid->GetPropertyColumnWidth();
    // With Ctrl held, Right moves the column divider by 5 pixels instead of the selection.
    QTest::keyClick(w.grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(w.grid->GetPropertyColumnWidth(), width + 5);
    // Name is current here, which has nothing to fold; its group must not fold in its place.
    QTest::keyClick(w.grid, Qt::Key_Minus, Qt::KeypadModifier);  // on a value row: nothing
    EXPECT_TRUE(group->IsExpanded());
}

// Follows one editor after another through the keys that end or change an edit. Escape restores,
// Enter and Tab commit, and Tab also carries the editing on to the next row.
TEST(PropList, EditingKeysCommitDropAndStep)
{
    Window w;
    auto* port = new CProperty("Port", PropVariant::I4(80), "", 1);
    auto* mode = new CProperty("Mode", PropVariant::Bstr("Card"), "", 2);
    // This row takes no free text: letters choose among its entries. The entries keep the order in
    // which they are added.
    mode->AllowEdit(false);
    mode->SetSortList(false);
    mode->AddOption("Card", 1);
    mode->AddOption("Card and PIN", 2);
    mode->AddOption("PIN", 3);
    auto* last = new CProperty("Last", PropVariant::Bstr(""), "", 3);
    w.grid->AddProperty(port);
    w.grid->AddProperty(mode);
    w.grid->AddProperty(last);
    w.grid->setFocus();
    w.grid->SetCurSel(port);

    QTest::keyClick(w.grid, Qt::Key_F4);
    ASSERT_TRUE(port->IsInPlaceEditing());
    QLineEdit* edit = w.Editor(port)->LineEdit();
    EXPECT_EQ(w.Focus(), edit);
    // The typed digits replace the old port because the text is selected first; otherwise they
    // would be inserted beside "80".
    edit->selectAll();
    QTest::keyClicks(edit, "8080");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(port->IsInPlaceEditing());
    EXPECT_EQ(port->FormatProperty(), "80") << "Escape drops the typed text";
    // Dropped text must not reach the owner either.
    EXPECT_TRUE(w.owner.modified.empty());

    QTest::keyClick(w.grid, Qt::Key_F4);
    // The editor is asked for again, as the widget of the first edit need not serve the second.
    edit = w.Editor(port)->LineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "8080");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(port->IsInPlaceEditing());
    EXPECT_EQ(port->FormatProperty(), "8080");
    ASSERT_EQ(w.owner.modified.size(), 1u);
    // The 2 is the control id that Window gives the grid at its creation; owners use it to tell
    // which grid is speaking.
    EXPECT_EQ(w.owner.modified[0], std::make_pair(2, static_cast<CProperty*>(port)));
    // The focus goes back to the grid, which is what lets the next F4 open the row again.
    EXPECT_EQ(w.Focus(), w.grid);

    QTest::keyClick(w.grid, Qt::Key_F4);
    QTest::keyClick(w.Focus(), Qt::Key_Return);
    EXPECT_EQ(w.owner.modified.size(), 1u) << "confirming an unchanged text sends nothing";

    // Tab from an open row opens the next one with its text selected.
    QTest::keyClick(w.grid, Qt::Key_F4);
    QTest::keyClick(w.Focus(), Qt::Key_Tab);
    w.Settle();
    EXPECT_EQ(w.grid->GetCurSel(), mode);
    ASSERT_TRUE(mode->IsInPlaceEditing());
    // Selected text means that typing after Tab replaces the value, without a need to clear it.
    EXPECT_EQ(w.Editor(mode)->LineEdit()->selectedText(), "Card");

    // A step through the list changes the row's value at once, while the editor is still open.
    QTest::keyClick(w.Focus(), Qt::Key_Down);
    EXPECT_EQ(mode->FormatProperty(), "Card and PIN") << "Down steps the list without dropping it";
    EXPECT_FALSE(w.Editor(mode)->IsListDropped());
    // The list goes round: from "Card and PIN" the first Up gives "Card", the second passes the
    // top and ends on "PIN".
    QTest::keyClick(w.Focus(), Qt::Key_Up);
    QTest::keyClick(w.Focus(), Qt::Key_Up);
    EXPECT_EQ(mode->FormatProperty(), "PIN");
    // The search starts after the current entry and goes round as well, so C pressed on "PIN"
    // finds "Card".
    QTest::keyClick(w.Focus(), Qt::Key_C);
    EXPECT_EQ(mode->FormatProperty(), "Card") << "a letter jumps to the next entry starting with it";

    QTest::keyClick(w.Focus(), Qt::Key_Tab);
    w.Settle();
    EXPECT_EQ(w.grid->GetCurSel(), last);
    // No row follows, so the Tab must neither go round to the first row nor be kept by the grid.
    QTest::keyClick(w.Focus(), Qt::Key_Tab);
    w.Settle();
    EXPECT_EQ(w.Focus(), w.outside) << "Tab from the last row leaves the grid";
    EXPECT_FALSE(last->IsInPlaceEditing());
}

// Tab into a grid that has no current row lands on its first value row (its editor open, the text
// selected), so that the keys are seen to be there; the rows follow one by one, and the last Tab
// leaves the grid.
TEST(PropList, TabIntoAGridWithoutACurrentRowOpensItsFirstRow)
{
    // The click outside gives the focus to the line edit without touching the grid, so no row is
    // current when the Tab arrives.
    Window w;
    auto* group = new CProperty("Conditions", 1, false);
    auto* name = new CProperty("Name", PropVariant::Bstr("Ann"), "", 2);
    auto* code = new CProperty("Code", PropVariant::Bstr("A1"), "", 3);
    group->AddSubItem(name);
    group->AddSubItem(code);
    w.grid->AddProperty(group);
    QTest::mouseClick(w.outside, Qt::LeftButton);
    ASSERT_EQ(w.Focus(), w.outside);
    ASSERT_EQ(w.grid->GetCurSel(), nullptr);

    // Qt's focus order is a ring. The line edit is its last widget, so Tab goes round to the grid.
    QTest::keyClick(w.outside, Qt::Key_Tab);
    w.Settle();
    // The group header takes no input and is passed over; Name is the first row with an editor.
    EXPECT_EQ(w.grid->GetCurSel(), name);
    ASSERT_TRUE(name->IsInPlaceEditing());
    EXPECT_EQ(w.Focus(), w.Editor(name)->LineEdit());
    EXPECT_EQ(w.Editor(name)->LineEdit()->selectedText(), "Ann");

    QTest::keyClick(w.Focus(), Qt::Key_Tab);
    w.Settle();
    EXPECT_EQ(w.grid->GetCurSel(), code);
    QTest::keyClick(w.Focus(), Qt::Key_Tab);
    w.Settle();
    EXPECT_EQ(w.Focus(), w.outside) << "Tab from the last row leaves the grid";
}

// A grid that keeps a current row from an earlier load (the page shows another record now): Tab
// into it opens an editor all the same, on that row when it takes input, else on the next one
// that does, so that typed text never goes into a grid without an editor.
TEST(PropList, TabIntoAGridWithACurrentRowOpensAnEditor)
{
    struct Case {
        const char* what;
        int clicked;      // the row the operator clicked before: 0 the group, 1 Name, 2 Code
        bool hideClicked; // the next load hides that row
        int landsOn;      // the row whose editor opens
    };
    // Landing goes forward from the current row and then round. With Name hidden, Code is next;
    // with Code hidden nothing follows it, so the search starts over and finds Name. A group
    // header passes the focus to its first value row.
    const Case cases[] = {
        {"a group header", 0, false, 1},
        {"a value row", 2, false, 2},
        {"a row the load hid", 1, true, 2},
        {"the last row, hidden", 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        auto* group = new CProperty("Conditions", 1, false);
        auto* name = new CProperty("Name", PropVariant::Bstr("Ann"), "", 2);
        auto* code = new CProperty("Code", PropVariant::Bstr("A1"), "", 3);
        group->AddSubItem(name);
        group->AddSubItem(code);
        w.grid->AddProperty(group);
        w.Settle();
        CProperty* rows[] = {group, name, code};
        const QRect r = rows[c.clicked]->GetRect();
        // The point lies one row height and 8 pixels in from the row's left edge, past the place
        // of a fold sign and on the name.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + w.grid->GetRowHeight() + 8, r.center().y()));
        // Clicking a value row's name opens its editor. The click outside ends that edit but
        // leaves the row current, which is the state the case needs.
        QTest::mouseClick(w.outside, Qt::LeftButton);
        w.Settle();
        ASSERT_EQ(w.grid->GetCurSel(), rows[c.clicked]);
        ASSERT_FALSE(rows[c.clicked]->IsInPlaceEditing());
        // Hiding comes after the click, since a hidden row could not be clicked; the grid is left
        // with a current row that is out of sight.
        if (c.hideClicked)
            rows[c.clicked]->Show(false, true);

        QTest::keyClick(w.outside, Qt::Key_Tab);
        w.Settle();
        CProperty* lands = rows[c.landsOn];
        EXPECT_EQ(w.grid->GetCurSel(), lands);
        ASSERT_TRUE(lands->IsInPlaceEditing());
        EXPECT_EQ(w.Focus(), w.Editor(lands)->LineEdit());
        // The Tab left the old text selected, so "Zed" replaces it. Had the focus stayed on the
        // grid itself, these letters would have gone nowhere.
        QTest::keyClicks(w.Focus(), QStringLiteral("Zed"));
        QTest::keyClick(w.Focus(), Qt::Key_Return);
        w.Settle();
        EXPECT_EQ(lands->FormatProperty(), QStringLiteral("Zed")) << "the typed text is the row's";
    }
}

// Every kind of masked row takes what is typed at the caret a click left there: past a short
// value (the click that opens the editor), or at a character of its text (a second click).
TEST(PropList, MaskedRowsTakeTypedCharactersWhereTheMouseLeftTheCaret)
{
    struct Case {
        const char* name;
        std::function<CProperty*()> make;
        int clickBefore;    // -1: only the opening click; else a second click before this character
        const char* typed;
        const char* shown;  // trimmed
    };
    const Case cases[] = {
        {"card number of the query and filter forms, empty",
         [] { return new CProperty("Card", PropVariant::Bstr(""), "", 1, "DDDDDDDDDDDDD", "_____________"); }, -1,
         "4711", "4711"},
        {"card number, after its number",
         [] { return new CProperty("Card", PropVariant::Bstr("500"), "", 1, "DDDDDDDDDDDDD", "_____________"); }, -1,
         "12", "50012"},
        {"address, after its last part's text", [] { return new CPropIpAddress("Address", 0x0A000001, "", 1); }, -1,
         "5", "10 .0  .0  .15"},
        {"time, at the minutes", [] { return new CPropTime("Time", 8 * 256 + 30, "", 1, false); }, 3, "45", "08:45"},
        {"rate, at the tenths",
         [] { return new CPropDPointD("Rate", PropVariant::Bstr("15"), "", 1, "d d", "_._", "", ""); }, 2, "7", "1.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // The wide window makes the value column wide as well, so a click in its middle falls past
        // a short text.
        w.owner.resize(800, 420);
        w.Settle();
        CProperty* row = c.make();
        w.grid->AddProperty(row);
        QLineEdit* line = ClickRowValue(*w.grid, row);
        ASSERT_NE(line, nullptr);
        if (c.clickBefore >= 0) {
            int x = 0;
            // Finds the pixel by trial: x grows until the line edit reports the wanted caret
            // position there. This holds for whatever font is in use, where a fixed pixel would
            // not.
            while (x < line->width() && line->cursorPositionAt(QPoint(x, line->height() / 2)) < c.clickBefore)
                ++x;
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
            // Without the caret in place, the typing would check something else, so the case stops
            // here.
            ASSERT_EQ(line->cursorPosition(), c.clickBefore);
        }
        QTest::keyClicks(line, QString::fromLatin1(c.typed));
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_FALSE(row->IsInPlaceEditing());
        // Masked rows pad their text with blanks, which are trimmed as the expected texts do not
        // carry them.
        EXPECT_EQ(row->FormatProperty().trimmed(), QString::fromLatin1(c.shown));
    }
}

// Leaving the grid is a commit like Enter, whatever widget the editor is made of. A page that
// reads its rows after a click on one of its buttons relies on this.
TEST(PropList, EveryEditorCommitsWhenTheFocusLeavesTheGrid)
{
    Window w;
    auto* number = new CProperty("Number", PropVariant::I4(1), "", 1);
    auto* time = new CPropTime("Time", 8 * 256, "", 2, false);
    auto* address = new CPropIpAddress("Address", 0x0A000001, "", 3);
    auto* flag = new CProperty("Flag", PropVariant::Bool(true), "", 4);
    auto* date = new CPropDateTime("Date", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), "", 5, 0x07);
    auto* until = new CPropEnableDateTime("Until", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), "", 6, 0x07);
    auto* spin = new CProperty("Retries", PropVariant::I4(5), "", 7);
    spin->EnableSpinControl(true, 1, 10);
    auto* func = new CPropFunc("Code", PropVariant::Bstr("a"), "", 8);
    // The list names its element type because the rows are pointers to different classes, from
    // which no common type could be deduced.
    for (CProperty* row : std::initializer_list<CProperty*>{number, time, address, flag, date, until, spin, func})
        w.grid->AddProperty(row);

    // Changes go through the widget the operator would use: line edit, picker, check box or spin
    // buttons. The flag starts as true, so Space turns it to the false label. The spin row goes
    // from 5 to 6, inside its range of 1 to 10, and clearing the check box shows the text for a
    // date that is off.
    struct Case {
        CProperty* row;
        std::function<void(PropEditorWidgets*)> change;
        QString shown;
    } cases[] = {
        {number, [](PropEditorWidgets* e) { e->LineEdit()->setText("42"); }, "42"},
        {time, [](PropEditorWidgets* e) { e->LineEdit()->setText("17:45"); }, "17:45"},
        {address, [](PropEditorWidgets* e) { e->LineEdit()->setText("192.168.1  .10 "); }, "192.168.1  .10 "},
        {flag, [](PropEditorWidgets* e) { QTest::keyClick(e->LineEdit(), Qt::Key_Space); }, w.grid->GetFalseLabel()},
        {date, [](PropEditorWidgets* e) { e->DatePicker()->Picker()->setDate(QDate(2025, 6, 30)); }, "2025-06-30"},
        {until, [](PropEditorWidgets* e) { e->DatePicker()->CheckBox()->setChecked(false); }, LangText(0, 0, 11)},
        {spin, [](PropEditorWidgets* e) { e->Spin()->Step(1); }, "6"},
        {func, [](PropEditorWidgets* e) { e->LineEdit()->setText("typed"); }, "typed"},
    };
    for (const auto& c : cases) {
        const std::string label = c.row->GetName().toStdString();
        w.Open(c.row);
        PropEditorWidgets* editor = w.Editor(c.row);
        // An assertion that fails inside Open ends Open but not this test, so the editor is
        // checked again before it is used.
        ASSERT_NE(editor, nullptr) << label;
        c.change(editor);
        w.LeaveGrid();
        EXPECT_FALSE(c.row->IsInPlaceEditing()) << label;
        EXPECT_EQ(c.row->FormatProperty(), c.shown) << label;
        EXPECT_TRUE(c.row->IsModified()) << label;
        ASSERT_FALSE(w.owner.modified.empty()) << label;
        // Notices of the earlier cases are still in the list; the last one has to come from this
        // row.
        EXPECT_EQ(w.owner.modified.back().second, c.row) << label;
    }
}

// Every field format of the date and time rows stores the date typed: as it shows, with other
// separators, with none, with a field cut short by its separator or by Enter, or with fields
// skipped by a separator typed in them.
TEST(PropList, DateRowsStoreTheDateTypedInTheirFormat)
{
    // Parts of the date that the format does not show keep their old values: typing "08:30" over
    // 23:59:59 stores 08:30:59 on the same day. A separator typed first skips its field, so
    // "-12-01" keeps the year 2026 and "::15" keeps 14:45. The month-and-day row is the exception,
    // as it sets the year to 2008.
    struct Format {
        unsigned flags;
        bool withCheckBox;  // the row that may be switched off
        std::vector<const char*> typed;
        const char* stored;
        // The cases that skip the hour type over 14:45, so the expected 14 can only come from the
        // old value.
        QTime over = QTime(23, 59, 59);  // the time typed over, on 2026-11-30
    } formats[] = {
        {kDtYear | kDtMonth | kDtDay, false, {"2026-12-01", "2026/12/01", "20261201", "2026-12-1", "-12-01"},
         "2026-12-01 23:59:59"},
        {kDtYear | kDtMonth | kDtDay | kDtHour | kDtMinute, false,
         {"2026-12-01 08:30", "2026/12/01/08.30", "202612010830", "2026-12-1 8:30"}, "2026-12-01 08:30:59"},
        {kDtYear | kDtMonth | kDtDay | kDtHour, false, {"2026-12-01 08", "2026.12.01.08", "2026120108", "2026-12-1 8"},
         "2026-12-01 08:59:59"},
        {kDtHour | kDtMinute | kDtSecond, false, {"08:30:15", "08.30.15", "083015", "8:30:15"}, "2026-11-30 08:30:15"},
        {kDtHour | kDtMinute, false, {"08:30", "08.30", "0830", "8:30"}, "2026-11-30 08:30:59"},
        {kDtMonth | kDtDay, true, {"12-01", "12/01", "1201", "12-1"}, "2008-12-01 23:59:59"},
        {kDtHour | kDtMinute, false, {":30"}, "2026-11-30 14:30:59", QTime(14, 45, 59)},
        {kDtHour | kDtMinute | kDtSecond, false, {"::15"}, "2026-11-30 14:45:15", QTime(14, 45, 20)},
    };
    Window w;
    for (const Format& f : formats) {
        const QDateTime before(QDate(2026, 11, 30), f.over);
        for (const char* typed : f.typed) {
            SCOPED_TRACE(typed);
            // The cast gives both arms of the choice one type, since pointers to two different row
            // classes do not convert to each other.
            CProperty* row = f.withCheckBox
                                 ? static_cast<CProperty*>(new CPropEnableDateTime("Date", before, "", 1, f.flags))
                                 : new CPropDateTime("Date", before, "", 1, f.flags);
            w.grid->AddProperty(row);
            w.Open(row);
            // An opened picker starts at its first field, and its digits replace what stands
            // there, so the old date needs no clearing.
            QTest::keyClicks(w.Focus(), QString::fromLatin1(typed));
            QTest::keyClick(w.Focus(), Qt::Key_Return);
            EXPECT_FALSE(row->IsInPlaceEditing());
            // GetDate is reached through the concrete class, as the two kinds of date row have
            // their own.
            const QDateTime stored = f.withCheckBox ? static_cast<CPropEnableDateTime*>(row)->GetDate()
                                                    : static_cast<CPropDateTime*>(row)->GetDate();
            EXPECT_EQ(stored.toString("yyyy-MM-dd HH:mm:ss").toStdString(), f.stored);
            // The window serves all the formats, so the row goes before the next one is added. Its
            // date was read beforehand because the pointer is not to be used after this.
            w.grid->DeleteProperty(row);
        }
    }
}

// A month-and-day row keeps its dates in a leap year, so 29 February can be typed over a date of
// any year.
TEST(PropList, MonthDayRowTakesTheTwentyNinthOfFebruary)
{
    // 2026 has no 29 February. A picker left in that year could not hold "02-29", whereas in 2008
    // it can.
    Window w;
    auto* row = new CPropEnableDateTime("Holiday", QDateTime(QDate(2026, 11, 30), QTime(0, 0)), "", 1,
                                        kDtMonth | kDtDay);
    w.grid->AddProperty(row);
    w.Open(row);
    QTest::keyClicks(w.Focus(), QStringLiteral("02-29"));
    QTest::keyClick(w.Focus(), Qt::Key_Return);
    EXPECT_EQ(row->GetDate().date(), QDate(2008, 2, 29));
}

// The three ways out of an editor, Enter, a click on another row and a change of focus, all ask
// ValidateItemData. While it says no, the editor keeps the typed text, the row keeps its value and
// the owner hears nothing.
TEST(PropList, RefusedValueKeepsTheEditorOpen)
{
    Window<RefusingGrid> w;
    auto* name = new CProperty("Name", PropVariant::Bstr("Front"), "", 1);
    auto* other = new CProperty("Other", PropVariant::Bstr("x"), "", 2);
    w.grid->AddProperty(name);
    w.grid->AddProperty(other);
    w.Open(name);
    QLineEdit* edit = w.Editor(name)->LineEdit();
    // Setting the text does not commit it. "Back" waits in the editor while the row still holds
    // "Front".
    edit->setText("Back");

    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(name->IsInPlaceEditing()) << "Enter on a refused value keeps the editor";

    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, other->GetRect().center());
    w.Settle();
    EXPECT_EQ(w.grid->GetCurSel(), name) << "a click elsewhere is swallowed";
    EXPECT_TRUE(name->IsInPlaceEditing());

    w.LeaveGrid();
    // A second round of events gives the grid time to take the focus back from the widget outside.
    w.Settle();
    EXPECT_TRUE(name->IsInPlaceEditing());
    EXPECT_EQ(w.Focus(), edit) << "the focus comes back to the editor";
    EXPECT_EQ(name->FormatProperty(), "Front");
    EXPECT_TRUE(w.owner.modified.empty());

    // The same text is accepted once the page agrees, which shows that the refusals lost nothing.
    w.grid->refuse = false;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(name->IsInPlaceEditing());
    EXPECT_EQ(name->FormatProperty(), "Back");
}

// A click tells the owner which help to show: the row's own number, here 12 for B, or
// kContextHelpNoRow when it falls below the last row.
TEST(PropList, ClicksAskForContextHelpAndSelect)
{
    Window w;
    auto* a = new CProperty("A", PropVariant::I4(1), "", 11);
    auto* b = new CProperty("B", PropVariant::I4(2), "", 12);
    w.grid->AddProperty(a);
    w.grid->AddProperty(b);
    // The x of 20 lies in the name column. With two rows in a tall window, the second click, 5
    // pixels above the bottom, meets no row.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(20, b->GetRect().center().y()));
    EXPECT_EQ(w.grid->GetCurSel(), b);
    EXPECT_TRUE(b->IsInPlaceEditing()) << "a click on the name opens the editor";
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(20, w.grid->viewport()->height() - 5));
    EXPECT_EQ(w.owner.help, (std::vector<uint32_t>{12, kContextHelpNoRow}));
}

// A cut-off value shows its whole text in a tip over it while the mouse rests there (a password
// row's as stars); the grid holds the mouse meanwhile. A click or a turn of the wheel on the tip
// reaches the grid where it lies over it.
TEST(PropList, CutTextsShowTheirTipWhichPassesClicksAndTheWheelOn)
{
    Window w;
    const QString address = QStringLiteral("Building C, floor 4, the door beside the north staircase");
    auto* longRow = new CProperty("Address", PropVariant::Bstr(address), "", 1);
    auto* pin = new CProperty("PIN", PropVariant::Bstr(QStringLiteral("123456123456123456123456123456")), "", 2);
    // A tip must not give the password away, so it is expected to show 30 stars for the 30 digits.
    pin->EnablePassword();
    auto* shortRow = new CProperty("Door", PropVariant::I4(1), "", 3);
    w.grid->AddProperty(longRow);
    w.grid->AddProperty(pin);
    w.grid->AddProperty(shortRow);
    // These rows are there to overfill the list, as the wheel part needs something to scroll.
    for (int i = 0; i < 12; ++i)
        w.grid->AddProperty(new CProperty(QStringLiteral("Row %1").arg(i), PropVariant::I4(i), "", uint32_t(10 + i)));
    w.owner.resize(260, 160);
    w.Settle();
    w.grid->viewport()->repaint();   // painting marks the cut-off texts
    // The rest depends on these states, so the test stops if the font in use makes the long texts
    // fit or the short one not.
    ASSERT_TRUE(longRow->IsValueTruncated() && pin->IsValueTruncated());
    ASSERT_FALSE(shortRow->IsValueTruncated());
    ASSERT_GT(w.grid->GetScrollRange(), 0);
    // A point 20 pixels into the row's value. It is worked out anew for each use because rows move
    // when the list scrolls.
    const auto valuePoint = [&](CProperty* row) {
        return QPoint(w.grid->GetListRect().left() + w.grid->GetLeftColumnWidth() + 20, row->GetRect().center().y());
    };
    CInplaceToolTip* tip = w.grid->GetToolTip();

    struct Case {
        CProperty* row;
        QString text;   // empty: no tip
    };
    // The short row comes after a long one to show that the tip goes away and the grab ends. The
    // long row returns at the end so that its tip is up for the click that follows.
    const Case cases[] = {{longRow, address}, {shortRow, QString()}, {pin, QString(30, u'*')}, {longRow, address}};
    for (const Case& c : cases) {
        QTest::mouseMove(w.grid->viewport(), valuePoint(c.row));
        if (c.text.isEmpty()) {
            EXPECT_FALSE(tip->isVisible()) << c.row->GetName().toStdString();
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the grid lets the mouse go";
            continue;
        }
        EXPECT_TRUE(tip->isVisible()) << c.row->GetName().toStdString();
        EXPECT_EQ(tip->GetText(), c.text);
        EXPECT_EQ(QWidget::mouseGrabber(), w.grid->viewport()) << "moves off the text come back to the grid";
        // The tip coming up under the mouse takes it out of the rows' window: the tip stays.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.grid->viewport(), &leave);
        EXPECT_TRUE(tip->isVisible()) << c.row->GetName().toStdString();
    }

    // A click on the tip lands on the value under it: the row's editor opens.
    QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(30, tip->height() / 2));
    w.Settle();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(w.grid->GetCurSel(), longRow);
    EXPECT_TRUE(longRow->IsInPlaceEditing());
    // The grab has to end with the tip, or the editor just opened would get no mouse events.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // With the editor closed, moving over a row is plain hovering again and can bring up a tip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The wheel over the tip turns the rows under it.
    QTest::mouseMove(w.grid->viewport(), valuePoint(pin));
    ASSERT_TRUE(tip->isVisible());
    const int first = w.grid->GetFirstVisible();
    // A delta of -120 is one notch towards the operator, and one notch moves the list by one row.
    SendWheel(tip, QPoint(30, tip->height() / 2), QPoint(0, -120));
    EXPECT_EQ(w.grid->GetFirstVisible(), first + 1);
    // The rows have moved under the tip, so its text no longer belongs to the place and it has to
    // go.
    EXPECT_FALSE(tip->isVisible());
}

// Adds one x for each call, so the row's text counts how often its button acted.
int AppendX(QString& text, void*)
{
    text += QLatin1Char('x');
    return 1;
}

// Only the left and right buttons select a row, and only the left one's double click acts; a
// middle press on the editing row goes into its editor and elsewhere only ends the edit. The spin
// buttons step for the left button alone; the "..." button acts on a left, right or middle press.
TEST(PropList, EachButtonActsOnlyWhereTheGridTakesIt)
{
    struct Rows {
        CProperty* door;
        CProperty* name;
        CProperty* retries;
        CProperty* card;
    };
    // The defaults describe a click that did nothing: no open editor, Retries still 5, Card still
    // empty, the group unfolded and no help asked for. A case names the fields that differ.
    struct Case {
        const char* what;
        const char* editing;  // the row open at the start; the others start on Name
        std::function<MouseSteps(CPropList&, const Rows&)> mouse;
        const char* current;
        bool editorOpen = false;
        bool editorFocused = false;
        const char* retries = "5";
        const char* card = "";
        bool doorExpanded = true;
        size_t help = 0;
    };
    // The middle of the name column at the row's height, clear of the divider and of the value.
    const auto name = [](CPropList& grid, CProperty* row) {
        return QPoint(grid.GetListRect().left() + grid.GetLeftColumnWidth() / 2, row->GetRect().center().y());
    };
    const auto editor = [](CProperty* row) { return dynamic_cast<PropEditorWidgets*>(row->GetEditor()); };
    // The up arrow takes the upper half of the spin buttons, so a quarter of the way down is its
    // middle.
    const auto spinUp = [editor](const Rows& r) {
        const QRect spin = editor(r.retries)->Spin()->geometry();
        return QPoint(spin.center().x(), spin.top() + spin.height() / 4);
    };
    const auto button = [editor](const Rows& r) { return editor(r.card)->Button()->geometry().center(); };
    // A middle press selects nothing, so Name stays current and no help is asked for; if another
    // row was being edited, that edit still ends. A right double click on the group selects it and
    // asks for help once, but does not fold it. On the spin buttons 5 becomes 6 for the left
    // button alone, while the "..." button adds its x for left, right and middle.
    const Case cases[] = {
        {"a middle click on a name", nullptr,
         [&](CPropList& g, const Rows& r) { return MouseClick(Qt::MiddleButton, name(g, r.retries)); }, "Name"},
        {"an extra button's click on a name", nullptr,
         [&](CPropList& g, const Rows& r) { return MouseClick(Qt::ForwardButton, name(g, r.retries)); }, "Name"},
        {"a middle double click on a name", nullptr,
         [&](CPropList& g, const Rows& r) { return MouseDoubleClick(Qt::MiddleButton, name(g, r.retries)); }, "Name"},
        {"a right double click on a group", nullptr,
         [&](CPropList& g, const Rows& r) { return MouseDoubleClick(Qt::RightButton, name(g, r.door)); }, "Door",
         false, false, "5", "", true, 1},
        {"a middle click on another row while one edits", "Name",
         [&](CPropList& g, const Rows& r) { return MouseClick(Qt::MiddleButton, name(g, r.retries)); }, "Name"},
        {"a middle click on the editing row's name", "Name",
         [&](CPropList& g, const Rows& r) { return MouseClick(Qt::MiddleButton, name(g, r.name)); }, "Name", true,
         true},
        {"a middle click on the spin buttons", "Retries",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::MiddleButton, spinUp(r)); }, "Retries", true, true},
        {"a right click on the spin buttons", "Retries",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::RightButton, spinUp(r)); }, "Retries", true, true},
        {"a right click on the \"...\" button", "Card",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::RightButton, button(r)); }, "Card", true, true, "5",
         "x"},
        {"a middle click on the \"...\" button", "Card",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::MiddleButton, button(r)); }, "Card", true, true, "5",
         "x"},
        // What the grid does take.
        {"a left click on the \"...\" button", "Card",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::LeftButton, button(r)); }, "Card", true, true, "5",
         "x"},
        {"a left click on the spin buttons", "Retries",
         [&](CPropList&, const Rows& r) { return MouseClick(Qt::LeftButton, spinUp(r)); }, "Retries", true, true,
         "6"},
        {"a right click on a name", nullptr,
         [&](CPropList& g, const Rows& r) { return MouseClick(Qt::RightButton, name(g, r.retries)); }, "Retries",
         false, false, "5", "", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case keeps an open editor, a changed value or a folded group
        // from reaching the next one.
        Window w;
        Rows r;
        r.door = new CProperty("Door", 1, false);
        r.name = new CProperty("Name", PropVariant::Bstr("Front"), "", 2);
        r.retries = new CProperty("Retries", PropVariant::I4(5), "", 3);
        r.retries->EnableSpinControl(true, 1, 10);
        auto* card = new CPropFunc("Card", PropVariant::Bstr(""), "", 4);
        card->SetFunction(&AppendX);
        r.card = card;
        for (CProperty* row : {r.name, r.retries, r.card})
            r.door->AddSubItem(row);
        w.grid->AddProperty(r.door);
        w.grid->setFocus();
        // Name is made current for the cases without an edit, so a click that should select
        // nothing can be told from one that selects Retries or Door.
        w.grid->SetCurSel(r.name);
        for (CProperty* row : {r.name, r.retries, r.card})
            if (c.editing != nullptr && row->GetName() == QLatin1String(c.editing))
                w.Open(row);
        // Setting up may ask for help too; what is counted below comes from the mouse steps.
        w.owner.help.clear();

        // Points are in the viewport's coordinates, but the steps have to reach the editor's own
        // widgets where those lie over it, as the real mouse would.
        SendMouseStepsUnder(w.grid->viewport(), c.mouse(*w.grid, r));
        w.Settle();
        CProperty* current = w.grid->GetCurSel();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetName().toStdString(), c.current);
        EXPECT_EQ(current->IsInPlaceEditing(), c.editorOpen);
        // A closed row may have no editor object, so the pointer is checked before its focus is
        // asked for.
        EXPECT_EQ(current->GetEditor() != nullptr && current->GetEditor()->HasFocus(), c.editorFocused);
        EXPECT_EQ(r.retries->FormatProperty().toStdString(), c.retries);
        EXPECT_EQ(r.card->FormatProperty().toStdString(), c.card);
        EXPECT_EQ(r.door->IsExpanded(), c.doorExpanded);
        EXPECT_EQ(w.owner.help.size(), c.help);
    }
}

// Groups vanish from this order and their rows are listed on their own, so three rows count out of
// four items and the group's rectangle is empty.
TEST(PropList, AlphabeticModeListsValueRowsSortedWithoutGroups)
{
    Window w;
    auto* group = new CProperty("Group", 1, false);
    group->AddSubItem(new CProperty("zone", PropVariant::I4(1)));
    group->AddSubItem(new CProperty("Alarm", PropVariant::I4(1)));
    w.grid->AddProperty(group);
    // By its character code "É" would come after "z". End landing on "zone" shows that the names
    // are compared as words and not by code.
    w.grid->AddProperty(new CProperty("Éclair", PropVariant::I4(1)));
    w.grid->SetAlphabeticMode(true);
    EXPECT_EQ(w.grid->GetTotalItems(false), 3);
    EXPECT_TRUE(group->GetRect().isEmpty());
    QTest::keyClick(w.grid, Qt::Key_Home);
    EXPECT_EQ(w.grid->GetCurSel()->GetName(), "Alarm");
    QTest::keyClick(w.grid, Qt::Key_End);
    EXPECT_EQ(w.grid->GetCurSel()->GetName(), "zone");
    // Belonging to a group in the grid counts as being in it. The refusal keeps a row from having
    // two places, and with that two owners.
    EXPECT_EQ(w.grid->AddProperty(group->GetSubItem(0)), -1) << "a row already in the grid";
}

// The property boxes above the pages' lists are as high as their rows, the grid's frame hiding the
// last row's grid line: the attendance count's date range two rows, a week schedule's name one.
// A click, a key or the wheel never moves a row that is in view, and no box scrolls past its last
// row; a box with more rows than it shows scrolls just far enough.
TEST(PropList, ShortBoxesKeepTheRowsTheyShow)
{
    const int rowHeight = QFontMetrics(UiFont()).height() + 5;  // as the pages size the boxes
    struct Case {
        const char* box;
        int boxRows;  // the box's height in rows
        int rows;
    };
    // The first two boxes are exactly as high as their rows, so nothing may scroll. The third is
    // one row short, so its first visible row can be 0 or 1.
    const Case cases[] = {
        {"date range of the attendance count", 2, 2},
        {"name of a week schedule", 1, 1},
        {"two rows high with three rows", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        QWidget owner;
        owner.resize(320, 200);
        auto* grid = new CPropList(&owner, 2);
        grid->setGeometry(0, 0, 320, c.boxRows * rowHeight);
        std::vector<CProperty*> rows;
        for (int i = 0; i < c.rows; ++i) {
            rows.push_back(new CPropDateTime(QStringLiteral("Date %1").arg(i + 1),
                                             QDateTime(QDate(2026, 11, i + 1), QTime()), "", uint32_t(i + 1), 0x07));
            grid->AddProperty(rows.back());
        }
        owner.show();
        QApplication::setActiveWindow(&owner);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, korvtest::kHangMs));
        // The box was sized with the same formula; if the grid's row height differed, the expected
        // positions below would mean nothing.
        ASSERT_EQ(grid->GetRowHeight(), rowHeight);
        const int shown = std::min(c.boxRows, c.rows);
        // The tops are noted before any input, as the places that the rows in view have to keep.
        std::vector<int> tops;
        for (int i = 0; i < shown; ++i)
            tops.push_back(rows[size_t(i)]->GetRect().top());
        // Two signs of scrolling are checked, as a row could shift by a few pixels without the
        // first visible row changing.
        const auto keptInPlace = [&] {
            for (int i = 0; i < shown; ++i)
                if (rows[size_t(i)]->GetRect().top() != tops[size_t(i)])
                    return false;
            return grid->GetFirstVisible() == 0;
        };
        const auto wheelDown = [&] {
            const QPointF at(20, 5);
            QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
        };

        // The lowest row in view goes first: it touches the bottom edge, where a grid that wanted
        // a spare pixel would scroll. The loop ends on the first row, where the key steps start.
        for (int i = shown - 1; i >= 0; --i) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, rows[size_t(i)]->GetRect().center().y()));
            EXPECT_EQ(grid->GetCurSel(), rows[size_t(i)]) << "click on row " << i + 1;
            EXPECT_TRUE(keptInPlace()) << "click on row " << i + 1;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the editor closes
        // The keys that follow are meant for the grid; with an editor still open they would go
        // into the picker.
        ASSERT_EQ(QApplication::focusWidget(), grid);
        if (c.rows == shown) {
            wheelDown();
            EXPECT_TRUE(keptInPlace()) << "the wheel";
            for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) {
                QTest::keyClick(grid, key);
                EXPECT_TRUE(keptInPlace()) << "key " << key;
            }
            continue;
        }
        // Keys bring a row below in just far enough and leave a row in view where it is; the last
        // row comes up as the lowest row in view, and nothing scrolls further.
        struct Step {
            Qt::Key key;
            int current;
            int first;
        };
        // Two of three rows are in view. The second Down reaches row 2 and makes row 1 the first.
        // Going up to row 1 scrolls nothing, as it is in view, and going up to row 0 brings the
        // list back. PageDown and End both stop with row 1 first, which leaves no empty space
        // below.
        const Step steps[] = {{Qt::Key_Down, 1, 0}, {Qt::Key_Down, 2, 1},     {Qt::Key_Up, 1, 1},
                              {Qt::Key_Up, 0, 0},   {Qt::Key_PageDown, 2, 1}, {Qt::Key_End, 2, 1}};
        for (const Step& step : steps) {
            QTest::keyClick(grid, step.key);
            EXPECT_EQ(grid->GetCurSel(), rows[size_t(step.current)]) << "key " << step.key;
            EXPECT_EQ(grid->GetFirstVisible(), step.first) << "key " << step.key;
        }
        EXPECT_EQ(RectBottom(rows.back()->GetRect()), RectBottom(grid->GetListRect()) + 1)
            << "the last row ends at the box's bottom (its line under the frame)";
        QTest::keyClick(grid, Qt::Key_Home);
        // Two turns where one is enough: the first moves the list from 0 to 1, and the second must
        // not go past 3 - 2 = 1.
        wheelDown();
        wheelDown();
        EXPECT_EQ(grid->GetFirstVisible(), c.rows - c.boxRows) << "the wheel";
    }
}

// A click on the value cell of a row that is not being edited opens the editor and goes on to it:
// onto the spin buttons, the picker's field or check box, or the text where it fell.
TEST(PropList, ClickOnAValueGoesOnIntoTheEditorItOpens)
{
    // A date editor keeps its text in the line edit inside its picker, so the caret's place has to
    // be looked up there.
    const auto lineOf = [](PropEditorWidgets* e) -> QLineEdit* {
        return e->DatePicker() ? e->DatePicker()->Picker()->findChild<QLineEdit*>() : e->LineEdit();
    };
    // Where character `index` of the editor's line starts, in the grid's coordinates.
    const auto atCharacter = [lineOf](PropEditorWidgets* e, int index) {
        QLineEdit* line = lineOf(e);
        int x = 0;
        while (x < line->width() && line->cursorPositionAt(QPoint(x, line->height() / 2)) < index)
            ++x;
        return line->mapTo(line->window(), QPoint(x, line->height() / 2));
    };
    // A point given as fractions of a widget's size, in the window's coordinates: 0.25 and 0.75 of
    // the height are the middles of the two spin arrows.
    const auto inside = [](QWidget* w, double fx, double fy) {
        return w->mapTo(w->window(), QPoint(int(w->width() * fx), int(w->height() * fy)));
    };
    struct Case {
        const char* kind;
        std::function<CProperty*()> make;
        // The place can be measured on an open editor alone, so the row is opened once for
        // measuring and closed again before the click.
        std::function<QPoint(PropEditorWidgets*)> where;  // in the window, found on an open editor
        std::function<bool(PropEditorWidgets*)> editor;   // the editor after the click
        const char* shown;                                // the row's value after the click
    };
    const auto spinRow = [] {
        auto* row = new CProperty("Retries", PropVariant::I4(5), "", 1);
        row->EnableSpinControl(true, 1, 10);
        return row;
    };
    // A spin step is stored at once, so the row shows 6 or 4 while the editor is open. Clearing
    // the check box stays in the editor until it commits, so that row still shows its date. A
    // click on a list's text sets the caret and does not drop the list.
    const Case cases[] = {
        {"spin up arrow", spinRow, [&](PropEditorWidgets* e) { return inside(e->Spin(), 0.5, 0.25); },
         [](PropEditorWidgets* e) { return e->LineEdit()->text() == "6"; }, "6"},
        {"spin down arrow", spinRow, [&](PropEditorWidgets* e) { return inside(e->Spin(), 0.5, 0.75); },
         [](PropEditorWidgets* e) { return e->LineEdit()->text() == "4"; }, "4"},
        {"list",
         [] {
             auto* row = new CProperty("Mode", PropVariant::Bstr("Card"), "", 1);
             row->AddOption("Card", 1);
             row->AddOption("Card and PIN", 2);
             return row;
         },
         [&](PropEditorWidgets* e) { return atCharacter(e, 2); },
         [](PropEditorWidgets* e) { return !e->IsListDropped() && e->LineEdit()->cursorPosition() == 2; }, "Card"},
        {"date, on its day",
         [] { return new CPropDateTime("Date", QDateTime(QDate(2026, 11, 30), QTime()), "", 1, 0x07); },
         [&](PropEditorWidgets* e) { return atCharacter(e, 9); },
         [](PropEditorWidgets* e) { return e->DatePicker()->Picker()->currentSection() == QDateTimeEdit::DaySection; },
         "2026-11-30"},
        {"check box of a date that may be off",
         [] { return new CPropEnableDateTime("Until", QDateTime(QDate(2026, 11, 30), QTime()), "", 1, 0x07); },
         [&](PropEditorWidgets* e) { return inside(e->DatePicker()->CheckBox(), 0.5, 0.5); },
         [](PropEditorWidgets* e) { return !e->DatePicker()->CheckBox()->isChecked(); }, "2026-11-30"},
        {"text", [] { return new CProperty("Name", PropVariant::Bstr("Front door"), "", 1); },
         [&](PropEditorWidgets* e) { return atCharacter(e, 3); },
         [](PropEditorWidgets* e) { return e->LineEdit()->cursorPosition() == 3; }, "Front door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Window w;
        CProperty* row = c.make();
        w.grid->AddProperty(row);
        w.Open(row);
        // The point was measured in the window, whereas the click is sent to the viewport, so it
        // is converted first.
        const QPoint at = w.grid->viewport()->mapFrom(&w.owner, c.where(w.Editor(row)));
        // A point in the name column would open the editor too, but would not show that the click
        // goes on into it.
        ASSERT_GT(at.x(), w.grid->GetListRect().left() + w.grid->GetLeftColumnWidth());
        // Back to a closed row that is not current, so that one click has to select, open and
        // reach the widget.
        w.grid->EndEditItem(false);
        w.grid->SetCurSel(nullptr);
        w.Settle();
        ASSERT_FALSE(row->IsInPlaceEditing());

        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, at);
        w.Settle();
        ASSERT_TRUE(row->IsInPlaceEditing());
        EXPECT_TRUE(c.editor(w.Editor(row)));
        EXPECT_EQ(row->FormatProperty(), c.shown);
    }
}

// A divider drag ends when a box or a pop-up takes the mouse, when the window loses the
// activation, or when a move shows that the button was let go where the grid could not see it:
// the column divider stays where it was, the description keeps its height, and a later move or
// release moves neither.
TEST(PropList, DividerDragsEndWhenTheMouseIsTakenAway)
{
    QWidget other;
    // Sends a move that reports no pressed button, which is how the grid learns of a release it
    // was not told about.
    const auto moveWithout = [](CPropList& grid, QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    };
    for (const testsupport::MouseTaker& c : testsupport::MouseTakers(other)) {
        for (const bool description : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (description ? ", description divider" : ", column divider"));
            Window w;
            w.grid->EnableDescriptionArea(true);
            for (int i = 0; i < 4; ++i)
                w.grid->AddProperty(new CProperty(QStringLiteral("Row %1").arg(i + 1), PropVariant::I4(i), "", 1));
            w.owner.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.owner, korvtest::kHangMs));
            // The start point of the description drag is taken from the list's bottom edge, which
            // is settled once the description has its height.
            w.grid->viewport()->grab();  // the first paint sizes the description
            const int width = w.grid->GetPropertyColumnWidth();
            const int height = w.grid->GetDescriptionHeight();
            // The description's divider lies just below the list, 4 pixels under its bottom edge.
            // The column divider is gripped at the first row, at the x equal to the column's
            // width.
            const QPoint start = description ? QPoint(100, RectBottom(w.grid->GetListRect()) + 4)
                                             : QPoint(width, w.grid->GetRowHeight() / 2);
            const QPoint moved = start + (description ? QPoint(0, -30) : QPoint(30, 0));
            QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, start);
            // Built by hand so that it reports the left button as held; a move without it would
            // end the drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(moved), w.grid->viewport()->mapToGlobal(QPointF(moved)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.grid->viewport(), &move);
            const int widthMoved = w.grid->GetPropertyColumnWidth();
            // The column follows the mouse during the drag, so 30 pixels to the right make it 30
            // wider. Pulling the description's divider leaves it alone.
            ASSERT_EQ(widthMoved, description ? width : width + 30);

            c.take(w.grid->viewport(), QPoint(150, 30));
            EXPECT_NE(QWidget::mouseGrabber(), w.grid->viewport());
            moveWithout(*w.grid, moved + QPoint(20, -20));
            // The release comes after the drag has ended, at another point, and must not be taken
            // as its finish.
            QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, moved + QPoint(20, -20));
            // The column keeps the 30 pixels it had gained, while the description has the height
            // from before the drag.
            EXPECT_EQ(w.grid->GetPropertyColumnWidth(), widthMoved);
            EXPECT_EQ(w.grid->GetDescriptionHeight(), height);
        }
    }
}

// Only the left button's release ends a divider drag: a right click during it changes nothing.
TEST(PropList, ARightClickDuringADividerDragLetsItGoOn)
{
    Window w;
    for (int i = 0; i < 3; ++i)
        w.grid->AddProperty(new CProperty(QStringLiteral("Row %1").arg(i + 1), PropVariant::I4(i), "", 1));
    const int width = w.grid->GetPropertyColumnWidth();
    const auto at = [&](int dx) { return QPoint(width + dx, w.grid->GetRowHeight() / 2); };
    // The divider is gripped at its own x. The right button goes down and up at 20 pixels, and the
    // left one's next move to 40 still has to count, as it was held throughout.
    SendMouseSteps(w.grid->viewport(), {{MouseStep::Press, Qt::LeftButton, at(0)},
                                        {MouseStep::Move, Qt::LeftButton, at(20)},
                                        {MouseStep::Press, Qt::RightButton, at(20)},
                                        {MouseStep::Release, Qt::RightButton, at(20)},
                                        {MouseStep::Move, Qt::LeftButton, at(40)},
                                        {MouseStep::Release, Qt::LeftButton, at(40)}});
    EXPECT_EQ(w.grid->GetPropertyColumnWidth(), width + 40);
}

// One row of every kind, rendered for a person to look at.
TEST(PropList, RendersOneRowOfEveryKind)
{
    Window w;
    w.owner.resize(420, 500);
    w.grid->EnableDescriptionArea(true);
    w.grid->MarkModifiedProperties(true);
    auto* general = new CProperty("General", 1, false);
    general->AddSubItem(new CProperty("Name", PropVariant::Bstr("Main entrance"), "The door's name as operators see it."));
    general->AddSubItem(new CProperty("Enabled", PropVariant::Bool(true)));
    auto* delay = new CProperty("Open time (s)", PropVariant::I4(5));
    delay->EnableSpinControl(true, 1, 60);
    general->AddSubItem(delay);
    auto* mode = new CProperty("Mode", PropVariant::Bstr("Card and PIN"));
    mode->AddOption("Card", 1);
    mode->AddOption("Card and PIN", 2);
    general->AddSubItem(mode);
    auto* password = new CProperty("Password", PropVariant::Bstr("secret"));
    password->EnablePassword();
    general->AddSubItem(password);
    auto* multi = new CProperty("Group", PropVariant::Bstr("A"));
    multi->SetMultiValue(true);
    general->AddSubItem(multi);
    auto* times = new CProperty("Times", 2, false);
    times->AddSubItem(new CPropDateTime("Valid from", QDateTime(QDate(2024, 3, 7), QTime(8, 5, 9)), "", 0, 0x77));
    times->AddSubItem(new CPropEnableDateTime("Valid until", QDateTime(QDate(2025, 12, 31), QTime()), "", 0, 0x07));
    auto* off = new CPropEnableDateTime("Holiday", QDateTime(QDate(2025, 2, 29), QTime()), "", 0, 0x06);
    off->SetDate(QDateTime(QDate(2025, 1, 1), QTime()), false);
    times->AddSubItem(off);
    times->AddSubItem(new CPropTime("Shift start", 7 * 256 + 30, "", 0, false));
    // With 48 hours allowed, 30 * 256 + 15 shows as 30:15, a shift that ends on the next day.
    times->AddSubItem(new CPropTime("Shift end (48 h)", 30 * 256 + 15, "", 0, true));
    times->AddSubItem(new CPropDPointD("Hours", PropVariant::Bstr("75"), "", 0, "d d", "_._", "", ""));
    auto* network = new CProperty("Network", 3, false);
    network->AddSubItem(new CPropIpAddress("Address", 0xC0A8010A, "", 0));
    auto* ports = new CProperty("Ports", 0, true);
    ports->AddSubItem(new CProperty("First", PropVariant::I4(60000)));
    ports->AddSubItem(new CProperty("Second", PropVariant::I4(60001)));
    network->AddSubItem(ports);
    auto* files = new CProperty("Files", 4, false);
    LogFont font;
    font.lfHeight = -16;
    font.lfFaceName = "DejaVu Sans";
    files->AddSubItem(new CPropFont("Report font", font, 1, "", 0));
    files->AddSubItem(new CPropFile("Backup folder", "/var/backups/korvel", 0, ""));
    files->AddSubItem(new CPropSelectFile("Map image", true, "/srv/maps/floor1.png", "png", 0, "", "", 0));
    files->AddSubItem(new CPropFunc("Card number", PropVariant::Bstr("0012345678")));
    for (CProperty* g : {general, times, network, files})
        w.grid->AddProperty(g);
    w.grid->setFocus();
    w.Settle();
    // The current row is one with a description, so the area below the list has a text to show.
    w.grid->SetCurSel(general->GetSubItem(0));
    // Makes Enabled differ from its original value, so that the picture has a row for the mark of
    // modified properties.
    general->GetSubItem(1)->UpdateValue("False");
    w.Settle();

    const QImage image = SaveAndGrabPicture(*w.grid, "property-grid.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(w.grid->GetScrollRange(), 0) << "more rows than fit: the scroll bar shows";
    // The description takes three and a half rows when nobody has moved its divider.
    EXPECT_EQ(w.grid->GetDescriptionHeight(), 3 * w.grid->GetRowHeight() + w.grid->GetRowHeight() / 2);

    // What the picture shows, in the grid's coordinates: rows and the list lie in the viewport.
    const QPoint origin = w.grid->viewport()->mapTo(w.grid, QPoint(0, 0));
    const QPalette palette = w.grid->palette();
    const int valueStart = w.grid->GetListRect().left() + w.grid->GetLeftColumnWidth();
    // The cell is 2 pixels shorter at the top and bottom, to keep the grid lines out of the count.
    auto nameCell = [&](CProperty* row) {
        const QRect r = row->GetRect();
        return QRect(r.left(), r.top() + 2, valueStart - r.left(), r.height() - 4).translated(origin);
    };
    // The part of an area that has exactly the given colour, from 0 to 1. Letters and their
    // smoothed edges lower it, so filled cells with text in them are held to a limit such as 0.6.
    auto share = [&](const QRect& area, const QColor& colour) {
        return double(CountPixels(image, area, colour)) / double(area.width() * area.height());
    };
    // A grid with the focus marks its row in the highlight colour, one without it in the button
    // colour. Asking the grid keeps the check independent of whether the window got the focus.
    const QColor selection = palette.color(w.grid->IsGridFocused() ? QPalette::Highlight : QPalette::Button);
    CProperty* selected = general->GetSubItem(0);
    EXPECT_GT(share(nameCell(selected), selection), 0.6) << "the current row's name is marked";
    // One pixel of the selection's colour in another name would mean that a second row is marked.
    for (int i = 1; i < general->GetSubItemsCount(); ++i)
        EXPECT_EQ(share(nameCell(general->GetSubItem(i)), selection), 0.0) << general->GetSubItem(i)->GetName().toStdString();
    // A group row is shaded in the title colour across the grid, as is the margin of every row.
    const QRect groupRow = times->GetRect().translated(origin).adjusted(times->GetRect().height(), 2, 0, -2);
    EXPECT_GT(share(groupRow, UiPaneTitleColor(0)), 0.6);
    // The name's cell, shifted right until it starts at the value column, has to be free of the
    // title colour.
    EXPECT_EQ(share(nameCell(selected).translated(valueStart - selected->GetRect().left(), 0), UiPaneTitleColor(0)), 0.0)
        << "an item's value is not shaded";
    // The strip between the list's left edge and the row's own is the margin. It has no text,
    // hence the higher limit of 0.9.
    const QRect margin(w.grid->GetListRect().left(), selected->GetRect().top() + 2,
                       selected->GetRect().left() - w.grid->GetListRect().left(), selected->GetRect().height() - 4);
    EXPECT_GT(share(margin.translated(origin), UiPaneTitleColor(0)), 0.9);
    // The description area below the list, with the current row's text in it.
    const QRect description = QRect(0, w.grid->GetListRect().bottom() + 6, w.grid->viewport()->width(),
                                    w.grid->GetDescriptionHeight() - 8).translated(origin);
    EXPECT_GT(share(description, palette.color(QPalette::Button)), 0.5);
    // The text's colour appears in more than a few pixels when words are drawn there.
    EXPECT_GT(CountPixels(image, description, palette.color(QPalette::WindowText)), 20) << "the description is written";
}

} // namespace

// A long value beside short names: the divider leaves half the grid and moves left as far as
// the value needs, never into the names; a width the code asked for and the operator's divider
// stay where they were put. The values are set after the rows were laid out, as a page loads a
// record.
TEST(PropList, AValueShownCutMovesTheDividerLeftUpToTheNames)
{
    struct Case {
        const char* label;
        const char* value;
        int requested;       // the code's width, 0 none
        bool operatorMoves;  // the operator drags the divider to the middle first
        bool valueCut;
    };
    // The first value fits once the divider moves left of the middle. The longer one stays cut,
    // because the names have to remain whole. A short value needs no move. In the last two the
    // value of the first case is cut, as the divider may not move from where it was put.
    const Case cases[] = {
        {"a value wider than half the grid", "Annabel Warehouse-Keeper", 0, false, false},
        {"a value wider than all but the names", "Annabel Warehouse-Keeper of the East Block", 0, false, true},
        {"a short value", "Ann", 0, false, false},
        {"a width the code asked for", "Annabel Warehouse-Keeper", 150, false, true},
        {"the operator's divider", "Annabel Warehouse-Keeper", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget owner;
        owner.resize(300, 200);
        auto* grid = new CPropList(&owner, 2);
        grid->setGeometry(0, 0, 300, 200);
        owner.show();
        // The width is asked for before there are rows, as a page does while it sets up its grid.
        if (c.requested)
            grid->SetPropertyColumnWidth(c.requested);
        auto* group = new CProperty("Basic Data", 1, false);
        auto* name = new CProperty("Name", PropVariant::Bstr(QString()), "", 2);
        auto* code = new CProperty("Code", PropVariant::Bstr(QStringLiteral("E1")), "", 3);
        group->AddSubItem(name);
        group->AddSubItem(code);
        grid->AddProperty(group);
        // Half of the viewport, not of the widget, as the frame takes some of the 300 pixels.
        const int half = grid->viewport()->width() / 2;
        if (c.operatorMoves) {
            const int divider = grid->GetPropertyColumnWidth();
            // The drag starts on the divider itself, wherever the layout has put it. It ends 5
            // pixels right of the middle, a place the grid would not choose by itself, so it can
            // be recognised later.
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(divider, 10));
            QTest::mouseMove(grid->viewport(), QPoint(half + 5, 10));
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(half + 5, 10));
        }
        // The name was empty during layout, so the divider has to be fitted again for a value that
        // comes later.
        name->SetValue(PropVariant::Bstr(QString::fromUtf8(c.value)));
        grid->viewport()->grab();  // paints the rows, which mark what they cut
        EXPECT_EQ(name->IsValueTruncated(), c.valueCut);
        EXPECT_FALSE(name->IsNameTruncated());
        EXPECT_FALSE(code->IsNameTruncated());
        // A width that was asked for or dragged must be met to the pixel; without one, the divider
        // may lie anywhere up to the middle.
        if (c.requested)
            EXPECT_EQ(grid->GetPropertyColumnWidth(), c.requested);
        else if (c.operatorMoves)
            EXPECT_EQ(grid->GetPropertyColumnWidth(), half + 5);
        else
            EXPECT_LE(grid->GetPropertyColumnWidth(), half);
        if (std::string(c.value) == "Ann")
            EXPECT_EQ(grid->GetPropertyColumnWidth(), half) << "a value that fits leaves the divider at half";
    }
}

// Three rules in order of strength: the operator's divider wins, then the need of the names up to
// two thirds of the grid, then the width the code asked for.
TEST(PropList, NamesShowWholeUnlessTheOperatorMovedTheDivider)
{
    // A grid of 240 pixels: half of it is too little for the long name, two thirds are enough.
    struct Case {
        int requested;      // the code's width, 0 none
        bool operatorMoves; // the operator then drags the divider to 60
        const char* label;
    };
    const Case cases[] = {
        {0, false, "half the grid grows to the name"},
        {40, false, "a width the code asks for is a least width"},
        {0, true, "the operator's divider stays where he put it"},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.resize(240, 200);
        auto* grid = new CPropList(&owner, 2);
        grid->setGeometry(0, 0, 240, 200);
        owner.show();
        // 40 pixels are far too few for the name, so this width must not hold the column down.
        if (c.requested)
            grid->SetPropertyColumnWidth(c.requested);
        auto* group = new CProperty("Door", 1, false);
        auto* name = new CProperty("Opening Time Limit", PropVariant::I4(3), "", 2);
        group->AddSubItem(name);
        grid->AddProperty(group);
        if (c.operatorMoves) {
            const int divider = grid->GetPropertyColumnWidth();
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(divider, 10));
            // At 60 pixels the name is cut, and the grid has to leave it so.
            QTest::mouseMove(grid->viewport(), QPoint(60, 10));
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(60, 10));
        }
        // What the name takes: its own width in the grid's font and two row heights for the
        // margins beside it.
        const int nameNeeds = QFontMetrics(UiFont()).horizontalAdvance(name->GetName()) + 2 * grid->GetRowHeight();
        // A font so narrow that the name fits into half the grid would let the checks pass without
        // any growth.
        ASSERT_GT(nameNeeds, grid->viewport()->width() / 2) << "the name is long enough to show the rule";
        grid->viewport()->grab();  // paints the rows, which mark what they cut
        // The name may be cut in one case alone, where the operator made the column too narrow
        // himself.
        EXPECT_EQ(name->IsNameTruncated(), c.operatorMoves) << c.label;
        if (c.operatorMoves)
            EXPECT_EQ(grid->GetPropertyColumnWidth(), 60) << c.label;
        else
            EXPECT_LE(grid->GetPropertyColumnWidth(), grid->viewport()->width() * 2 / 3) << c.label;
    }
}
