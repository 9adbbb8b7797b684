#include "attendance/engine/CountProgress.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

TEST(CountProgress, TenthsAndAReportAtLeastEverySecond)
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
    const Case cases[] = {
        {"few employees: after each", 4, {{0, 1, 25}, {0, 2, 50}, {0, 3, 75}, {0, 4, 100}}},
        {"a quick count: the tenths only",
         20,
         {{0, 1, {}}, {0, 2, 10}, {0, 3, {}}, {999, 4, 20}, {999, kWaiting, {}}, {1998, 5, {}}, {1998, 6, 30}}},
        {"a slow count: the percentage done once a second, the same one while nobody is finished",
         1000,
         {{500, 50, {}},
          {999, kWaiting, {}},
          {1000, kWaiting, 5},
          {1500, 99, {}},
          {1600, 100, 10},
          {2599, kWaiting, {}},
          {2600, kWaiting, 10},
          {3600, kWaiting, 10},
          {4000, 150, {}},
          {4600, 151, 15},
          {4700, 200, 20},
          {5699, 201, {}},
          {5700, kWaiting, 20}}},
    };
    for (const Case& c : cases) {
        int64_t now = 0;
        CountProgress progress(c.employees, [&now] { return now; });
        for (const Step& step : c.steps) {
            now = step.ms;
            const std::optional<int> report = step.done == kWaiting ? progress.Waiting() : progress.Done(step.done);
            EXPECT_EQ(report, step.report) << c.name << ", at " << step.ms << " ms, " << step.done << " done";
        }
    }
}

} // namespace
