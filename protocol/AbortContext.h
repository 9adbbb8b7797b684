#pragma once

#include <atomic>

namespace pellogen {

// What may cut a channel's wait short. Every member is owned by someone else.
struct AbortContext {
    const int* cancelFlag = nullptr; // the caller's flag; non-zero means stop
    int cancelEvent = -1;            // the caller's event descriptor (eventfd), signalled when readable
    int stopEvent = -1;              // the monitor's stop event descriptor
    // Where the stop event has one: raised before the event is signalled and never lowered, so
    // that a check between waits reads memory instead of asking the kernel. Whoever changes
    // stopEvent sets this with it (null: the event alone tells).
    const std::atomic<bool>* stopRaised = nullptr;
};

// Slices of a wait when a cancel flag must be looked at between them.
constexpr int kWaitSliceMs = 1000;

// 0 to go on, -1 when cancelled or stopped, failCode when the events cannot be tested.
int AbortCheck(const AbortContext& ctx, int failCode);

// The outcome of WaitReady besides -1 and the caller's failure code.
constexpr int kWaitReady = 1;
constexpr int kWaitTimedOut = 0;

// Waits until fd is ready for `events` (POLLIN or POLLOUT), the cancel or stop event is signalled,
// or budgetMs has passed. With a cancel flag the wait runs in slices of kWaitSliceMs with an abort
// check before each. Returns kWaitReady, kWaitTimedOut, -1 (cancelled or stopped, also when an abort
// check between slices says so) or failCode (the wait failed).
int WaitReady(int fd, short events, int budgetMs, const AbortContext& ctx, int failCode);

}  // namespace pellogen
