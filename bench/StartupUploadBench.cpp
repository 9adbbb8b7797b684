// startup_upload: the start-up upload dialog over 4 simulated D-family controllers on loopback
// TCP with 25,000 events each (by default), into a fresh database.
//   startup_upload [--controllers N] [--events N]
// It prints the whole run's wall time, the wire time alone (the same batches read straight
// through the controller library), the rows stored per second beside the wire time, and the
// longest time the user-interface thread went without serving its timer while the dialog ran.
// Goals: 20,000 rows/s beside the wire time; the user-interface thread never blocked over 50 ms.
#include "access/service/AcServer.h"
#include "access/transfer/DlgStartup.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/controller/ControllerSim.h"
#include "UploadBenchSupport.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace upload_bench;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultControllers = 4;
constexpr int kDefaultEvents = 25000;
constexpr int kHolders = 2000;
constexpr uint32_t kFirstCard = 30000000;
constexpr int kCodeCard = 2;
constexpr int kTickMs = 5;
constexpr double kRowsGoal = 20000;
constexpr qint64 kBlockGoalMs = 50;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::vector<std::vector<uint8_t>> DeviceEvents(int events, int controller)
{
    std::vector<std::vector<uint8_t>> records;
    records.reserve(size_t(events));
    for (int i = 0; i < events; ++i) {
        const uint64_t card = kFirstCard + uint64_t((i + controller) % kHolders);
        const int second = i % 60, minute = i / 60 % 60, hour = i / 3600 % 24, day = 1 + i / 86400 % 28;
        records.push_back(ctrlsim::DEventBytes(card, 1 + i % 2, kCodeCard, 0, 1, day, hour, minute, second));
    }
    return records;
}




} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int controllers = kDefaultControllers;
    int events = kDefaultEvents;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--controllers") == 0 && i + 1 < argc)
            controllers = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc)
            events = std::max(1, std::atoi(argv[++i]));
        else {
            std::printf("usage: startup_upload [--controllers N] [--events N]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));

    ctrlsim::ControllerSim sim;
    std::vector<CControllerData> records;
    std::vector<int> endpoints;
    for (int n = 0; n < controllers; ++n) {
        int endpoint = -1;
        records.push_back(AddController(sim, QStringLiteral("Bench %1").arg(n + 1), endpoint));
        endpoints.push_back(endpoint);
        if (records.back().CtrlID < 0) {
            std::printf("could not prepare the database\n");
            return 1;
        }
    }
    if (!FillHolders(kHolders, kFirstCard)) {
        std::printf("could not prepare the database\n");
        return 1;
    }
    const auto fill = [&] {
        for (int n = 0; n < controllers; ++n) {
            auto held = DeviceEvents(events, n);
            // The run after the wire-only read comes on new connections, which read from the oldest.
            sim.Update(endpoints[size_t(n)], 1, [&](ctrlsim::SimController& c) { c.events.records = std::move(held); });
        }
    };

    // The wire alone.
    fill();
    auto start = Clock::now();
    int read = 0;
    for (const CControllerData& c : records)
        read += std::max(0, ReadWire(c));
    const double wireSeconds = Seconds(start);

    // The dialog, with the user-interface thread's longest gap between timer ticks.
    fill();
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    CAcDlgStartup dialog(1);
    start = Clock::now();
    sinceTick.start();
    tick.start(kTickMs);
    dialog.exec();
    tick.stop();
    const double runSeconds = Seconds(start);
    const int stored = StoredRows();
    const double storeSeconds = std::max(1e-6, runSeconds - wireSeconds);
    const double rowsPerSecond = stored / storeSeconds;

    std::printf("controllers: %d, events each: %d, result %d\n", controllers, events, dialog.Result());
    std::printf("whole run: %d rows in %.2f s = %.0f rows/s\n", stored, runSeconds, stored / runSeconds);
    std::printf("wire alone: %d records in %.2f s\n", read, wireSeconds);
    std::printf("beside the wire: %.2f s = %.0f rows/s (goal %.0f)\n", storeSeconds, rowsPerSecond, kRowsGoal);
    std::printf("longest user-interface gap: %lld ms (goal under %lld ms; timer every %d ms)\n",
                static_cast<long long>(longestGap), static_cast<long long>(kBlockGoalMs), kTickMs);
    const bool met = stored == controllers * events && rowsPerSecond >= kRowsGoal && longestGap <= kBlockGoalMs;
    std::printf("%s\n", met ? "goals met" : "goals NOT met");
    return stored == controllers * events ? 0 : 1;
}
