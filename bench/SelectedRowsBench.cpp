// selected_rows_bench: the walks over selected rows as the operator runs them, offscreen, through
// the panes' own commands on a database it fills: the card pane shows every card on one page,
// Select All, then Delete Card, for 1,000 and 10,000 cards (cards a second and the time per
// card); Select All and Invert Select on a page of 65,536 cards; Report Lost over 10,000 cards;
// the employee pane's Delete Employee over 10,000 employees.
//   selected_rows_bench [--sizes 1000,10000] [--full 65536] [--rows 10000] [--bound S]
// Goals: at least 500 cards a second for 10,000 cards; the time per card at 10,000 within 1.5
// times that at 1,000; Select All and each Invert Select on the full page under 1 s. A walk still
// running after S seconds (600) is stopped and its rate is that of the rows it did. Exits
// non-zero when a goal is missed. With KEEP set the temporary program folder stays.
#include "BenchProgram.h"
#include "access/personnel/card/CardPane.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/personnel/frame/PageSizeSetting.h"
#include "access/service/ModifyFlag.h"
#include "access/shell/AcSites.h"
#include "core/PropertiesManager.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include "BenchApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kCardSite = 13;
constexpr int kEmployeeSite = 15;
constexpr double kRateGoal = 500.0;       // cards a second at 10,000
constexpr double kGrowthGoal = 1.5;       // time per card at 10,000 over that at 1,000
constexpr double kSelectGoalSeconds = 1.0;

bool g_goalsMet = true;

void Run(const QString& sql, const QVariantList& params = {})
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "selected_rows_bench: failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

int Count(const QString& sql)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.Query(sql) < 0 || !db.HasData())
        return -1;
    return db.GetField(0).toInt();
}

const QString kNumbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");

// Cards 1..count without owners, valid.
void FillCards(int count)
{
    Run(QStringLiteral("DELETE FROM Card"));
    Run(kNumbers + QStringLiteral("INSERT INTO Card (CardLow, CardHigh, CardState, AddTime, AddNum) "
                                  "SELECT i, 0, 0, '2026-12-01 08:00:00', i FROM n"),
        {count});
}

// Employees 1..count that left and were removed from the controllers: the ones Delete takes.
void FillEmployees(int count)
{
    Run(QStringLiteral("DELETE FROM Employee"));
    Run(kNumbers + QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) "
                                  "SELECT i, printf('Employee %05d', i), printf('E%05d', i), ? FROM n"),
        {count, ModifyFlagRule::EmployeeRemoved});
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Serves the pane's worker until it has been collected; past the bound the walk is stopped as
// the operator's Stop does (the flag) and true is returned.
bool WaitForWalk(RecordPaneBase& pane, double boundSeconds)
{
    QElapsedTimer timer;
    timer.start();
    bool stopped = false;
    while (pane.Slot().busy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!stopped && Seconds(timer) > boundSeconds) {
            pane.SetStop(1);
            stopped = true;
        }
    }
    QApplication::processEvents();
    return stopped;
}

// Opens a site and lets its first page load; every row on one page.
std::unique_ptr<CAcSite> OpenSite(int siteId)
{
    std::unique_ptr<CAcSite> site = CreateAcSite(siteId);
    site->resize(1000, 700);
    if (!site || site->Create(nullptr, siteId) != 1) {
        std::fprintf(stderr, "selected_rows_bench: site %d did not open\n", siteId);
        std::exit(1);
    }
    site->show();
    auto* pane = dynamic_cast<RecordPaneBase*>(site->Pane(1));
    WaitForWalk(*pane, 1e9);
    return site;
}

// Reads the page again (Refresh) and waits for it; the rows it shows.
int Reload(RecordPaneBase& pane)
{
    pane.OnCmdMsg(pane.RefreshCommand());
    WaitForWalk(pane, 1e9);
    return pane.Root()->childCount();
}

// The right click that opens the menu: it selects the first row and puts the caret on it.
void RightClickFirstRow(RecordPaneBase& pane)
{
    CMultiTree& list = pane.Tree();
    QTreeWidgetItem* first = pane.Root()->childCount() > 0 ? pane.Root()->child(0) : nullptr;
    if (!first)
        return;
    list.scrollToItem(first);
    const QPoint at = list.visualItemRect(first).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
}

// A command of the context menu, after the right click that opens it.
double TimeCommand(RecordPaneBase& pane, unsigned command)
{
    RightClickFirstRow(pane);
    QElapsedTimer timer;
    timer.start();
    pane.OnCmdMsg(command);
    QApplication::processEvents();
    return Seconds(timer);
}

struct WalkRun {
    int rows = 0;         // rows the walk took
    int done = 0;         // rows it did
    double seconds = 0;
    bool stopped = false;
    double rate() const { return seconds > 0 ? done / seconds : 0; }
    double msPerRow() const { return done > 0 ? seconds * 1000 / done : 0; }
};

WalkRun TimeWalk(RecordPaneBase& pane, unsigned command, double bound, const std::function<int()>& doneCount)
{
    WalkRun run;
    RightClickFirstRow(pane);
    run.rows = pane.SelectedCount();
    QElapsedTimer timer;
    timer.start();
    pane.OnCmdMsg(command);
    run.stopped = WaitForWalk(pane, bound);
    run.seconds = Seconds(timer);
    run.done = doneCount();
    return run;
}

void PrintWalk(const char* what, const WalkRun& run)
{
    std::printf("%-36s %6d rows  %6d done  %8.2f s  %8.1f rows/s  %7.3f ms a row%s\n", what, run.rows, run.done,
                run.seconds, run.rate(), run.msPerRow(), run.stopped ? "  (stopped at the bound)" : "");
    std::fflush(stdout);
}

void Goal(const char* what, bool met)
{
    std::printf("  goal %-62s %s\n", what, met ? "met" : "MISSED");
    std::fflush(stdout);
    g_goalsMet = g_goalsMet && met;
}

// Answers every box the walks ask with its first button (Yes, OK).
class FirstButtonAnswers : public QObject {
public:
    FirstButtonAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto* box = dynamic_cast<CExMessageBox*>(QApplication::activeModalWidget()))
                box->Button(0)->click();
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

std::vector<int> ParseSizes(const char* text)
{
    std::vector<int> sizes;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.push_back(part.toInt());
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    std::vector<int> sizes{1000, 10000};
    int full = 65536;
    int rows = 10000;
    double bound = 600;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else if (!std::strcmp(argv[i], "--full") && i + 1 < argc) {
            full = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
            rows = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--bound") && i + 1 < argc) {
            bound = std::atof(argv[++i]);
        } else {
            std::printf("selected_rows_bench [--sizes 1000,10000] [--full 65536] [--rows 10000] [--bound S (600)]\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    const BenchProgram program;
    g_property.Initialize(QDir(ProgramFolder()).filePath(QStringLiteral("profile.xml")));
    // An operator is logged in: every row's log entry is written.
    g_user.m_nUserID = 1;
    g_user.m_strUserName = QStringLiteral("Administrator");
    // Every card and employee on one page.
    record_frame::PageSizeSetting{QStringLiteral("AcCardEdit"), card_rules::kPageSizeCap}.write(0);
    record_frame::PageSizeSetting{QStringLiteral("AcEmployeeEdit"), employee_pane::kPageSizeCap}.write(0);
    std::printf("selected_rows_bench on %u cores\n", std::thread::hardware_concurrency());
    FirstButtonAnswers answers;

    FillCards(0);
    std::unique_ptr<CAcSite> cardSite = OpenSite(kCardSite);
    auto& cards = *dynamic_cast<CAcDockCardPane*>(cardSite->Pane(1));

    std::vector<WalkRun> deletes;
    for (int size : sizes) {
        FillCards(size);
        const int shown = Reload(cards);
        const double select = TimeCommand(cards, CListPaneShell::kCmdSelectAll);
        std::printf("card list of %d rows: Select All %.3f s, %d selected\n", shown, select, cards.SelectedCount());
        const WalkRun run = TimeWalk(cards, CAcDockCardPane::kCmdDeleteCard, bound,
                                     [size] { return size - Count(QStringLiteral("SELECT COUNT(*) FROM Card")); });
        PrintWalk(qPrintable(QStringLiteral("Delete Card, %1 selected").arg(size)), run);
        deletes.push_back(run);
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] >= 10000)
            Goal(qPrintable(QStringLiteral("Delete Card of %1: at least %2 cards/s").arg(sizes[i]).arg(kRateGoal)),
                 !deletes[i].stopped && deletes[i].rate() >= kRateGoal);
    }
    if (sizes.size() >= 2) {
        const double growth = deletes.back().msPerRow() / std::max(1e-9, deletes.front().msPerRow());
        std::printf("time per card at %d over that at %d: %.2f\n", sizes.back(), sizes.front(), growth);
        Goal(qPrintable(QStringLiteral("time per card at %1 within %2x that at %3").arg(sizes.back()).arg(kGrowthGoal).arg(sizes.front())),
             growth <= kGrowthGoal);
    }

    if (full > 0) {
        FillCards(full);
        const int shown = Reload(cards);
        const double all = TimeCommand(cards, CListPaneShell::kCmdSelectAll);
        const int allCount = cards.SelectedCount();
        const double none = TimeCommand(cards, CListPaneShell::kCmdSelectInvert);
        const int noneCount = cards.SelectedCount();
        const double again = TimeCommand(cards, CListPaneShell::kCmdSelectInvert);
        const int againCount = cards.SelectedCount();
        std::printf("page of %d rows: Select All %.3f s (%d selected), Invert Select %.3f s (%d), Invert Select %.3f s (%d)\n",
                    shown, all, allCount, none, noneCount, again, againCount);
        Goal("Select All on the full page under 1 s", all < kSelectGoalSeconds && allCount == shown);
        // The right click before the second Invert Select selects the first row, which it leaves.
        Goal("Invert Select on the full page under 1 s, each way",
             none < kSelectGoalSeconds && again < kSelectGoalSeconds && noneCount == 0 && againCount == shown - 1);
    }

    if (rows > 0) {
        FillCards(rows);
        Reload(cards);
        TimeCommand(cards, CListPaneShell::kCmdSelectAll);
        const WalkRun lost = TimeWalk(cards, CAcDockCardPane::kCmdReportLost, bound, [] {
            return Count(QStringLiteral("SELECT COUNT(*) FROM Card WHERE CardState = 1"));
        });
        PrintWalk(qPrintable(QStringLiteral("Report Lost, %1 selected").arg(rows)), lost);
        cardSite->DestroySite();
        cardSite.reset();

        FillEmployees(rows);
        std::unique_ptr<CAcSite> employeeSite = OpenSite(kEmployeeSite);
        auto& employees = *dynamic_cast<CAcDockEmployeePane*>(employeeSite->Pane(1));
        // The filter dialog's answer "left employees": the only ones Delete takes.
        CEmployeeFilter left = employees.Filter();
        left.State = 1;
        employees.TakeFilter(left, 1);
        WaitForWalk(employees, 1e9);
        TimeCommand(employees, CListPaneShell::kCmdSelectAll);
        const WalkRun removed = TimeWalk(employees, employee_pane::Command::Delete, bound, [rows] {
            return rows - Count(QStringLiteral("SELECT COUNT(*) FROM Employee"));
        });
        PrintWalk(qPrintable(QStringLiteral("Delete Employee, %1 selected").arg(rows)), removed);
        employeeSite->DestroySite();
    }
    std::printf("%s\n", g_goalsMet ? "every goal met" : "a goal was MISSED");
    return g_goalsMet ? 0 : 1;
}
