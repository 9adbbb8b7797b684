/*
 * Runs delete, leave and return through one shared delete walk, although only Delete removes
 * anything. RunEmployeeWalk builds a target holding the employees the command applies to; the
 * target sends their ids to the server in batches and then updates the records, the counts and the
 * pane for the rows reported done. The walk's indices count the target's own list, and m_indices
 * turns them into the pane's record indices.
 */
#include "access/personnel/employee/EmployeeWalks.h"

#include "access/personnel/employee/EmployeeTexts.h"
#include "access/service/AcServer.h"

namespace employee_pane {

record_frame::TextIds WalkTexts(WalkKind kind)
{
    constexpr unsigned kLogDeleted = 49, kLogLeft = 143, kLogReturned = 144;
    if (kind == WalkKind::Delete)
        return record_frame::DeleteTextIds(employee_text::kPaneSection, kLogDeleted);
    record_frame::TextIds ids;
    ids.section = employee_text::kPaneSection;
    // The five ids follow one another: 67 to 71 for Leave, 87 to 91 for Return.
    const unsigned first = kind == WalkKind::Leave ? 67 : 87;
    ids.begin = first;
    ids.done = first + 1;
    ids.anyFailed = first + 2;
    ids.itemFailed = first + 3;
    ids.itemDone = first + 4;
    ids.logChanged = kind == WalkKind::Leave ? kLogLeft : kLogReturned;
    return ids;
}

EmployeeWalkTarget::EmployeeWalkTarget(WalkKind kind, SelectedEmployees& pane, std::atomic<int>* stop)
    : m_kind(kind), m_pane(pane), m_stop(stop)
{
    for (int i = 0; i < pane.count(); ++i) {
        const bool left = pane.record(i).Left != 0;
        // Delete takes each selected employee. Leave (true) differs from left when the employee is
        // present, Return (false) when the employee has left, so those already in the wanted state
        // are skipped.
        if (kind == WalkKind::Delete || (kind == WalkKind::Leave) != left)
            m_indices << i;
    }
}

QString EmployeeWalkTarget::name(int index) const
{
    return m_pane.record(m_indices[index]).EmployeeName;
}

int EmployeeWalkTarget::remove(int index)
{
    std::vector<int> results;
    removeRows({index}, results, [] { return true; });
    // Counts on the batch giving a result for the single id; front() on an empty vector is
    // undefined.
    return results.front();
}

void EmployeeWalkTarget::removeRows(const std::vector<int>& indices, std::vector<int>& results,
                                    const record_frame::GoOnFn& goOn)
{
    std::vector<int> ids;
    ids.reserve(indices.size());
    for (int index : indices)
        ids.push_back(m_pane.record(m_indices[index]).EmployeeID);
    const auto step = m_kind == WalkKind::Delete ? CDataService::EmployeeStep::Delete
                      : m_kind == WalkKind::Leave ? CDataService::EmployeeStep::Leave
                                                  : CDataService::EmployeeStep::Return;
    CAcServer(m_stop).EmployeeBatch(step, ids, results, goOn);
}

void EmployeeWalkTarget::removedRows(const std::vector<int>& indices)
{
    std::vector<int> records;
    for (int index : indices) {
        const int at = m_indices[index];
        CEmployeeData& e = m_pane.record(at);
        if (m_kind == WalkKind::Delete) {
            m_pane.counts().Removed(e.Left != 0);
        } else {
            // Changes the walk's record first, because changedRows hands that record to the pane
            // to be stored.
            e.Left = m_kind == WalkKind::Leave ? 1 : 0;
            m_pane.counts().Moved(e.Left != 0);
        }
        records.push_back(at);
    }
    // Reports the rows together, so the pane can update them in one go instead of row by row.
    if (m_kind == WalkKind::Delete)
        m_pane.removedRows(records);
    else
        m_pane.changedRows(records);
}

int RunEmployeeWalk(WalkKind kind, SelectedEmployees& pane, std::atomic<int>* stop, record_frame::StatusSink& sink)
{
    EmployeeWalkTarget target(kind, pane, stop);
    // The walk takes its flag by reference, so a null stop is replaced by a constant zero that
    // lives for the whole program; the target still receives the null pointer.
    static const std::atomic<int> kNeverStopped{0};
    return record_frame::runDeleteWalk(WalkTexts(kind), stop ? *stop : kNeverStopped, sink, target);
}

} // namespace employee_pane
