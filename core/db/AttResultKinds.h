#pragma once

// Kinds of daily result rows that reports select by, each with a partial index of its own on
// (EmployeeID, CauseDate, ...). A statement that holds one of these conditions word for word as a term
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
// Overtime that takes minutes back: rare, so that where a range has none, the employees with
// overtime are those with a row of it, without summing their rows.
constexpr const char* kOvertimeTakenBack = "OTTimes < 0";
constexpr const char* kOvertimeTakenBackIndex = "AttResultOvertimeBackIdx";

// Each index holds, after the employee and the day, the columns its kind is read from, so that
// the conditions on them are answered from the index alone.
struct Indexed {
    const char* index;
    const char* condition;
    const char* columns;
};

constexpr Indexed kIndexed[] = {
    {"AttResultLateIdx", kLate, "LateType"},
    {"AttResultEarlyIdx", kEarlyLeave, "LeaveEarType"},
    {"AttResultAbsentIdx", kAbsent, "AbsentTimes"},
    {"AttResultMissingIdx", kMissingPunch, "FactOnDuty, FactOffDuty"},
    {"AttResultExceptionIdx", kException, "LateType, LeaveEarType, AbsentTimes, FactOnDuty, FactOffDuty"},
    {"AttResultOvertimeIdx", kOvertime, "OTTimes"},
    {"AttResultLeaveIdx", kLeave, "LeaveType"},
};

} // namespace att_result_kind
