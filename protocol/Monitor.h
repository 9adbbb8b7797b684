#pragma once

// Realtime monitoring: the poll thread of a network link, the bus thread that serves every
// monitored controller of a serial port in turn, and the push thread of a D-family network
// controller. Callers start and stop a monitor with the controller object's StartMonitorEx and
// StopMonitorEx; a thread that must keep its events flowing while a stop waits installs its pump
// with SetStopWaitPump first.

#include "protocol/Event.h"
#include "protocol/MonitorCommand.h"
#include "protocol/include/Pellogen.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <thread>

namespace pellogen {

class CTamritController;

// The pump the calling thread runs while a stop waits for a monitor thread (its event loop).
// Per thread; null removes it.
using StopWaitPump = void (*)(void* user);
void SetStopWaitPump(StopWaitPump pump, void* user);
// Waits until `done` holds, running the calling thread's pump between looks.
void WaitPumping(const std::function<bool()>& done);
// True on a monitor thread, where the monitor callbacks run.
bool OnMonitorThread();

// A monitor thread. It ends by itself once told to stop; WaitEnd waits for that (pumping) and
// joins; the destructor joins too.
class MonitorThread {
public:
    MonitorThread() = default;
    ~MonitorThread();
    MonitorThread(const MonitorThread&) = delete;
    MonitorThread& operator=(const MonitorThread&) = delete;

    // 0, or -3 when the thread (or its events) cannot be had.
    int Start(std::function<void()> body);
    bool Ended() const { return done_.IsSet(); }
    // True when called on this thread: a wait for it from here would never end.
    bool IsCallingThread() const;
    void WaitEnd();
    // Cuts the thread's pause short: a queued command, a stop or a new controller.
    Event& Wake() { return wake_; }

private:
    std::thread thread_;
    Event done_;
    Event wake_;
};

// A controller on a monitored serial bus.
struct CMonitorCtrl {
    enum State : int { kActive = 0, kRemoved = 1, kAcknowledged = 2 };
    explicit CMonitorCtrl(std::unique_ptr<CTamritController> c);
    ~CMonitorCtrl();
    std::unique_ptr<CTamritController> controller;   // the bus thread's own object of the controller
    std::atomic<int> state{kActive};
};

// The monitored controllers of one serial channel. Guarded by the channel's ChannelMutex.
class BusMonitor {
public:
    std::list<std::shared_ptr<CMonitorCtrl>> active;    // served round robin from the front
    std::list<std::shared_ptr<CMonitorCtrl>> removed;   // waiting for the thread's farewell
    std::map<uint16_t, std::shared_ptr<CMonitorCtrl>> byAddress;
    std::shared_ptr<MonitorThread> thread;
    bool threadEnded = false;   // the thread found nothing left and has left its loop
    bool closing = false;       // its last controller is gone: a new start makes a new one
};

// Under the channel mutex, when a monitor ends: the commands still queued go back to their callers,
// who send them themselves.
void ReturnQueuedCommands(ChannelMonitorState& state);

// True when a door or relay command for `busAddress` goes to the channel's monitor queue.
bool MonitorTakesCommand(const ChannelMonitorState& state, uint16_t busAddress);
// True when the channel's monitor thread (poll or bus thread) is the calling thread.
bool MonitorRunsOnCallingThread(const ChannelMonitorState& state);

// The threads behind StartMonitorEx and StopMonitorEx. The controller has its callback and stop
// event set before a start; a stop finds the stop event set.
int StartNetworkMonitor(CTamritController& controller);
int StopNetworkMonitor(CTamritController& controller);
int StartBusMonitor(CTamritController& controller);
int StopBusMonitor(CTamritController& controller);

// The push monitor of a D-family network controller: a second object of the same model on a
// connection of its own, switched to pushing its records, and one thread receiving them.
class PushMonitor {
public:
    // Creates the second object and its connection and starts the thread; 0, -3 or the error.
    static int Start(CTamritController& first, PellogenMonitorCallback callback, void* user,
                     std::unique_ptr<PushMonitor>* out);
    ~PushMonitor();
    PushMonitor(const PushMonitor&) = delete;
    PushMonitor& operator=(const PushMonitor&) = delete;

    // Ends the thread (its last batch is kind -1) and waits for it, pumping.
    void Stop();
    // Has the thread write a state request; the state arrives as a kind 3 batch.
    void RequestState();
    bool RunsOnCallingThread() const { return thread_.IsCallingThread(); }

private:
    PushMonitor() = default;
    void Run();
    int ReceivePushed();
    // After a wait ended with -1: true when that was a wake-up to serve (not a stop or a cancel).
    bool ServeWake();
    // The cancel flag or cancel event of the caller's handle.
    bool CallerCancelled() const;
    void RaiseStop();

    std::unique_ptr<CTamritController> object_;
    Event stopEvent_;   // the object's stop event: signalled by a stop only
    Event wake_;        // ends the wait for pushed records: signalled by a stop and by a state request
    std::atomic<bool> stop_{false};
    std::atomic<bool> stateRequested_{false};
    MonitorThread thread_;
};

}  // namespace pellogen
