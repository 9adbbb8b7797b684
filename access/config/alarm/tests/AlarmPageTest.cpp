// The alarm page as the operator uses it, offscreen, over controllers of a fresh database: the rows
// and columns the selected types leave, the delay that follows the mode, and a save into every
// selected controller. Renders build/test-output/alarm-page.png.
#include "access/config/alarm/tests/ConfigSiteTest.h"

#include "access/config/alarm/AlarmPage.h"
#include "access/config/alarm/AlarmPane.h"
#include "access/config/alarm/tests/StoredController.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/PaneToolBar.h"

#include <QHeaderView>
#include <QTest>

namespace {

using namespace alarm_grid;
using record_frame::kGreen;
using record_frame::kUnchanged;

constexpr int kAlarmSite = 9;
constexpr uint32_t kQN630 = 0x10144;   // 4 inputs, 4 one-reader doors, 8 relays, no extended inputs
constexpr uint32_t kVN610 = 0x10222;   // 2 inputs, 2 one-reader doors, 3 relays, 4 extended inputs

// Drives the page directly and reads results back from the database, so a test sees both what the
// grid shows and what a save stored.
class AlarmPageTest : public ConfigSiteTestOf<CAcDockAlarmPane, CAcDockAlarmProp> {
protected:
    void Open() { ConfigSiteTestOf::Open(kAlarmSite); }
    // Goes through the rows in ascending order, so the result compares directly with a literal
    // list. DisabledColumns does the same for columns.
    std::vector<int> DisabledRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < kRows; ++row)
            if (!page->Grid().IsRowEnable(row))
                rows.push_back(row);
        return rows;
    }
    std::vector<int> DisabledColumns() const
    {
        std::vector<int> columns;
        for (int column = 0; column < kColumns; ++column)
            if (!page->Grid().IsColumnEnable(column))
                columns.push_back(column);
        return columns;
    }
    // The operator picks an option of a cell, as the grid's in-place list does.
    void Choose(int row, int column, int option)
    {
        // The commit goes straight to the cells, so the page is told of the ended edit by hand on
        // the next line. That call must come second, since the page has to find the new value in
        // the cell.
        ASSERT_TRUE(page->Grid().Cells().CommitOption(row, column, option));
        page->OnGridEndEdit(row, column);
    }
    void Type(int row, int column, const QString& text)
    {
        ASSERT_TRUE(page->Grid().Cells().CommitText(row, column, text, QString()));
        page->OnGridEndEdit(row, column);
    }
    // Reads the whole alarm list anew from the database, so it shows what was really stored and
    // not what the page holds. With no row for the controller it returns a default record.
    CAlarmData Stored(int ctrlId)
    {
        std::vector<CAlarmData> all;
        // The lambda captures nothing; the vector it fills reaches it through the context pointer
        // given to AlarmList.
        RecordCallback<CAlarmData> take = [](void* context, CAlarmData& a) {
            static_cast<std::vector<CAlarmData>*>(context)->push_back(a);
            return 0;
        };
        EXPECT_GE(CAcServer().AlarmList(take, &all), 0);
        for (const CAlarmData& a : all)
            if (a.CtrlID == ctrlId)
                return a;
        return {};
    }
};

TEST_F(AlarmPageTest, TheSelectedTypesDisableTheRowsAndColumnsTheyLack)
{
    StoreController(QStringLiteral("Q4"), kQN630, 4);
    StoreController(QStringLiteral("Q2"), kQN630, 2);
    StoreController(QStringLiteral("V"), kVN610, 4);
    Open();
    // With nothing selected there are no types to take a capacity from, and the page hides its
    // grids.
    fixture.Select({});
    EXPECT_FALSE(page->GridsShown());

    struct Case {
        const char* what;
        QStringList selected;
        std::vector<int> rows;
        std::vector<int> columns;
    };
    // Each limit is the smallest among the selected controllers. For Q4 with V, 2 inputs leave
    // rows 3 and 4 and disable 5 and 6; 2 one-reader doors disable the last two rows of the groups
    // starting at 15, 19 and 23; no extended inputs on Q4 disables 27 to 30; 3 relays leave
    // columns 3 to 5 and disable 6 to 10.
    const Case cases[] = {
        {"one QN-630", {"Q4"}, {27, 28, 29, 30}, {}},
        {"DoorNum 2 and 4", {"Q4", "Q2"}, {9, 10, 13, 14, 27, 28, 29, 30}, {}},
        {"4 and 2 inputs, 8 and 3 relays", {"Q4", "V"}, {5, 6, 17, 18, 21, 22, 25, 26, 27, 28, 29, 30}, {6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        fixture.Select(c.selected);
        EXPECT_TRUE(page->GridsShown()) << c.what;
        EXPECT_EQ(page->ShownCount(), int(c.selected.size())) << c.what;
        EXPECT_EQ(DisabledRows(), c.rows) << c.what;
        EXPECT_EQ(DisabledColumns(), c.columns) << c.what;
    }

    // The selection of the last case is still in place, so the picture shows a grid with both
    // disabled rows and disabled columns.
    const QImage picture = SaveAndGrabPicture(*fixture.site, "alarm-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, *page->ListView()));
    EXPECT_EQ(page->ListView()->GetColumnTitle(kFirstOutputColumn), Fmt(LangText(1, 0xD000000A, 1), 1));
    // Row 27 is the first extended input, and its title counts from 1 again instead of going on
    // from the four inputs above.
    EXPECT_EQ(page->ListView()->GetItemText(27, 0), Fmt(LangText(1, 0xD000000A, 18), 1));
}

TEST_F(AlarmPageTest, EachRowOfTheGridAsksForItsTopic)
{
    StoreController(QStringLiteral("Hall"), kQN630, 4);
    Open();
    fixture.Select({"Hall"});
    HelpTopicHost& host = fixture.ShowInHelpHost();
    ExListView& grid = *page->ListView();
    // The title of a row, scrolled into view.
    const auto title = [&grid](int row) {
        // visualRect gives viewport coordinates, so a row below the visible part would yield a
        // point that cannot be clicked. Scrolling has to come first.
        grid.scrollTo(grid.model()->index(row, 0));
        return grid.visualRect(grid.model()->index(row, 0)).center();
    };
    // The rows are taken mostly at the edges of the groups: 3 and 6 both give 106, while 14 and 15
    // lie on either side of a border and give 108 and 109. The extended inputs, 27 to 30, give
    // 102, the same topic as the header and the tool bar.
    const std::pair<int, int> rowTopics[] = {{0, 103}, {1, 104}, {2, 105}, {3, 106}, {6, 106}, {7, 107},
                                             {14, 108}, {15, 109}, {22, 110}, {26, 111}, {27, 102}, {30, 102}};
    for (const auto& [row, topic] : rowTopics) {
        const std::string what = "left on the title of row " + std::to_string(row);
        ExpectHelpTopics(host.topics, {{what.c_str(), grid.viewport(), title(row), Qt::LeftButton, {topic}}});
    }
    // The right button asks for the same topic as the left one, and the middle button must ask for
    // none.
    ExpectHelpTopics(host.topics, {
        {"right on the row of output modes", grid.viewport(), title(1), Qt::RightButton, {104}},
        {"middle on the row of output modes", grid.viewport(), title(1), Qt::MiddleButton, {}},
        {"left on the header", grid.horizontalHeader()->viewport(), QPoint(20, 5), Qt::LeftButton, {102}},
        {"left on the tool bar", &page->ToolBar(), QPoint(page->ToolBar().width() - 5, 5), Qt::LeftButton, {102}},
    });
}

TEST_F(AlarmPageTest, TheDelayFollowsTheModeAndASaveWritesEverySelectedController)
{
    const int hall = StoreController(QStringLiteral("Hall"), kQN630, 4).CtrlID;
    const int yard = StoreController(QStringLiteral("Yard"), kQN630, 4).CtrlID;
    // Output 1 in mode 1 with delay 9 on Hall; Yard's output 2 holds the unknown mode 3.
    ExecSystem(QStringLiteral("UPDATE Alarm SET OutInMode = 1, OutDelay1 = 9, NameIn1 = 'Gate', ModifyFlag = 0 "
                              "WHERE CtrlID = ?"),
               {hall});
    // The mode takes two bits per output, so 12 is 3 << 2: output 1 of Yard is in mode 0 and
    // output 2 in mode 3. Output 1 thus differs from Hall in both mode and delay, which makes both
    // cells mixed later on.
    ExecSystem(QStringLiteral("UPDATE Alarm SET OutInMode = 12, OutDelay1 = 5, NameIn1 = 'Gate', ModifyFlag = 0 "
                              "WHERE CtrlID = ?"),
               {yard});
    Open();
    fixture.Select({"Yard"});
    // The unknown mode is shown as 0 both in the cell's data and in its text, so the operator
    // never meets a value outside the list.
    EXPECT_EQ(page->Grid().Cells().GetItemData(kModeRow, kFirstOutputColumn + 1), 0u) << "mode 3 shows as 0";
    EXPECT_EQ(page->Grid().Cells().CellValue(kModeRow, kFirstOutputColumn + 1).toString(), LangText(1, 0xD000000A, 6));

    fixture.Select({"Hall", "Yard"});
    const int out1 = kFirstOutputColumn;
    // Hall has mode 1 and Yard mode 0. A mixed mode keeps the delay open, because at least one of
    // the controllers may use it.
    EXPECT_TRUE(page->Grid().IsItemEnable(kDelayRow, out1)) << "the mode cell is mixed";
    EXPECT_TRUE(page->CellMixed(kDelayRow, out1));
    // Mode 0 for both closes the delay. The cell falls back to its loaded state, mixed between 9
    // and 5 and not modified, so a save would leave each controller its own delay.
    Choose(kModeRow, out1, 0);
    EXPECT_FALSE(page->Grid().IsItemEnable(kDelayRow, out1));
    EXPECT_TRUE(page->Grid().IsItemMultiValue(kDelayRow, out1)) << "the delay is put back as loaded";
    EXPECT_FALSE(page->Grid().IsItemModified(kDelayRow, out1));
    // Mode 1 opens the delay again, still unedited. This is the mode both controllers must hold
    // after the save.
    Choose(kModeRow, out1, 1);
    EXPECT_TRUE(page->Grid().IsItemEnable(kDelayRow, out1));

    // Trigger row 3 (alarm input 1) of output 1, and input 1 renamed to GATE only.
    Choose(kFirstTriggerRow, out1, 1);
    // The name differs from the stored one in case only, which the merge does not count as a
    // change. The trigger chosen above is what gives the save something to write besides the mode.
    Type(kFirstTriggerRow, kInputNameColumn, QStringLiteral("GATE"));
    ASSERT_TRUE(page->IsModified());
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(page->IsModified());
    // Bit 0 of OutIn[0] is the trigger of row 3 and the low two bits of OutInMode are the mode of
    // output 1. The name keeps its stored case, and the flag is 1 because more than a name
    // changed.
    for (int id : {hall, yard}) {
        const CAlarmData a = Stored(id);
        EXPECT_EQ(a.OutIn[0] & 1u, 1u) << id;
        EXPECT_EQ(a.OutInMode & 3u, 1u) << id;
        EXPECT_EQ(a.NameIn[0], QStringLiteral("Gate")) << id;
        EXPECT_EQ(SystemColumn(QStringLiteral("SELECT ModifyFlag FROM Alarm WHERE CtrlID = ?"), {id}).value(0),
                  QStringLiteral("1"));
    }
    EXPECT_EQ(Stored(hall).OutDelay[0], 9) << "the delay was not edited";
    const std::vector<ReportedLine> lines = ReportedLines(*fixture.site);
    // The last line closes the save, so the one before it belongs to the last controller; the size
    // check keeps that index valid.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].colour, kGreen);

    // Renaming Gate to GATE alone changes nothing: each controller gets the unchanged line.
    fixture.Select({"Hall", "Yard"});
    Type(kFirstTriggerRow, kInputNameColumn, QStringLiteral("GATE"));
    page->OnSave();
    ASSERT_TRUE(Idle());
    const auto unchanged = [](const char* name) {
        return ReportedLine{LangText(1, 0xD0000009, 13).replace(QStringLiteral("%s"), QString::fromLatin1(name)),
                            kUnchanged};
    };
    // The expected lines are the opening one, one unchanged line for each controller in order, and
    // the ordinary closing one: a save that writes nothing still ends normally.
    const std::vector<ReportedLine> again = ReportedLinesFrom(*fixture.site, LangText(1, 0xD0000009, 10));
    EXPECT_EQ(again, (std::vector<ReportedLine>{{LangText(1, 0xD0000009, 10), 0}, unchanged("Hall"), unchanged("Yard"),
                                                {LangText(1, 0xD0000009, 11), 0}}));
}

// The save writes the selected controllers one by one. While its Stop question is up no further
// controller is written: Cancel lets the save write every one, OK ends it before its next.
TEST_F(AlarmPageTest, TheSaveWritesNoFurtherControllerWhileItsStopQuestionIsUp)
{
    constexpr int kControllers = 6;
    for (int i = 0; i < kControllers; ++i)
        StoreController(QStringLiteral("Door %1").arg(i), kQN630, 4);
    // Counts the rows a round has written by their flag. This works only because each round clears
    // the flags first and edits a trigger, which raises the flag; a name-only edit would leave it
    // at 0.
    const auto written = [] { return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Alarm WHERE ModifyFlag = 1")).value(0); };
    Open();
    // 2 answers Cancel and 0 answers OK.
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        // Clearing the trigger as well as the flag gives the second round something to change;
        // with the bit still set from the first round, the merge would find the rows equal and
        // write nothing. The pane is refreshed afterwards because the update goes past it,
        // directly to the database.
        ExecSystem(QStringLiteral("UPDATE Alarm SET OutIn1 = 0, ModifyFlag = 0"));
        pane->Refresh();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("Door 0")),
                                                    CListPaneShell::kCmdSelectAll));
        Choose(kFirstTriggerRow, kFirstOutputColumn, 1);
        ASSERT_TRUE(page->IsModified());
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, button, [&] { return frame_input::ClickButton(page->ToolBar(), CDockPropPane::kCmdSave); },
            [&] {
                // Rows written and lines reported go into one string, so that progress in either
                // shows as a difference while the question is up.
                return QStringLiteral("%1 written, %2 lines")
                    .arg(written())
                    .arg(ReportedLinesFrom(*fixture.site, LangText(1, 0xD0000009, 10)).size());
            }));
        const std::vector<ReportedLine> lines = ReportedLinesFrom(*fixture.site, LangText(1, 0xD0000009, 10));
        ASSERT_FALSE(lines.empty());
        if (button == 2) {
            EXPECT_EQ(written(), QString::number(kControllers));
            EXPECT_EQ(lines.back(), (ReportedLine{LangText(1, 0xD0000009, 11), 0}));
        } else {
            // How many controllers were done before the question appeared depends on timing, so
            // only an incomplete save is required, together with the red stop line at the end.
            EXPECT_LT(written().toInt(), kControllers);
            EXPECT_EQ(lines.back(), (ReportedLine{LangText(1, 2, 50), record_frame::kRed}));
        }
        page->OnCommitModified();
    }
}

// A delay the cell cannot hold (above 255), typed over output 1's delay: the click on another cell
// ends its edit, and Save, clicked, refuses with a message that names the cell, storing nothing.
TEST_F(AlarmPageTest, ARefusedDelayStopsTheSaveAndNamesItsCell)
{
    const int hall = StoreController(QStringLiteral("Hall"), kQN630, 4).CtrlID;
    // Mode 1 keeps the delay cell enabled, so the click below can open it. The stored 9 and the
    // cleared flag are what a refused save must leave behind.
    ExecSystem(QStringLiteral("UPDATE Alarm SET OutInMode = 1, OutDelay1 = 9, ModifyFlag = 0 WHERE CtrlID = ?"), {hall});
    Open();
    fixture.ShowInHelpHost();
    frame_input::ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Hall")));
    ExListView* grid = page->ListView();
    const auto cellPoint = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };
    // Qt reports a focus widget only for an active window; without this the key events below would
    // have no receiver.
    QApplication::setActiveWindow(grid->window());
    const int out1 = kFirstOutputColumn;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(kDelayRow, out1));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Selecting everything first makes the typed text replace the 9 instead of being added to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("300"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(kNameRow, out1));
    EXPECT_EQ(grid->EditRow(), kNameRow) << "the click on another cell opened it";
    // The text that cannot be stored still counts as an edit, so Save has something to refuse.
    ASSERT_TRUE(page->IsModified());

    const QStringList said = frame_input::ClickSaveTakingMessages(*page, [this] { return !pane->Slot().busy(); });
    // The message is filled with the row title, the column title and the text exactly as typed, so
    // the operator can find the cell.
    EXPECT_EQ(said, QStringList{Fmt(LangText(1, 2, 23), grid->GetItemText(kDelayRow, 0), grid->GetColumnTitle(out1),
                                    QStringLiteral("300"))});
    // An unchanged delay together with a flag still at 0 shows that nothing at all was written,
    // not just that this value was left out.
    EXPECT_EQ(Stored(hall).OutDelay[0], 9);
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT ModifyFlag FROM Alarm WHERE CtrlID = ?"), {hall}).value(0),
              QStringLiteral("0"));
}

} // namespace
