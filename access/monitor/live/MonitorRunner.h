#pragma once

// The monitor thread: opens the chosen controllers, starts the protocol library's monitor on
// each, and waits until it is stopped, carrying out the one pending door opening. The library's
// callback copies each batch and posts it to the user-interface thread, so it never blocks and
// the batches of a controller keep their order. A stop ends the wait at once.

#include "access/monitor/live/MonitorCore.h"
#include "access/monitor/live/RemoteOpen.h"
#include "ui/panes/WorkerSlot.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// A controller to monitor: its CtrlID and, for the map monitors, the points of the map.
struct MonitorTarget {
    int ctrlId = -1;
    std::array<uint8_t, MonitorContext::kMaskCount> masks{};
};

// What the thread hands to the user-interface thread; each call is posted there as a value.
struct MonitorRunnerHost {
    QPointer<QObject> receiver;
    std::function<void(const QString& text, uint32_t colour)> report;
    // An operator log line, written beside the monitor's rows.
    std::function<void(const QString& text)> log;
    // A controller's monitor started (its context as the batches will carry it).
    std::function<void(const MonitorContext& context)> started;
    std::function<void(const MonitorContext& context, const MonitorBatch& batch)> batch;
    // The thread has ended; the contexts it monitored.
    std::function<void(int result, const std::vector<MonitorContext>& contexts)> ended;
};

class MonitorRunner {
public:
    static constexpr int kWaitMs = 500;

    MonitorRunner(MonitorRunnerHost host, PendingOpen& pending);
    ~MonitorRunner();
    MonitorRunner(const MonitorRunner&) = delete;
    MonitorRunner& operator=(const MonitorRunner&) = delete;

    // Starts the thread on the targets; false when it cannot be created.
    bool Start(std::vector<MonitorTarget> targets);
    // Ends the wait and the waits of the library at once; the thread cleans up and ends (a held
    // thread is let go after the flag is set).
    void Stop();
    // The Stop question: the thread waits before its next controller or round until Release. (Its
    // door openings pass the door command gate, which the question holds too.)
    void Hold() { m_gate.Hold(); }
    void Release() { m_gate.Release(); }
    bool WaitingAtGate() const { return m_gate.WaitingAtGate(); }
    bool Running() const { return m_thread.joinable() && !m_finished.load(); }
    bool Finished() const { return m_finished.load(); }
    // Waits for the thread (after Stop, or when it has finished).
    void Join();
    // A door opening is pending: the thread looks at once.
    void Wake();

private:
    struct Helper;
    void Run(std::vector<MonitorTarget> targets);
    int Monitor(std::vector<MonitorTarget>& targets, std::vector<std::unique_ptr<Helper>>& helpers);
    void OpenPending(std::vector<std::unique_ptr<Helper>>& helpers);
    void Report(const QString& text, uint32_t colour);
    void Log(const QString& text);
    static void OnBatch(MonitorRecord* batch, void* user);

    MonitorRunnerHost m_host;
    PendingOpen& m_pending;
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_finished{false};
    int m_cancelEvent = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::thread m_thread;
    // Only its gate is used: the thread is the one above.
    CPaneWorker m_gate;
};

// The Controller row of a CtrlID as a context: 1, 0 when there is no such row, or the error.
int ReadMonitorContext(int ctrlId, MonitorContext& context);
