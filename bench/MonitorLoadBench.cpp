// monitor_load: live monitoring of 32 simulated D-family controllers on loopback TCP while cards
// are presented at 200 events a second in all for 60 seconds (by default), into a fresh database.
//   monitor_load [--controllers N] [--rate EVENTS_PER_SECOND] [--seconds S]
// It prints the events presented, stored (EventRecordRT) and listed, the longest time the
// user-interface thread went without serving its timer, and the time from a card's presentation
// to its row in the live list (median, p99, largest). Goals: every event stored and listed; the
// user-interface thread never blocked over 50 ms; p99 of the hand-off under 200 ms.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/service/AcServer.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultControllers = 32;
constexpr int kDefaultRate = 200;
constexpr int kDefaultSeconds = 60;
// Goes with the "VN-610" model given to the simulated device: the stored row and the device have
// to describe the same controller.
constexpr quint32 kTypeVN610 = 0x10222;
// Event i carries card 5000000 + i, so a listed row's card number leads straight back to its index
// in sent.
constexpr uint64_t kFirstCard = 5000000;
constexpr int kCodeGranted = 2;
constexpr int kTickMs = 5;
constexpr qint64 kBlockGoalMs = 50;
constexpr double kHandOffGoalMs = 200;
// Used twice: the longest wait for all controllers to become monitored, and the extra time for the
// last rows to arrive after the planned seconds.
constexpr int kDrainMs = 10000;

class SilentSound : public ISoundSink {
public:
    void Play(MonitorSound) override {}
};

// Takes a copy, so sorting leaves the caller's order alone. The rank is rounded to the nearest
// index: for 12000 values, 0.99 gives 11879.51, so index 11879, and 1.0 gives the last, 11999. An
// empty set gives 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int controllers = kDefaultControllers;
    int rate = kDefaultRate;
    int seconds = kDefaultSeconds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--controllers") == 0 && i + 1 < argc)
            controllers = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else {
            std::printf("usage: monitor_load [--controllers N] [--rate EVENTS_PER_SECOND] [--seconds S]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));

    ctrlsim::ControllerSim sim;
    std::vector<int> endpoints;
    std::vector<MonitorTarget> targets;
    CAcServer server;
    for (int c = 0; c < controllers; ++c) {
        const int ep = sim.AddTcpEndpoint();
        ctrlsim::SimController device;
        device.address = 1;
        device.password = GetCommPassword();
        device.model = *ctrlsim::FindModel("VN-610");
        sim.AddController(ep, device);
        endpoints.push_back(ep);
        CControllerData row;
        row.CtrlName = QStringLiteral("C%1").arg(c + 1);
        row.CtrlType = kTypeVN610;
        row.DoorNum = 2;
        row.CommMode = 1;
        row.CommString = QStringLiteral("127.0.0.1");
        row.CommData2 = sim.Port(ep);
        row.CommAddress = 1;
        if (server.CtrlAdd(row) < 0) {
            std::printf("cannot store controller %d\n", c + 1);
            return 1;
        }
        MonitorTarget t;
        t.ctrlId = row.CtrlID;
        targets.push_back(t);
    }

    CAcDockEventList events;
    CAcDockAlarmList alarms;
    SilentSound sound;
    // Declared after the lists and the sound it is given pointers to, so it is destroyed before
    // them.
    MonitorEngine engine(MonitorVariant::List, nullptr);
    engine.SetLists(&events, &alarms);
    engine.SetSound(&sound);
    engine.SetReport([](const QString&, uint32_t) {});

    const int total = rate * seconds;
    // Sized in full before the feeder starts, so the vector never reallocates while one thread
    // writes and another reads. sentLock guards the elements.
    std::vector<Clock::time_point> sent(static_cast<size_t>(total));
    std::vector<double> handOffMs;
    handOffMs.reserve(size_t(total));
    std::mutex sentLock;
    int listed = 0;
    // Each new row: the card number says which presentation it was.
    QObject::connect(&events.Model(), &QAbstractItemModel::rowsInserted, [&] {
        // Reads only the top row, which gives the right card as long as each signal stands for one
        // row inserted at the top.
        const uint64_t card = events.Model().Text(0, EventColumn::kCard).toULongLong();
        // Skips rows whose card is not from this run and keeps the index into sent within bounds:
        // by default cards 5000000 to 5011999 pass.
        if (card < kFirstCard || card >= kFirstCard + uint64_t(total))
            return;
        std::lock_guard lock(sentLock);
        handOffMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent[size_t(card - kFirstCard)]).count());
        ++listed;
    });

    // The longest gap between the user-interface thread's timer ticks.
    QElapsedTimer sinceTick;
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 longestGap = 0;
    int longGaps = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            longestGap = std::max(longestGap, sinceTick.elapsed());
            if (sinceTick.elapsed() > kBlockGoalMs) {
                ++longGaps;
                std::printf("  a gap of %lld ms at %.1f s (%d rows listed)\n", static_cast<long long>(sinceTick.elapsed()),
                            double(sinceStart.elapsed()) / 1000, listed);
            }
        }
        sinceTick.restart();
    });

    if (!engine.Start(targets)) {
        std::printf("the monitor did not start\n");
        return 1;
    }
    QElapsedTimer waiting;
    waiting.start();
    // The main thread has to keep serving events while it waits, as the timers and queued calls of
    // this thread run only from here.
    while (int(engine.Monitored().size()) < controllers && waiting.elapsed() < kDrainMs)
        app.processEvents(QEventLoop::AllEvents, 20);
    if (int(engine.Monitored().size()) < controllers) {
        std::printf("only %d of %d controllers are monitored\n", int(engine.Monitored().size()), controllers);
        return 1;
    }
    // Started only once every controller is monitored, so that the work of connecting does not
    // count as a gap.
    tick.start(kTickMs);

    // Cards at a steady rate, round the controllers, from a thread of their own.
    std::atomic<bool> feeding{true};
    // A separate thread keeps the pace even when the user-interface thread is blocked, which is
    // the very delay being measured.
    std::thread feeder([&] {
        const auto start = Clock::now();
        for (int i = 0; i < total; ++i) {
            // Each due time is counted from the fixed start, so a late event does not push back
            // the ones after it: at 200 a second event 3 is due at 15000 us. The 64-bit cast
            // matters, since i * 1000000 passes the int range from i = 2148.
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 1000000 / rate));
            {
                std::lock_guard lock(sentLock);
                // Stamped before the card is presented, so the time is there when the row arrives.
                // The lock is released before the presentation, so the row handler does not wait
                // for the simulator.
                sent[size_t(i)] = Clock::now();
            }
            // Goes round the controllers, and the argument after the 1 changes with each full
            // round: with 32 controllers, events 0 to 31 pass 1, 32 to 63 pass 2, and 64 passes 1
            // again.
            sim.PresentCardAt(endpoints[size_t(i % controllers)], 1, 1 + i / controllers % 2, kFirstCard + uint64_t(i),
                              kCodeGranted);
        }
        feeding = false;
    });
    const auto began = Clock::now();
    // No time limit applies while the feeder runs. After that the loop ends when every row is
    // listed or, by default, 70 s after it began, so a lost event cannot hold it forever.
    while (feeding || (listed < total && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()
                                             < qint64(seconds) * 1000 + kDrainMs))
        app.processEvents(QEventLoop::AllEvents, 20);
    feeder.join();
    // The timer stops first, so that waiting for the engine to end is not taken for a blocked
    // thread. The stored rows are counted only after WaitEnded.
    tick.stop();
    engine.Stop();
    engine.WaitEnded();

    CDataBase db;
    db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
    db.Query(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT"));
    // Without a result the count is -1, which can never equal total, so the run fails.
    const int stored = db.HasData() ? db.GetField(0).toInt() : -1;

    const double p50 = Percentile(handOffMs, 0.5), p99 = Percentile(handOffMs, 0.99), worst = Percentile(handOffMs, 1.0);
    // listed counts the insertions seen during the run, while Count() is what the list holds now;
    // the two can differ.
    std::printf("controllers %d, %d events/s for %d s: presented %d, stored %d, listed %d (list keeps %d)\n", controllers,
                rate, seconds, total, stored, listed, events.Model().Count());
    std::printf("user-interface thread: longest gap between %d ms ticks %lld ms (goal under %lld ms: %s)\n", kTickMs,
                static_cast<long long>(longestGap), static_cast<long long>(kBlockGoalMs),
                longestGap <= kBlockGoalMs ? "met" : "missed");
    std::printf("gaps over %lld ms: %d\n", static_cast<long long>(kBlockGoalMs), longGaps);
    std::printf("card to listed row: median %.1f ms, p99 %.1f ms, largest %.1f ms (goal p99 under %.0f ms: %s)\n", p50, p99,
                worst, kHandOffGoalMs, p99 < kHandOffGoalMs ? "met" : "missed");
    // Exact equality, so a surplus fails as well as a loss. It also covers a run with nothing
    // listed, where the percentiles are 0 and would meet their goal.
    const bool all = stored == total && listed == total;
    std::printf("every event stored and listed: %s\n", all ? "yes" : "no");
    return all && longestGap <= kBlockGoalMs && p99 < kHandOffGoalMs ? 0 : 1;
}
