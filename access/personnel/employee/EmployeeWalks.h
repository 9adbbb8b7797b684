#pragma once

// The employee pane's walks over its selection: Delete, Employee Left and Employee Return. All
// three have the frame's delete-walk shape (last selected to first, a line per record, the
// operator log, the page told at the end); Left passes over the left employees and Return over
// the present ones without a line.

#include "access/personnel/employee/EmployeePaneRules.h"
#include "access/personnel/frame/RecordWalks.h"

#include <QVector>

#include <atomic>

namespace employee_pane {

enum class WalkKind { Delete, Leave, Return };

record_frame::TextIds WalkTexts(WalkKind kind);

// What the walks need of the pane: the selection queue's records, and what becomes of their
// items. Called on the worker thread while the site is disabled; the pane marshals item and page
// calls to its own thread.
class SelectedEmployees {
public:
    virtual ~SelectedEmployees() = default;
    virtual int count() const = 0;
    virtual CEmployeeData& record(int index) = 0;
    virtual Selection& counts() = 0;
    virtual void removed(int index) = 0;      // the item and its record go
    virtual void changed(int index) = 0;      // the item shows the record's state again
    // The same for several records in one go (by default one by one).
    virtual void removedRows(const std::vector<int>& indices)
    {
        for (int index : indices)
            removed(index);
    }
    virtual void changedRows(const std::vector<int>& indices)
    {
        for (int index : indices)
            changed(index);
    }
    virtual void focusItem(int index) = 0;
    virtual void pageCommit() = 0;
    virtual void pageReselect() = 0;
};

class EmployeeWalkTarget : public record_frame::DeleteWalkTarget {
public:
    EmployeeWalkTarget(WalkKind kind, SelectedEmployees& pane, std::atomic<int>* stop);

    int count() const override { return int(m_indices.size()); }
    QString name(int index) const override;
    int remove(int index) override;
    int batchSize() const override { return record_frame::kWalkBatch; }
    void removeRows(const std::vector<int>& indices, std::vector<int>& results, const record_frame::GoOnFn& goOn) override;
    void removed(int index) override { removedRows({index}); }
    void removedRows(const std::vector<int>& indices) override;
    void focusItem(int index) override { m_pane.focusItem(m_indices[index]); }
    void pageCommit() override { m_pane.pageCommit(); }
    void pageReselect() override { m_pane.pageReselect(); }

private:
    WalkKind m_kind;
    SelectedEmployees& m_pane;
    std::atomic<int>* m_stop;
    QVector<int> m_indices;   // the selection's records the walk applies to
};

// Runs one walk; its result as the frame's walks give it.
int RunEmployeeWalk(WalkKind kind, SelectedEmployees& pane, std::atomic<int>* stop, record_frame::StatusSink& sink);

} // namespace employee_pane
