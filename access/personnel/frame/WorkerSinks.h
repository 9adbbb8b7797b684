#pragma once

// How a worker's results reach the user-interface thread: report lines and operator-log
// entries (StatusSink), rows of a list in batches (RowSink), each as values through a blocking
// queued call, so the worker goes on only once the pane has them.

#include "access/personnel/frame/StatusLine.h"
#include "ui/panes/ReportLog.h"
#include "ui/dock/DockPane.h"
#include "ui/panes/WorkerSlot.h"

#include <QCoreApplication>
#include <QPointer>

class CDockReportPane;

#include <functional>
#include <utility>
#include <vector>

namespace record_frame {

// The sinks' receiving ends run on the user-interface thread only.
bool OnUiThread();

class ReportSink : public StatusSink {
public:
    using LineTarget = std::function<void(const QString& text, uint32_t colour)>;
    using TopTarget = std::function<void()>;
    // Several lines in one go (the report changes once for them).
    using LinesTarget = std::function<void(const std::vector<ReportLogLine>& lines)>;

    // The targets run on context's thread; without a context nothing is shown. Without a lines
    // target, lines go one by one to the line target (in one call to context's thread).
    ReportSink(QObject* context, LineTarget lineTarget, TopTarget topTarget, LinesTarget linesTarget = {});
    // The targets of a site's report pane, asked for on context's thread (null: nowhere).
    ReportSink(QObject* context, const std::function<CDockReportPane*()>& report);

    void toTop() override;
    void line(const StatusLine& line) override;
    void lines(const std::vector<StatusLine>& lines) override;
    void operatorLog(const TextRef& text, const QString& name) override;
    // On one connection, in one transaction.
    void operatorLogs(const TextRef& text, const QStringList& names) override;

private:
    QPointer<QObject> m_context;
    LineTarget m_line;
    TopTarget m_top;
    LinesTarget m_lines;
};

// Collects rows on the worker and hands them over in batches of batchSize (and the rest at
// flush); the receiver runs on context's thread with the batch moved in.
template <class Row>
class RowSink {
public:
    using Receiver = std::function<void(std::vector<Row>&&)>;
    static constexpr size_t kBatchSize = 64;

    RowSink(QObject* context, Receiver receiver, size_t batchSize = kBatchSize)
        : m_context(context), m_receiver(std::move(receiver)), m_batchSize(batchSize ? batchSize : 1) {}
    ~RowSink() { flush(); }
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;

    // Waits first while the worker is held (the Stop question is up).
    void add(Row row)
    {
        WaitAtWorkerGate();
        m_pending.push_back(std::move(row));
        if (m_pending.size() >= m_batchSize)
            flush();
    }

    void flush()
    {
        if (m_pending.empty() || !m_context)
            return;
        std::vector<Row> batch;
        batch.swap(m_pending);
        RunOnUiThread(m_context, [this, &batch] { m_receiver(std::move(batch)); });
    }

private:
    QPointer<QObject> m_context;
    Receiver m_receiver;
    size_t m_batchSize;
    std::vector<Row> m_pending;
};

// A pane or page that runs operations on a worker slot of its own (not its list pane's): while a
// worker runs its site is disabled (the pane alone when it is in no site), and its lines go to
// the site's report pane.
void JoinSite(WorkerSlot& slot, CDockPane& pane);
// Runs body on slot with a sink of the site's report pane; when it cannot start, reports
// (0, 0, 7) there in red. 0, or -1.
int StartSiteWorker(WorkerSlot& slot, CDockPane& pane, std::function<void(StatusSink&)> body);

} // namespace record_frame
