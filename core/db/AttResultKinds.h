#pragma once

// Kinds of daily result rows that reports select by, each with a partial index of its own on
// (EmployeeID, CauseDate). A statement that holds one of these conditions word for word as a term
// of its WHERE reads that small index instead of every row of the range, so the texts here are
// the only copy: the schema builds its indexes from them and the reports add them as they stand.

namespace att_result_kind {

constexpr const char* kLate = "LateType <> 0";
constexpr const char* kEarlyLeave = "LeaveEarType <> 0";
constexpr const char* kAbsent = "AbsentTimes <> 0";
constexpr const char* kMissingPunch = "FactOnDuty = -1 OR FactOffDuty = -1";
constexpr const char* kException =
    "LateType <> 0 OR LeaveEarType <> 0 OR AbsentTimes <> 0 OR FactOnDuty = -1 OR FactOffDuty = -1";
constexpr const char* kOvertime = "OTTimes <> 0";
constexpr const char* kLeave = "LeaveType <> 0";

struct Indexed {
    const char* index;
    const char* condition;
};

constexpr Indexed kIndexed[] = {
    {"AttResultLateIdx", kLate},       {"AttResultEarlyIdx", kEarlyLeave},
    {"AttResultAbsentIdx", kAbsent},   {"AttResultMissingIdx", kMissingPunch},
    {"AttResultExceptionIdx", kException}, {"AttResultOvertimeIdx", kOvertime},
    {"AttResultLeaveIdx", kLeave},
};

} // namespace att_result_kind
