/*
 * Decides whether a channel operation may go on, and waits on a descriptor while watching for a
 * cancel or stop. AbortCheck looks once without blocking. WaitReady polls the cancel and stop
 * events together with the channel, and calls AbortCheck between slices only for a cancel flag,
 * since poll cannot watch memory. Neither keeps state between calls.
 */
#include "protocol/AbortContext.h"

#include "protocol/ErrorCodes.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace pellogen {
namespace {

// Polls the given events for 0 ms: 1 when one is signalled, 0 when none, -1 when poll failed.
int AnySignalled(const int* fds, int count)
{
    // Room for the cancel and stop events only, so count must not exceed 2.
    pollfd p[2];
    for (int i = 0; i < count; ++i)
        p[i] = pollfd{fds[i], POLLIN, 0};
    int n;
    do {
        n = poll(p, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (p[i].revents & (POLLIN | POLLERR | POLLNVAL))
            return (p[i].revents & POLLNVAL) ? -1 : 1;
    return 0;
}

int ReadFlag(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }

}  // namespace

int AbortCheck(const AbortContext& ctx, int failCode)
{
    if (ctx.cancelEvent >= 0) {
        // With a cancel event the flag is not read: the event and the stop event decide.
        int fds[2] = {ctx.cancelEvent, ctx.stopEvent};
        int r = AnySignalled(fds, ctx.stopEvent >= 0 ? 2 : 1);
        return r > 0 ? kErrCancelled : r == 0 ? kOk : failCode;
    }
    if (ctx.cancelFlag && ReadFlag(ctx.cancelFlag) != 0)
        return kErrCancelled;
    if (ctx.stopEvent < 0)
        return kOk;
    // Reached only with a stop event and no cancel event; the atomic then answers without a system
    // call.
    if (ctx.stopRaised)
        return ctx.stopRaised->load(std::memory_order_acquire) ? kErrCancelled : kOk;
    int r = AnySignalled(&ctx.stopEvent, 1);
    return r > 0 ? kErrCancelled : r == 0 ? kOk : failCode;
}

int WaitReady(int fd, short events, int budgetMs, const AbortContext& ctx, int failCode)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(budgetMs, 0));
    for (;;) {
        if (ctx.cancelFlag) {
            int r = AbortCheck(ctx, failCode);
            if (r < 0)
                return r;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A negative timeout would make poll wait for ever; an expired budget still gets one
        // immediate look at the channel.
        left = std::max<long long>(left, 0);
        int slice = static_cast<int>(ctx.cancelFlag ? std::min<long long>(left, kWaitSliceMs) : left);

        // The channel first, so that data that is already there wins over a cancel.
        pollfd p[3];
        int count = 0;
        p[count++] = pollfd{fd, events, 0};
        if (ctx.cancelEvent >= 0)
            p[count++] = pollfd{ctx.cancelEvent, POLLIN, 0};
        if (ctx.stopEvent >= 0)
            p[count++] = pollfd{ctx.stopEvent, POLLIN, 0};
        int n = poll(p, count, slice);
        if (n < 0) {
            // The next turn works out the time left from the fixed deadline, so signals do not
            // lengthen the wait.
            if (errno == EINTR)
                continue;
            return failCode;
        }
        if (p[0].revents & POLLNVAL)
            return failCode;
        // POLLERR and POLLHUP count as ready too, not just the requested events.
        if (p[0].revents)
            return kWaitReady;
        for (int i = 1; i < count; ++i)
            if (p[i].revents)
                return (p[i].revents & POLLNVAL) ? failCode : kErrCancelled;
        // True once a slice covered all the time left: 2500 ms with a flag runs as 1000, 1000 and
        // about 500.
        if (left <= slice)
            return kWaitTimedOut;
    }
}

}  // namespace pellogen
