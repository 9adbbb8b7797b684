// leave_page: pages of the leave site's record list over a generated table.
//   leave_page [--rows N (1000000)] [--employees E (1000)] [--chosen C (500)] [--runs R (5)]
// N whole-day leaves spread over a year among E employees; the leave site opens offscreen, C of
// them are chosen, and the page lists the month of today (its first page, the next one, the
// middle one and a jump to a third typed into the page box, and the last) R times each. The time
// runs from the command to the worker's end, with the rows in the list. Goal: a 200-row page under
// 100 ms. With KEEP set the temporary program folder stays.
#include "BenchProgram.h"
#include "attendance/engine/AtServer.h"
#include "attendance/ui/AtPanes.h"
#include "attendance/ui/AtSites.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/shift/AtEmployeeTreePane.h"
#include "ui/bars/PaneToolBar.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "ui/skin/Picture.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kGoalMs = 100.0;

void Run(CDataBase& db, const QString& sql, const QVariantList& params = {})
{
    if (db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

// Runs a command of the page and waits for its worker; the milliseconds until the worker ended.
double Timed(CAtRecordPageBase& page, const std::function<void()>& command)
{
    QElapsedTimer clock;
    clock.start();
    command();
    while (page.WorkerRunning() && !page.Slot().worker().HasEnded())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    while (page.WorkerRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return ms;
}

void Report(const char* what, std::vector<double> ms, int rows)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-28s rows %4d  median %7.1f ms  worst %7.1f ms  (goal < %.0f ms: %s)\n", what, rows, median,
                ms.back(), kGoalMs, median < kGoalMs ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int rows = 1000000;
    int employees = 1000;
    int chosen = 500;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        int* target = !std::strcmp(argv[i], "--rows")        ? &rows
                      : !std::strcmp(argv[i], "--employees") ? &employees
                      : !std::strcmp(argv[i], "--chosen")    ? &chosen
                      : !std::strcmp(argv[i], "--runs")      ? &runs
                                                             : nullptr;
        if (target && i + 1 < argc) {
            *target = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        std::printf("leave_page [--rows N (1000000)] [--employees E (1000)] [--chosen C (500)] [--runs R (5)]\n");
        return std::strcmp(argv[i], "--help") ? 2 : 0;
    }
    chosen = std::min(chosen, employees);
    const BenchProgram program;
    const QDate today(2026, 3, 14);
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0) {
            std::fprintf(stderr, "cannot open the database\n");
            return 1;
        }
        Run(db, QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
                               "INSERT INTO Employee (EmployeeID, EmployeeName, Code) "
                               "SELECT id, 'Employee ' || id, 'E' || id FROM n"),
            {employees});
        // Leave i: employee i mod E + 1; the k-th leave of an employee (k = i / E) on day k * 365 / (N / E)
        // of the year, so that each employee's leaves spread over the year and never clash.
        Run(db, QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
                               "INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                               "SELECT id, id % ? + 1, 0, d, d, 'generated' FROM "
                               "(SELECT id, strftime('%Y-%m-%d 00:00:00', '2026-01-01', "
                               "'+' || (((id / ?) * 365 / ?) % 365) || ' days') AS d FROM n)"),
            {rows, employees, employees, std::max(1, rows / employees)});
    }
    InstallAtPaneMaker();
    SetAtToday([today] { return today; });
    QWidget window;
    window.resize(1400, 800);
    window.show();
    CAtSiteLeave site;
    site.Create(&window, 0xD0010015);
    site.setGeometry(window.rect());
    site.show();
    auto* page = dynamic_cast<CAtRecordPageBase*>(site.Pane(2));
    if (!page) {
        std::fprintf(stderr, "the leave site has no record page\n");
        return 1;
    }
    // The employee tree's first load.
    while (!page->Employees() || page->Employees()->WorkerRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    std::vector<at_records::ChosenEmployee> people;
    for (int id = 1; id <= chosen; ++id)
        people.push_back({id, QStringLiteral("Employee %1").arg(id), QStringLiteral("E%1").arg(id)});
    // A page typed into the page box, then Go.
    auto go = [&](int number) {
        if (auto* box = qobject_cast<QLineEdit*>(page->PageBar().GetCtrlByID(19)))
            box->setText(QString::number(number));
        page->OnCmdMsg(20);
    };
    std::vector<double> first, next, middle, jump, last;
    for (int run = 0; run < runs; ++run) {
        first.push_back(Timed(*page, [&] { page->SetChosen(people); }));
        next.push_back(Timed(*page, [&] { page->OnCmdMsg(17); }));
        middle.push_back(Timed(*page, [&] { go(std::max(1, page->TotalPages() / 2)); }));
        jump.push_back(Timed(*page, [&] { go(std::max(1, page->TotalPages() / 3)); }));
        last.push_back(Timed(*page, [&] { page->OnCmdMsg(18); }));
    }
    // The service's part: the same pages listed without the page (and its worker).
    QVector<int> ids;
    for (const auto& e : people)
        ids << e.id;
    auto service = [&](int number) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            std::atomic<int> stop{0};
            CAtServer server(&stop);
            server.LeaveList(QDateTime(page->From(), QTime(0, 0)), QDateTime(page->To(), QTime(0, 0)), ids, number,
                             page->PageSize(), [](void*, CLeave1&, int, int) { return 0; }, nullptr);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        return ms;
    };
    const std::vector<double> serviceFirst = service(1);
    const std::vector<double> serviceMiddle = service(std::max(1, page->TotalPages() / 2));
    const std::vector<double> serviceLast = service(-1);
    const int shown = page->List().GetItemCount();
    std::printf("%d leaves, %d employees, %d chosen, %s to %s: %d pages of %d\n", rows, employees, chosen,
                qPrintable(page->From().toString(Qt::ISODate)), qPrintable(page->To().toString(Qt::ISODate)),
                page->TotalPages(), page->PageSize());
    Report("first page (choose)", first, page->PageSize());
    Report("next page", next, page->PageSize());
    Report("middle page (typed)", middle, page->PageSize());
    Report("jump to a third (typed)", jump, page->PageSize());
    Report("last page", last, shown);
    Report("service alone, first page", serviceFirst, page->PageSize());
    Report("service alone, middle page", serviceMiddle, page->PageSize());
    Report("service alone, last page", serviceLast, shown);
    return 0;
}
