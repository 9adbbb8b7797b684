#pragma once

// Result codes of the attendance service beside the shared ones (-3501 id range full, -3502 invalid
// record fields, -53 stopped, -51 out of memory).
namespace AtError {
constexpr int LeaveClash = -3508;       // the leave clashes with another leave of the employee
constexpr int OvertimeOverlap = -3509;  // the overtime overlaps another registration of the employee
constexpr int SignTaken = -3510;        // the employee already has a manual sign at that minute
constexpr int PlanCreated = -3511;      // no plan for the month: the row was created and the day set (a success)
constexpr int PlanRepeated = -3512;     // several rows for the month: merged into one, and the day set (a success)
constexpr int PlanExists = -3513;       // the employee already has a plan in a month of the range
constexpr int RuleMissing = -3515;      // the global rule row is missing
constexpr int InvalidFields = -3502;
constexpr int OutOfMemory = -51;
constexpr int Stopped = -53;
constexpr int InvalidTime = -61;        // GetTime of an invalid date-time: hour and minute read as -1
// Within the service only, never a member's result: a body gave way to its worker's Stop question.
constexpr int GaveWay = -0x7FFF0001;
} // namespace AtError
