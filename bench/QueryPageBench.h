#pragma once

// The timing of one query run of a result form (count, page pick and the rows of the page with
// their cells) over the system database of the current program folder, for the query benchmarks.

#include "access/query/QueryForm.h"
#include "core/db/DataBase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct CountingSink : QuerySink {
    int rows = 0;
    QueryPageInfo info;
    void OnPage(const QueryPageInfo& found) override { info = found; }
    void OnRow(const QStringList&) override { ++rows; }
};

// Runs the query R times, each on a fresh connection (as the query worker opens one for each run),
// and prints the best and the median time. `after` > 0: the page is asked for after page `after`
// was listed, whose keys a seeking listing then starts from (as the operator pages on).
void MeasureQueryPage(const char* name, const QueryStatement& statement, const QueryRowCells& cells, int page,
                      int pageSize, int runs, int after = 0)
{
    using Clock = std::chrono::steady_clock;
    auto open = [] {
        CDataBase db;
        db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        return db;
    };
    std::vector<double> times;
    CountingSink sink;
    PageMarks listed;
    if (after > 0) {
        CDataBase db = open();
        if (RunQueryPage(db, statement, cells, after, pageSize, nullptr, sink, &listed) < 0) {
            std::fprintf(stderr, "%s: query failed\n", name);
            std::exit(1);
        }
    }
    for (int r = 0; r < runs; ++r) {
        sink = CountingSink();
        PageMarks marks = listed;
        CDataBase db = open();
        const auto start = Clock::now();
        const int result = RunQueryPage(db, statement, cells, page, pageSize, nullptr, sink, &marks);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (result < 0) {
            std::fprintf(stderr, "%s: query failed with %d\n", name, result);
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s total %8d  page %5d of %5d  rows %4d  best %8.1f ms  median %8.1f ms\n", name, sink.info.total,
                sink.info.page, sink.info.pages, sink.rows, times.front(), times[times.size() / 2]);
}

} // namespace
