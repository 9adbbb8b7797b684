// The lift floor page as the operator uses it, offscreen, over a fresh database: every floor
// allowed without a stored row, edited rows saved alone, All Level Disable, the copy commands'
// ends, and a paste onto the one employee shown. Renders build/test-output/lift-page.png.
#include "access/config/alarm/tests/ConfigSiteTest.h"

#include "access/config/alarm/tests/StoredController.h"
#include "access/config/lift/LiftPage.h"
#include "access/config/lift/LiftPane.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "tests/support/WidgetTestSupport.h"

#include "core/Language.h"

#include <QMenu>

#include <map>
#include <memory>

namespace {

constexpr int kLiftSite = 21;
constexpr uint32_t kLiftType = 0x10216;

class LiftPageTest : public ConfigSiteTestOf<CAcDockLiftPane, CAcDockLiftProp> {
protected:
    void SetUp() override
    {
        ConfigSiteTest::SetUp();
        for (const char* name : {"East", "West"})
            lifts.push_back(StoreController(QString::fromLatin1(name), kLiftType).CtrlID);
        for (const char* name : {"Ada", "Bo"}) {
            CEmployeeData e;
            e.EmployeeName = QString::fromLatin1(name);
            e.CardNumber = -1;
            ASSERT_EQ(CAcServer().EmployeeAdd(e), 0);
            employees.push_back(e.EmployeeID);
        }
    }
    void Open() { ConfigSiteTestOf::Open(kLiftSite); }
    void Choose(int row, int floor, int option)
    {
        ASSERT_TRUE(page->Grid().Cells().CommitOption(row, floor, option));
        page->OnGridEndEdit(row, floor);
    }
    // "ctrl:lvl1:lvl2:lvl3" (unsigned hex) of an employee's Lift rows.
    static QStringList Floors(int employeeId)
    {
        QStringList rows;
        RecordCallback<CEmployeeLiftData> take = [](void* context, CEmployeeLiftData& f) {
            static_cast<QStringList*>(context)->append(
                QStringLiteral("%1:%2:%3:%4").arg(f.CtrlID).arg(f.LiftLvl1, 0, 16).arg(f.LiftLvl2, 0, 16).arg(f.LiftLvl3, 0, 16));
            return 0;
        };
        EXPECT_GE(CAcServer().EmployeeLiftList(employeeId, take, &rows), 0);
        return rows;
    }

    std::vector<int> lifts;
    std::vector<int> employees;
};

TEST_F(LiftPageTest, AnEmployeeWithoutRowsShowsEveryFloorAllowedAndOnlyEditedRowsAreSaved)
{
    Open();
    ASSERT_EQ(page->RowCount(), 2);
    EXPECT_EQ(page->ListView()->GetItemText(1, 0), QStringLiteral("West"));
    fixture.Select({"Ada", "Bo"});
    EXPECT_FALSE(page->GridsShown());
    EXPECT_EQ(page->ShownCount(), 0);

    fixture.Select({"Ada"});
    ASSERT_TRUE(page->GridsShown());
    EXPECT_TRUE(page->StoredRows().empty());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(page->RowFloors(row), FloorMask()) << row;
    EXPECT_FALSE(page->IsModified());

    // Floor 33 denied on East; All Level Disable on West.
    Choose(0, 33, 0);
    page->SetMenuRow(1);
    EXPECT_TRUE(page->GridCommandEnabled(CAcDockLiftProp::kCmdAllLevelDisable));
    page->OnGridCommand(CAcDockLiftProp::kCmdAllLevelDisable);
    EXPECT_EQ(page->ChangedRows().Size(), 2u);
    page->SetMenuRow(0);
    EXPECT_FALSE(page->GridCommandEnabled(record_frame::kCmdCopyToPrevious));
    EXPECT_TRUE(page->GridCommandEnabled(record_frame::kCmdCopyToNext));
    page->SetMenuRow(1);
    EXPECT_FALSE(page->GridCommandEnabled(record_frame::kCmdCopyToNext));

    const QImage picture = SaveAndGrabPicture(*fixture.site, "lift-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, *page->ListView()));

    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Floors(employees[0]), (QStringList{QStringLiteral("%1:ffffffff:fffffffe:ffffffff").arg(lifts[0]),
                                                 QStringLiteral("%1:0:0:ffffffe0").arg(lifts[1])}));
    EXPECT_TRUE(Floors(employees[1]).isEmpty());
    EXPECT_EQ(ReportedLines(*fixture.site).back(),
              (ReportedLine{LangText(1, 0xD000002B, 11).replace(QStringLiteral("%s"), QStringLiteral("Ada")),
                            record_frame::kGreen}));

    // Shown again, the saved rows are the stored ones.
    fixture.Select({"Bo"});
    fixture.Select({"Ada"});
    EXPECT_EQ(page->StoredRows(), (std::set<int>{0, 1}));
    EXPECT_FALSE(page->RowFloors(0).Allowed(33));
    EXPECT_FALSE(page->RowFloors(1).Allowed(1));
}

// The save writes the edited rows one by one into the scratch table, then replaces the employee's
// rows in one transaction. While its Stop question is up no further row is written; Cancel lets
// the save end, OK ends it before its next row and the employee keeps the rows he had.
TEST_F(LiftPageTest, TheSaveWritesNoFurtherRowWhileItsStopQuestionIsUp)
{
    constexpr int kRows = 40;
    for (int i = int(lifts.size()); i < kRows; ++i)
        lifts.push_back(StoreController(QStringLiteral("Lift %1").arg(i), kLiftType).CtrlID);
    Open();
    ASSERT_EQ(page->RowCount(), kRows);
    struct Case {
        const char* employee;
        int button; // 0 OK, 2 Cancel
        bool saved;
    };
    for (const Case& c : {Case{"Ada", 2, true}, Case{"Bo", 0, false}}) {
        SCOPED_TRACE(c.employee);
        fixture.Select({QString::fromLatin1(c.employee)});
        ASSERT_TRUE(page->GridsShown());
        Choose(0, 33, 0);
        page->SetMenuRow(0);
        page->OnGridCommand(record_frame::kCmdCopyToAll);
        ASSERT_EQ(page->ChangedRows().Size(), size_t(kRows));
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, c.button, [&] { return frame_input::ClickButton(page->ToolBar(), CDockPropPane::kCmdSave); },
            [] { return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM LiftTemp")).value(0); }));
        const int id = employees[c.employee[0] == 'A' ? 0 : 1];
        EXPECT_EQ(Floors(id).size(), c.saved ? kRows : 0);
        EXPECT_EQ(page->IsModified(), c.saved ? 0 : 1);
        const ReportedLine last = ReportedLines(*fixture.site).back();
        EXPECT_EQ(last.colour, c.saved ? record_frame::kGreen : record_frame::kRed) << last.text.toStdString();
    }
}

// The floors lie in the list grid: the tool bar holds Save alone (no group or sorted view of a
// grid the page never shows), and Copy to All is offered once a second lift row is there.
TEST_F(LiftPageTest, TheToolBarHoldsSaveAloneAndCopyToAllNeedsASecondRow)
{
    ExecSystem(QStringLiteral("DELETE FROM Controller WHERE CtrlID = ?"), {lifts[1]});
    Open();
    ASSERT_EQ(page->ToolBar().ButtonCount(), 1);
    EXPECT_TRUE(frame_input::BarControl(page->ToolBar(), CDockPropPane::kCmdSave));
    EXPECT_FALSE(frame_input::BarControl(page->ToolBar(), CDockPropPane::kCmdGroup));
    EXPECT_FALSE(frame_input::BarControl(page->ToolBar(), CDockPropPane::kCmdSort));
    fixture.Select({"Ada"});
    ASSERT_TRUE(page->GridsShown());

    // The menu of a right click on a floor cell, as it opens.
    const auto menuCommands = [&]() {
        std::map<unsigned, bool> enabled;
        ExListView& grid = *page->ListView();
        const QPoint cell = grid.visualRect(grid.model()->index(0, 3)).center();
        std::unique_ptr<QMenu> menu(page->CreateGridMenu(cell));
        if (!menu)
            return enabled;
        page->OnInitMenuPopup(menu.get());
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                enabled[action->data().toUInt()] = action->isEnabled();
        return enabled;
    };
    ASSERT_EQ(page->RowCount(), 1);
    std::map<unsigned, bool> menu = menuCommands();
    ASSERT_TRUE(menu.count(record_frame::kCmdCopyToAll));
    EXPECT_FALSE(menu.at(record_frame::kCmdCopyToAll)) << "one row: no other to copy to";
    EXPECT_TRUE(menu.at(CAcDockLiftProp::kCmdAllLevelEnable));

    fixture.Close();
    StoreController(QStringLiteral("North"), kLiftType);
    Open();
    fixture.Select({"Ada"});
    ASSERT_EQ(page->RowCount(), 2);
    menu = menuCommands();
    EXPECT_TRUE(menu.at(record_frame::kCmdCopyToAll));
}

TEST_F(LiftPageTest, PastingOntoTheOneEmployeeShownReloadsHisFloors)
{
    ExecSystem(QStringLiteral("INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) VALUES (?, ?, 0, 0, -32)"),
               {employees[0], lifts[0]});
    Open();
    fixture.Select({"Ada"});
    pane->OnCopyLiftRights();
    fixture.Select({"Bo"});
    EXPECT_TRUE(page->RowFloors(0).Allowed(1));
    pane->OnPasteLiftRights();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(commtest::WaitUntil([this] { return !page->RowFloors(0).Allowed(1); }));
    EXPECT_EQ(page->StoredRows(), (std::set<int>{0}));
    EXPECT_TRUE(page->RowFloors(1).Allowed(1));
}

TEST_F(LiftPageTest, FloorsThatCannotBeReadAreReportedAndTheEmployeeIsNotTakenAsShown)
{
    Open();
    ExecSystem(QStringLiteral("ALTER TABLE Lift RENAME TO LiftAway"));
    fixture.Select({"Ada"});
    EXPECT_EQ(page->ShownCount(), 0);
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_FALSE(pane->CopyEnabled());
    const ReportedLine last = ReportedLines(*fixture.site).back();
    EXPECT_TRUE(last.text.startsWith(LangText(1, 0xD000002B, 60))) << last;
    EXPECT_TRUE(last.text.endsWith(LangText(1, 0xD000002B, 61).trimmed())) << last;
    EXPECT_EQ(last.colour, record_frame::kRed);
    EXPECT_TRUE(fixture.site->ReportPane()->Log().Line(0).startsWith(LangText(1, 0xD000002B, 60)))
        << "added as it stands, without a time stamp: " << fixture.site->ReportPane()->Log().Line(0).toStdString();
    ExecSystem(QStringLiteral("ALTER TABLE LiftAway RENAME TO Lift"));
}

} // namespace
