#pragma once

// The one worker of a pane: its thread, its stop flag and a gate between items.
//
// The worker thread runs a body that gets only values; it reaches widgets through queued or
// blocking calls to the user-interface thread. Stop is a flag the body looks at (and hands to
// the database and the protocol library); a "hold" closes the gate, so the body waits before
// its next item until the gate opens again; a running call is never interrupted.
//
// Start, Reap and the gate's Hold/Release belong to the user-interface thread; Stopped,
// WaitAtGate and the stop flag may be read by the worker.

#include "communication/CommunicationApi.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class COMMUNICATION_API CPaneWorker {
public:
    CPaneWorker() = default;
    ~CPaneWorker();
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
    void WaitAtGate();

private:
    std::thread* m_thread = nullptr;
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_stop{0};
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
                  "the protocol library reads the flag as a plain int");
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_held = false;
};
