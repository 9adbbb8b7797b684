/*
 * Drives a grid list control with synthetic mouse and key events and checks what its cells then
 * hold, draw and report. The fixture shows a grid of eight columns by four rows with a different
 * kind of cell in each column; its tests mostly click a cell to open an editor, type into the
 * widget that has the focus, press Enter and ask the list for text, modified state, refused values
 * and signals. Table cases within a test share one list, so a later case may start from what an
 * earlier one stored. The remaining tests build their own lists for sorting, row data, selection
 * and Tab, and the last one hands a grid description over from a worker thread.
 */
#include "tests/support/MouseSequence.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/TextFit.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/propgrid/InplaceControls.h"
#include "tests/support/HangLimit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Bounds WaitFor alone; the waits for a window to be exposed or active keep the toolkit's own
// default limit.
constexpr int kWaitMs = korvtest::kHangMs;

// Polls the condition while running this thread's event loop, so queued signals and calls from
// another thread can arrive meanwhile; a plain sleep would hold them back. Each round handles
// events for up to about 20 ms.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more instead of reporting the timeout, so a condition met during the last round of
    // events still counts. It is therefore called again after it has succeeded and must bear
    // repeated calls.
    return done();
}

// The in-place tip on the screen, or null.
const CInplaceToolTip* ShownTip()
{
    // A tip that exists but is hidden is passed over, so null means that none is on the screen,
    // not that none was made.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* tip = dynamic_cast<CInplaceToolTip*>(window); tip != nullptr && tip->isVisible())
            return tip;
    return nullptr;
}

// The time defaults to midnight. Time cells are given 2000-01-01 as their date, which they do not
// show.
QDateTime DateTimeAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A week-schedule-like grid: title column, then one line per kind (orientation 0).
class GridListWidgetTest : public ::testing::Test {
protected:
    // The index is the column number: SetUp gives kKinds[c] to line c, and its titles and values
    // follow the same order. The tests name columns by number too, so a new order here has to be
    // carried through all of them.
    static constexpr uint8_t kKinds[] = {kGridReadOnly, kGridText, kGridNumber, kGridOption,
                                         kGridDate, kGridMonthDay, kGridTime, kGridHourMinute};
    // Has to match the lengths of kKinds, titles and values, which the loops in SetUp index up to
    // this count without a check.
    static constexpr int kLines = 8;
    static constexpr int kRows = 4;

    // Columns and rows come first, then the description of the grid, then the values, and the
    // window is shown last. A failed ASSERT in here keeps the test body from running at all.
    void SetUp() override
    {
        LoadEnglishTexts();
        const char* titles[] = {"", "Name", "Day", "Mode", "Date", "Holiday", "Time", "Start"};
        for (int c = 0; c < kLines; ++c)
            list.InsertColumn(c, QString::fromUtf8(titles[c]), c == 0 ? 40 : 100);
        for (int r = 0; r < kRows; ++r)
            list.InsertItem(r, QStringLiteral("%1").arg(r + 1));
        GridType grid;
        ASSERT_TRUE(grid.Init(kLines, 0));
        // The last argument is the limit the tests lean on: 31 for the number column makes 45 and
        // 99 refused values and lets its editor take two digits.
        for (int c = 0; c < kLines; ++c)
            ASSERT_TRUE(grid.m_lines[size_t(c)].Init(kRows, kKinds[c], c, c == 1 ? 30 : 31));
        // With this minimum a typed 0 is refused although it is below the maximum of 31.
        grid.m_lines[2].m_minimum = 1;
        // The second argument is the data that goes with the option: once "Card and PIN" is
        // chosen, GetItemData gives 1 for the cell.
        grid.m_lines[3].AddOption(QStringLiteral("Card"), 0);
        grid.m_lines[3].AddOption(QStringLiteral("Card and PIN"), 1);
        list.SetGridType(grid);
        for (int r = 0; r < kRows; ++r) {
            const QVariant values[] = {QVariant(QStringLiteral("%1").arg(r + 1)), QVariant(QStringLiteral("Front door")),
                                       QVariant(5), QVariant(QStringLiteral("Card")), QVariant(DateTimeAt(2024, 3, 1)),
                                       QVariant(DateTimeAt(2024, 12, 25)), QVariant(DateTimeAt(2000, 1, 1, 8, 30, 0)),
                                       QVariant(DateTimeAt(2000, 1, 1, 17, 0))};
            for (int c = 0; c < kLines; ++c) {
                // The original and the current value are set alike, so that the cells start
                // unmodified; a cell counts as modified once its value differs from the original.
                list.SetItemOrgValue(r, c, values[c]);
                list.SetItemValue(r, c, values[c]);
            }
        }
        // The columns as inserted take 40 + 7 * 100 = 740 pixels, so 760 leaves all of them in
        // sight for clicks on their centres. The height has to leave free space under the fourth
        // row, where some tests click.
        list.resize(760, 140);
        list.show();
        list.activateWindow();
        // Cell rectangles and clicks depend on the laid-out viewport, so no test goes on before
        // the window is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // The point is in the viewport's coordinates, so events at it have to go to the viewport and
    // not to the list, whose origin lies elsewhere because of the header and frame.
    QPoint CellCentre(int row, int column)
    {
        return list.visualRect(list.model()->index(row, column)).center();
    }
    // Gives the editor the click opened, or null when the cell takes none. The click also ends an
    // edit still open in another cell. The widget stays the list's own and may come back for a
    // later cell, so callers must not delete it.
    QWidget* Open(int row, int column)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        return list.OpenEditor();
    }
    // The key goes to the widget with the focus, since that may be a line edit inside the editor
    // and not the editor itself. The open editor is used only when nothing has the focus, so one
    // of the two must exist.
    void PressEnter()
    {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : list.OpenEditor();
        QTest::keyClick(target, Qt::Key_Return);
    }

    // The framework makes a new fixture for each test, so edits made by one test are not seen by
    // the next.
    CExListCtrl list;
};

// Takes row 1 through one edit per editable kind: the click opens the editor and sets m_inEdit,
// the edit and Enter store the value, and then the editor is hidden, the mark is cleared and
// GridEndEdit names the cell.
TEST_F(GridListWidgetTest, EditingEachKindCommitsTheValue)
{
    struct Case {
        int column;
        std::function<void(QWidget*)> edit;
        // The text the cell shows afterwards, which can be less than what was entered: the spaces
        // around "  Back gate " go, and 2025-01-02 03:04 in a date cell shows as 2025-01-02.
        const char* text;
    };
    const Case cases[] = {
        {1, [](QWidget* e) { QTest::keyClicks(e, "  Back gate "); }, "Back gate"},
        {2, [](QWidget* e) { QTest::keyClicks(e->findChild<QLineEdit*>(), "12"); }, "12"},
        {3,
         [](QWidget*) {
             // The combo box is searched for from two levels above the focused widget and not
             // through the editor passed in, so the focus must already be inside the editor here.
             auto* combo = QApplication::focusWidget()->parentWidget()->parentWidget()->findChild<QComboBox*>();
             ASSERT_NE(combo, nullptr);
             combo->setCurrentIndex(1);
             // Setting the index in code does not emit activated, which the toolkit keeps for a
             // choice made by the user, so the test emits it itself.
             emit combo->activated(1);
         },
         "Card and PIN"},
        {4, [](QWidget* e) { static_cast<QDateTimeEdit*>(e)->setDateTime(DateTimeAt(2025, 1, 2, 3, 4)); }, "2025-01-02"},
        {5, [](QWidget* e) { static_cast<QDateTimeEdit*>(e)->setDateTime(DateTimeAt(2024, 1, 1)); }, "01-01"},
        {6, [](QWidget* e) { static_cast<QDateTimeEdit*>(e)->setDateTime(DateTimeAt(2000, 1, 1, 9, 15, 30)); }, "09:15:30"},
        {7, [](QWidget* e) { static_cast<QDateTimeEdit*>(e)->setDateTime(DateTimeAt(2000, 1, 1, 6, 45)); }, "06:45"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so signals from earlier columns do not count.
        QSignalSpy ended(&list, &ExListView::GridEndEdit);
        QWidget* editor = Open(1, c.column);
        ASSERT_NE(editor, nullptr) << c.column;
        EXPECT_TRUE(editor->isVisible()) << c.column;
        EXPECT_EQ(list.GetItem(1, c.column)->m_inEdit, 1) << c.column;
        c.edit(editor);
        PressEnter();
        EXPECT_EQ(list.OpenEditor(), nullptr) << c.column;
        EXPECT_FALSE(editor->isVisible()) << c.column;
        EXPECT_EQ(list.GetItem(1, c.column)->m_inEdit, 0) << c.column;
        // A kind may report more than once in one edit, so any number from one up will do and only
        // the last signal is compared.
        ASSERT_GE(ended.size(), 1) << c.column;
        EXPECT_EQ(ended.last(), (QList<QVariant>{1, c.column})) << c.column;
        EXPECT_EQ(list.GetItemText(1, c.column), QString::fromUtf8(c.text)) << c.column;
        EXPECT_TRUE(list.IsItemModified(1, c.column)) << c.column;
    }
    // Choosing the option at index 1 also stored its data; "Card", the value before, carries 0.
    EXPECT_EQ(list.GetItemData(1, 3), 1u);
    EXPECT_TRUE(list.IsModified());
    // Until this call the seven edits above keep the list modified; after it no cell counts as
    // changed.
    list.CommitModifiedValues(true);
    EXPECT_FALSE(list.IsModified());
}

// Typing a date or time over a cell stores what was typed, however its fields are separated: a
// separator after a field the picker left by itself does not skip the next one, one typed in a
// field not typed yet moves on to the next, and Enter takes a last field still being typed. The
// picker serves every cell of the list: a date cell opened after a time cell shows its own date.
TEST_F(GridListWidgetTest, TypingADateAsShownStoresIt)
{
    struct Case {
        int column;
        const char* typed;
        // Shorter input is padded and longer input is split by field width: 20261201 is read as
        // 2026, 12 and 01, and 8:3 becomes 08:03, not 08:30.
        const char* text;
        // Needed where a field is left untyped. With 14:45:20 in the cell, "::15" passes over hour
        // and minute and gives 14:45:15; with 2026-11-30, "-12-01" keeps the year and gives
        // 2026-12-01.
        QDateTime over = {};  // the cell's value first, when given
    };
    const Case cases[] = {
        {4, "2026-12-01", "2026-12-01"}, {4, "2026/12/01", "2026-12-01"}, {4, "20261201", "2026-12-01"},
        {4, "2026-12-1", "2026-12-01"},  {5, "12-01", "12-01"},           {5, "12/01", "12-01"},
        {5, "1201", "12-01"},            {5, "12-1", "12-01"},            {6, "08:30:15", "08:30:15"},
        {6, "08.30.15", "08:30:15"},     {6, "083015", "08:30:15"},       {6, "8:30:1", "08:30:01"},
        {7, "08:30", "08:30"},           {7, "08.30", "08:30"},           {7, "0830", "08:30"},
        {7, "8:3", "08:03"},
        {4, "-12-01", "2026-12-01", DateTimeAt(2026, 11, 30)},
        {7, ":30", "14:30", DateTimeAt(2000, 1, 1, 14, 45)},
        {6, "::15", "14:45:15", DateTimeAt(2000, 1, 1, 14, 45, 20)},
    };
    for (const Case& c : cases) {
        // A default-made QDateTime is invalid, which here marks a case that starts from whatever
        // the cell holds at that point.
        if (c.over.isValid())
            list.SetItemValue(1, c.column, c.over);
        QWidget* editor = Open(1, c.column);
        ASSERT_NE(editor, nullptr) << c.typed;
        // Nothing is selected beforehand: the click landed in the middle of the cell, yet the
        // digits have to fill the value from its first field.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        PressEnter();
        EXPECT_EQ(list.OpenEditor(), nullptr) << c.typed;
        EXPECT_EQ(list.GetItemText(1, c.column), QString::fromLatin1(c.text)) << c.typed;
    }
}

// A number outside the cell's range or a date or time the picker cannot hold is refused and never
// stored, and it does not hold the list: Enter (which rings), Tab, a click on another cell or on
// the header and the wheel end the edit. The cell keeps the value as typed, in red, and opens on it
// again; Esc there takes it back, and a value the cell holds, typed over it, is stored.
TEST_F(GridListWidgetTest, ARefusedValueEndsTheEditAndStaysWithItsCell)
{
    // Ways out of a cell that holds a refused value: two are keys sent to the editor, the other
    // three are mouse input outside it.
    enum class Leave { Enter, Tab, OtherCell, Header, Wheel };
    struct Case {
        int column;
        const char* typed;
        // Can differ from the keys typed, because the picker puts in its separators: 2400 is kept
        // as 24:00.
        const char* refused;  // what the cell keeps, as typed
        Leave leave;
        // Ties the number cases together: 45 is refused over 5 and mended to 31, the second case
        // finds that 31 and leaves 1, and the third finds the 1. They cannot be reordered or
        // dropped singly without new values here.
        const char* kept;     // the cell's value meanwhile
        const char* mended;
        const char* stored;
    };
    // The numbers break the range 1 to 31 at both ends. The dates do not exist, as 2023 is no leap
    // year and February has no 30th, while 02-29 is taken in the cell that shows no year. The last
    // case has an hour past 23.
    const Case cases[] = {
        {2, "45", "45", Leave::Enter, "5", "31", "31"},
        {2, "0", "0", Leave::Tab, "31", "1", "1"},
        {2, "99", "99", Leave::OtherCell, "1", "7", "7"},
        {4, "2023-02-29", "2023-02-29", Leave::Header, "2024-03-01", "2023-02-28", "2023-02-28"},
        {5, "02-30", "02-30", Leave::Wheel, "12-25", "02-29", "02-29"},
        {7, "2400", "24:00", Leave::OtherCell, "17:00", "0800", "08:00"},
    };
    // Gives the text field of an editor, whether the editor is a line edit itself or only contains
    // one.
    const auto lineOf = [](QWidget* editor) {
        auto* line = qobject_cast<QLineEdit*>(editor);
        return line != nullptr ? line : editor->findChild<QLineEdit*>();
    };
    // Grabs the viewport and not the whole list, so the cell's rectangle fits the picture without
    // being shifted.
    const auto redIn = [this](int row, int column) {
        const QImage shown = list.viewport()->grab().toImage();
        return CountPixels(shown, list.visualRect(list.model()->index(row, column)), QColor(Qt::red));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QSignalSpy ended(&list, &ExListView::GridEndEdit);
        QWidget* editor = Open(1, c.column);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        switch (c.leave) {
        case Leave::Enter: PressEnter(); break;
        case Leave::Tab: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); break;
        case Leave::OtherCell:
            // Opening this text cell is itself the way out of the first one. The Enter after it
            // closes the second editor untouched, so the checks below run with no edit open.
            EXPECT_NE(Open(3, 1), nullptr) << "the other cell opens";
            PressEnter();
            break;
        case Leave::Header:
            QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(60, 5));
            break;
        case Leave::Wheel: SendWheel(list.viewport(), QPoint(5, 5), QPoint(0, -120)); break;
        }
        // Lets anything the input left queued finish before the state is checked.
        QApplication::processEvents();
        EXPECT_FALSE(editor->isVisible()) << "the edit ended";
        EXPECT_EQ(list.GetItemText(1, c.column), QString::fromLatin1(c.kept)) << "nothing stored";
        // Asks for this cell only and not for an empty spy, since the visit to another cell in
        // some cases is an edit of its own.
        EXPECT_FALSE(ended.contains(QList<QVariant>{1, c.column}));
        // Compares the whole map, so the cell must be its only entry; a refused value left over
        // from an earlier case would fail here too.
        EXPECT_EQ(list.RefusedCells(), (std::map<ExListView::CellKey, QString>{{{1, c.column}, QString::fromLatin1(c.refused)}}));
        EXPECT_GT(redIn(1, c.column), 0) << "shown as typed, red";

        // The same widget has to come back: it was only hidden when the edit ended, and the
        // pointer from the first opening is used on.
        ASSERT_EQ(Open(1, c.column), editor);
        EXPECT_EQ(lineOf(editor)->text().toStdString(), c.refused) << "opens on what was typed";
        EXPECT_EQ(lineOf(editor)->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(list.OpenEditor(), editor) << "Esc ends nothing";
        EXPECT_EQ(lineOf(editor)->text().toStdString(), c.kept) << "Esc takes the refused value back";
        EXPECT_NE(lineOf(editor)->palette().color(QPalette::Text), QColor(Qt::red));
        EXPECT_TRUE(list.RefusedCells().empty());

        // After Esc the editor holds the kept value again, so all of it is selected first and the
        // mended one replaces it instead of being added to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.mended));
        PressEnter();
        EXPECT_EQ(list.OpenEditor(), nullptr);
        EXPECT_EQ(list.GetItemText(1, c.column), QString::fromLatin1(c.stored));
        // The spy has been running since the case began and had no entry for this cell after the
        // refusal, so this one comes from the mended value.
        EXPECT_TRUE(ended.contains(QList<QVariant>{1, c.column}));
        EXPECT_TRUE(list.RefusedCells().empty());
        EXPECT_EQ(redIn(1, c.column), 0);
    }
}

// Ctrl+A takes a date or time cell's whole value for a new one, whichever field the operator
// clicked: the digits typed next fill it from its first field. A value the cell cannot hold is
// refused as typed; Ctrl+A over it starts afresh.
TEST_F(GridListWidgetTest, CtrlAThenDigitsReplaceTheWholeValue)
{
    const QDateTime midnight = DateTimeAt(2000, 1, 1);
    struct Case {
        int column;
        QDateTime before;
        const char* typed;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {
        {7, midnight, "0800", "08:00", false},
        {7, DateTimeAt(2000, 1, 1, 17, 45), "1730", "17:30", false},
        {6, midnight, "083015", "08:30:15", false},
        {4, DateTimeAt(2000, 1, 1), "20261201", "2026-12-01", false},
        {7, midnight, "2400", "24:00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list.SetItemValue(1, c.column, c.before);
        // Null both when no editor opened and when the cell opened one that is not a date and time
        // picker.
        auto* picker = dynamic_cast<CInplaceDateTime*>(Open(1, c.column));
        ASSERT_NE(picker, nullptr);
        QLineEdit* text = picker->findChild<QLineEdit*>();
        // A click on the last field, then Ctrl+A.
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 3, text->height() / 2));
        // Runs what the click left queued, so that it cannot change the selection after Ctrl+A has
        // made it.
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(text->selectedText(), text->text()) << "the whole value shows taken";
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        // Read before Enter, so it shows what the picker makes of the keys as they come: 0800
        // already stands as 08:00.
        EXPECT_EQ(text->text().toStdString(), c.shown);
        EXPECT_EQ(text->palette().color(QPalette::Text) == QColor(Qt::red), c.refused);
        PressEnter();
        // An accepted value ends its case here. Only the refused 24:00 goes on, to show that it
        // can be typed over.
        if (!c.refused) {
            EXPECT_EQ(list.GetItemText(1, c.column).toStdString(), c.shown);
            continue;
        }
        // The refused value is the only one, so the accepted cases before it left none behind.
        EXPECT_EQ(list.RefusedCells().size(), 1u);
        ASSERT_EQ(Open(1, c.column), picker);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // All of 24:00 has to go for this to be stored as 17:00; a refused value must not hinder
        // the digits that replace it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1700"));
        PressEnter();
        EXPECT_EQ(list.GetItemText(1, c.column), QStringLiteral("17:00"));
        EXPECT_TRUE(list.RefusedCells().empty());
    }
}

// F4 and Alt+Down in a date cell open its calendar, as on the platform's picker; the date stays.
TEST_F(GridListWidgetTest, FourAndAltDownOpenADateCellsCalendar)
{
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers{}},
                                          std::pair{Qt::Key_Down, Qt::KeyboardModifiers{Qt::AltModifier}}}) {
        // Set in each round, so both keys start from the same known date, which must still be
        // there at the end.
        list.SetItemValue(1, 4, DateTimeAt(2026, 3, 15));
        ASSERT_NE(Open(1, 4), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_NE(popup, nullptr) << key;
        // While the calendar is open, the Enter below could go to it and not to the editor, so it
        // is closed first. The check before this only records a failure, hence the test for null.
        if (popup != nullptr)
            popup->close();
        PressEnter();
        EXPECT_EQ(list.GetItemText(1, 4), QStringLiteral("2026-03-15")) << key;
    }
}

// One step with an arrow key has to reach the cell without Enter: 5 becomes 6 and GridEndEdit
// comes while the editor stays open.
TEST_F(GridListWidgetTest, SpinStepsCommitAtOnce)
{
    QSignalSpy ended(&list, &ExListView::GridEndEdit);
    QWidget* spin = Open(2, 2);
    ASSERT_NE(spin, nullptr);
    QTest::keyClick(spin->findChild<QLineEdit*>(), Qt::Key_Up);
    // The signal may come after the key press has returned, so it is awaited with events running.
    ASSERT_TRUE(WaitFor([&] { return ended.size() == 1; }));
    EXPECT_EQ(list.GetItemText(2, 2), QStringLiteral("6"));
    EXPECT_EQ(list.OpenEditor(), spin) << "the editor stays open";
    EXPECT_EQ(spin->findChild<QLineEdit*>()->maxLength(), 2) << "maximum 31 takes two digits";
}

// Only the arrows and the arrow keys step a number: the wheel ends the edit (the list scrolls
// instead), and the page keys change nothing.
TEST_F(GridListWidgetTest, NeitherTheWheelNorThePageKeysStepANumber)
{
    struct Case {
        const char* what;
        std::function<void(QWidget* spin)> input;
        // Whether the edit outlives the input: the wheel ends it, the page keys leave it open.
        bool editorOpen;
    };
    const Case cases[] = {
        {"the wheel, as the number box gets it", [](QWidget* spin) { SendWheel(spin, QPoint(5, 5), QPoint(0, 120)); },
         false},
        {"Page Up", [](QWidget* spin) { QTest::keyClick(spin->findChild<QLineEdit*>(), Qt::Key_PageUp); }, true},
        {"Page Down", [](QWidget* spin) { QTest::keyClick(spin->findChild<QLineEdit*>(), Qt::Key_PageDown); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* spin = Open(2, 2);
        ASSERT_NE(spin, nullptr);
        c.input(spin);
        QApplication::processEvents();
        EXPECT_EQ(list.OpenEditor() != nullptr, c.editorOpen);
        // Closes the editor the page keys left open before the cell is read, so that a number
        // changed in the editor would have had its chance to reach the cell.
        list.CloseEditor();
        EXPECT_EQ(list.GetItemText(2, 2), QStringLiteral("5"));
    }
}

TEST_F(GridListWidgetTest, ClicksThatOpenNoEditor)
{
    list.EnableItem(0, 2, false);
    list.EnableRow(3, false);
    // Two title cells, which are read-only, a cell disabled by itself and a cell in a disabled
    // row. None opens an editor, but EditRow still follows the click.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 2}, std::pair{3, 1}}) {
        EXPECT_EQ(Open(row, column), nullptr) << row << "," << column;
        EXPECT_EQ(list.EditRow(), row);
    }
    // Made after the four clicks on cells, so it counts only the two clicks outside them that
    // follow.
    QSignalSpy help(&list, &ExListView::ContextHelp);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(100, list.viewport()->height() - 2));  // below
    EXPECT_EQ(list.OpenEditor(), nullptr);
    const int headerX = list.horizontalHeader()->sectionViewportPosition(2) + 5;
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(headerX, 5));
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0][0].toInt(), -1);
    // Here -1 stands for no row, and the header's column 2 comes with kHelpColumnBit set in the
    // same number.
    EXPECT_EQ(help[1], (QList<QVariant>{-1, 2u | ExListView::kHelpColumnBit}));
}

// The clicked row is the focused one, underlined in black along all its columns; a click below
// the rows leaves no row focused.
TEST_F(GridListWidgetTest, TheFocusedRowIsUnderlinedInBlack)
{
    // The value cells' bottom edge in sight (the title column's frame is dark of its own).
    const auto underline = [this](int row) {
        const QRect first = list.visualRect(list.model()->index(row, 1));
        const QRect last = list.visualRect(list.model()->index(row, kLines - 1));
        // Both corners share one y, which makes a strip one pixel high, as QRect counts its
        // corners in. It is cut to the part in sight and then shifted by the viewport's position,
        // because blackOn grabs the whole list with its header and frame.
        return QRect(QPoint(first.left(), first.bottom()), QPoint(last.right(), first.bottom()))
            .intersected(list.viewport()->rect())
            .translated(list.viewport()->pos());
    };
    const auto blackOn = [this, &underline](int row) {
        return CountPixels(list.grab().toImage(), underline(row), QColor(Qt::black));
    };
    EXPECT_EQ(blackOn(1), 0) << "no row is focused before a click";
    Open(1, 0);
    // Nearly the full width has to be black; two pixels are allowed to differ. Row 2 must show
    // none at the same time.
    EXPECT_GE(blackOn(1), underline(1).width() - 2);
    EXPECT_EQ(blackOn(2), 0);
    Open(2, 1);  // an editor opens on the row
    // Closes the editor before the picture is taken, so the cells are seen and not the editor over
    // them.
    PressEnter();
    EXPECT_GE(blackOn(2), underline(2).width() - 2);
    EXPECT_EQ(blackOn(1), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(100, list.viewport()->height() - 2));  // below
    EXPECT_EQ(blackOn(2), 0);
}

TEST_F(GridListWidgetTest, LeftAndRightPressesAnywhereInTheListAskForHelp)
{
    // The columns and rows may fit without scrolling, so both bars are forced on to have something
    // to click.
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The new bars change the layout, so it is brought up to date before the header and cell
    // positions below are read.
    QApplication::processEvents();
    QWidget* header = list.horizontalHeader()->viewport();
    const QPoint headerColumn2(list.horizontalHeader()->sectionViewportPosition(2) + 5, 5);
    // All bits set; the list sends this as the column for presses on a scroll bar or the frame,
    // where there is no column to name.
    constexpr unsigned kNoColumn = ~0u;
    using Asks = QList<QList<QVariant>>;
    struct Case {
        const char* what;
        QWidget* widget;
        QPoint at;
        Qt::MouseButton button;
        // An empty list means that the press must not ask for help, as with the middle button.
        Asks asks;   // item, column of each request
    };
    const Case cases[] = {
        {"left on a cell", list.viewport(), CellCentre(1, 2), Qt::LeftButton, {{1, 2u | ExListView::kHelpColumnBit}}},
        {"right on a cell", list.viewport(), CellCentre(2, 1), Qt::RightButton, {{2, 1u | ExListView::kHelpColumnBit}}},
        {"middle on a cell", list.viewport(), CellCentre(1, 2), Qt::MiddleButton, {}},
        {"right on the header", header, headerColumn2, Qt::RightButton, {{-1, 2u | ExListView::kHelpColumnBit}}},
        {"middle on the header", header, headerColumn2, Qt::MiddleButton, {}},
        {"left on the vertical scroll bar", list.verticalScrollBar(), QPoint(5, 30), Qt::LeftButton, {{-1, kNoColumn}}},
        {"right on the horizontal scroll bar", list.horizontalScrollBar(), QPoint(30, 5), Qt::RightButton,
         {{-1, kNoColumn}}},
        {"middle on a scroll bar", list.verticalScrollBar(), QPoint(5, 30), Qt::MiddleButton, {}},
        {"left on the frame", &list, QPoint(0, 0), Qt::LeftButton, {{-1, kNoColumn}}},
    };
    for (const Case& c : cases) {
        QSignalSpy help(&list, &ExListView::ContextHelp);
        QTest::mouseClick(c.widget, c.button, {}, c.at);
        // Compares the complete list of signals, so a press reported twice fails as well as one
        // not reported.
        EXPECT_EQ(Asks(help.begin(), help.end()), c.asks) << c.what;
        // A left press on a cell can open its editor, which must not be left for the next case.
        list.CloseEditor();
    }
}

TEST_F(GridListWidgetTest, MultiValueCellLeftAloneStaysMultiValue)
{
    // A text cell and a time cell are marked, since a text editor and a picker could each turn an
    // untouched cell into a value in their own way.
    list.SetItemMultiValue(0, 1, true);
    list.SetItemMultiValue(0, 7, true);
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Multi-Value"));
    QSignalSpy ended(&list, &ExListView::GridEndEdit);
    for (const int column : {1, 7}) {
        QWidget* editor = Open(0, column);
        ASSERT_NE(editor, nullptr);
        PressEnter();
    }
    // Opening the cells and pressing Enter with nothing typed stored nothing, neither the
    // "Multi-Value" text nor a time from the picker.
    EXPECT_EQ(ended.size(), 0);
    EXPECT_TRUE(list.IsItemMultiValue(0, 1));
    EXPECT_FALSE(list.IsItemModified(0, 7));

    Open(0, 1);
    QTest::keyClicks(list.OpenEditor(), "Lobby");
    Open(1, 1);  // a new click closes the open editor, which commits
    // The spy also covers the two untouched edits above, so this single signal belongs to the
    // typed text.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Lobby"));
    EXPECT_TRUE(list.IsItemModified(0, 1));
}

// Puts cells in different states, too long, multi-value, disabled and modified, then saves a
// picture and checks the colours and marks that can be measured.
TEST_F(GridListWidgetTest, Picture)
{
    list.SetItemValue(1, 1, QVariant(QStringLiteral("Back gate of the loading yard")));
    list.SetItemMultiValue(2, 3, true);
    list.EnableItem(3, 2, false);
    list.SetItemValue(0, 7, QVariant(DateTimeAt(2000, 1, 1, 9, 0)));
    EXPECT_FALSE(list.IsItemModified(0, 1));
    // The start time went from 17:00 to 09:00 while its original stayed, which makes it modified;
    // the name cell in the same row was not touched.
    EXPECT_TRUE(list.IsItemModified(0, 7));
    const QImage picture = SaveAndGrabPicture(list, "grid-list.png");
    ASSERT_FALSE(picture.isNull());
    // The title column is drawn in the button colour, the editable cells in the list colour.
    const QRect title = list.visualRect(list.model()->index(0, 0)).translated(list.viewport()->pos());
    // Cell rectangles count from the viewport while the picture covers the whole list, so they are
    // shifted by the viewport's position.
    const QRect editable = list.visualRect(list.model()->index(0, 1)).translated(list.viewport()->pos());
    const QColor button = list.palette().color(QPalette::Button);
    // Shares of the area are compared instead of single pixels, which leaves room for the text and
    // frame lines: more than half of the title cell in the button colour, less than a quarter of
    // the editable one.
    EXPECT_GT(CountPixels(picture, title, button), title.width() * title.height() / 2);
    EXPECT_LT(CountPixels(picture, editable, button), editable.width() * editable.height() / 4);
    // Painting sets this mark, so it is read only after the picture has been taken.
    EXPECT_TRUE(list.GetItem(1, 1)->m_truncated);
    EXPECT_FALSE(list.GetItem(0, 1)->m_truncated);
}

// A grid's columns grow to what their cells show, once the changes are done: a title cell and
// a value show whole, a text too long for any column grows its column to the limit only, and a
// column never narrows.
TEST_F(GridListWidgetTest, ColumnsGrowToShowTheirCellsWhole)
{
    struct Case {
        int row;
        int column;
        const char* text;
        int width;  // 0: what the text needs
    };
    // The order matters, as several cases use column 1: "Front" comes after a longer text to show
    // that the column does not shrink, and the text that drives it to the limit comes last.
    const Case cases[] = {
        {0, 0, "Wednesday", 0},
        {1, 1, "Door 1 source 1 of the back entrance", 0},
        {2, 1, "Front", 0},
        {3, 3, "Card and PIN", 0},
        {0, 1, "A text far wider than a column of a grid may become by itself, whatever it holds", kGrownColumnLimit},
    };
    for (const Case& c : cases) {
        const int before = list.columnWidth(c.column);
        list.SetItemValue(c.row, c.column, QVariant(QString::fromUtf8(c.text)));
        // The columns grow when queued events run and not inside SetItemValue, so the width is
        // read after this.
        QApplication::processEvents();
        list.grab();  // painting marks the cut-off cells
        // The bare width of the text. A cell needs room beside it, so the column has to be wider
        // than this and not just equal.
        const int needed = QFontMetrics(list.NormalFont()).horizontalAdvance(QString::fromUtf8(c.text));
        EXPECT_GE(list.columnWidth(c.column), before) << c.text;
        if (c.width == 0) {
            EXPECT_GT(list.columnWidth(c.column), needed) << c.text;
            EXPECT_FALSE(list.GetItem(c.row, c.column)->m_truncated) << c.text;
        } else {
            EXPECT_EQ(list.columnWidth(c.column), c.width) << c.text;
        }
    }
}

TEST_F(GridListWidgetTest, CutOffCellShowsTheInPlaceTipAtOnce)
{
    // Texts wider than a column grows for its texts.
    const QString gate = QStringLiteral("Back gate of the loading yard beside the north car park and the bicycle shed");
    const QString lobby = QStringLiteral("Lobby door on the ground floor beside the lifts and the stairs to the basement");
    // Row 1 gets the same text as original and value and so stays unmodified, with its tip in the
    // normal font. Row 2 gets only a new value, which makes its tip bold.
    list.SetItemOrgValue(1, 1, QVariant(gate));
    list.SetItemValue(1, 1, QVariant(gate));
    list.SetItemValue(2, 1, QVariant(lobby));  // differs from its original: modified
    list.grab();                                // painting marks the cut-off cells
    ASSERT_TRUE(list.GetItem(1, 1)->m_truncated && list.GetItem(2, 1)->m_truncated);
    ASSERT_TRUE(list.IsItemModified(2, 1));

    struct Case {
        int row;
        QString text;  // empty: no tip
        bool bold;
    };
    // Each case moves the mouse somewhere else: a move to where it already is sends nothing.
    const Case cases[] = {{0, QString(), false}, {1, gate, false}, {2, lobby, true}, {0, QString(), false}, {1, gate, false}};
    for (const Case& c : cases) {
        QTest::mouseMove(list.viewport(), CellCentre(c.row, 1));
        const CInplaceToolTip* tip = ShownTip();
        if (c.text.isEmpty()) {
            EXPECT_EQ(tip, nullptr) << c.row;
            // The list holds the mouse only while a tip is shown, so a cell that fits its text
            // must leave no grab behind.
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.row << ": the list lets the mouse go";
            continue;
        }
        ASSERT_NE(tip, nullptr) << c.row << ": shown at once";
        EXPECT_EQ(tip->GetText(), c.text);
        const QRect cell = list.visualRect(list.model()->index(c.row, 1));
        // The tip lies one pixel up and left of its cell, in screen coordinates because it is a
        // window of its own.
        EXPECT_EQ(tip->geometry().topLeft(), list.viewport()->mapToGlobal(cell.topLeft() - QPoint(1, 1))) << c.row;
        const QFont font = c.bold ? list.BoldFont() : list.NormalFont();
        // Seven pixels of margin on either side: a text 400 pixels wide gives a tip of 414. The
        // font has to be the cell's own, since bold text measures differently.
        EXPECT_EQ(tip->width(), QFontMetrics(font).horizontalAdvance(c.text) + 2 * 7) << c.row << " bold " << c.bold;
        EXPECT_EQ(QWidget::mouseGrabber(), list.viewport()) << c.row << ": moves off the cell come back to the list";
    }
    // The last case ended on row 1, so its tip is still up for the steps below.
    const CInplaceToolTip* tip = ShownTip();
    ASSERT_NE(tip, nullptr);
    SaveWidgetPicture(*const_cast<CInplaceToolTip*>(tip), "grid-list-tip.png");

    // The toolkit's delayed tip stays away.
    const QPoint centre = CellCentre(1, 1);
    // Sends by hand the event the toolkit sends after the mouse has rested on a widget, which
    // saves waiting for the delay.
    QHelpEvent help(QEvent::ToolTip, centre, list.viewport()->mapToGlobal(centre));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_FALSE(QToolTip::isVisible());

    // A click on the tip opens the editor of the cell under it and lets the mouse go.
    QTest::mouseClick(const_cast<CInplaceToolTip*>(tip), Qt::LeftButton, {}, QPoint(20, 5));
    // The tip is hidden and not destroyed by the click, so the pointer can still be asked.
    EXPECT_FALSE(tip->isVisible());
    EXPECT_NE(list.OpenEditor(), nullptr);
    EXPECT_EQ(list.EditRow(), 1);
    EXPECT_EQ(list.EditColumn(), 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(GridListPlain, HeaderClicksSortNumericColumnsBothWays)
{
    LoadEnglishTexts();
    CExListCtrl list;
    list.InsertColumn(0, QStringLiteral("Name"), 80);
    list.InsertColumn(1, QStringLiteral("Count"), 80);
    const char* counts[] = {"9", "x", "10"};
    for (int r = 0; r < 3; ++r) {
        list.InsertItem(r, QStringLiteral("n%1").arg(r));
        list.SetItemText(r, 1, QString::fromUtf8(counts[r]));
    }
    // The second argument has a bit for each column; bit 1 picks Count as the column sorted by
    // number.
    list.SetSort(true, 1u << 1);
    list.resize(200, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto column = [&] {
        QStringList texts;
        for (int r = 0; r < list.GetItemCount(); ++r)
            texts.append(list.GetItemText(r, 1));
        return texts;
    };
    const QPoint header(list.horizontalHeader()->sectionViewportPosition(1) + 10, 5);
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, header);
    // The first click puts the largest number first and the text that is no number after them; the
    // second one reverses the whole order, x included.
    EXPECT_EQ(column(), (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("x")}));
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, header);
    EXPECT_EQ(column(), (QStringList{QStringLiteral("x"), QStringLiteral("9"), QStringLiteral("10")}));
    EXPECT_EQ(list.GetClickColumn(), 1);
    // The row with x was inserted as n1, so its name has to have moved to the top along with it.
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("n1")) << "whole rows move";
}

TEST(GridListPlain, RowDataAndSelectionFollowTheirRows)
{
    LoadEnglishTexts();
    CExListCtrl list;
    list.InsertColumn(0, QStringLiteral("Card"), 80);
    const char* cards[] = {"30", "10", "20", "40"};
    // A store cut down to 32 bits would give back 1, 2, 3 and 4 and fail the comparisons below.
    constexpr uint64_t kBig = 0xFFFF'FFFF'0000'0001ull;  // beyond 32 bits
    for (int r = 0; r < 4; ++r) {
        list.InsertItem(r, QString::fromUtf8(cards[r]));
        ASSERT_TRUE(list.SetItemData(r, kBig + uint64_t(r)));
    }
    // Rows 0 to 3 exist, so row 4 is refused. Reading a row that does not exist gives 0, which
    // looks the same as a stored 0.
    EXPECT_FALSE(list.SetItemData(4, 1));
    EXPECT_EQ(list.GetItemData(-1), 0u);
    EXPECT_EQ(list.GetFirstSelected(), -1);
    EXPECT_TRUE(list.GetSelectedRows().empty());

    ASSERT_TRUE(list.SetItemSelected(0));   // "30"
    ASSERT_TRUE(list.SetItemSelected(3));   // "40"
    EXPECT_FALSE(list.SetItemSelected(9));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 3}));

    list.SetSort(true, 1u << 0);
    // Called directly, since the list is not yet shown and its header cannot be clicked.
    list.OnColumnClick(0);  // numbers, largest first: 40 30 20 10
    ASSERT_EQ(list.GetItemText(0, 0), QStringLiteral("40"));
    // The rows inserted as 30, 10, 20, 40 now stand as 40, 30, 20, 10, so row 0 carries the data
    // of the fourth inserted and row 3 that of the second.
    EXPECT_EQ(list.GetItemData(0), kBig + 3);
    EXPECT_EQ(list.GetItemData(3), kBig + 1);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 1})) << "30 and 40 stay selected";

    list.SetItemSelected(0, false);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // With 40 deselected and deleted, 30 becomes row 0 and has to bring both its selection and its
    // data, kBig + 0.
    ASSERT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetFirstSelected(), 0) << "30 moved up with its selection";
    EXPECT_EQ(list.GetItemData(0), kBig + 0);

    // A click selects the row under the mouse alone; its data names the record.
    list.resize(200, 60);
    for (int r = 0; r < 40; ++r)
        list.InsertItem(list.GetItemCount(), QStringLiteral("x"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int last = list.GetItemCount() - 1;
    // Shows that the last of the 43 rows starts out of sight; otherwise EnsureVisible would prove
    // nothing.
    EXPECT_FALSE(list.visualRect(list.model()->index(last, 0)).intersects(list.viewport()->rect()));
    ASSERT_TRUE(list.EnsureVisible(last));
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(last, 0))));
    // Back to the top, so that the centre of row 1 lies in the viewport for the click.
    list.EnsureVisible(0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 0)).center());
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1}));
    // After the sort and the deletion row 1 is the card 20, the third one inserted, hence kBig +
    // 2.
    EXPECT_EQ(list.GetItemData(list.GetFirstSelected()), kBig + 2);
}

// A plain list takes the mouse as the platform's list does: the middle and extra buttons do
// nothing, only the left button's double click is one (a record page opens its record on it),
// and a drag selects no more rows.
TEST(GridListPlain, TabLeavesTheListForTheNextControl)
{
    LoadEnglishTexts();
    enum class Mode { Plain, Grid };
    struct Case {
        const char* what;
        Mode mode;
        // Column 0 of the grid is read-only and opens no editor, while column 1 is text and does,
        // so Tab is tried both from the list and from inside an editor.
        int column;  // where the operator clicks first
        bool editor;
    };
    const Case cases[] = {
        {"a plain list's row", Mode::Plain, 1, false},
        {"a grid's title cell", Mode::Grid, 0, false},
        {"a grid's text cell, its editor open", Mode::Grid, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Owns the list and the line edit as its children, so each case starts with new ones and
        // nothing needs deleting.
        QWidget window;
        auto* list = new CExListCtrl(&window);
        auto* next = new QLineEdit(&window);
        list->setGeometry(0, 0, 300, 150);
        next->setGeometry(0, 160, 300, 24);
        list->InsertColumn(0, QString(), 40);
        list->InsertColumn(1, QStringLiteral("Name"), 120);
        list->InsertColumn(2, QStringLiteral("Memo"), 120);
        for (int r = 0; r < 3; ++r)
            list->InsertItem(r, QStringLiteral("%1").arg(r + 1));
        if (c.mode == Mode::Grid) {
            GridType grid;
            ASSERT_TRUE(grid.Init(3, 0));
            for (int line = 0; line < 3; ++line)
                ASSERT_TRUE(grid.m_lines[size_t(line)].Init(3, line == 0 ? kGridReadOnly : kGridText, line, 30));
            list->SetGridType(grid);
        }
        window.show();
        // The application reports a focused widget only while one of its windows is active, and
        // the checks below depend on it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QPoint cell = list->visualRect(list->model()->index(1, c.column)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        ASSERT_EQ(list->OpenEditor() != nullptr, c.editor);
        QWidget* focus = QApplication::focusWidget();
        // With an editor open the focus is on a widget inside the list, otherwise on the list
        // itself; Tab has to get out from either.
        ASSERT_TRUE(focus == list || list->isAncestorOf(focus));
        const QModelIndex current = list->currentIndex();
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        // A table view by default uses Tab to move to the next cell, so an unchanged current cell
        // shows that the key went to the focus alone.
        EXPECT_EQ(list->currentIndex(), current) << "Tab walks no cells";
    }
}

TEST(GridListPlain, OnlyTheLeftAndRightButtonsSelectAndOnlyTheLeftOneDoubleClicks)
{
    LoadEnglishTexts();
    CExListCtrl list;
    list.InsertColumn(0, QStringLiteral("Card"), 80);
    for (int r = 0; r < 6; ++r)
        list.InsertItem(r, QStringLiteral("%1").arg(r + 1));
    list.resize(200, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const auto row = [&](int r) { return list.visualRect(list.model()->index(r, 0)).center(); };
    struct Case {
        const char* what;
        // The points are worked out when the table is built, so they hold only as long as no case
        // scrolls or moves rows.
        MouseSteps mouse;
        std::vector<int> selected;
        // Tells apart cases that end with the same selection: a middle click and a drag from row 1
        // both leave row 1 selected, but only the drag counts as a press. A double click still
        // counts as one.
        int pressed;
        int doubleClicked;
    };
    const Case cases[] = {
        {"a middle click", MouseClick(Qt::MiddleButton, row(3)), {1}, 0, 0},
        {"an extra button's click", MouseClick(Qt::BackButton, row(3)), {1}, 0, 0},
        {"a middle double click", MouseDoubleClick(Qt::MiddleButton, row(3)), {1}, 0, 0},
        {"a right double click", MouseDoubleClick(Qt::RightButton, row(3)), {3}, 1, 0},
        {"a drag from the selected row down", MouseDrag(Qt::LeftButton, row(1), {row(2), row(4)}), {1}, 1, 0},
        {"a drag from another row down", MouseDrag(Qt::LeftButton, row(2), {row(3), row(4)}), {2}, 1, 0},
        // What the list does take.
        {"a left click", MouseClick(Qt::LeftButton, row(3)), {3}, 1, 0},
        {"a left double click", MouseDoubleClick(Qt::LeftButton, row(3)), {3}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.clearSelection();
        // Row 1 is selected before each case, so a result of row 1 alone means that the input left
        // the selection as it was.
        list.SetItemSelected(1);
        QSignalSpy pressed(&list, &QAbstractItemView::pressed);
        QSignalSpy doubleClicked(&list, &QAbstractItemView::doubleClicked);
        SendMouseSteps(list.viewport(), c.mouse);
        EXPECT_EQ(list.GetSelectedRows(), c.selected);
        EXPECT_EQ(pressed.count(), c.pressed);
        EXPECT_EQ(doubleClicked.count(), c.doubleClicked);
    }
}

TEST(GridListBig, WorkerHandsTheDescriptionOver)
{
    LoadEnglishTexts();
    CExListCtrlBig list;
    for (int c = 0; c < 5; ++c)
        list.InsertColumn(c, QStringLiteral("C%1").arg(c), 60);
    constexpr int kReaders = 300;
    for (int r = 0; r < kReaders; ++r)
        list.InsertItem(r, QString::number(r));
    EXPECT_FALSE(list.IsGridMode());

    // Both are atomic because the worker writes them while this thread reads them.
    std::atomic<bool> done{false};
    // Starts at a value the worker cannot leave behind, so a hand-over that did not happen is not
    // mistaken for an emptied description.
    std::atomic<int> leftLines{-1};
    std::thread worker([&] {
        GridTypeBig grid;
        grid.Init(5);
        // Four read-only columns and one with options, each with a line length of 300 to match the
        // rows inserted above.
        for (int c = 0; c < 5; ++c)
            grid.m_lines[size_t(c)].Init(kReaders, c < 4 ? kGridReadOnly : kGridOption, c);
        grid.m_lines[4].AddOption(QStringLiteral("No"), 0);
        grid.m_lines[4].AddOption(QStringLiteral("Yes"), 1);
        list.SendSetGridType(grid);
        // The list takes the description over instead of copying it, so the worker's own is left
        // empty. The count and the number of lines are added so that one number shows both to be
        // zero.
        leftLines = grid.m_lineCount + int(grid.m_lines.size());
        done = true;
    });
    // Runs events here instead of joining at once, so that a hand-over that needs this thread can
    // finish.
    const bool finished = WaitFor([&] { return done.load(); });
    // Has to come before the ASSERT below, which returns from the test when it fails: destroying a
    // thread that was not joined ends the whole program.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(leftLines.load(), 0);
    EXPECT_TRUE(list.IsGridMode());
    EXPECT_EQ(list.GetGridtype().m_lineCount, 5);
    // Uses the last row, index 299, and sets the option by its text, to show that the description
    // handed over covers the whole list.
    list.SetItemValue(kReaders - 1, 4, QVariant(QStringLiteral("Yes")));
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(list.GetItemText(kReaders - 1, 4), QStringLiteral("Yes"));
}

} // namespace
