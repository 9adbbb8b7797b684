#pragma once

// The query of a form on the pane's worker slot: one query at a time, on a thread of its own with
// its own database connection, handing the page, every row and the error code to the thread that
// owns this object as copied values (queued signals). The worker never touches a widget.

#include "access/query/QueryForm.h"
#include "ui/panes/WorkerSlot.h"

#include <QObject>
#include <atomic>

// A query ready to run: the statement and the row reader are built on the UI thread from the
// filter values read when the operator started the query.
struct QueryJob {
    QueryStatement statement;
    QueryRowCells cells;
    int page = 0;
    int pageSize = 500;
};

class QueryWorker : public QObject {
    Q_OBJECT
public:
    explicit QueryWorker(QObject* parent = nullptr);
    ~QueryWorker() override; // stops and joins a running query

    // False while a query runs (one at a time).
    bool Start(QueryJob job);
    bool IsRunning() const { return m_running.load(); }
    // Holds the worker before its next row (while the operator confirms), then lets it go on.
    void Hold() { m_slot.Hold(); }
    void Release() { m_slot.Release(); }
    // Asks the running query to end before its next row.
    void Stop();

signals:
    void PageFound(QueryPageInfo info);
    void RowFound(QStringList cells);
    void Failed(int code);
    // Last signal of every run; IsRunning is false from here on.
    void Finished();

private:
    class ForwardingSink;
    // Forgets a worker whose body has returned (its last signal may be out before the slot knows).
    void ReapEnded();

    CPaneWorker m_slot;
    std::atomic<bool> m_running{false};
};

Q_DECLARE_METATYPE(QueryPageInfo)
