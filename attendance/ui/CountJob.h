#pragma once

// The work of a count on the pane's worker: the start line, the engine's count with its progress
// lines, the end lines and, on success, the operator-log entry. The lines go to report (called on
// the worker thread); the stop flag is the pane's.

#include "attendance/ui/CountRules.h"

#include <QVector>
#include <atomic>
#include <functional>

namespace count_pane {

struct CountRequest {
    bool all = false;                // every employee, else the employees of departments
    QVector<int> departments;
    DateRange range;
};

using LineReport = std::function<void(const ReportLine&)>;

// The count's result (0 or more success, negative an error code).
int RunCount(const CountRequest& request, std::atomic<int>* stop, const LineReport& report);

} // namespace count_pane
