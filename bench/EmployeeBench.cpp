// employee_bench: the employee list and the employee import over generated databases.
//   employee_bench [--employees N] [--stored M] [--rows R] [--runs K]
// List: N employees (1,000,000) with a card each, in 20 departments, every tenth one left; pages
// of 500 (the first, the middle, the last and a jump) through CAcServer::EmployeeList with the
// rows copied out as the pane's row callback does, for every employee and for the present ones
// (the pane's filter at its start), and page size 0 (every row on one page) up to 100,000
// employees. Import: R rows (10,000) with a card each onto M stored employees (9,000), from a sheet
// in memory. Best and median of K runs; goal for a page: under 100 ms.
#include "ListPageBench.h"

#include "access/personnel/employee/EmployeeImport.h"
#include "access/service/AcServer.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs one statement of the fill and ends the whole process if it fails, so callers need no check
// and no figure is ever printed for a half-filled database.
void Run(CDataBase& db, const QString& sql, const QVariantList& params = {})
{
    if (db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

// n employees with ids 0..n-1, a card each (cards 100000 + id).
void Fill(int employees)
{
    // Everything from the deletes to the last insert is one transaction, so a fill replaces the
    // earlier content as a whole.
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    // Yields 0 to count - 1, the count being bound to the placeholder. The first row is there
    // whatever the count, so 0 would still give one row; main keeps the counts at 1 or more.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ");
    // The tables are emptied first because the fill runs again before each import run, over
    // whatever the run before it left; the ids from 0 would otherwise collide.
    Run(db, QStringLiteral("DELETE FROM Card"));
    Run(db, QStringLiteral("DELETE FROM Employee"));
    Run(db, QStringLiteral("DELETE FROM Department"));
    Run(db, numbers + QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) SELECT i + 1, 'Department ' || i FROM n"),
        {20});
    // Department ids run from 1 to 20, hence i % 20 + 1. Employee 29, for example, goes to
    // department 10 and, as 29 % 10 is 9, gets ModifyFlag 4, the mark of one who has left.
    Run(db, numbers + QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID, Birthday, EmployeesID,"
                                     " ModifyFlag) SELECT i, 'Employee ' || i, 'E' || i, i % 20 + 1, '1980-01-01 00:00:00', 1,"
                                     " CASE WHEN i % 10 = 9 THEN 4 ELSE 0 END FROM n"),
        {employees});
    Run(db, numbers + QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, AddTime) "
                                     "SELECT 100000 + i, 0, i, '2026-01-01 00:00:00' FROM n"),
        {employees});
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

// Takes its own copy of the times, since it sorts them: the front is then the best and the middle
// element the median. Of 3 runs that is index 1, of 4 runs index 2, the upper of the two middle
// ones. The list must not be empty.
void Report(const char* name, std::vector<double> times, const char* extra)
{
    std::sort(times.begin(), times.end());
    std::printf("%-40s %-22s best %8.1f ms  median %8.1f ms\n", name, extra, times.front(), times[times.size() / 2]);
}

// Copies each row into the vector behind context, so the time of a page includes the copying a
// real caller would do.
int CollectRow(void* context, CEmployeeData& row)
{
    static_cast<std::vector<CEmployeeData>*>(context)->push_back(row);
    return 0;
}

// Fetches one page and turns it into the figures TimePage works with. The first row delivered is
// no employee: it carries the page number in DepartmentID and the number of pages in EmployeesID,
// so it is left out of the row count. If no row comes at all, page and pages are 0 and rows is -1.
list_bench::PageRun ListPage(int page, int pageSize, int state)
{
    std::vector<CEmployeeData> rows;
    CEmployeeFilter filter;
    filter.State = state;
    list_bench::PageRun run;
    run.result = CAcServer().EmployeeList(page, pageSize, CollectRow, &rows, &filter);
    run.page = rows.empty() ? 0 : rows.front().DepartmentID;
    run.pages = rows.empty() ? 0 : rows.front().EmployeesID;
    run.rows = int(rows.size()) - 1;
    return run;
}

void MeasureList(int employees, int runs)
{
    constexpr int kPageSize = 500;
    // The listed count must agree with what Fill marks as left, one in every full ten: of
    // 1,000,000 employees 900,000 are present. State -1 lists everybody, 0 only those present.
    const struct {
        const char* name;
        int state;
        int listed;
    } lists[] = {{"every employee", -1, employees}, {"present employees", 0, employees - employees / 10}};
    for (const auto& list : lists) {
        // Rounds up, so a partly filled last page counts: 900,000 rows make 1800 pages of 500, and
        // 900,001 make 1801.
        const int pages = (list.listed - 1) / kPageSize + 1;
        for (const list_bench::AskedPage& asked : list_bench::PagesToTime(pages))
            list_bench::TimePage(QStringLiteral("list, %1, page of %2, %3").arg(QLatin1String(list.name)).arg(kPageSize).arg(QLatin1String(asked.name)),
                                 runs, [&] { return ListPage(asked.page, kPageSize, list.state); });
    }
    // Page size 0 copies every employee into memory at once, so this measurement is left out for
    // larger databases.
    if (employees <= 100000)
        list_bench::TimePage(QStringLiteral("list, every employee, page size 0 (all)"), runs,
                             [] { return ListPage(1, 0, -1); });
}

// Swallows the import's messages and answers each question with No at once, so the run neither
// waits for a person nor spends time on output.
class QuietReport : public employee_import::ImportReport {
public:
    void toTop() override {}
    void line(const QString&, uint32_t) override {}
    std::optional<employee_import::Answer> ask(const QString&) override { return employee_import::Answer::No; }
    void departmentAdded(int, const QString&) override {}
};

void MeasureImport(int stored, int rows, int runs)
{
    employee_import::SheetRows sheetRows;
    for (int i = 0; i < rows; ++i)
        sheetRows << QVector<QVariant>{QStringLiteral("Imported %1").arg(i), QStringLiteral("I%1").arg(i),
                                       QStringLiteral("Department %1").arg(i % 20), qlonglong(5000000 + i),
                                       QStringLiteral("Male"), QStringLiteral("1990-01-02")};
    employee_import::ImportSettings settings;
    settings.workbook = QStringLiteral("memory");
    settings.genderWords = {QStringLiteral("Male"), QStringLiteral("Female")};
    // The numbers are sheet columns counted from 1, in the order the rows above are built; the two
    // must change together.
    CEmpImportParam& p = settings.param;
    p.SheetName = QStringLiteral("Staff");
    p.EName = 1;
    p.Code = 2;
    p.Department = 3;
    p.Card = 4;
    p.Sex = 5;
    p.Birthday = 6;
    std::vector<double> times;
    employee_import::ImportOutcome outcome;
    for (int r = 0; r < runs; ++r) {
        // Refilled before every run and outside the timed part; otherwise the second run would
        // find the codes and cards of the first already stored.
        Fill(stored);
        employee_import::MemorySheetSource sheet;
        sheet.addSheet(QStringLiteral("Staff"), sheetRows);
        QuietReport report;
        std::atomic<int> stop{0};
        const auto start = Clock::now();
        outcome = employee_import::RunEmployeeImport(settings, sheet, stop, report);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // A run that imports fewer rows than the sheet holds did less work, so its time would
        // mislead; the bench stops instead.
        if (outcome.result < 0 || outcome.imported != rows) {
            std::fprintf(stderr, "import failed: %d, %d imported\n", outcome.result, outcome.imported);
            std::exit(1);
        }
    }
    const QByteArray extra = QStringLiteral("%1 onto %2").arg(rows).arg(stored).toUtf8();
    Report("import with cards and departments", times, extra.constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int employees = 1000000, stored = 9000, rows = 10000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        // All options take a number, so one pointer serves them all. The value is raised to at
        // least 1, so --runs 0 or a word that is no number counts as 1, which keeps the list of
        // times from being empty.
        int* target = !std::strcmp(argv[i], "--employees") ? &employees
                      : !std::strcmp(argv[i], "--stored")  ? &stored
                      : !std::strcmp(argv[i], "--rows")    ? &rows
                      : !std::strcmp(argv[i], "--runs")    ? &runs
                                                           : nullptr;
        if (!target || i + 1 >= argc) {
            std::printf("employee_bench [--employees N (1000000)] [--stored M (9000)] [--rows R (10000)] [--runs K (5)]\n");
            return 0;
        }
        *target = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir folder;
    // With KEEP set the folder outlives the program and its path is printed, so the database can
    // be looked at afterwards.
    folder.setAutoRemove(!std::getenv("KEEP"));
    if (std::getenv("KEEP"))
        std::printf("database in %s\n", qPrintable(folder.path()));
    // Must come before the first Fill, because the database is opened by its bare name in the
    // current program folder.
    SetProgramFolder(folder.path());
    const auto fillStart = Clock::now();
    Fill(employees);
    std::printf("filled %d employees in %.1f s\n", employees,
                std::chrono::duration<double>(Clock::now() - fillStart).count());
    // The list is measured first, since the import refills the same tables with the smaller stored
    // count. Import runs are capped at 3, as each one also pays for a new fill.
    MeasureList(employees, runs);
    MeasureImport(stored, rows, std::min(runs, 3));
    return 0;
}
