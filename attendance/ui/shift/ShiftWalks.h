#pragma once

// The workers of the shift-plan calendar as plain functions over the attendance service: the
// plan load of the shown month, the plan save and the pattern save. They run on the page's
// worker, see only copies of what they need, and hand their lines to a StatusSink; questions go
// through a callback that the page answers on the user-interface thread.

#include "access/personnel/frame/StatusLine.h"
#include "attendance/engine/ShiftPlan.h"

#include <QDate>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace shift_plan {

// A selected employee as the walks see him: id, name and his cached month.
struct PlanEmployee {
    int id = -1;
    QString name;
    PlanDays cache{};
};

// How a walk ended: done (the page commits its days), stopped or failed (the marks stay),
// and the employees' caches as they are now.
struct WalkEnd {
    bool done = false;
    std::vector<PlanDays> caches;
};

struct PlanLoad {
    int error = 0;  // a failed read: the calendar stays cleared
    std::array<CTeamRegularCalendar, 31> calendar{};
    std::vector<PlanDays> caches;
};

// Reads the shown month of each employee and merges them. A stop seen before an employee ends the
// reading with what was merged so far and the stopped line; a read that fails gives no calendar:
// a stopped one says nothing, another reports its error.
PlanLoad RunPlanLoad(const std::vector<PlanEmployee>& employees, const QDate& month, std::atomic<int>* stop,
                     record_frame::StatusSink& sink);

// One employee's month read and merged into the calendar (the walk's CAtServer::ShiftList).
using MonthRead = std::function<int(int employeeId, int& first, std::array<CTeamRegularCalendar, 31>& calendar,
                                    CTeamRegularData& data)>;
// The merging of RunPlanLoad over a given read.
PlanLoad MergePlans(const std::vector<PlanEmployee>& employees, std::atomic<int>* stop,
                    record_frame::StatusSink& sink, const MonthRead& read);

// Writes, employee by employee, the modified days (bit d of modifiedDays) whose value differs
// from his cache, in one transaction per employee.
WalkEnd RunPlanSave(const std::vector<PlanEmployee>& employees, const QDate& month, const PlanDays& values,
                    uint32_t modifiedDays, std::atomic<int>* stop, record_frame::StatusSink& sink);

// Held: the question was not shown, the worker being held by its Stop question.
enum class Answer { Yes, No, Cancel, Other, Held };
// The question (1, 2, 22): existing plans in the pattern's range.
using AskOverwrite = std::function<Answer()>;

// Applies the pattern to every employee: first the check (asked at most once), then the writes.
// Both passes wait at the worker's gate before each employee; a question answered Held is asked
// again once the gate opens, unless a stop was asked meanwhile.
WalkEnd RunPatternSave(const std::vector<PlanEmployee>& employees, const CTeamRegularType& type,
                       const TeamPattern& pattern, std::atomic<int>* stop, record_frame::StatusSink& sink,
                       const AskOverwrite& ask);

} // namespace shift_plan
