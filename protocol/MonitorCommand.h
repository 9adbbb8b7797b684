#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace pellogen {

// Door and relay commands handed to a channel's monitor thread instead of being sent while it
// polls the link.
enum MonitorCommandKind : int {
    kMonitorOpenDoor = 0,        // 0xBF
    kMonitorKeepOpen = 1,        // 0xC0, open flag 1
    kMonitorKeepClosed = 2,      // 0xC0, open flag 0
    kMonitorCancelKept = 3,      // 0xC2
    kMonitorRelayOpen = 4,       // D family relay toggles
    kMonitorRelayCancel = 5,
    kMonitorRelayOpenEx = 6,
    kMonitorRelayCancelEx = 7,
};

// How a queued command fares. The caller that queued it waits on it for the monitor thread's
// result; the queue's owner moves it on.
class CommandOutcome {
public:
    enum State : int {
        kQueued,     // waiting in the channel's queue
        kSending,    // taken by the monitor thread
        kDone,       // sent; Result() holds what the controller said
        kReturned,   // the monitor ended without sending it: the caller sends it itself
    };

    void Set(State state, int result = 0)
    {
        {
            std::lock_guard lock(mutex_);
            state_ = state;
            result_ = result;
        }
        changed_.notify_all();
    }
    // Waits up to `ms` for a change from `seen`; the state then.
    State WaitChange(State seen, int ms)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state_ != seen; });
        return state_;
    }
    State Current()
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    int Result()
    {
        std::lock_guard lock(mutex_);
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = kQueued;
    int result_ = 0;
};

// A door or relay command of one handle. It carries its own address and password: the monitor
// thread that sends it may serve another controller of the link.
struct MonitorCommand {
    uint16_t busAddress = 0;
    uint16_t password = 0;
    int kind = 0;
    uint32_t argument = 0;                     // door or relay mask
    std::shared_ptr<CommandOutcome> outcome;   // queued commands only
};

class MonitorThread;
class BusMonitor;

// What a channel knows of its monitor. Guarded by the channel's ChannelMutex.
struct ChannelMonitorState {
    bool threadRunning = false;           // a monitor thread is recorded for this channel
    std::deque<MonitorCommand> queue;     // in arrival order; see ReturnQueuedCommands
    int wakeFd = -1;                      // signalled when a command is queued (the serving thread's)
    std::shared_ptr<MonitorThread> thread;   // the poll thread of a network link
    std::shared_ptr<BusMonitor> bus;         // the controllers monitored on a serial bus
};

}  // namespace pellogen
