/*
 * Counts holds and commands under way in one shared record, guarded by one mutex. TryBegin and
 * Begin test the holds and raise underWay under the same lock, so a command cannot slip in after a
 * hold. End must follow each of them that returned true.
 */
#include "access/monitor/map/DoorCommandGate.h"

#include <condition_variable>
#include <mutex>

namespace DoorCommandGate {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    int holds = 0;
    int underWay = 0;
    int waiting = 0;
};

Gate& TheGate()
{
    static Gate gate;
    return gate;
}

} // namespace

void Hold()
{
    Gate& g = TheGate();
    std::lock_guard lock(g.mutex);
    ++g.holds;
}

void Release()
{
    Gate& g = TheGate();
    {
        std::lock_guard lock(g.mutex);
        if (g.holds > 0)
            --g.holds;
    }
    g.opened.notify_all();
}

bool CommandUnderWay()
{
    Gate& g = TheGate();
    std::lock_guard lock(g.mutex);
    return g.underWay > 0;
}

int Waiting()
{
    Gate& g = TheGate();
    std::lock_guard lock(g.mutex);
    return g.waiting;
}

bool TryBegin()
{
    Gate& g = TheGate();
    std::lock_guard lock(g.mutex);
    if (g.holds > 0)
        return false;
    ++g.underWay;
    return true;
}

bool Begin(const std::atomic<int>& stop)
{
    Gate& g = TheGate();
    std::unique_lock lock(g.mutex);
    ++g.waiting;
    g.opened.wait(lock, [&] { return g.holds == 0 || stop.load() != 0; });
    --g.waiting;
    // Stop wins even when the gate has opened as well.
    if (stop.load() != 0)
        return false;
    ++g.underWay;
    return true;
}

void End()
{
    Gate& g = TheGate();
    std::lock_guard lock(g.mutex);
    if (g.underWay > 0)
        --g.underWay;
}

void WakeWaiting()
{
    Gate& g = TheGate();
    {
        // The stop flag is set outside this mutex. Taking the lock once means a waiter has either
        // seen the flag or is already asleep, so the notify cannot fall between its check and its
        // sleep.
        std::lock_guard lock(g.mutex);
    }
    g.opened.notify_all();
}

} // namespace DoorCommandGate
