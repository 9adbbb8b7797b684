#pragma once

// The query of a form on the pane's worker slot: one query at a time, on a thread of its own with
// its own database connection, handing the page, every row and the error code to the thread that
// owns this object as copied values, posted there through PostToUiThread (a hand-over thread checkers
// can follow) and emitted there as signals. The worker never touches a widget.

#include "access/query/QueryForm.h"
#include "ui/panes/WorkerSlot.h"

#include <QObject>

// A query ready to run: the statement and the row reader are built on the UI thread from the
// filter values read when the operator started the query. A query that cannot run (a filter it
// needs is missing, a typed value is refused) carries its error code and runs no statement.
struct QueryJob {
    QueryStatement statement;
    QueryRowCells cells;
    int page = 0;
    int pageSize = 500;
    int refused = 0;
};

class QueryWorker : public QObject {
    Q_OBJECT
public:
    explicit QueryWorker(QObject* parent = nullptr);
    ~QueryWorker() override; // stops and joins a running query

    // False while a query runs (one at a time) or when no thread can be made.
    bool Start(QueryJob job);
    // From the start until the slot has collected the ended worker.
    bool IsRunning() const { return m_slot.busy(); }
    // The slot the pane shares: site disabling, the Stop question with its hold, the leave wait.
    WorkerSlot& Slot() { return m_slot; }
    const WorkerSlot& Slot() const { return m_slot; }
    // Holds the worker before its next row (while the operator confirms), then lets it go on.
    void Hold() { m_slot.worker().Hold(); }
    void Release() { m_slot.worker().Release(); }
    // Asks the running query to end before its next row.
    void Stop();

signals:
    void PageFound(QueryPageInfo info);
    void RowFound(QStringList cells);
    void Failed(int code);
    // Last signal of every run, after the slot collected the worker: IsRunning is false.
    void Finished();

private:
    class ForwardingSink;

    WorkerSlot m_slot;
    PageMarks m_marks; // read and written by the running query only
};

Q_DECLARE_METATYPE(QueryPageInfo)
