// quentil_count_bench: the attendance count over a generated month, in a database of its own.
//   quentil_count_bench [--employees N] [--days D] [--extended]
// Every employee has a shift plan with a two-segment day rule on every day and four reader punches
// a day. Prints the time the fill took and the wall and CPU time of CountResult, with rows written
// per second. With KEEP set in the environment the temporary program folder (and its database) stays.
#include "attendance/engine/AtServer.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultEmployees = 2000;
constexpr int kDefaultDays = 31;
constexpr int kRowsPerInsert = 10;
const QDate kFirstDay(2026, 3, 1);

// CPU time of this process so far (user and system): on a shared machine it shows what the work
// itself costs, whatever else runs.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Inserts rows of `columns` values, many to a statement.
class BulkInsert {
public:
    BulkInsert(CDataBase& db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    ~BulkInsert() { Flush(); }
    void Add(const QVariantList& row)
    {
        m_params << row;
        if (++m_rows == kRowsPerInsert)
            Flush();
    }
    void Flush()
    {
        if (m_rows == 0)
            return;
        const QString one = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(m_columns - 1));
        QStringList all;
        for (int i = 0; i < m_rows; ++i)
            all << one;
        if (m_db.Excute(m_head + all.join(QStringLiteral(", ")), m_params) < 0) {
            std::fprintf(stderr, "fill failed\n");
            std::exit(1);
        }
        m_params.clear();
        m_rows = 0;
    }

private:
    CDataBase& m_db;
    QString m_head;
    int m_columns;
    QVariantList m_params;
    int m_rows = 0;
};

void Fill(int employees, int days)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    db.Excute(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
    db.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
    {
        BulkInsert people(db, QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES "), 2);
        for (int id = 0; id < employees; ++id)
            people.Add({id, QStringLiteral("Employee %1").arg(id)});
    }
    {
        QStringList columns;
        for (int d = 1; d <= 31; ++d)
            columns << QStringLiteral("D%1").arg(d);
        BulkInsert plans(db, QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES ").arg(columns.join(u',')),
                         33);
        for (int id = 0; id < employees; ++id)
            for (QDate month = kFirstDay; month <= kFirstDay.addDays(days - 1); month = month.addMonths(1)) {
                QVariantList row{id, DbDateText(month)};
                for (int d = 0; d < 31; ++d)
                    row << 1;
                plans.Add(row);
            }
    }
    {
        // In 08:5x, out 12:0x, in 13:5x, out 18:0x, the minutes spread by employee.
        BulkInsert events(db, QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) VALUES "), 5);
        const QTime times[] = {QTime(8, 50), QTime(12, 0), QTime(13, 50), QTime(18, 0)};
        for (int d = 0; d < days; ++d)  // in time order, as uploads store them
            for (int p = 0; p < 4; ++p)
                for (int id = 0; id < employees; ++id)
                    events.Add({0, id, 1, DbDateText(QDateTime(kFirstDay.addDays(d), times[p].addSecs(60 * (id % 10) + 7))), p});
    }
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int employees = kDefaultEmployees;
    int days = kDefaultDays;
    bool extended = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--employees") && i + 1 < argc) {
            employees = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--days") && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--extended")) {
            extended = true;
        } else {
            std::printf("quentil_count_bench [--employees N (%d)] [--days D (%d)] [--extended]\n", kDefaultEmployees,
                        kDefaultDays);
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    QTemporaryDir folder;
    folder.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
    if (qEnvironmentVariableIsSet("KEEP"))
        std::printf("folder %s\n", qPrintable(folder.path()));
    SetProgramFolder(folder.path());

    auto start = Clock::now();
    Fill(employees, days);
    std::printf("fill: %d employees x %d days, %d punches: %.2f s\n", employees, days, employees * days * 4,
                SecondsSince(start));
    if (extended) {
        CDataBase db;
        db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        db.Excute(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1, ShiftDayOTFlag = 1"));
    }

    start = Clock::now();
    const double cpuStart = CpuSeconds();
    const int rc = CAtServer().CountResult(nullptr, nullptr, 1, {}, kFirstDay, kFirstDay.addDays(days - 1));
    const double seconds = SecondsSince(start);
    const double cpu = CpuSeconds() - cpuStart;
    CDataBase db;
    db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
    db.Query(QStringLiteral("SELECT count(*) FROM AttResult"));
    const long rows = db.GetField(0).toLongLong();
    std::printf("count (%s mode): result %d, %ld rows in %.2f s (%.0f rows/s), cpu %.2f s\n",
                extended ? "extended" : "basic", rc, rows, seconds, rows / seconds, cpu);
    return rc < 0 ? 1 : 0;
}
