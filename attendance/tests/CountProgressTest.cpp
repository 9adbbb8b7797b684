/*
 * Drives CountProgress with a clock set by hand and checks at each step whether a percentage is
 * reported. Each case uses a new object whose state carries over from step to step, so the order
 * and times in the table matter.
 */
#include "attendance/engine/CountProgress.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

TEST(CountProgress, TenthsAndAReportAfterEverySilence)
{
    // At a time on the clock, `done` employees finished (or, with kWaiting, none since the last
    // step), and the report expected then.
    constexpr int kWaiting = -1;
    struct Step {
        int64_t ms;
        int done;
        std::optional<int> report;
    };
    struct Case {
        const char* name;
        int employees;
        std::vector<Step> steps;
    };
    constexpr int64_t S = CountProgress::kLongestSilenceMs;
    // With 20 employees a tenth is two people, so 1 done reports nothing and 2 done reports 10.
    // Silence is measured from the last report: after the one at S - 1, the step at 2 * S - 2
    // comes 1 ms too early for a repeat.
    const Case cases[] = {
        {"few employees: after each", 4, {{0, 1, 25}, {0, 2, 50}, {0, 3, 75}, {0, 4, 100}}},
        {"a quick count: the tenths only",
         20,
         {{0, 1, {}}, {0, 2, 10}, {0, 3, {}}, {S - 1, 4, 20}, {S - 1, kWaiting, {}}, {2 * S - 2, 5, {}}, {2 * S - 2, 6, 30}}},
        {"a slow count: the percentage done after every silence, the same one while nobody is finished",
         1000,
         {{S / 2, 50, {}},
          {S - 1, kWaiting, {}},
          {S, kWaiting, 5},
          {3 * S / 2, 99, {}},
          {8 * S / 5, 100, 10},
          {13 * S / 5 - 1, kWaiting, {}},
          {13 * S / 5, kWaiting, 10},
          {18 * S / 5, kWaiting, 10},
          {4 * S, 150, {}},
          {23 * S / 5, 151, 15},
          {24 * S / 5, 200, 20},
          {29 * S / 5 - 1, 201, {}},
          {29 * S / 5, kWaiting, 20}}},
    };
    for (const Case& c : cases) {
        int64_t now = 0;
        // The clock reads `now` by reference, so setting it before a call moves the time.
        CountProgress progress([&now] { return now; });
        progress.SetEmployees(c.employees);
        for (const Step& step : c.steps) {
            now = step.ms;
            const std::optional<int> report = step.done == kWaiting ? progress.Waiting() : progress.Done(step.done);
            EXPECT_EQ(report, step.report) << c.name << ", at " << step.ms << " ms, " << step.done << " done";
        }
    }
}

} // namespace
