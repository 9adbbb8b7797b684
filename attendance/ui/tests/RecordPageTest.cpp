// The leave, overtime and manual-sign sites on a fixture database with the real engine: the
// employees chosen in the tree and the list of their records with its page text, what is offered
// with none chosen and during the first loads, Add for several employees with a clash, Add through
// the dialog, a delete that keeps its failed row selected, the update of a vanished leave, an
// overtime rebuilt from its row, signs added twice. Renders build/test-output/leave-site.png.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/records/RecordDialogs.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/records/RecordTreePanes.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include "access/personnel/frame/PageSizeSetting.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "tests/support/RefusedValueSteps.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/TextFit.h"

#include <QMenu>
#include <QTest>
#include <QTemporaryDir>

using namespace sitetest;
using namespace at_records;

namespace {

// The fixture's today. A site opens on the month of this day, so its list runs from 2026-03-01 to
// 2026-03-31 until a test changes the range.
const QDate kToday(2026, 3, 14);
constexpr unsigned kSiteList = 1;
constexpr unsigned kSitePage = 2;

QDateTime At(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// Asks the target whether it offers a command now, through the update message, without running the
// command.
bool Enabled(CCommandTarget& target, unsigned command)
{
    CCmdUI ui(command);
    target.OnUpdateCmdMsg(ui);
    return ui.Enabled() != 0;
}

// Accepts the next record dialog once it is up (queued, so that its question can be answered).
class DialogAccept {
public:
    // accept() is posted to the event loop instead of called here: it opens the confirmation box,
    // and this callback has to return first. The window is the receiver of the posted call, so Qt
    // drops the call if the window is gone by then.
    DialogAccept()
        : m_answer("the record dialog", testsupport::IsWindowOf<CAtRecordDialog>, [](QWidget* window) {
              QMetaObject::invokeMethod(window, [window] { static_cast<QDialog*>(window)->accept(); },
                                        Qt::QueuedConnection);
              return true;
          })
    {
    }

private:
    testsupport::ModalAnswer m_answer;
};

// Tests fill the database, open a site, choose employees in its tree, wait with Idle and then
// compare the rows, the page text or the report lines. Both panes load in workers, so a check made
// without Idle sees the state during a load; some tests do that on purpose.
class RecordPageTest : public AtSiteTest {
protected:
    RecordPageTest() : AtSiteTest(kToday) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
        // The page size is stored before a site is opened. With 200 to a page, the five employees
        // and the few records of a test fit on one page.
        for (const char* container : {"AtLeaveEdit", "AtOvertimeEdit", "AtSourceSignEdit"})
            record_frame::PageSizeSetting{QString::fromLatin1(container), CAtEmployeeTreePane::kPageSizeCap}.write(200);
        const char* names[] = {"Ann", "Ben", "Cid", "Dan", "Eve"};
        // Ann is employee 1 with code E1, and so on to Eve with 5. AddLeave takes the number, Mark
        // and Select take the name.
        for (int i = 0; i < 5; ++i)
            Run(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) VALUES (?, ?, ?)"),
                {i + 1, QString::fromLatin1(names[i]), QStringLiteral("E%1").arg(i + 1)});
    }
    void TearDown() override
    {
        g_property.Uninitialize();
        AtSiteTest::TearDown();
    }

    // Changes to the site and sets tree and page, which the other helpers rely on. The result is
    // null when a pane is missing, when the page is not a Page, or when loading outlasts the wait.
    // With waitForIt false it returns without waiting for the first load, so that a test can look
    // at the commands meanwhile.
    template <class Page>
    Page* OpenSite(int site, bool waitForIt = true)
    {
        subsystem.ChangeSite(site);
        CAcSite* s = AccessSite();
        if (!s)
            return nullptr;
        tree = dynamic_cast<CAtEmployeeTreePane*>(s->Pane(kSiteList));
        page = dynamic_cast<CAtRecordPageBase*>(s->Pane(kSitePage));
        if (!tree || !page || (waitForIt && !Idle()))
            return nullptr;
        return dynamic_cast<Page*>(page);
    }
    // Waits for both workers, then runs the event loop once more, so that results queued for the
    // panes are in the lists before a test reads them. False means that the wait ran out with a
    // worker still busy. tree and page have to be set by OpenSite first.
    bool Idle()
    {
        const bool idle =
            commtest::WaitUntil([this] { return !tree->WorkerRunning() && !page->WorkerRunning(); });
        QApplication::processEvents();
        return idle;
    }
    // Changes the choice, which starts a load, and does not wait for it. Select waits as well.
    void Mark(std::initializer_list<const char*> names) { MarkEmployees(*tree, names); }
    void Select(std::initializer_list<const char*> names)
    {
        Mark(names);
        ASSERT_TRUE(Idle());
    }
    // A copy of the cell texts, top row first, so it stays as it was when the list is loaded
    // again.
    std::vector<QStringList> Rows() const
    {
        std::vector<QStringList> rows;
        CExListCtrl& list = page->List();
        for (int r = 0; r < list.GetItemCount(); ++r) {
            QStringList row;
            for (int c = 0; c < list.GetColumnCount(); ++c)
                row << list.GetItemText(r, c);
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<QString> Lines() const { return ReportTexts(); }
    static QString Text(unsigned section, unsigned id, const QString& name = {})
    {
        const QString format = LangText(1, section, id);
        return name.isEmpty() ? format : Fmt(format, name);
    }
    static QString PageText(int page, int pages) { return Fmt(LangText(1, 10, 10), page, pages); }
    // Writes through the server and not by SQL, so the engine itself takes the record. The clock
    // times show for a part-of-day leave, which is then listed from 09:00 to 11:30.
    void AddLeave(int employee, const QDateTime& start, uint8_t type = LeaveKind::WholeDays)
    {
        CLeave1 leave;
        leave.EmployeeID = employee;
        leave.LeaveType = type;
        leave.LDateStart = leave.LDateEnd = start;
        leave.TimeStart = MakeClock(9, 0);
        leave.TimeEnd = MakeClock(11, 30);
        CAtServer server;
        ASSERT_GE(server.LeaveAdd(leave), 0);
    }

    QTemporaryDir m_profileDir;
    // Borrowed from the open site and set again by OpenSite, so they belong to the site opened
    // last.
    CAtEmployeeTreePane* tree = nullptr;
    CAtRecordPageBase* page = nullptr;
};

TEST_F(RecordPageTest, ChosenEmployeesListTheirRecordsAndTheCommandsFollow)
{
    AddLeave(1, At(10));
    AddLeave(2, At(12), LeaveKind::PartOfDay);
    AddLeave(2, QDateTime(QDate(2026, 4, 2), QTime(0, 0)));  // after the month shown

    // Not waiting here leaves the first employee load running for the two checks that follow.
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18, false), nullptr);
    EXPECT_TRUE(tree->WorkerRunning());
    EXPECT_FALSE(Enabled(*tree, RecordPaneBase::kCmdPagedStop)) << "no Stop during the first employee load";
    ASSERT_TRUE(Idle());
    EXPECT_EQ(tree->Root()->childCount(), 5);
    EXPECT_EQ(page->From(), QDate(2026, 3, 1));
    EXPECT_EQ(page->To(), QDate(2026, 3, 31));

    // Nothing chosen: no Add, no reload, an empty list on page 0 of 0.
    EXPECT_EQ(page->ChosenCount(), 0);
    // 32792 is Add, 32793 Update and 32794 Delete.
    EXPECT_FALSE(Enabled(*page, 32792));
    EXPECT_FALSE(Enabled(*page, CAtRecordPageBase::kCmdReload));
    EXPECT_EQ(page->PageText(), PageText(0, 0));
    EXPECT_TRUE(Rows().empty());

    Mark({"Ann", "Ben"});
    // This and the next check come before Idle, while the load started by Mark is still running.
    EXPECT_TRUE(page->WorkerRunning());
    EXPECT_FALSE(Enabled(*page, CAtRecordPageBase::kCmdStop)) << "no Stop during the first record load";
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page->ChosenCount(), 2);
    EXPECT_EQ(Rows(), (std::vector<QStringList>{
                          {"E1", "Ann", Text(kLeaveSection, 24), "2026-03-10", "2026-03-10", "", "", "", ""},
                          {"E2", "Ben", Text(kLeaveSection, 25), "2026-03-12 09:00", "2026-03-12 11:30", "", "", "", ""}}));
    EXPECT_EQ(page->PageText(), PageText(1, 1));
    EXPECT_EQ(Lines().back(), Text(kLeaveSection, 63));
    EXPECT_TRUE(Enabled(*page, 32792));
    EXPECT_FALSE(Enabled(*page, 32793)) << "Update needs one selected row";
    page->List().SetItemSelected(0);
    EXPECT_TRUE(Enabled(*page, 32793));
    EXPECT_TRUE(Enabled(*page, 32794));

    // A later load may be stopped; meanwhile the site is disabled.
    page->OnCmdMsg(CAtRecordPageBase::kCmdReload);
    EXPECT_TRUE(Enabled(*page, CAtRecordPageBase::kCmdStop));
    EXPECT_FALSE(tree->Tree().isEnabled());
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(tree->Tree().isEnabled());
    EXPECT_EQ(Rows().size(), 2u);

    // The page's menu carries the member's commands with their language texts.
    std::unique_ptr<QMenu> menu(page->CreatePageMenu());
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Select All", "Invert Select", "Add Leave", "Update Leave", "Delete Leave"}));

    // Only what the tree shows is chosen: a collapsed root chooses none.
    tree->Root()->setExpanded(false);
    Mark({"Ann", "Ben"});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page->ChosenCount(), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(page->PageText(), PageText(0, 0));

    tree->Root()->setExpanded(true);
    Select({"Ann", "Ben", "Cid"});
    frame->resize(1500, 700);
    const QImage shot = Render(QStringLiteral("leave-site.png"));
    CExListCtrl& list = page->List();
    // The cell's rectangle is in viewport coordinates and the picture shows the whole frame, so
    // its corner is mapped to the frame. Ink is then each pixel unlike one taken near the right
    // edge of the name cell.
    const QRect firstRow = list.visualRect(list.model()->index(0, 1));
    const QPoint origin = list.viewport()->mapTo(frame.get(), firstRow.topLeft());
    int ink = 0;
    const QColor background = shot.pixelColor(origin + QPoint(firstRow.width() - 2, 1));
    for (int y = 0; y < firstRow.height(); ++y)
        for (int x = 0; x < firstRow.width(); ++x)
            ink += shot.pixelColor(origin + QPoint(x, y)) != background ? 1 : 0;
    EXPECT_GT(ink, 20) << "the first row shows Ann's name";
}

// The employee trees' roots show their pictures of the plug-in's strip: the registration sites'
// their own, the shift-plan site's the common one.
TEST_F(RecordPageTest, TheEmployeeTreesShowTheirRootPictures)
{
    // QIcon has no comparison of its own, so the icons are compared as 16 by 16 images.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    ASSERT_NE(picture(GetAtImage(32)), picture(GetAtImage(0))) << "the strip tells the two apart";
    for (const auto& [site, image] : {std::pair{18, 32}, std::pair{19, 32}, std::pair{20, 32}, std::pair{14, 0}}) {
        subsystem.ChangeSite(site);
        ASSERT_NE(AccessSite(), nullptr) << site;
        // The tree is fetched directly because OpenSite asks for a record page as well, and this
        // check needs the tree alone.
        auto* employees = dynamic_cast<CAtEmployeeTreePane*>(AccessSite()->Pane(kSiteList));
        ASSERT_NE(employees, nullptr) << site;
        ASSERT_TRUE(commtest::WaitUntil([employees] { return !employees->WorkerRunning(); })) << site;
        QApplication::processEvents();
        ASSERT_NE(employees->Root(), nullptr) << site;
        EXPECT_EQ(picture(employees->Root()->icon(0)), picture(GetAtImage(image))) << site;
    }
}

// The paged tool bars of the employee tree and of its page: Refresh and Stop stand apart, each
// followed by a bar, as the paging groups are.
TEST_F(RecordPageTest, ThePagedToolBarsSetRefreshAndStopApart)
{
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18), nullptr);
    // Lists the controls in their order, with 0 for a separator. A null bar gives an empty list,
    // so a failed cast below shows up as a mismatch and not as a crash.
    const auto order = [](CExPaneToolBar* bar) {
        std::vector<unsigned> ids;
        for (int i = 0; bar && i < bar->CtrlCount(); ++i)
            ids.push_back(bar->GetCtrl(i) ? ControlId(bar->GetCtrl(i)) : 0u);
        return ids;
    };
    const std::vector<unsigned> paging{15, 16, 17, 18, 0, 19, 20, 0, 21};
    // 11 is Refresh and 14 is Stop, each with its separator. The tree's bar is the same sequence
    // with 23 in front, so it is built from this one.
    std::vector<unsigned> pageButtons{11, 0, 14, 0};
    pageButtons.insert(pageButtons.end(), paging.begin(), paging.end());
    std::vector<unsigned> treeButtons{23};
    treeButtons.insert(treeButtons.end(), pageButtons.begin(), pageButtons.end());
    EXPECT_EQ(order(dynamic_cast<CExPaneToolBar*>(&tree->Bar())), treeButtons);
    EXPECT_EQ(order(&page->PageBar()), pageButtons);
}

// Each site's list, its employee chosen with a click: every cell shows its text whole at the
// default font (the longest leave type, a day with its time). Renders record-list-<site>.png.
// A first day the picker cannot hold, then the list reloaded: nothing is loaded while the editor
// holds it; the day mended reloads the list from it.
// The employee tree's and the page's paged tool bars: separators follow Reload and Stop, and Last,
// and stand before Page size; the page has no Filter.
TEST_F(RecordPageTest, ThePagedToolBarsHaveTheirSeparators)
{
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18), nullptr);
    constexpr unsigned kSeparator = 0;
    const auto controls = [](CExPaneToolBar& bar) {
        std::vector<unsigned> found;
        for (int i = 0; i < bar.CtrlCount(); ++i)
            found.push_back(bar.GetCtrl(i) ? ControlId(bar.GetCtrl(i)) : kSeparator);
        return found;
    };
    const std::vector<unsigned> paging = {kSeparator, 14, kSeparator, 15, 16, 17, 18, kSeparator, 19, 20, kSeparator, 21};
    std::vector<unsigned> treeBar = {23, 11};
    treeBar.insert(treeBar.end(), paging.begin(), paging.end());
    EXPECT_EQ(controls(dynamic_cast<CExPaneToolBar&>(tree->Bar())), treeBar);
    const std::vector<unsigned> pageBar = controls(page->PageBar());
    // The comparison below starts at begin() + 1 and needs at least one element.
    ASSERT_FALSE(pageBar.empty());
    EXPECT_EQ(std::vector<unsigned>(pageBar.begin() + 1, pageBar.end()), paging) << "Reload, then as the tree's";
}

TEST_F(RecordPageTest, ARefusedDayLoadsNothing)
{
    AddLeave(1, At(10));
    AddLeave(2, At(12), LeaveKind::PartOfDay);
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18, false), nullptr);
    ASSERT_TRUE(Idle());
    Mark({"Ann", "Ben"});
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Rows().size(), 2u);
    // 30 February does not exist, so the row refuses it and Reload must do nothing. The probe
    // looks for a running worker and then, once idle, for a changed number of rows. The mended
    // day, 11 March, leaves out Ann's leave of the 10th, so one row of two remains.
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "from", {&page->PropList(), CAtRecordPageBase::kFromId, QStringLiteral("2026-02-30"),
                 QStringLiteral("2026-03-11"), [&] { page->OnCmdMsg(CAtRecordPageBase::kCmdReload); },
                 [&] { return page->WorkerRunning() || (Idle() && Rows().size() != 2u); }});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(page->From(), QDate(2026, 3, 11));
}

TEST_F(RecordPageTest, EveryCellShowsItsTextWhole)
{
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1"));  // every leave type
    AddLeave(1, At(10));
    AddLeave(1, At(12), LeaveKind::PartOfDay);
    AddLeave(1, At(13), LeaveKind::DaySettings);
    Run(QStringLiteral("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, OTRate) "
                       "VALUES (1, '2026-03-05 18:00:00', '2026-03-06 02:00:59', 480, 15)"));
    Run(QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) "
                       "VALUES (1, '2026-03-05 21:55:00', 1)"));
    // 18 is the leave site, 19 the overtime site and 20 the manual-sign site. The base class of
    // their pages is enough for reading the cells.
    for (int site : {18, 19, 20}) {
        ASSERT_NE(OpenSite<CAtRecordPageBase>(site), nullptr) << site;
        CMultiTree& people = tree->Tree();
        QTreeWidgetItem* ann = nullptr;
        for (int i = 0; i < tree->Root()->childCount(); ++i)
            if (tree->Root()->child(i)->text(0) == QLatin1String("Ann"))
                ann = tree->Root()->child(i);
        ASSERT_NE(ann, nullptr) << site;
        // The item's rectangle is in viewport coordinates, so the click is sent to the viewport
        // and its place is counted from the item's own left edge.
        const QRect rect = people.visualItemRect(ann);
        QTest::mouseClick(people.viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 24, rect.center().y()));
        ASSERT_TRUE(Idle());
        CExListCtrl& list = page->List();
        // An empty list would pass the loops below without a single width being compared.
        ASSERT_GT(list.GetItemCount(), 0) << site;
        SaveWidgetPicture(*page, QStringLiteral("record-list-%1.png").arg(site).toUtf8().constData());
        for (int r = 0; r < list.GetItemCount(); ++r)
            for (int c = 0; c < list.GetColumnCount(); ++c)
                EXPECT_LE(CellTextWidth(&list, list.GetItemText(r, c)), list.columnWidth(c))
                    << site << ": row " << r << ", column " << c << " \"" << list.GetItemText(r, c).toStdString()
                    << "\"";
    }
}

TEST_F(RecordPageTest, AddForThreeWithTheSecondCollidingPutsTheNewRowsOnTop)
{
    // Ben has a leave on the 10th before Add runs. The editor below puts all three employees on
    // that day, so the second of them clashes.
    AddLeave(2, At(10));
    auto* leave = OpenSite<CAtDockLeaveProp>(18);
    ASSERT_NE(leave, nullptr);
    Select({"Ann", "Ben", "Cid"});
    ASSERT_EQ(Rows().size(), 1u);

    int offeredCount = 0;
    CLeave1 offered;
    // The editor takes the place of the dialog and returns the record to write. For an Add it is
    // called with edit false and the number of chosen employees.
    leave->SetEditor([&](QWidget*, const CLeave1& r, bool edit, int count) -> std::optional<CLeave1> {
        EXPECT_FALSE(edit);
        offered = r;
        offeredCount = count;
        CLeave1 written = r;
        written.LDateStart = written.LDateEnd = At(10);
        written.Memo = QStringLiteral("trip");
        return written;
    });
    leave->OnAdd();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(offeredCount, 3);
    EXPECT_EQ(offered.EmployeeID, -1) << "several employees: none put into the dialog";
    const std::vector<QString> lines = Lines();
    ASSERT_GE(lines.size(), 5u);
    // One clash does not stop the run. The lines are the start, Ann added, Ben refused, Cid added
    // and the closing line of a run with a failure.
    EXPECT_EQ(std::vector<QString>(lines.end() - 5, lines.end()),
              (std::vector<QString>{Text(kLeaveSection, 74), Text(kLeaveSection, 59, "Ann"),
                                    Text(kLeaveSection, 57, "Ben"), Text(kLeaveSection, 59, "Cid"),
                                    Text(kLeaveSection, 58)}));
    const std::vector<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // New rows go in at the top one after another, so Cid, added last, comes first and Ben's older
    // leave ends up at the bottom.
    EXPECT_EQ(rows[0].mid(1, 4), (QStringList{"Cid", Text(kLeaveSection, 24), "2026-03-10", "2026-03-10"}));
    EXPECT_EQ(rows[1].at(1), "Ann");
    EXPECT_EQ(rows[0].at(8), "trip");
    // The row's item data is the number the database gave to the new leave.
    EXPECT_EQ(int(page->List().ExListView::GetItemData(0)),
              Count(QStringLiteral("SELECT LeaveID FROM AttLeave WHERE EmployeeID = 3")));
}

TEST_F(RecordPageTest, AddThroughTheDialogAndUpdateOfAVanishedLeave)
{
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18), nullptr);
    Select({"Dan"});
    EXPECT_EQ(page->PageText(), PageText(0, 0)) << "no leave yet";
    {
        // Two windows come up in turn: the dialog, then the confirmation it raises when accepted.
        // Both answers have to be in place before the command is sent, because the windows open
        // while it runs.
        DialogAccept dialog;
        commtest::BoxAnswer confirm(0);
        page->OnCmdMsg(32792);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(confirm.Text(), Text(kLeaveSection, 51));
    }
    ASSERT_EQ(Rows().size(), 1u);
    // The dialog is accepted as it opened, so the leave starts on the fixture's day, 14 March.
    EXPECT_EQ(Rows()[0].mid(0, 4), (QStringList{"E4", "Dan", Text(kLeaveSection, 24), "2026-03-14"}));
    EXPECT_EQ(page->PageText(), PageText(1, 1)) << "the pager counts the added row";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave WHERE EmployeeID = 4")), 1);

    // The record goes without the page being told, so the list still shows its row. Update has to
    // find this out from the database and say so; no editor or dialog answer is set up here.
    Run(QStringLiteral("DELETE FROM AttLeave"));
    page->List().SetItemSelected(0);
    commtest::BoxAnswer told(0);
    page->OnUpdate();
    EXPECT_EQ(told.Seen(), 1);
    EXPECT_TRUE(told.Text().startsWith(Text(kLeaveSection, 82)));
    EXPECT_TRUE(told.Text().endsWith(Text(kLeaveSection, 83)));
    // The message is all that happens: no reload starts and the stale row stays in the list.
    EXPECT_FALSE(page->WorkerRunning());
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(RecordPageTest, DeleteRemovesEachRowAndKeepsTheFailedOneSelected)
{
    for (int day : {2, 3, 4})
        AddLeave(1, At(day));
    const int kept = Count(QStringLiteral("SELECT LeaveID FROM AttLeave WHERE LDateStart LIKE '2026-03-03%'"));
    // The trigger makes SQLite abort the deletion of the leave of 3 March alone. The leaves of the
    // 2nd and the 4th must still go, so one failure may not undo or end the whole run.
    Run(QStringLiteral("CREATE TRIGGER KeepLeave BEFORE DELETE ON AttLeave WHEN old.LeaveID = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END")
            .arg(kept));
    ASSERT_NE(OpenSite<CAtDockLeaveProp>(18), nullptr);
    Select({"Ann"});
    ASSERT_EQ(Rows().size(), 3u);
    page->OnCmdMsg(CListPaneShell::kCmdSelectAll);
    EXPECT_EQ(page->List().GetSelectedCount(), 3);

    commtest::BoxAnswer sure(0);
    page->OnCmdMsg(32794);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sure.Text(), Text(kLeaveSection, 80));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].at(3), "2026-03-03");
    // With the other two gone, the leave of the 3rd has moved up to row 0, and the selection has
    // moved with it.
    EXPECT_EQ(page->List().GetSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(Lines().back(), Text(kLeaveSection, 68));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave")), 1);
}

TEST_F(RecordPageTest, OvertimeIsRebuiltFromItsRowAndAnOverlapIsRefused)
{
    CAtServer server;
    // From 22:00 on 31 March to 02:00 on 1 April is 240 + 1 = 241 minutes, the last one included.
    // The list for March still shows it, although it ends after the To day.
    COvertime night;
    night.EmployeeID = 1;
    night.ODateStart = At(31, 22);
    night.ODateEnd = QDateTime(QDate(2026, 4, 1), QTime(2, 0));
    night.OMinutes = 241;
    night.OTRate = 23;
    ASSERT_GE(server.OvertimeAdd(night), 0);

    auto* overtime = OpenSite<CAtDockOvertimeProp>(19);
    ASSERT_NE(overtime, nullptr);
    Select({"Ann"});
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].mid(2, 4), (QStringList{"2026-03-31 22:00", "2026-04-01 02:00", "241", "2.3"}));

    // Update reads the row: the rate shown is the rate stored again.
    overtime->SetEditor([&](QWidget*, const COvertime& r, bool edit, int) -> std::optional<COvertime> {
        EXPECT_TRUE(edit);
        EXPECT_EQ(r.OTRate, 23);
        EXPECT_EQ(r.ODateStart, At(31, 22));
        COvertime written = r;
        written.Memo = QStringLiteral("late delivery");
        return written;
    });
    page->List().SetItemSelected(0);
    overtime->OnUpdate();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows()[0].at(7), "late delivery");
    EXPECT_EQ(Rows()[0].at(5), "2.3");
    // The 23 tenths were shown as "2.3", read back from the cell and written again; an error in
    // either conversion would show up here.
    EXPECT_EQ(Count(QStringLiteral("SELECT OTRate FROM AttOvertime WHERE EmployeeID = 1")), 23);

    // Replaces the editor used for the update. 23:00 to 23:59 lies inside the night already
    // stored, so the add has to be refused.
    overtime->SetEditor([&](QWidget*, const COvertime& r, bool, int) -> std::optional<COvertime> {
        COvertime written = r;
        written.ODateStart = At(31, 23);
        written.ODateEnd = At(31, 23, 59);
        return written;
    });
    overtime->OnAdd();
    ASSERT_TRUE(Idle());
    const std::vector<QString> lines = Lines();
    EXPECT_EQ(lines.end()[-2], Text(kOvertimeSection, 57, "Ann"));
    EXPECT_EQ(lines.back(), Text(kOvertimeSection, 58));
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(RecordPageTest, SignsForFiveAddedTwiceAndTheLastMinuteListed)
{
    auto* signs = OpenSite<CAtDockSourceSignProp>(20);
    ASSERT_NE(signs, nullptr);
    Select({"Ann", "Ben", "Cid", "Dan", "Eve"});
    // 23:59 on the 31st is the last minute of the To day. The second Add offers the same employees
    // and the same time, so all five are refused.
    signs->SetEditor([](QWidget*, const CSourceSign& r, bool, int) -> std::optional<CSourceSign> {
        CSourceSign written = r;
        written.AriseTime = At(31, 23, 59);
        return written;
    });
    signs->OnAdd();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Lines().back(), Text(kSourceSignSection, 60));
    signs->OnAdd();
    ASSERT_TRUE(Idle());
    const std::vector<QString> lines = Lines();
    // mid(2) cuts off the start of the text, where the name is put in, so the fixed rest can be
    // compared for whichever employee. The last six lines are the five refusals and the closing
    // line.
    EXPECT_EQ(std::count_if(lines.end() - 6, lines.end(),
                            [](const QString& l) { return l.endsWith(LangText(1, kSourceSignSection, 57).mid(2)); }),
              5);
    EXPECT_EQ(lines.back(), Text(kSourceSignSection, 58));

    // Listed again: the sign at 23:59 of the To day is in, its role column empty in basic mode.
    page->OnCmdMsg(CAtRecordPageBase::kCmdReload);
    ASSERT_TRUE(Idle());
    const std::vector<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].mid(2, 2), (QStringList{"2026-03-31 23:59", ""}));
}


// In basic mode the role column is empty: a sign's stored role goes back unchanged with a memo
// edited through a double click on its row, and shows once the rule is extended.
TEST_F(RecordPageTest, ASignEditedInBasicModeKeepsItsStoredRole)
{
    // The two signs differ in role, so a role lost on the way and replaced by a fixed value would
    // fail for one of them.
    Run(QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal, Memo) "
                       "VALUES (1, '2026-03-10 17:30:00', 1, ''), (1, '2026-03-11 08:00:00', 0, '')"));
    auto* signs = OpenSite<CAtDockSourceSignProp>(20);
    ASSERT_NE(signs, nullptr);
    Select({"Ann"});
    ASSERT_EQ(Rows().size(), 2u);
    std::vector<int> rolesHanded;
    signs->SetEditor([&](QWidget*, const CSourceSign& r, bool edit, int) -> std::optional<CSourceSign> {
        EXPECT_TRUE(edit);
        rolesHanded.push_back(r.Ordinal);
        CSourceSign written = r;
        written.Memo = QStringLiteral("forgot the card");
        return written;
    });
    CExListCtrl& list = page->List();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Rows()[size_t(row)].at(3), "") << "basic mode shows no role";
        // The place of the memo cell, column 5, is worked out anew in each pass, because the
        // update of the row before may have changed the list.
        const QPoint memo = list.visualRect(list.model()->index(row, 5)).center();
        SendMouseSteps(list.viewport(), MouseDoubleClick(Qt::LeftButton, memo));
        ASSERT_TRUE(Idle());
    }
    // The editor was given the stored roles although the cells were empty, so they did not come
    // from the text of the row.
    EXPECT_EQ(rolesHanded, (std::vector<int>{1, 0}));
    EXPECT_EQ(Count(QStringLiteral("SELECT Ordinal FROM AttSignCard WHERE AriseTime LIKE '2026-03-10%'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT Ordinal FROM AttSignCard WHERE AriseTime LIKE '2026-03-11%'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttSignCard WHERE Memo = 'forgot the card'")), 2);

    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1"));
    // The mode was changed directly in the database, so the cached rule has to be dropped;
    // otherwise the reload could go on with basic mode.
    GlobalRegularCache::Instance().Reset();
    page->OnCmdMsg(CAtRecordPageBase::kCmdReload);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Rows().size(), 2u);
    // Text 9 belongs to role 1 and text 8 to role 0.
    EXPECT_EQ(Rows()[0].at(3), LangText(0, 0, 9));
    EXPECT_EQ(Rows()[1].at(3), LangText(0, 0, 8));
}

} // namespace
