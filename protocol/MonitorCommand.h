#pragma once

#include <cstdint>
#include <deque>
#include <memory>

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

struct MonitorCommand {
    uint16_t busAddress;
    int kind;
    uint32_t argument;   // door or relay mask
};

class MonitorThread;
class BusMonitor;

// What a channel knows of its monitor. Guarded by the channel's ChannelMutex.
struct ChannelMonitorState {
    bool threadRunning = false;           // a monitor thread is recorded for this channel
    std::deque<MonitorCommand> queue;     // in arrival order
    int wakeFd = -1;                      // signalled when a command is queued (the serving thread's)
    std::shared_ptr<MonitorThread> thread;   // the poll thread of a network link
    std::shared_ptr<BusMonitor> bus;         // the controllers monitored on a serial bus
};

}  // namespace pellogen
