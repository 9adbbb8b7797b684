// The simulated controller's clock: it runs on from the time last set, as a device's clock does.
#include "tools/ctrlsim/controller/SimModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace ctrlsim {
namespace {

// "2026-03-15 0 10:20:30": date, weekday, time.
std::string Text(const SimClock& t)
{
    // Fields are printed as they stand, so 30 February or weekday 8 shows up unchanged instead of
    // being corrected.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %d %02d:%02d:%02d", t.year, t.month, t.day, t.weekday, t.hour,
                  t.minute, t.second);
    return text;
}

TEST(SimClock, RunsOnAcrossMidnightsMonthsAndYears)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        SimClock set;
        milliseconds elapsed;
        const char* shown;
    };
    // The clock's fields run year, month, day, hour, minute, second, weekday, while the text has
    // the weekday after the date; 0 is Sunday. Only whole seconds count: 1,500 ms after 23:59:59
    // gives 00:00:00, and weekday 2 becomes 3.
    const Case cases[] = {
        {"under a second shows the time set", {2026, 3, 15, 10, 20, 30, 0}, milliseconds(999), "2026-03-15 0 10:20:30"},
        {"seconds carry into minutes and hours", {2026, 3, 15, 10, 59, 30, 0}, milliseconds(45'000),
         "2026-03-15 0 11:00:15"},
        {"midnight steps the day and the weekday", {2026, 3, 15, 23, 59, 59, 0}, milliseconds(1'000),
         "2026-03-16 1 00:00:00"},
        {"a month's end, Saturday to Sunday", {2026, 1, 31, 23, 0, 0, 6}, milliseconds(3'600'000),
         "2026-02-01 0 00:00:00"},
        {"a leap day", {2024, 2, 28, 12, 0, 0, 3}, milliseconds(86'400'000), "2024-02-29 4 12:00:00"},
        {"a year's end", {2024, 12, 31, 23, 59, 59, 2}, milliseconds(1'500), "2025-01-01 3 00:00:00"},
        {"a clock set to no date stands", {2026, 2, 30, 8, 0, 0, 1}, milliseconds(100'000), "2026-02-30 1 08:00:00"},
        {"a weekday out of range stays while no day passes", {2026, 3, 15, 8, 0, 0, 8}, milliseconds(5'000),
         "2026-03-15 8 08:00:05"},
    };
    // The elapsed time is passed in, so a full day is covered without waiting.
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.set.After(c.elapsed)), c.shown) << c.name;
}

TEST(SimClock, AStillClockShowsTheTimeSet)
{
    SimController running;
    running.clock = {2026, 3, 15, 10, 20, 30, 0};
    // Moving the start back stands in for a minute of waiting. The fraction of a second the test
    // itself takes is dropped from the shown time.
    running.clock.setAt -= std::chrono::minutes(1);   // set a minute ago
    // Copied after the shift, so both clocks share the same start and differ only in the flag.
    SimController still = running;
    still.stillClock = true;
    EXPECT_EQ(Text(running.ClockNow()), "2026-03-15 0 10:21:30");
    EXPECT_EQ(Text(still.ClockNow()), "2026-03-15 0 10:20:30");
}

}  // namespace
}  // namespace ctrlsim
