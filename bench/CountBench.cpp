// quentil_count_bench: the attendance count over a generated month, in a database of its own.
//   quentil_count_bench [--employees N] [--days D] [--extended] [--workers W]
// Every employee has a shift plan with a two-segment day rule on every day and four reader punches
// a day. Prints the time the fill took and the wall and CPU time of CountResult, with rows written
// per second. --workers sets the number of workers (default: one per usable processor). With KEEP
// set in the environment the temporary program folder (and its database) stays.
#include "CountFill.h"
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int employees = kDefaultEmployees;
    int days = kDefaultDays;
    bool extended = false;
    int workers = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--employees") && i + 1 < argc) {
            employees = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--days") && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--extended")) {
            extended = true;
        } else if (!std::strcmp(argv[i], "--workers") && i + 1 < argc) {
            workers = std::atoi(argv[++i]);
        } else {
            std::printf("quentil_count_bench [--employees N (%d)] [--days D (%d)] [--extended] [--workers W]\n",
                        kDefaultEmployees, kDefaultDays);
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    QTemporaryDir folder;
    folder.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
    if (qEnvironmentVariableIsSet("KEEP"))
        std::printf("folder %s\n", qPrintable(folder.path()));
    SetProgramFolder(folder.path());

    auto start = Clock::now();
    FillCountMonth(employees, days, kFirstDay);
    std::printf("fill: %d employees x %d days, %d punches: %.2f s\n", employees, days, employees * days * 4,
                SecondsSince(start));
    if (extended) {
        CDataBase db;
        db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        db.Excute(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1, ShiftDayOTFlag = 1"));
    }

    start = Clock::now();
    const double cpuStart = CpuSeconds();
    CAtServer server;
    server.SetCountWorkers(workers);
    const int rc = server.CountResult(nullptr, nullptr, 1, {}, kFirstDay, kFirstDay.addDays(days - 1));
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
