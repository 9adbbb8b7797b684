#pragma once

// The one worker slot of a pane, shared by every list pane and its page.
//
// CPaneWorker is the thread with its stop flag and a gate between items: the body gets only
// values and reaches widgets through queued or blocking calls to the user-interface thread;
// Stop is a flag the body looks at (and hands to the database and the protocol library); a
// "hold" closes the gate, so the body waits before its next item; a running call is never
// interrupted. Start, Reap and Hold/Release belong to the user-interface thread; Stopped,
// WaitAtGate and the stop flag may be read by the worker, and WaitAtWorkerGate (core/WorkerGate.h)
// reaches the gate of the worker it runs on.
//
// WorkerSlot adds what the pane does around it on the user-interface thread: the site is
// disabled while a worker runs, the ended worker is collected by a timer (10 ms after it
// ends, every 50 ms after a stop), and the first-load flag of the pane.

#include "core/HarbixApi.h"
#include "core/WorkerGate.h"

#include <QBasicTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class HARBIX_API CPaneWorker : public WorkerGate {
public:
    CPaneWorker() = default;
    virtual ~CPaneWorker();
    CPaneWorker(const CPaneWorker&) = delete;
    CPaneWorker& operator=(const CPaneWorker&) = delete;

    // Runs body on a new thread with the stop flag cleared and the gate open. 0, or -1 when a
    // worker exists already or no thread can be made.
    int Start(std::function<void()> body);
    // A worker exists (running, or ended but not yet reaped).
    bool Exists() const { return m_thread != nullptr; }
    // The body has returned.
    bool HasEnded() const { return m_ended.load(); }
    // Joins an ended worker and forgets it; false while it still runs.
    bool Reap();
    // The thread variable that WaitStopThreadNoDeadLock watches (null once reaped).
    std::thread* const* ThreadVariable() const { return &m_thread; }

    // The flag handed to the database; 1 stops.
    std::atomic<int>* StopFlag() { return &m_stop; }
    // The same flag as the protocol library's C interface takes it.
    const int* CancelFlag() const { return reinterpret_cast<const int*>(&m_stop); }
    int StopValue() const { return m_stop.load(); }
    void SetStop(int value) { m_stop.store(value); }
    bool Stopped() const { return StopValue() != 0; }

    void Hold();
    void Release();
    // The body calls this between items: waits while the gate is held.
    void WaitAtGate() override;
    // The gate is held (the body waits at it before its next item).
    bool Held() const override;
    // The body waits at the held gate now.
    bool WaitingAtGate() const;

private:
    std::thread* m_thread = nullptr;
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_stop{0};
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
                  "the protocol library reads the flag as a plain int");
    mutable std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_held = false;
    bool m_waiting = false;
};

// Runs call on context's thread and waits for it; at once when already there.
HARBIX_API void RunOnUiThread(QObject* context, const std::function<void()>& call);

// Asks a question on context's thread (a message box, a choice) and gives back its answer. A pane's
// worker never asks it over its Stop question: while the worker is held (its question may have come
// just before the Stop click) nothing is shown, and the worker waits at its gate and asks once the
// Stop question was answered. A worker that was stopped gets no answer (nullopt) and no question:
// the caller ends as stopped, never as if the operator had answered.
template <class Answer>
std::optional<Answer> askOnUiThread(QObject* context, const std::function<Answer()>& question)
{
    auto* worker = dynamic_cast<CPaneWorker*>(ThreadWorkerGate());
    for (;;) {
        if (worker != nullptr) {
            worker->WaitAtGate();
            if (worker->Stopped())
                return std::nullopt;
        }
        std::optional<Answer> answer;
        RunOnUiThread(context, [&] {
            if (worker != nullptr && worker->Held())
                return;
            answer = question();
        });
        if (answer)
            return answer;
    }
}

class HARBIX_API WorkerSlot : public QObject {
    Q_OBJECT
public:
    static constexpr int kEndTimerMs = 10;
    static constexpr int kStopTimerMs = 50;

    // What leaving the site does while the slot is as it is.
    enum class Leave {
        AskPage,        // no worker: the page may still veto
        Refuse,         // a worker the operator did not stop: refused with a message
        StopAndAllow,   // the first load: stopped and waited for, then allowed at once
        StopThenAskPage // a stop was asked: waited for, then the page may veto
    };
    static Leave leaveRule(bool busy, bool firstLoad, bool stopAsked);

    explicit WorkerSlot(QObject* parent = nullptr);
    ~WorkerSlot() override;

    // Called with 1 when a worker starts and 0 when it has been collected (or failed to start).
    void setSiteDisable(std::function<void(int)> disable) { m_disableSite = std::move(disable); }
    // Called after an ended worker was collected (a pane that reloads after its save does so here).
    void setCollected(std::function<void()> collected) { m_collected = std::move(collected); }

    // Disables the site and runs body on the worker; -1 when a worker exists, the slot was ended
    // (endNow) or no thread can be made (the site is enabled again and the caller reports it).
    int start(std::function<void()> body);

    bool busy() const { return m_worker.Exists(); }
    bool firstLoad() const { return m_firstLoad; }
    bool stopAsked() const { return m_worker.StopValue() == 1; }
    // Stop is offered while a worker runs after the first load, until it was asked for.
    bool canStop() const { return busy() && !m_firstLoad && !stopAsked(); }
    std::atomic<int>* stopFlag() { return m_worker.StopFlag(); }
    CPaneWorker& worker() { return m_worker; }
    const CPaneWorker& worker() const { return m_worker; }

    // The Stop command: asks confirm() while a worker exists, the worker held at its gate before
    // its next item meanwhile; true sets the stop flag (before the gate opens again) and collects
    // the worker every 50 ms. A worker that ended while the question was up is not stopped.
    // Returns whether the stop was set. A worker that runs under another pane's flag names it as
    // sharedFlag: it is set with the slot's own.
    bool askStop(const std::function<bool()>& confirm, std::atomic<int>* sharedFlag = nullptr);
    // Sets the stop flag and waits, serving the worker's calls, until the worker is collected.
    void stopAndWait();
    // Waits, serving the worker's calls, until the worker is collected.
    void waitForEnd();
    // Stops the worker and joins it without collecting it (nothing of the pane is called), and
    // refuses every later start: for an owner about to go (the pane's destructor, or its site
    // before it lets its panes go), while the worker may still be calling the pane.
    void endNow();

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void armTimer(int ms);
    void collect();

    CPaneWorker m_worker;
    QBasicTimer m_timer;
    bool m_firstLoad = true;
    bool m_ended = false;
    std::function<void(int)> m_disableSite;
    std::function<void()> m_collected;
};
