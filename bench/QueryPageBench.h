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

// Runs the query R times on a fresh connection and prints the best and the median time.
void MeasureQueryPage(const char* name, const QueryStatement& statement, const QueryRowCells& cells, int page,
                      int pageSize, int runs)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    CountingSink sink;
    for (int r = 0; r < runs; ++r) {
        sink = CountingSink();
        CDataBase db;
        db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        const auto start = Clock::now();
        const int result = RunQueryPage(db, statement, cells, page, pageSize, nullptr, sink);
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
