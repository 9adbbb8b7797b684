#pragma once

// The timings of the realtime monitor.

namespace pellogen {

constexpr int kMonitorPollIntervalMs = 800;     // per controller, from one poll to the next
constexpr int kMonitorTcpReplyMs = 300;         // each reply to a poll on a network link
constexpr int kMonitorBusReplyMs = 200;         // each reply to a poll on a serial bus
constexpr int kMonitorHandshakeMs = 300;        // M greeting: one exchange
constexpr int kMonitorDHandshakeReplyMs = 200;  // D greeting: the one reply awaited
constexpr int kMonitorEndFrameMs = 200;         // the farewell frame: one exchange
constexpr int kPushRequestMs = 300;             // switching the second connection to pushing
constexpr int kPushSilenceMs = 10000;           // a push connection this long silent is reopened
// At a stop, records the controller pushed before it read the farewell are still received this
// long, until the farewell's answer comes.
constexpr int kPushEndMs = 1000;
// A refused greeting or push request is tried again after this pause (a stop ends it early), so
// that a controller that refuses connections at once is not hammered.
constexpr int kMonitorRetryPauseMs = 1000;
// How often a stopping caller looks at the thread it waits for, running its pump between looks.
constexpr int kStopWaitSliceMs = 10;

// What tests shorten (or lengthen: a reply given up on loses the records it carried); every
// object starts with the constants above.
struct MonitorTimings {
    int pollIntervalMs = kMonitorPollIntervalMs;
    int pushSilenceMs = kPushSilenceMs;
    int retryPauseMs = kMonitorRetryPauseMs;
    int tcpReplyMs = kMonitorTcpReplyMs;
    int busReplyMs = kMonitorBusReplyMs;
    // How long a command queued for the monitor thread waits to be taken; 0: as long as the
    // command may take when sent directly.
    int queuedCommandMs = 0;
};

}  // namespace pellogen
