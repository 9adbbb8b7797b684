// Steps 7-9 of the road: the attendance month counted, the daily-result report, and the restart
// that finds everything still there.
#include "tests/system/RoadFixture.h"
#include "tests/system/RoadMonth.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/XlsxTestReader.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/PrintList.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/ExMessageBox.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/propgrid/PropKinds.h"

#include <QDir>
#include <QTemporaryDir>
#include <QPageSize>
#include <QPushButton>
#include <QPdfWriter>
#include <QTest>
#include <QTreeWidget>

namespace road {

namespace {

// Sets a date row of a grid as its date picker does and tells the grid's owner.
void SetDateRow(CPropList& grid, int rowId, const QDate& date)
{
    auto* row = dynamic_cast<CPropDateTime*>(grid.FindItemByData(uint32_t(rowId)));
    ASSERT_NE(row, nullptr) << rowId;
    row->SetDate(QDateTime(date, QTime()));
    row->SetModifiedFlag();
    if (auto* owner = dynamic_cast<IPropListOwner*>(grid.parentWidget()))
        owner->OnPropertyModified(grid.GetDlgCtrlID(), row);
}


// The global rule site and the day rule site, and the rows of their pages.
constexpr int kGlobalRuleSite = 12, kDayRuleSite = 13;
constexpr int kGlobalMode = 0;
constexpr uint32_t kExtendedMode = 1;
constexpr unsigned kCmdAddDayRule = 32808;
constexpr int kRuleName = 0, kRuleCountOT = 8, kRuleShiftOT = 9, kRuleShiftCount = 13, kRuleOnDuty = 14, kRuleOffDuty = 15;
constexpr uint32_t kYes = 1;
constexpr unsigned kCmdPreviousMonth = 3;

// The day rules of the plan as the operator types them: one segment each, the night's ending on
// the next morning.
struct TypedDayRule {
    const QString& name;
    const char* on;
    const char* off;
    bool overtime;  // overtime within the day counted
    int onClock, offClock;
};
const TypedDayRule kDayRules[] = {{kDayRuleName, "09:00", "18:00", true, T(9, 0), T(18, 0)},
                                  {kNightRuleName, "22:00", "30:00", false, T(22, 0), T(30, 0)}};

bool FirstButton(QWidget* modal)
{
    static_cast<CExMessageBox*>(modal)->Button(0)->click();
    return true;
}

// Counting in extended mode (overtime, night shifts), set on the global rule page; the page asks
// before the mode changes.
void SetExtendedCounting(Operator& op, ModalAnswers& answers)
{
    ASSERT_NE(op.Open(kGlobalRuleSite), nullptr);
    auto* page = op.PaneOf<CDockPropPane>();
    ASSERT_NE(page, nullptr);
    ChooseOption(*page, kGlobalMode, kExtendedMode);
    answers.Expect("CExMessageBox", FirstButton);
    ASSERT_TRUE(Operator::Command(page, CDockPropPane::kCmdSave));
    // Saved once the page is on again (its worker turns it off) and nothing is left to save.
    ASSERT_TRUE(WaitUntil([page] { return page->PropList().isEnabled() && !page->IsModified(); }))
        << op.ReportLines().join(u'\n').toStdString();
    EXPECT_TRUE(answers.Pending().isEmpty()) << "the mode change is asked about";
    // The saving line is shared by every settings page: it names none of them.
    EXPECT_FALSE(op.ReportLines().join(u'\n').contains(QStringLiteral("e-mail"))) << op.ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT Mode, ShiftDayOTFlag FROM AttGlobalRegular"), {}, 2),
              QList<QVariantList>({{1, 1}}));
}

QString PaneNames(Operator& op)
{
    QStringList names;
    for (CDockPane* pane : op.Site()->Panes())
        names << QString::fromLatin1(pane->metaObject()->className());
    return names.join(u',');
}

// The day and the night rule, each added and typed on the day rule page.
void TypeDayRules(Operator& op)
{
    ASSERT_NE(op.Open(kDayRuleSite), nullptr);
    for (const TypedDayRule& rule : kDayRules) {
        SCOPED_TRACE(rule.name.toStdString());
        ASSERT_TRUE(Operator::Command(op.List(), kCmdAddDayRule))
            << PaneNames(op).toStdString();
        op.Type(kRuleName, rule.name);
        op.Choose(kRuleShiftCount, 1);
        op.Type(kRuleOnDuty, QLatin1String(rule.on));
        op.Type(kRuleOffDuty, QLatin1String(rule.off));
        if (rule.overtime) {
            op.Choose(kRuleCountOT, kYes);
            op.Choose(kRuleShiftOT, kYes);
        }
        ASSERT_TRUE(op.Save()) << op.ReportLines().join(u'\n').toStdString();
    }
    const auto stored = Rows(QStringLiteral("SELECT RegularName, ShiftCount, OnDuty1, OffDuty1, CountOTFlag, ShiftOTFlag "
                                            "FROM AttDayRegular ORDER BY RegularID"),
                             {}, 6);
    ASSERT_EQ(stored.size(), int(std::size(kDayRules)));
    for (size_t i = 0; i < std::size(kDayRules); ++i) {
        const TypedDayRule& rule = kDayRules[i];
        const int overtime = rule.overtime ? 1 : 0;
        EXPECT_EQ(stored[int(i)], QVariantList({rule.name, 1, rule.onClock, rule.offClock, overtime, overtime}));
    }
}

// A pick in a pane's tree as clicks make it, and the loads it starts.
void Pick(Operator& op, CDockPane* pane, const std::function<void(CMultiTree&)>& choose)
{
    auto* tree = pane->findChild<CMultiTree*>();
    ASSERT_NE(tree, nullptr);
    choose(*tree);
    dynamic_cast<IMultiTreeOwner*>(pane)->OnTreeNotify(tree, CMultiTree::kSelChanged);
    ASSERT_TRUE(op.WaitIdle());
    QApplication::processEvents();
}

void PickNamed(Operator& op, CDockPane* pane, const QString& name)
{
    Pick(op, pane, [&name](CMultiTree& tree) {
        tree.SelectAll(false);
        for (QTreeWidgetItem* item : tree.VisibleItems())
            if (item->text(0) == name)
                tree.SelectOneItem(item);
    });
}

// The shift plan's calendar page: clicked days and its Save.
class PlanCalendar {
public:
    explicit PlanCalendar(CDockPane* page) : m_target(dynamic_cast<CCommandTarget*>(page)), m_calendar(page->findChild<CExCalendar*>()) {}
    bool IsValid() const { return m_target && m_calendar; }
    CExCalendar& Calendar() const { return *m_calendar; }
    // The page is on again (it is off while its worker loads or saves) and offers neither Save nor Stop.
    bool Idle() const
    {
        if (!m_calendar->isEnabled())
            return false;
        for (unsigned command : {kCmdSaveCalendar, kCmdStopCalendar}) {
            CCmdUI ui(command);
            m_target->OnUpdateCmdMsg(ui);
            if (ui.Enabled())
                return false;
        }
        return true;
    }
    bool ShowPreviousMonth()
    {
        const QDate shown = m_calendar->Model().GetShownMonth();
        return Operator::Command(m_target, kCmdPreviousMonth)
               && WaitUntil([this, shown] { return Idle() && m_calendar->Model().GetShownMonth() != shown; });
    }
    void Click(int day, const QString& rule)
    {
        QRect cell;
        ASSERT_TRUE(m_calendar->GetItemRect(day, cell)) << day;
        QTest::mouseClick(m_calendar->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(m_calendar->GetItemText(day), rule) << day;
    }
    bool Save() { return Operator::Command(m_target, kCmdSaveCalendar) && WaitUntil([this] { return Idle(); }); }

private:
    CCommandTarget* m_target;
    CExCalendar* m_calendar;
};

} // namespace

// 7: the attendance of the month: the counting rules and the day rules set on their pages, the
// shift plan on its calendar, and the count run from the count pane.
void Road::AttendanceCount()
{
    StepClock clock("7 attendance month");
    op->Switch(kAttendance);
    ASSERT_EQ(run->App().ActiveSubSystem()->GetSystemID(), kAttendance);
    SetExtendedCounting(*op, answers);
    if (HasFatalFailure())
        return;
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-global-rule.png"))), 8);
    KeepLayout(kGlobalRuleSite);
    TypeDayRules(*op);
    if (HasFatalFailure())
        return;
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-day-rules.png"))), 8);
    KeepLayout(kDayRuleSite);

    // The plan: every employee on the day rule every day of the month; the night holder on the
    // night rule on his night.
    ASSERT_NE(op->Open(kShiftSite), nullptr);
    CDockPane* employees = op->PaneNamed("CAtDockTeamRegularPane");
    CDockPane* patterns = op->PaneNamed("CAtDockTeamRegularPaneDay");
    CDockPane* calendarPage = op->PaneNamed("CAtDockTeamRegularPropCal");
    ASSERT_TRUE(employees && patterns && calendarPage);
    PlanCalendar plan(calendarPage);
    ASSERT_TRUE(plan.IsValid());
    Pick(*op, employees, [](CMultiTree& tree) { tree.SelectAll(true); });
    PickNamed(*op, patterns, kDayRuleName);
    ASSERT_TRUE(WaitUntil([&plan] { return plan.Calendar().isEnabled(); }));
    ASSERT_TRUE(plan.ShowPreviousMonth());
    ASSERT_EQ(plan.Calendar().Model().GetShownMonth().month(), MonthStart().month());
    for (int day = 1; day <= MonthEnd().day(); ++day)
        plan.Click(day, kDayRuleName);
    ASSERT_TRUE(plan.Save()) << op->ReportLines().join(u'\n').toStdString();
    PickNamed(*op, employees, HolderName(kNightHolder));
    ASSERT_TRUE(WaitUntil([&plan] { return plan.Idle(); }));
    EXPECT_EQ(plan.Calendar().GetItemText(kNightDay), kDayRuleName) << "his stored plan is shown";
    PickNamed(*op, patterns, kNightRuleName);
    plan.Click(kNightDay, kNightRuleName);
    ASSERT_TRUE(plan.Save()) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttShift")), kTypedHolders + kImportedHolders)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT r.RegularName FROM AttShift s JOIN Employee e ON e.EmployeeID = s.EmployeeID "
                                  "JOIN AttDayRegular r ON r.RegularID = s.D%1 WHERE e.EmployeeName = ?")
                       .arg(kNightDay),
                   {HolderName(kNightHolder)}, 1),
              QList<QVariantList>({{kNightRuleName}}));
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-shift-plan.png"))), 8);
    KeepLayout(kShiftSite);

    ASSERT_NE(op->Open(kCountSite), nullptr);
    CDockPane* pane = op->PaneNamed("CAtDockCountPane");
    ASSERT_NE(pane, nullptr) << run->App().ActiveSubSystem()->CurrentSite() << ' ' << op->Site()->metaObject()->className()
                             << answers.unexpected.join(u'\n').toStdString();
    auto* grid = pane->findChild<CPropList*>();
    ASSERT_NE(grid, nullptr);
    SetDateRow(*grid, kCountStartRow, MonthStart());
    SetDateRow(*grid, kCountEndRow, MonthEnd());
    answers.Expect("CExMessageBox", FirstButton);
    ASSERT_TRUE(op->ListCommand(kCmdCountAll)) << op->ReportLines().join(u'\n').toStdString();
    results = Count(QStringLiteral("SELECT COUNT(*) FROM AttResult"));
    // One row a holder and day: the overtime of the day rule is counted within its row.
    EXPECT_EQ(results, (kTypedHolders + kImportedHolders) * MonthEnd().day()) << op->ReportLines().join(u'\n').toStdString();
    for (const DayResult& expected : kResults) {
        SCOPED_TRACE(QStringLiteral("holder %1 day %2").arg(expected.holder).arg(expected.day).toStdString());
        const auto rows = Rows(QStringLiteral("SELECT r.FactOnDuty, r.FactOffDuty, r.FactTimes, r.LateTimes, r.LeaveEarTimes, "
                                              "r.AbsentTimes, r.OTTimes FROM AttResult r "
                                              "JOIN Employee e ON e.EmployeeID = r.EmployeeID WHERE e.EmployeeName = ? "
                                              "AND date(r.CauseDate) = ?"),
                               {HolderName(expected.holder), MonthStart().addDays(expected.day - 1).toString(Qt::ISODate)}, 7);
        ASSERT_EQ(rows.size(), 1);
        const QVariantList& row = rows[0];
        // 16-bit values in the column: "no punch" comes back as -1.
        EXPECT_EQ(row[0].toInt() & 0xFFFF, expected.on);
        EXPECT_EQ(row[1].toInt() & 0xFFFF, expected.off);
        EXPECT_EQ(row[2].toInt(), expected.worked);
        EXPECT_EQ(row[3].toInt(), expected.late);
        EXPECT_EQ(row[4].toInt(), expected.early);
        EXPECT_EQ(row[5].toInt(), expected.absent);
        EXPECT_EQ(row[6].toInt(), expected.overtime);
    }
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-count.png"))), 8);
    KeepLayout(kCountSite);
}

// 8: the daily results of the month, paged, exported to a workbook and printed.
void Road::DailyReport()
{
    StepClock clock("8 daily-result report");
    ASSERT_NE(op->Open(kDutySite), nullptr);
    auto* result = op->PaneOf<CDockQueryResult>();
    ASSERT_NE(result, nullptr);
    CCommandTarget* form = nullptr;
    for (CDockPane* pane : op->Site()->Panes())
        if (auto* target = dynamic_cast<CCommandTarget*>(pane); target && pane != result && target->HasCmdHandler(kCmdQuery))
            form = target;
    ASSERT_NE(form, nullptr);
    auto* filter = dynamic_cast<QWidget*>(form)->findChild<CPropList*>();
    ASSERT_NE(filter, nullptr);
    SetDateRow(*filter, kReportStartRow, MonthStart());
    SetDateRow(*filter, kReportEndRow, MonthEnd());
    constexpr int kPageSize = 25;
    result->m_pageSize = kPageSize;
    const auto shownRows = [result] { return result->GetList()->GetItemCount(); };
    ASSERT_TRUE(Operator::Command(form, kCmdQuery));
    // The first page is in once the list offers the pages after it.
    ASSERT_TRUE(WaitUntil([&] { return result->IsCommandEnabled(CDockQueryResult::kCmdLastPage); })) << shownRows();
    EXPECT_EQ(shownRows(), kPageSize);
    // The last page: its rows, numbered on from the pages before.
    const int pages = (results + kPageSize - 1) / kPageSize;
    const int lastPage = results - (pages - 1) * kPageSize;
    result->OnCommand(CDockQueryResult::kCmdLastPage);
    const QString firstNumber = QString::number((pages - 1) * kPageSize + 1);
    EXPECT_TRUE(WaitUntil([&] {
        return result->IsCommandEnabled(CDockQueryResult::kCmdFirstPage) && shownRows() == lastPage
               && result->GetList()->GetItemText(0, 0) == firstNumber;
    })) << shownRows() << " rows, " << lastPage << " expected";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("8-daily-report.png"))), 8);
    KeepLayout(kDutySite);

    // The page as a workbook, read back: the titles, then its rows.
    const QString workbook = copy.File(QStringLiteral("daily.xlsx"));
    answers.Expect("QFileDialog", [workbook](QWidget* modal) { return ChooseFile(modal, workbook); });
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    // The result is offered for export once its page has come in whole.
    ASSERT_TRUE(WaitUntil([result] { return result->IsCommandEnabled(CDockQueryResult::kCmdExport); }));
    result->OnCommand(CDockQueryResult::kCmdExport);
    ASSERT_TRUE(WaitUntil([this] { return answers.Pending().isEmpty(); }))
        << answers.Pending().join(u',').toStdString() << answers.unexpected.join(u'\n').toStdString();
    const XlsxTest::Workbook book = XlsxTest::Read(workbook);
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(int(book.cells.size()), 1 + shownRows());
    EXPECT_EQ(book.cells[1][3], result->GetList()->GetItemText(0, 3));

    // Printed as the program prints a list, to a PDF file.
    // Printed into a folder of this run's own (the executable may run twice at once), then kept to look at.
    QTemporaryDir own;
    const QString pdfPath = own.filePath(QStringLiteral("8-daily-report.pdf"));
    {
        QueryResultPrintList printed(*result);
        EXPECT_EQ(printed.RowCount(), shownRows());
        QPdfWriter pdf(pdfPath);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        ListPrintJob job(printed, PrintSettings(), QDateTime::currentDateTime());
        EXPECT_GE(job.PrintAll(pdf), 1);
    }
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfFile.read(5), QByteArray("%PDF-"));
    QDir().mkpath(TestOutputDir() + QStringLiteral("/road"));
    QFile::remove(TestOutputDir() + QStringLiteral("/road/8-daily-report.pdf"));
    QFile::copy(pdfPath, TestOutputDir() + QStringLiteral("/road/8-daily-report.pdf"));
    op->Switch(kAccess);
}

// 9: shut down and start again: everything is still there.
void Road::Restart()
{
    StepClock clock("9 restart");
    StopProgram();
    // A restart is a new process: this test program runs its restart case on the same folder.
    QFile handOver(copy.File(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&handOver);
    out << controllerNames.join(u'\t') << '\n';
    for (const auto& [place, layout] : layouts)
        out << place.first << ' ' << place.second << ' ' << LayoutText(layout) << '\n';
    handOver.close();
    testsupport::ChildOptions options;
    options.environment.insert(kFolderVariable, copy.Path());
    options.mergeErrors = true;
    options.timeoutMs = kWaitMs * 2;
    const testsupport::ChildRun restarted =
        testsupport::RunChild(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=RoadRestart.*")},
                              options);
    const QByteArray& output = restarted.output;
    ASSERT_TRUE(restarted.finished) << restarted.why.toStdString() << output.toStdString();
    EXPECT_FALSE(restarted.crashed) << output.toStdString();
    EXPECT_EQ(restarted.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The restart of the road, run by the road in a process of its own on the road's folder: the
// program starts again with the new password, and everything is still there.
TEST(RoadRestart, DISABLED_EverythingIsStillThere)
{
    const QString folder = qEnvironmentVariable(qPrintable(kFolderVariable));
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the road";
    const QString previous = ProgramFolder();
    SetProgramFolder(folder);
    QFile handOver(QDir(folder).filePath(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&handOver);
    const QStringList controllerNames = in.readLine().split(u'\t');
    {
        ModalAnswers answers;
        ProgramRun run(folder);
        answers.Expect("CDlgLogin", LogInWith(kPassword));
        ASSERT_EQ(run.App().InitInstance(), 1) << answers.unexpected.join(u'\n').toStdString();
        run.Frame()->showNormal();
        run.Frame()->resize(1280, 800);
        QApplication::processEvents();
        Operator op(run);
        EXPECT_EQ(run.App().ActiveSubSystem()->GetSystemID(), kAccess);
        ASSERT_NE(op.Open(kControllerSite), nullptr);
        for (const QString& name : controllerNames)
            EXPECT_TRUE(op.ItemTexts().contains(name)) << name.toStdString();
        EXPECT_FALSE(op.Site()->HelpWebPane()->IsDisplay()) << "the hidden help pane stays hidden";
        EXPECT_GT(ColourCount(op.Shot(QStringLiteral("9-restart.png"))), 8);
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().split(u' ');
            if (fields.size() != 3)
                continue;
            op.Switch(fields[0].toInt());
            ASSERT_NE(op.Open(fields[1].toInt()), nullptr) << fields[1].toStdString();
            EXPECT_EQ(LayoutText(LayoutOf(op.Site(), run.Frame())), fields[2]) << "site " << fields[1].toStdString();
        }
        // The records of the road are all still there.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
                  kTypedHolders + kImportedHolders);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM AttResult")), 0);
        answers.Expect("CDlgDatabaseBackup", DeclineBackup);
        run.ShutDown();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
    }
    SetProgramFolder(previous);
}


} // namespace road
