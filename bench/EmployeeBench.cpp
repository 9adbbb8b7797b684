// employee_bench: the employee list and the employee import over generated databases.
//   employee_bench [--employees N] [--stored M] [--rows R] [--runs K]
// List: N employees (19,000) with a card each, in 20 departments; a page of 500 (first, middle
// and last) and page size 0 (every row on one page), each through CAcServer::EmployeeList with
// the rows copied out as the pane's row callback does. Import: R rows (10,000) with a card each
// onto M stored employees (9,000), from a sheet in memory. Best and median of K runs.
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
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ");
    Run(db, QStringLiteral("DELETE FROM Card"));
    Run(db, QStringLiteral("DELETE FROM Employee"));
    Run(db, QStringLiteral("DELETE FROM Department"));
    Run(db, numbers + QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) SELECT i + 1, 'Department ' || i FROM n"),
        {20});
    Run(db, numbers + QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID, Birthday, EmployeesID)"
                                     " SELECT i, 'Employee ' || i, 'E' || i, i % 20 + 1, '1980-01-01 00:00:00', 1 FROM n"),
        {employees});
    Run(db, numbers + QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, AddTime) "
                                     "SELECT 100000 + i, 0, i, '2026-01-01 00:00:00' FROM n"),
        {employees});
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

void Report(const char* name, std::vector<double> times, const char* extra)
{
    std::sort(times.begin(), times.end());
    std::printf("%-40s %-22s best %8.1f ms  median %8.1f ms\n", name, extra, times.front(), times[times.size() / 2]);
}

int CollectRow(void* context, CEmployeeData& row)
{
    static_cast<std::vector<CEmployeeData>*>(context)->push_back(row);
    return 0;
}

void MeasureList(const char* name, int page, int pageSize, int runs)
{
    std::vector<double> times;
    std::vector<CEmployeeData> rows;
    for (int r = 0; r < runs; ++r) {
        rows.clear();
        CEmployeeFilter all;
        all.State = -1;
        const auto start = Clock::now();
        const int result = CAcServer().EmployeeList(page, pageSize, CollectRow, &rows, &all);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (result < 0) {
            std::fprintf(stderr, "%s: list failed with %d\n", name, result);
            std::exit(1);
        }
    }
    const QByteArray extra = QStringLiteral("%1 rows").arg(rows.size() - 1).toUtf8();
    Report(name, times, extra.constData());
}

class QuietReport : public employee_import::ImportReport {
public:
    void toTop() override {}
    void line(const QString&, uint32_t) override {}
    employee_import::Answer ask(const QString&) override { return employee_import::Answer::No; }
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
        Fill(stored);
        employee_import::MemorySheetSource sheet;
        sheet.addSheet(QStringLiteral("Staff"), sheetRows);
        QuietReport report;
        std::atomic<int> stop{0};
        const auto start = Clock::now();
        outcome = employee_import::RunEmployeeImport(settings, sheet, stop, report);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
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
    int employees = 19000, stored = 9000, rows = 10000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        int* target = !std::strcmp(argv[i], "--employees") ? &employees
                      : !std::strcmp(argv[i], "--stored")  ? &stored
                      : !std::strcmp(argv[i], "--rows")    ? &rows
                      : !std::strcmp(argv[i], "--runs")    ? &runs
                                                           : nullptr;
        if (!target || i + 1 >= argc) {
            std::printf("employee_bench [--employees N (19000)] [--stored M (9000)] [--rows R (10000)] [--runs K (5)]\n");
            return 0;
        }
        *target = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    Fill(employees);
    const int pages = (employees - 1) / 500 + 1;
    MeasureList("list, page of 500, first", 1, 500, runs);
    MeasureList("list, page of 500, middle", pages / 2, 500, runs);
    MeasureList("list, page of 500, last", -1, 500, runs);
    MeasureList("list, page size 0 (all)", 1, 0, runs);
    MeasureImport(stored, rows, std::min(runs, 3));
    return 0;
}
