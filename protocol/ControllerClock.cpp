/*
 * Supplies the process's real clock behind the ControllerClock interface, from the C library's
 * local time, the steady clock and thread sleeps. Callers reach one stateless object through
 * SystemClock and see only the interface.
 */
#include "protocol/ControllerClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace pellogen {
namespace {

class RealClock : public ControllerClock {
public:
    SystemTime LocalNow() const override
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        SystemTime t{};
        t.year = static_cast<uint16_t>(local.tm_year + 1900);
        // tm_mon counts from 0 and tm_year from 1900, so March 2024 arrives as 2 and 124 and
        // leaves as 3 and 2024.
        t.month = static_cast<uint16_t>(local.tm_mon + 1);
        t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
        t.day = static_cast<uint16_t>(local.tm_mday);
        t.hour = static_cast<uint16_t>(local.tm_hour);
        t.minute = static_cast<uint16_t>(local.tm_min);
        t.second = static_cast<uint16_t>(local.tm_sec);
        return t;
    }
    uint32_t TickMs() const override
    {
        using namespace std::chrono;
        // Keeping the low 32 bits makes the tick wrap after about 49.7 days, so compare ticks by
        // unsigned subtraction, not by order.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(int ms) const override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

const ControllerClock& SystemClock()
{
    static const RealClock clock;
    return clock;
}

}  // namespace pellogen
