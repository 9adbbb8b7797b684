#pragma once

// The pages of a paged list as the benchmarks time them: the first, one in the middle, the last and
// a jump (a page a third of the way in), each asked on its own as the operator asks for it, with
// the best and the median of R runs against the goal of 100 ms.

#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace list_bench {

constexpr double kPageGoalMs = 100.0;

// What one run of a page found.
struct PageRun {
    int result = 0;
    int page = 0;  // the page shown
    int pages = 0; // the page count
    int rows = 0;  // the rows of the page
};

struct AskedPage {
    const char* name;
    int page; // 1-based; -1 the last
};

// The pages timed in a list of `pages` pages.
inline std::vector<AskedPage> PagesToTime(int pages)
{
    return {{"first", 1}, {"middle", std::max(1, pages / 2)}, {"last", -1}, {"jump to a third", std::max(1, pages / 3)}};
}

// Runs `run` R times and prints the page it found with the best and the median time; a failure
// ends the benchmark. The median in milliseconds.
inline double TimePage(const QString& name, int runs, const std::function<PageRun()>& run)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    PageRun found;
    for (int r = 0; r < std::max(1, runs); ++r) {
        const auto start = Clock::now();
        found = run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (found.result < 0) {
            std::fprintf(stderr, "%s: failed with %d\n", qPrintable(name), found.result);
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-44s page %5d of %5d  rows %5d  best %7.1f ms  median %7.1f ms  (goal < %.0f ms: %s)\n",
                qPrintable(name), found.page, found.pages, found.rows, times.front(), median, kPageGoalMs,
                median < kPageGoalMs ? "met" : "NOT met");
    std::fflush(stdout);
    return median;
}

} // namespace list_bench
