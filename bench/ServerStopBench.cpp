// server_stop_bench: how soon the stop flag ends a statement running on the database server.
//   server_stop_bench [--rounds N]
// Starts a throw-away PostgreSQL cluster, runs a 30 s statement N times (default 20), sets the stop
// flag 200 ms into each, and prints the least, middle and largest time from the flag to the
// statement's return. Exits 2 where no server programs can be run.
#include "core/db/DataBase.h"
#include "tests/support/PgTestCluster.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: server_stop_bench [--rounds N]\n");
            return 1;
        }
    }

    PgTestCluster cluster;
    QString why;
    if (!cluster.Start(why)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(why));
        return 2;
    }
    PgServerSetting setting(cluster);
    std::atomic<int> flag = 0;
    CDataBase db(&flag);
    if (db.Open(QStringLiteral("ignored"), 0, DbKind::Server) < 0) {
        std::fprintf(stderr, "cannot open the server database\n");
        return 1;
    }

    std::vector<double> taken;
    for (int round = 0; round < rounds; ++round) {
        flag = 0;
        std::atomic<int64_t> setAt = 0;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            setAt = Clock::now().time_since_epoch().count();
            flag = 1;
        });
        const int rc = db.Query(QStringLiteral("SELECT pg_sleep(30)"));
        const auto returned = Clock::now();
        stopper.join();
        if (rc != DbError::Stopped) {
            std::fprintf(stderr, "round %d: the statement returned %d, not the stop\n", round, rc);
            return 1;
        }
        taken.push_back(MsBetween(Clock::time_point(Clock::duration(setAt.load())), returned));
    }
    std::sort(taken.begin(), taken.end());
    std::printf("stop flag to return over %d statements: least %.1f ms, middle %.1f ms, largest %.1f ms\n", rounds,
                taken.front(), taken[taken.size() / 2], taken.back());
    return 0;
}
