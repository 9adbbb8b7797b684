#pragma once

// The lift floor page's save on the pane's worker: the edited rows go into the scratch table
// (which starts from the employee's stored rows), then one transaction replaces the employee's
// rows and marks him for the next download. Rows not edited keep what they had; a save without
// edited rows writes nothing.

#include "access/config/lift/FloorMask.h"
#include "access/personnel/frame/StatusLine.h"
#include "access/service/AccessRecords.h"

#include <atomic>
#include <functional>
#include <vector>

namespace lift_save {

constexpr unsigned kSection = 0xD000002B;
constexpr unsigned kLogChanged = 138;

struct FloorRow {
    int ctrlId = 0;
    FloorMask floors;
};

// Saves the floors of `employee` (his change mask cleared by the caller). `saved` runs on the
// worker after a save that went well, with the record as saved. While the Stop question is up
// the save waits before its next row and before the replacing transaction; a stop ends it there
// (`stop` is not null). 0, or the first error.
int RunLiftSave(CEmployeeData employee, const std::vector<FloorRow>& editedRows, std::atomic<int>* stop,
                record_frame::StatusSink& sink, const std::function<void(const CEmployeeData&)>& saved);

} // namespace lift_save
