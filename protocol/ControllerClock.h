#pragma once

#include "protocol/include/Pellogen.h"

#include <cstdint>

namespace pellogen {

// The time a controller object reads: the local date (year rules), a millisecond tick (card
// reading) and its short pauses. Tests hand in their own.
class ControllerClock {
public:
    virtual ~ControllerClock() = default;
    virtual SystemTime LocalNow() const = 0;
    virtual uint32_t TickMs() const = 0;   // wraps around
    virtual void SleepMs(int ms) const = 0;
};

// Local time, a monotonic tick and real sleeps.
const ControllerClock& SystemClock();

}  // namespace pellogen
