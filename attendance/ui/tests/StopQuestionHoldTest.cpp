// Every worker of the attendance workspace that runs many items in one go is held while its Stop
// question is up: started and stopped through the panes' own buttons and menus, the question
// answered in its message box. While it is up nothing the worker does moves (rows in the database
// or in a pane, report lines) and the database takes another writer; Cancel lets the worker
// finish, OK stops it there.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/AtDockCountPane.h"
#include "attendance/ui/AtSites.h"
#include "attendance/ui/records/RecordForms.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/records/RecordTreePanes.h"
#include "attendance/ui/rules/AtDockHolidayProp.h"
#include "attendance/ui/rules/AtRuleListPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPaneDay.h"
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"
#include "attendance/ui/shift/ShiftRules.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/db/DbDate.h"
#include "tests/support/PopupMenuChoice.h"
#include "ui/bars/ExButton.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

using namespace sitetest;

namespace {

const QDate kToday(2026, 3, 14);   // the count's range is February
constexpr int kStaff = 1000;
constexpr int kCountRows = kStaff * 28 * 2;   // two segments a day
constexpr int kOkButton = 0;
constexpr int kCancelButton = 2;
constexpr int kLeaveSite = 18;
constexpr int kCountSite = 21;
constexpr int kShiftSite = 14;
constexpr int kDayRuleSite = 13;
constexpr int kHolidaySite = 16;
constexpr int kListed = 150;       // records of one employee in one list, departments, rules
constexpr int kTreePage = 200;     // employees on a page of the registration sites' trees
const QDate kListDay(2026, 3, 5);  // the listed records of Employee 2
constexpr int kGone = 10;          // Employee 10, whose records are deleted
const QDate kGoneDay(2026, 3, 6);  // the day of his records
const QDate kAnnsDay(2026, 3, 10); // Ann's record of each kind, updated

// A record kind of the registration sites, as its rows of the table use it.
struct RecordKind {
    const char* name;
    int site;
    unsigned section;  // texts (1, section, n)
    const char* table;
    const char* timeColumn;
    QString insert;  // count, employee, day text: that many records of the employee on the day
    // Hands the page's dialog over to the test: the record with its memo, on a day when given.
    std::function<void(CAtRecordPageBase&, const QString& memo, std::optional<QDate> day)> editor;
};

void OnDay(CLeave1& r, const QDate& day)
{
    r.LDateStart = r.LDateEnd = QDateTime(day, QTime(0, 0));
}
void OnDay(COvertime& r, const QDate& day)
{
    r.ODateStart = QDateTime(day, QTime(18, 0));
    r.ODateEnd = QDateTime(day, QTime(19, 0));
    r.OMinutes = 60;
}
void OnDay(CSourceSign& r, const QDate& day)
{
    r.AriseTime = QDateTime(day, QTime(8, 0));
}

template <class Record>
void UseEditor(CAtRecordPageBase& page, const QString& memo, std::optional<QDate> day)
{
    static_cast<CAtRecordPage<Record>&>(page).SetEditor(
        [memo, day](QWidget*, const Record& r, bool, int) -> std::optional<Record> {
            Record written = r;
            written.Memo = memo;
            if (day)
                OnDay(written, *day);
            return written;
        });
}

const QString kCount = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) ");
const RecordKind kKinds[] = {
    {"leave", kLeaveSite, at_records::kLeaveSection, "AttLeave", "LDateStart",
     kCount + QStringLiteral("INSERT OR IGNORE INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                             "SELECT 10000 * e + k, e, 0, datetime(d, '+' || k || ' minutes'), "
                             "datetime(d, '+' || k || ' minutes'), '' FROM n, (SELECT ? AS e, ? AS d)"),
     UseEditor<CLeave1>},
    {"overtime", 19, at_records::kOvertimeSection, "AttOvertime", "ODateStart",
     kCount + QStringLiteral("INSERT OR IGNORE INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, OTRate, Memo) "
                             "SELECT e, datetime(d, '+' || (2 * k) || ' minutes'), "
                             "datetime(d, '+' || (2 * k + 1) || ' minutes'), 1, 20, '' FROM n, (SELECT ? AS e, ? AS d)"),
     UseEditor<COvertime>},
    {"sign", 20, at_records::kSourceSignSection, "AttSignCard", "AriseTime",
     kCount + QStringLiteral("INSERT OR IGNORE INTO AttSignCard (EmployeeID, AriseTime, Ordinal, Memo) "
                             "SELECT e, datetime(d, '+' || k || ' minutes'), 0, '' FROM n, (SELECT ? AS e, ? AS d)"),
     UseEditor<CSourceSign>},
};

class StopQuestionHoldTest : public AtSiteTest {
protected:
    StopQuestionHoldTest() : AtSiteTest(kToday) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
        record_frame::PageSizeSetting{QStringLiteral("AtLeaveEdit"), CAtEmployeeTreePane::kPageSizeCap}.write(200);
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works')"));
        Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
        AddStaff();
        // Ann has many leave records; the one listed in March is updated.
        Run(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
                           "INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                           "SELECT k, 1, 0, datetime('1990-01-01', '+' || (k * 2) || ' days'), "
                           "datetime('1990-01-01', '+' || (k * 2) || ' days'), 'old' FROM n"));
        Run(QStringLiteral("INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                           "VALUES (9001, 1, 0, '2026-03-10 00:00:00', '2026-03-10 00:00:00', 'old')"));
        for (const char* container : {"AtOvertimeEdit", "AtSourceSignEdit"})
            record_frame::PageSizeSetting{QString::fromLatin1(container), CAtEmployeeTreePane::kPageSizeCap}.write(kTreePage);
        // The shift site lists every employee: the pattern save goes over all of them.
        record_frame::PageSizeSetting{QStringLiteral("AtTeamRegularEdit"), CAtEmployeeTreePane::kPageSizeCap}.write(0);
        // Employee 2's records are listed, Employee 10's deleted, Ann's of the other kinds updated.
        for (const RecordKind& kind : kKinds) {
            Run(kind.insert, {kListed, 2, DayText(kListDay)});
            AddDeleted(kind);
        }
        Run(QStringLiteral("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, OTRate, Memo) "
                           "VALUES (1, '2026-03-10 18:00:00', '2026-03-10 19:00:00', 60, 20, 'old')"));
        Run(QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal, Memo) "
                           "VALUES (1, '2026-03-10 08:00:00', 0, 'old')"));
        // Lists of departments, day rules and holidays (the holidays far from the count's range).
        Run(kCount + QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) "
                                    "SELECT 1 + k, 'Department ' || k FROM n"), {kListed - 1});
        Run(kCount + QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) "
                                    "SELECT 1 + k, 'Rule ' || k FROM n"), {kListed - 1});
        Run(kCount + QStringLiteral("INSERT INTO AttHoliday (HolidayID, HolidayName, HolidayStart, HolidayEnd, Memo) "
                                    "SELECT k, 'Holiday ' || k, datetime('2000-01-01', '+' || k || ' days'), "
                                    "datetime('2000-01-01', '+' || k || ' days'), '' FROM n"), {kListed});
    }
    static QString DayText(const QDate& day) { return DbDateText(QDateTime(day, QTime(0, 0))); }
    // Employee 10's records of a kind, those a delete took included.
    void AddDeleted(const RecordKind& kind) { Run(kind.insert, {kListed, kGone, DayText(kGoneDay)}); }
    int RecordsOn(const RecordKind& kind, int employee, const QDate& day)
    {
        return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE EmployeeID = ? AND %2 LIKE ?")
                         .arg(QLatin1String(kind.table), QLatin1String(kind.timeColumn)),
                     {employee, day.toString(Qt::ISODate) + u'%'});
    }
    void TearDown() override
    {
        g_property.Uninitialize();
        AtSiteTest::TearDown();
    }

    // Employees 1..kStaff of department 1, Ann the first, planned on rule 1 on every day of February
    // with four punches a day.
    void AddStaff()
    {
        Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
                           "INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) "
                           "SELECT id, CASE id WHEN 1 THEN 'Ann' ELSE 'Employee ' || id END, 'E' || id, 1 FROM n"),
            {kStaff});
        QStringList columns, ones;
        for (int d = 1; d <= 31; ++d) {
            columns << QStringLiteral("D%1").arg(d);
            ones << QStringLiteral("1");
        }
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) SELECT EmployeeID, ?, %2 FROM Employee")
                .arg(columns.join(u','), ones.join(u',')),
            {DbDateText(QDateTime(QDate(2026, 2, 1), QTime()))});
        const QTime times[] = {QTime(8, 55), QTime(12, 2), QTime(13, 57), QTime(18, 3)};
        for (int day = 1; day <= 28; ++day)
            for (int p = 0; p < 4; ++p)
                Run(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                   "SELECT 0, EmployeeID, 1, ?, ? FROM Employee"),
                    {DbDateText(QDateTime(QDate(2026, 2, day), times[p])), p});
    }

    CAtDockCountPane* OpenCount()
    {
        subsystem.ChangeSite(kCountSite);
        count = AccessSite() ? dynamic_cast<CAtDockCountPane*>(AccessSite()->Pane(1)) : nullptr;
        if (count && !commtest::WaitUntil([this] { return !count->WorkerRunning(); }, commtest::kWaitMs))
            return nullptr;
        return count;
    }
    CAtRecordPageBase* OpenLeave()
    {
        leave = OpenRecords(kLeaveSite, {"Ann"});
        return leave && leave->List().GetItemCount() == 1 ? leave : nullptr;
    }
    // A registration site with the named employees chosen in its tree (none: every one of its
    // page, by the tree's Select All), once its page has listed their records.
    CAtRecordPageBase* OpenRecords(int siteNumber, std::initializer_list<const char*> names)
    {
        subsystem.ChangeSite(siteNumber);
        CAcSite* site = AccessSite();
        if (!site)
            return nullptr;
        employeeTree = dynamic_cast<CAtEmployeeTreePane*>(site->Pane(1));
        records = dynamic_cast<CAtRecordPageBase*>(site->Pane(2));
        if (!employeeTree || !records || !SiteIdle())
            return nullptr;
        if (names.size() > 0)
            MarkEmployees(*employeeTree, names);
        else if (!frame_input::ChooseFromItemMenu(employeeTree->Tree(), employeeTree->Root(), CListPaneShell::kCmdSelectAll))
            return nullptr;
        return SiteIdle() ? records : nullptr;
    }
    // Every pane of the site shown has ended its work.
    bool SiteIdle()
    {
        CAcSite* site = AccessSite();
        const bool idle = site && commtest::WaitUntil([site] {
            for (unsigned i = 1; i <= 3; ++i)
                if (auto* pane = dynamic_cast<IAcSitePane*>(site->Pane(i)); pane && pane->WorkerRunning())
                    return false;
            return true;
        }, commtest::kWaitMs);
        QApplication::processEvents();
        return idle;
    }
    // The site's list pane (its first pane), once idle.
    template <class Pane>
    Pane* OpenPane(int siteNumber)
    {
        subsystem.ChangeSite(siteNumber);
        auto* pane = AccessSite() ? dynamic_cast<Pane*>(AccessSite()->Pane(1)) : nullptr;
        return pane && SiteIdle() ? pane : nullptr;
    }
    // Chooses a command of the page's list menu, opened by a right click on the list.
    bool ChooseFromList(CAtRecordPageBase& page, unsigned command)
    {
        QWidget* viewport = page.List().viewport();
        return popupmenu::Choose([viewport] { popupmenu::RightClick(viewport, QPoint(20, 10)); },
                                 popupmenu::ByCommand(command));
    }
    // The shift site in pattern mode, every employee chosen and the rule Day picked.
    bool OpenPattern()
    {
        if (!shiftEmployees || AccessSite() != shiftSite) {
            subsystem.ChangeSite(kShiftSite);
            shiftSite = AccessSite();
            shiftEmployees = dynamic_cast<CAtDockTeamRegularPane*>(shiftSite->Pane(CAtSiteTeamRegular::kEmployeePane));
            shiftRules = dynamic_cast<CAtDockTeamRegularPaneDay*>(shiftSite->Pane(CAtSiteTeamRegular::kPatternPane));
            shiftPage = dynamic_cast<CAtDockTeamRegularPropCal*>(shiftSite->Pane(CAtSiteTeamRegular::kCalendarPane));
            // The whole list again (the tree's row above stopped it).
            if (!shiftEmployees || !shiftRules || !shiftPage || !SiteIdle()
                || !frame_input::ClickButton(shiftEmployees->Bar(), RecordPaneBase::kCmdPagedRefresh) || !SiteIdle())
                return false;
            QTreeWidgetItem* root = shiftEmployees->Root();
            if (!frame_input::ChooseFromItemMenu(shiftEmployees->Tree(), root, CAtDockTeamRegularPane::kCmdPatternMode)
                || !frame_input::ChooseFromItemMenu(shiftEmployees->Tree(), root, CListPaneShell::kCmdSelectAll)
                || !SiteIdle())
                return false;
            for (int i = 0; i < shiftRules->Root()->childCount(); ++i)
                if (shiftRules->Root()->child(i)->text(0) == QLatin1String("Day"))
                    frame_input::ClickItemLabel(shiftRules->Tree(), shiftRules->Root()->child(i));
            if (shiftEmployees->Mode() != shift_plan::Mode::Pattern || shiftRules->Rule().name != QLatin1String("Day"))
                return false;
        }
        return SiteIdle();
    }
    // The rule picked set on a day of the pattern (the 9th, 10th for the second run).
    bool SetPatternDay(int run)
    {
        CExCalendar& calendar = shiftPage->Calendar();
        QRect cell;
        if (!calendar.GetItemRect(9 + run, cell))
            return false;
        QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, cell.center());
        return shiftPage->IsModified() != 0;
    }
    // The plans of March, the pattern's month.
    int MarchPlans() { return Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE SessionDate LIKE '2026-03-01%'")); }
    // The operator's Count Result All: the tree's menu, then OK to the confirmation.
    void CountAll()
    {
        commtest::BoxAnswer confirm(kOkButton);
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(count->Tree(), count->Root(), CAtDockCountPane::kCmdCountAll));
        ASSERT_EQ(confirm.Seen(), 1);
    }
    // The operator's Update Leave of the listed row, its memo changed in the dialog.
    void UpdateLeave(const QString& memo)
    {
        auto* page = static_cast<CAtDockLeaveProp*>(leave);
        page->SetEditor([memo](QWidget*, const CLeave1& r, bool, int) -> std::optional<CLeave1> {
            CLeave1 written = r;
            written.Memo = memo;
            return written;
        });
        leave->List().SetItemSelected(0);
        leave->OnCmdMsg(32793);
    }
    // The updated leave's memo as stored.
    QString Memo()
    {
        const bool read = db.Query(QStringLiteral("SELECT Memo FROM AttLeave WHERE LeaveID = 9001")) >= 0 && db.HasData();
        return read ? db.GetField(0).toString() : QString();
    }
    // Whether another connection can take the write lock now (a lock held makes it wait in vain).
    static bool AnotherWriterGetsIn()
    {
        CDataBase other;
        if (other.Open(QStringLiteral("Property2.mdb"), 1, 0) != 0)
            return false;
        const bool in = other.TransBegin() == 0;
        if (in)
            other.TransRollback();
        return in;
    }
    // The text of the newest report line (without its time stamp).
    QString LastLine() const
    {
        const std::vector<QString> lines = ReportTexts();
        return lines.empty() ? QString() : lines.back();
    }

    QTemporaryDir m_profileDir;
    CAtDockCountPane* count = nullptr;
    CAtRecordPageBase* leave = nullptr;
    CAtEmployeeTreePane* employeeTree = nullptr;
    CAtRecordPageBase* records = nullptr;
    CAcSite* shiftSite = nullptr;
    CAtDockTeamRegularPane* shiftEmployees = nullptr;
    CAtDockTeamRegularPaneDay* shiftRules = nullptr;
    CAtDockTeamRegularPropCal* shiftPage = nullptr;
};

QString CountText(unsigned id)
{
    return LangText(1, count_pane::kTexts, id);
}

QString LeaveText(unsigned id)
{
    return LangText(1, at_records::kLeaveSection, id);
}

// Each worker answered Cancel, then OK. The count's Stop is pressed once it reports 10 %: it is
// between its employees then, with rows stored; the leave update's before its record. The lists
// and the walks that show a line per item are stopped at once or at their first line: their next
// batch or line waits for the user-interface thread, which is in the question by then. The
// pattern save is stopped in its check of the employees' plans (the last one has a plan), which
// must not ask its own question over the Stop question: it asks after a Cancel, and not at all
// after an OK.
TEST_F(StopQuestionHoldTest, EachWorkerIsHeldWhileItsQuestionIsUpThenGoesOnOrStops)
{
    struct Case {
        std::string name;
        std::function<bool()> open;
        std::function<void(int run)> start;
        QString pressStopAt;   // the report line after which Stop is pressed; empty: at once
        std::function<CPaneBarBase&()> bar;
        unsigned stop;
        std::function<WorkerSlot&()> slot;
        std::function<QString()> moved;   // what the worker changes in the database
        std::function<void(const QString& atGate)> finished, stopped;
    };
    std::vector<Case> cases = {
        {"Count Result All", [&] { return OpenCount() != nullptr; }, [&](int) { CountAll(); },
         Fmt(CountText(count_pane::kProgress), 10), [&]() -> CPaneBarBase& { return count->Bar(); },
         CAtDockCountPane::kCmdStop, [&]() -> WorkerSlot& { return count->Slot(); },
         [&] { return QString::number(Count(QStringLiteral("SELECT count(*) FROM AttResult"))); },
         [&](const QString&) {
             EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), kCountRows);
             EXPECT_EQ(LastLine(), CountText(count_pane::kSucceeded));
         },
         [&](const QString& atGate) {
             EXPECT_GT(atGate.toInt(), 0) << "rows stored before the question are committed";
             EXPECT_LT(atGate.toInt(), kCountRows);
             EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), atGate.toInt()) << "rows stored after OK";
             const std::vector<QString> lines = ReportTexts();
             ASSERT_GE(lines.size(), 2u);
             EXPECT_EQ(lines.end()[-2], HarbixGetErrorMessage(-53, 0));
         }},
        {"leave Update", [&] { return OpenLeave() != nullptr; },
         [&](int run) { UpdateLeave(QStringLiteral("changed %1").arg(run)); }, QString(),
         [&]() -> CPaneBarBase& { return static_cast<CAtDockLeaveProp*>(leave)->PageBar(); },
         CAtRecordPageBase::kCmdStop, [&]() -> WorkerSlot& { return leave->Slot(); },
         [&] { return Memo(); },
         [&](const QString&) {
             EXPECT_EQ(Memo(), QStringLiteral("changed 0"));
             EXPECT_EQ(LastLine(), LeaveText(70));
             EXPECT_EQ(leave->List().GetItemText(0, 8), QStringLiteral("changed 0"));
         },
         [&](const QString&) {
             EXPECT_EQ(Memo(), QStringLiteral("changed 0")) << "the second update was stopped";
             EXPECT_EQ(LastLine(), LangText(1, 2, 50));
         }},
    };
    const QString stoppedLine = LangText(1, 2, 50);
    const auto saidStopped = [&] { return LastLine() == stoppedLine; };
    // A list that the worker fills, `whole` rows long when it ends.
    const auto listRow = [&](std::string name, std::function<bool()> open, std::function<void()> start,
                             std::function<CPaneBarBase&()> bar, unsigned stop, std::function<WorkerSlot&()> slot,
                             std::function<int()> shown, std::function<int()> whole) {
        cases.push_back({std::move(name), std::move(open), [start](int) { start(); }, QString(), std::move(bar), stop,
                         std::move(slot), [shown] { return QString::number(shown()); },
                         [&, shown, whole](const QString&) {
                             EXPECT_EQ(shown(), whole());
                             EXPECT_FALSE(saidStopped());
                         },
                         [&, shown, whole](const QString& atGate) {
                             // The rows read before the answer are shown (a batch at most), no more.
                             EXPECT_LT(shown(), whole());
                             EXPECT_GE(shown(), atGate.toInt());
                             EXPECT_LE(shown(), atGate.toInt() + int(record_frame::RowSink<int>::kBatchSize))
                                 << "rows listed after OK";
                             EXPECT_TRUE(saidStopped());
                         }});
    };

    // The registration pages: list, Update (leave's is above), Delete and Add of each kind.
        const auto pageBar = [&]() -> CPaneBarBase& { return records->PageBar(); };
    const auto pageSlot = [&]() -> WorkerSlot& { return records->Slot(); };
    for (const RecordKind& kind : kKinds) {
        const std::string name = kind.name;
        listRow(name + " list",
                [&] { return OpenRecords(kind.site, {"Employee 2"}) && records->List().GetItemCount() == kListed; },
                [&] { EXPECT_TRUE(frame_input::ClickButton(records->PageBar(), CAtRecordPageBase::kCmdReload)); },
                pageBar, CAtRecordPageBase::kCmdStop, pageSlot, [&] { return records->List().GetItemCount(); },
                [] { return kListed; });
        const auto memo = [&] {
            const QString sql = QStringLiteral("SELECT Memo FROM %1 WHERE EmployeeID = 1 AND %2 LIKE '2026-03-10%'")
                                    .arg(QLatin1String(kind.table), QLatin1String(kind.timeColumn));
            return db.Query(sql) >= 0 && db.HasData() ? db.GetField(0).toString() : QString();
        };
        if (kind.site != kLeaveSite)
            cases.push_back(
                {name + " Update",
                 [&] { return OpenRecords(kind.site, {"Ann"}) && records->List().GetItemCount() == 1; },
                 [&](int run) {
                     kind.editor(*records, QStringLiteral("changed %1").arg(run), std::nullopt);
                     EXPECT_TRUE(ChooseFromList(*records, CListPaneShell::kCmdSelectAll));
                     EXPECT_TRUE(ChooseFromList(*records, records->Member().cmdUpdate));
                 },
                 QString(), pageBar, CAtRecordPageBase::kCmdStop, pageSlot, memo,
                 [&, memo](const QString&) {
                     EXPECT_EQ(memo(), QStringLiteral("changed 0"));
                     EXPECT_EQ(LastLine(), LangText(1, kind.section, 70));
                 },
                 [&, memo](const QString&) {
                     EXPECT_EQ(memo(), QStringLiteral("changed 0")) << "the second update was stopped";
                     EXPECT_EQ(LastLine(), stoppedLine);
                 }});
        const auto left = [&] { return RecordsOn(kind, kGone, kGoneDay); };
        cases.push_back(
            {name + " Delete",
             [&] {
                 AddDeleted(kind);
                 return OpenRecords(kind.site, {"Employee 10"}) && records->List().GetItemCount() == kListed;
             },
             [&](int) {
                 EXPECT_TRUE(ChooseFromList(*records, CListPaneShell::kCmdSelectAll));
                 commtest::BoxAnswer sure(kOkButton);
                 EXPECT_TRUE(ChooseFromList(*records, records->Member().cmdDelete));
                 EXPECT_EQ(sure.Seen(), 1);
             },
             LangText(1, kind.section, 69),
             pageBar, CAtRecordPageBase::kCmdStop, pageSlot, [left] { return QString::number(left()); },
             [&, left](const QString&) {
                 EXPECT_EQ(left(), 0);
                 EXPECT_EQ(records->List().GetItemCount(), 0);
                 EXPECT_EQ(LastLine(), LangText(1, kind.section, 67));
             },
             [&, left](const QString& atGate) {
                 EXPECT_GT(atGate.toInt(), 0);
                 EXPECT_EQ(left(), atGate.toInt()) << "records deleted after OK";
                 EXPECT_EQ(records->List().GetItemCount(), atGate.toInt());
                 EXPECT_EQ(LastLine(), stoppedLine);
             }});
    }
    for (const RecordKind& kind : kKinds) {
        const std::string name = kind.name;
        auto added = std::make_shared<int>(0);   // the run whose records are counted
        const auto addedCount = [&, added] {
            return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE Memo = ?").arg(QLatin1String(kind.table)),
                         {QStringLiteral("added %1").arg(*added)});
        };
        cases.push_back(
            {name + " Add",
             [&] { return OpenRecords(kind.site, {}) && records->ChosenCount() == kTreePage; },
             [&, added](int run) {
                 *added = run;
                 kind.editor(*records, QStringLiteral("added %1").arg(run), QDate(2026, 3, 20 + run));
                 EXPECT_TRUE(ChooseFromList(*records, records->Member().cmdAdd));
             },
             LangText(1, kind.section, 74),
             pageBar, CAtRecordPageBase::kCmdStop, pageSlot, [addedCount] { return QString::number(addedCount()); },
             [&, addedCount](const QString&) {
                 EXPECT_EQ(addedCount(), kTreePage);
                 EXPECT_EQ(LastLine(), LangText(1, kind.section, 60));
             },
             [&, addedCount](const QString& atGate) {
                 EXPECT_LT(atGate.toInt(), kTreePage);
                 EXPECT_EQ(addedCount(), atGate.toInt()) << "records added after OK";
                 EXPECT_EQ(LastLine(), stoppedLine);
             }});
    }

    // The employee trees of the registration and shift sites.
    CAtEmployeeTreePane* tree = nullptr;
    for (const int site : {kLeaveSite, 19, 20, kShiftSite})
        listRow("employee tree of site " + std::to_string(site),
                [&, site] { return (tree = OpenPane<CAtEmployeeTreePane>(site)) != nullptr; },
                [&] { EXPECT_TRUE(frame_input::ClickButton(tree->Bar(), RecordPaneBase::kCmdPagedRefresh)); },
                [&]() -> CPaneBarBase& { return tree->Bar(); }, RecordPaneBase::kCmdPagedStop,
                [&]() -> WorkerSlot& { return tree->Slot(); }, [&] { return tree->Root()->childCount(); },
                [site] { return site == kShiftSite ? kStaff : kTreePage; });

    // The count's departments.
    listRow("count departments", [&] { return OpenCount() != nullptr; },
            [&] { EXPECT_TRUE(frame_input::ClickButton(count->Bar(), CAtDockCountPane::kCmdReload)); },
            [&]() -> CPaneBarBase& { return count->Bar(); }, CAtDockCountPane::kCmdStop,
            [&]() -> WorkerSlot& { return count->Slot(); }, [&] { return count->Root()->childCount(); },
            [] { return kListed; });

    // The rule lists, and the holiday page's save of every holiday.
    RecordPaneBase* rules = nullptr;
    for (const int site : {kDayRuleSite, kHolidaySite})
        listRow(site == kDayRuleSite ? "day rule list" : "holiday list",
                [&, site] { return (rules = OpenPane<RecordPaneBase>(site)) != nullptr; },
                [&] { EXPECT_TRUE(frame_input::ClickButton(rules->Bar(), CListPaneShell::kCmdRefresh)); },
                [&]() -> CPaneBarBase& { return rules->Bar(); }, CListPaneShell::kCmdStop,
                [&]() -> WorkerSlot& { return rules->Slot(); }, [&] { return rules->Root()->childCount(); },
                [] { return kListed; });
    auto memoRun = std::make_shared<int>(0);
    const auto holidayMemos = [&, memoRun] {
        return Count(QStringLiteral("SELECT count(*) FROM AttHoliday WHERE Memo = ?"), {QStringLiteral("memo %1").arg(*memoRun)});
    };
    cases.push_back(
        {"holiday save",
         [&] {
             // The whole list again (the list's row above stopped it), every holiday chosen.
             rules = OpenPane<RecordPaneBase>(kHolidaySite);
             return rules && frame_input::ClickButton(rules->Bar(), CListPaneShell::kCmdRefresh) && SiteIdle()
                    && frame_input::ChooseFromItemMenu(rules->Tree(), rules->Root(), CListPaneShell::kCmdSelectAll)
                    && SiteIdle() && rules->Selection().size() == size_t(kListed);
         },
         [&, memoRun](int run) {
             *memoRun = run;
             auto* page = dynamic_cast<CAtDockHolidayProp*>(AccessSite()->Pane(2));
             ASSERT_NE(page, nullptr);
             QApplication::setActiveWindow(page->window());
             QLineEdit* memo = ClickRowValue(page->PropList(), page->Row(holiday_page::kMemo));
             ASSERT_NE(memo, nullptr);
             QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(memo, QStringLiteral("memo %1").arg(run));
             QTest::keyClick(memo, Qt::Key_Return);
             CExButton* save = page->ToolBar().GetButton(2);
             ASSERT_TRUE(save && save->isEnabled());
             QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
         },
         QString(), [&]() -> CPaneBarBase& { return rules->Bar(); }, CListPaneShell::kCmdStop,
         [&]() -> WorkerSlot& { return rules->Slot(); }, [holidayMemos] { return QString::number(holidayMemos()); },
         [&, holidayMemos](const QString&) {
             EXPECT_EQ(holidayMemos(), kListed);
             EXPECT_FALSE(saidStopped());
         },
         [&, holidayMemos](const QString& atGate) {
             EXPECT_LT(atGate.toInt(), kListed);
             EXPECT_EQ(holidayMemos(), atGate.toInt()) << "holidays saved after OK";
             EXPECT_TRUE(saidStopped());
         }});

    // The shift site's pattern save over every employee; the last one has a plan in March.
    int overwriteAsked = 0;
    bool askedOverStop = false;
    std::optional<testsupport::ModalAnswer> overwrite;
    cases.push_back(
        {"pattern save",
         [&] {
             Run(QStringLiteral("DELETE FROM AttShift WHERE SessionDate LIKE '2026-03-01%'"));
             Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate) VALUES (?, '2026-03-01 00:00:00')"),
                 {kStaff});
             return OpenPattern();
         },
         [&](int run) {
             ASSERT_TRUE(SetPatternDay(run));
             overwriteAsked = 0;
             askedOverStop = false;
             // The overwrite question, answered Yes; whether the Stop question was up under it.
             overwrite.emplace(
                 "the overwrite question",
                 [](QWidget* w) {
                     auto* box = dynamic_cast<CExMessageBox*>(w);
                     return box && box->Text() == LangText(1, 2, 22);
                 },
                 [&](QWidget* w) {
                     ++overwriteAsked;
                     for (QWidget* window : QApplication::topLevelWidgets())
                         if (auto* box = dynamic_cast<CExMessageBox*>(window);
                             box && box->isVisible() && box->Text() == LangText(1, 2, 51))
                             askedOverStop = true;
                     static_cast<CExMessageBox*>(w)->Button(0)->click();
                     return true;
                 },
                 testsupport::ModalAnswer::kEvery);
             EXPECT_TRUE(frame_input::ClickButton(shiftPage->PageBar(), CAtDockTeamRegularPropCal::kCmdSave));
         },
         LangText(1, shift_plan::kTexts, shift_plan::kSaving),
         [&]() -> CPaneBarBase& { return shiftPage->PageBar(); }, CAtDockTeamRegularPropCal::kCmdStop,
         [&]() -> WorkerSlot& { return shiftPage->Slot(); },
         [&] { return QStringLiteral("%1 plans, asked %2").arg(MarchPlans()).arg(overwriteAsked); },
         [&](const QString&) {
             EXPECT_FALSE(askedOverStop) << "the overwrite question opened over the Stop question";
             EXPECT_EQ(overwriteAsked, 1) << "asked once the Stop question was answered";
             EXPECT_EQ(MarchPlans(), kStaff);
             EXPECT_EQ(LastLine(), LangText(1, shift_plan::kTexts, shift_plan::kSaved));
         },
         [&](const QString&) {
             EXPECT_FALSE(askedOverStop) << "the overwrite question opened over the Stop question";
             EXPECT_EQ(overwriteAsked, 0) << "a stopped save asks nothing more";
             EXPECT_EQ(MarchPlans(), 1) << "nothing written";
             EXPECT_EQ(LastLine(), stoppedLine);
         }});

    for (const Case& c : cases) {
        for (const int button : {kCancelButton, kOkButton}) {
            SCOPED_TRACE(c.name + (button == kOkButton ? ", OK" : ", Cancel"));
            ASSERT_TRUE(c.open());
            const int run = button == kOkButton ? 1 : 0;
            const auto state = [&] { return c.moved() + QStringLiteral(" / %1 lines").arg(ReportTexts().size()); };
            commtest::HeldStop<QString> seen;
            bool writerIn = false;
            bool pressed = false;
            const auto pressStop = [&] {
                pressed = true;
                seen = commtest::AnswerStopWhenHeld<QString>(
                    c.slot().worker(), button, state,
                    [&] { EXPECT_TRUE(frame_input::ClickButton(c.bar(), c.stop)); }, commtest::kHeldLooks,
                    [&] { writerIn = AnotherWriterGetsIn(); });
            };
            // The line is shown while the worker waits for it; the look posted then comes before
            // the worker's next line, so that Stop is pressed while the worker is still at work.
            // (The watch and its looks end with `watch`.)
            QObject watch;
            if (!c.pressStopAt.isEmpty())
                QObject::connect(AccessSite()->ReportPane()->TextControl()->document(), &QTextDocument::contentsChanged,
                                 &watch, [&] {
                                     QTimer::singleShot(0, &watch, [&] {
                                         if (!pressed && LastLine() == c.pressStopAt)
                                             pressStop();
                                     });
                                 });
            c.start(run);
            ASSERT_TRUE(c.slot().busy());
            if (c.pressStopAt.isEmpty())
                pressStop();
            ASSERT_TRUE(commtest::WaitUntil([&] { return !c.slot().busy(); }, commtest::kWaitMs));
            ASSERT_TRUE(pressed);
            EXPECT_EQ(seen.text, LangText(1, 2, 51));
            EXPECT_TRUE(seen.held) << "the worker ran on under the question";
            EXPECT_FALSE(seen.ended) << "the worker ended under the question";
            EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "moved while the question was up";
            EXPECT_TRUE(writerIn) << "the worker kept the database locked while the question was up";
            const QString atGate = seen.atGate.section(QStringLiteral(" / "), 0, 0);
            if (button == kCancelButton)
                c.finished(atGate);
            else
                c.stopped(atGate);
        }
    }
}

} // namespace
