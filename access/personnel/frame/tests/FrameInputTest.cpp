// The frame in the department site over its database, driven as the operator drives it: clicks
// on the tree's labels, the context menu's items, the tool bars' buttons and the message boxes.
// A delete leaves no record on the page, a Stop question holds the worker, a refused right click
// opens no menu, and a list that cannot start leaves the page empty.
#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/department/DepartmentSite.h"
#include "access/personnel/frame/GridPageBase.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/personnel/group/GroupDialogs.h"

#include "communication/tests/CommTestSupport.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/UiServices.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace record_frame;
using namespace frame_input;

const QString kCountDepartments = QStringLiteral("SELECT COUNT(*) FROM Department");

class FrameInputTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        fixture.Close();
        SetUiProfile(nullptr);
    }

    void Open(const QStringList& departments)
    {
        for (int i = 0; i < departments.size(); ++i)
            ExecSystem(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (?, ?)"),
                       {i + 1, departments[i]});
        OpenSite();
    }
    void OpenMany(int count)
    {
        ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO Department (DepartmentID, DepartmentName) "
                                  "SELECT i, 'D' || substr('0000' || i, -4) FROM n"),
                   {count});
        OpenSite();
    }
    void OpenSite()
    {
        fixture.Open(14);
        site = fixture.site.get();
        pane = fixture.pane;
        page = fixture.page;
        fixture.ShowInHelpHost();
    }
    int Departments() const { return SystemColumn(kCountDepartments).value(0).toInt(); }
    QStringList Lines() const { return fixture.ReportLines(); }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<CAcDockDepartmentPane, CAcDockDepartmentProp> fixture;
    CAcSite* site = nullptr;
    CAcDockDepartmentPane* pane = nullptr;
    CAcDockDepartmentProp* page = nullptr;
};

} // namespace

TEST_F(FrameInputTest, ADeletedDepartmentLeavesThePageAndNothingIsReportedSaved)
{
    Open({"Sales", "Stores"});
    ClickItemLabel(pane->Tree(), fixture.Item("Sales"));
    ASSERT_EQ(VisibleRows(*page), 2) << "the group and the name of Sales";

    EXPECT_TRUE(ChooseFromItemMenu(pane->Tree(), fixture.Item("Sales"), RecordPaneBase::kCmdDelete));
    ASSERT_TRUE(fixture.Idle());
    EXPECT_EQ(fixture.Names(), QStringList{"Stores"});
    EXPECT_EQ(VisibleRows(*page), 0) << "the page shows no deleted department";
    EXPECT_FALSE(ButtonEnabled(page->ToolBar(), CDockPropPane::kCmdSave));

    // Whatever reaches Save now writes nothing and says nothing was saved.
    const int lines = int(Lines().size());
    page->OnSave();
    ASSERT_TRUE(fixture.Idle());
    EXPECT_EQ(int(Lines().size()), lines) << Lines().join(u'\n').toStdString();
    EXPECT_EQ(Departments(), 1);
}

TEST_F(FrameInputTest, TheStopQuestionHoldsADeleteUntilItIsAnswered)
{
    constexpr int kDepartments = 600;
    OpenMany(kDepartments);
    ASSERT_EQ(pane->RecordCount(), size_t(kDepartments));
    ASSERT_TRUE(ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), CListPaneShell::kCmdSelectAll));
    ASSERT_TRUE(ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), RecordPaneBase::kCmdDelete));
    ASSERT_TRUE(commtest::WaitUntil([this] { return Departments() < kDepartments - 5; }));

    const StopQuestionHold hold = HoldTheStopQuestion(*pane, [this] { return Departments(); });
    EXPECT_EQ(hold.text, LangText(1, 2, 51));
    ASSERT_TRUE(fixture.Idle());
    EXPECT_TRUE(hold.held) << "the worker went on while the question was open";
    EXPECT_GT(hold.atQuestion, 0) << "the delete was still running when Stop was pressed";
    EXPECT_EQ(hold.beforeAnswer, hold.atQuestion) << "departments deleted while the question was open";
    EXPECT_EQ(Departments(), hold.beforeAnswer) << "departments deleted after OK";
    EXPECT_EQ(Lines().last().section(QStringLiteral("] : "), 1), LangText(1, 2, 50));
}

TEST_F(FrameInputTest, ARefusedRightClickOpensNoMenuAndTheEditStays)
{
    Open({"Sales", "Stores"});
    ClickItemLabel(pane->Tree(), fixture.Item("Sales"));
    TypeIntoRow(page->PropList(), page->NameRow(), QStringLiteral("Sales North"));
    ASSERT_EQ(page->IsModified(), 1);

    bool menu = true;
    {
        commtest::BoxAnswer cancel(2);
        menu = ChooseFromItemMenu(pane->Tree(), fixture.Item("Stores"), RecordPaneBase::kCmdDelete);
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    }
    EXPECT_FALSE(menu) << "a menu opened after the page refused the click";
    ASSERT_TRUE(fixture.Idle());
    EXPECT_EQ(Departments(), 2);
    EXPECT_TRUE(pane->Tree().IsSelected(fixture.Item("Sales")));
    EXPECT_FALSE(pane->Tree().IsSelected(fixture.Item("Stores")));
    EXPECT_EQ(page->IsModified(), 1);

    // The next right click, on the record being edited, changes nothing and has its menu.
    EXPECT_TRUE(ChooseFromItemMenu(pane->Tree(), fixture.Item("Sales"), 0));
}

TEST_F(FrameInputTest, AListThatCannotStartLeavesThePageEmpty)
{
    Open({"Sales", "Stores"});
    ClickItemLabel(pane->Tree(), fixture.Item("Sales"));
    ASSERT_EQ(VisibleRows(*page), 2);
    pane->EndWorkers();   // from now on no worker of the pane can start
    ASSERT_TRUE(ClickButton(pane->Bar(), CListPaneShell::kCmdRefresh));
    EXPECT_TRUE(Lines().last().endsWith(LangText(0, 0, 7))) << Lines().last().toStdString();
    EXPECT_TRUE(pane->Tree().isEnabled());
    EXPECT_EQ(pane->RecordCount(), 0u);
    EXPECT_EQ(VisibleRows(*page), 0) << "the page shows a department the pane has freed";
    EXPECT_FALSE(ButtonEnabled(page->ToolBar(), CDockPropPane::kCmdSave));
}

namespace {

// Every site whose pane deletes records through the frame, with a record added there as the
// operator adds one: Add in the root's menu, then the page's Save.
class FrameSitesTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override { SetUiProfile(nullptr); }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
};

} // namespace

TEST_F(FrameSitesTest, NoPageShowsARecordItsPaneDeleted)
{
    struct Case {
        int site;
        const char* what;
    };
    const Case cases[] = {{14, "department"},    {12, "access group"},     {22, "face terminal"},
                          {8, "controller"},     {5, "week schedule"},     {6, "holiday schedule"},
                          {20, "anti-passback group"}};
    // Every question of the add, the save and the delete gets its first button (Yes, OK).
    testsupport::ModalAnswer yes("a message box", testsupport::IsWindowOf<CExMessageBox>, [](QWidget* window) {
        dynamic_cast<CExMessageBox*>(window)->Button(0)->click();
        return true;
    }, testsupport::ModalAnswer::kEvery);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordSiteFixture<RecordPaneBase, PropertyPageBase> site;
        site.Open(c.site);
        site.ShowInHelpHost();
        RecordPaneBase& pane = *site.pane;
        PropertyPageBase& page = *site.page;
        QWidget* save = SaveButton(page);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(ChooseFromItemMenu(pane.Tree(), pane.Root(), pane.AddCommandId()));
        ASSERT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        ASSERT_TRUE(site.Idle());
        const int before = pane.Root()->childCount();
        ASSERT_GT(before, 0);
        QTreeWidgetItem* record = pane.Root()->child(before - 1);
        ASSERT_FALSE(pane.IsNewItem(record)) << "the record is stored";
        if (!pane.Tree().IsSelected(record))
            ClickItemLabel(pane.Tree(), record);
        ASSERT_GT(VisibleRows(page), 0);

        ASSERT_TRUE(ChooseFromItemMenu(pane.Tree(), record, pane.DeleteCommandId()));
        ASSERT_TRUE(site.Idle());
        EXPECT_EQ(pane.Root()->childCount(), before - 1) << "the record was deleted";
        EXPECT_EQ(VisibleRows(page), 0) << "the page shows the deleted record";
        if (auto* grids = dynamic_cast<GridPageBase*>(&page))
            EXPECT_FALSE(grids->ListView()->isVisibleTo(grids)) << "the page's grid shows the deleted record";
        EXPECT_FALSE(save->isEnabled());
    }
}

namespace {

// The page-size dialog of a paged pane or picker, opened with its tool-bar button: the largest
// size its value row takes.
int PageSizeDialogMax(CPaneBarBase& bar)
{
    int max = -1;
    testsupport::ModalAnswer read("the page-size dialog", testsupport::IsWindowOf<CDlgPageNum>, [&max](QWidget* window) {
        auto* dialog = static_cast<CDlgPageNum*>(window);
        if (const CProperty* value = dialog->PropList().FindItemByData(2))
            max = value->GetSpinMax();
        dialog->reject();
        return true;
    });
    EXPECT_TRUE(ClickButton(bar, RecordPaneBase::kCmdPageSize));
    return max;
}

} // namespace

TEST_F(FrameSitesTest, ThePageSizeDialogTakesWhatEachListAllows)
{
    // The employee, lift and access-group panes allow 10000 rows a page; the others, and the
    // pickers, what the dialog itself allows.
    struct Case {
        int site;
        const char* what;
        int max;
    };
    const Case panes[] = {{15, "employees", 10000}, {21, "lift", 10000}, {12, "access groups", 10000},
                          {13, "cards", 65536},     {23, "faces", 65536}, {25, "fingerprints", 65536}};
    for (const Case& c : panes) {
        SCOPED_TRACE(c.what);
        RecordSiteFixture<RecordPaneBase, NoPage> site;
        site.Open(c.site);
        site.ShowInHelpHost();
        EXPECT_EQ(PageSizeDialogMax(site.pane->Bar()), c.max);
    }
    CAcDlgSelGroup groups;
    groups.show();
    EXPECT_EQ(PageSizeDialogMax(groups.Bar()), 65536) << "the access-group picker";
    CAcDlgSelCard cards;
    cards.show();
    EXPECT_EQ(PageSizeDialogMax(cards.Bar()), 65536) << "the card picker";
}

TEST_F(FrameSitesTest, TheDevicePagesCallASaveThatWritesNothingNotSaved)
{
    // The face-terminal and fingerprint-controller pages share one "not saved" text for a
    // record that needs no write and for one that failed.
    for (int siteId : {22, 24}) {
        SCOPED_TRACE(siteId);
        RecordSiteFixture<RecordPaneBase, PropertyPageBase> site;
        site.Open(siteId);
        const TextIds& save = site.page->PageSpec().save;
        EXPECT_EQ(save.text(save.unchanged), (TextRef{1, 0xD0000035, 14}));
        EXPECT_EQ(save.unchanged, save.itemFailed);
    }
}
