#pragma once

// A wait on the thread of the event loop: events keep flowing (queued rows, timers, modal answers)
// while the test waits for a state, bounded by the hang limit of HangLimit.h.

#include "tests/support/HangLimit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace korvtest {

// Processes events until done() holds; false only after limitMs (a hang).
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = kHangMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace korvtest
