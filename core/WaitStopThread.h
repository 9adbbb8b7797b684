#pragma once

#include "core/HarbixApi.h"

#include <QThread>
#include <functional>
#include <thread>

// Keeps the calling (user-interface) thread's events flowing until stillWaiting() answers
// false: timers, posted calls and calls that workers make with a blocking queued connection
// are served, so a worker waiting on the UI thread never deadlocks. Meanwhile input from the
// window system (keys, mouse, wheel, window close) is dropped and the wait cursor is shown,
// except while a framework message box is up (the box keeps its input and its cursor).
// No time-out: it relies on the condition turning false.
HARBIX_API void WaitWhileNoDeadLock(const std::function<bool()>& stillWaiting);

inline bool HasThreadHandle(const QThread& thread)
{
    return thread.isRunning() || thread.isFinished();
}

inline bool HasThreadHandle(const std::thread& thread)
{
    return thread.joinable();
}

// Waits until the caller's worker variable is null. The variable is cleared on the UI thread
// by the worker's owner (its check timer sees the worker has ended, deletes it, clears the
// variable); that timer runs inside this wait. Returns at once for a null pointer, a null
// variable or a worker that never got a thread.
template <class Worker>
void WaitStopThreadNoDeadLock(Worker* const* worker)
{
    if (!worker || !*worker || !HasThreadHandle(**worker))
        return;
    WaitWhileNoDeadLock([worker] { return *worker != nullptr; });
}
