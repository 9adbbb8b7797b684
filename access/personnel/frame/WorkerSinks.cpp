/*
 * Carries a worker's status lines to the report pane and writes its operator-log entries. Report
 * lines go through RunOnUiThread to the context's thread, where their language texts are also
 * looked up, while log entries are inserted on the calling thread. StartSiteWorker builds a sink
 * for a pane and runs the body with it; JoinSite sets how a slot disables the pane's site.
 */
#include "access/personnel/frame/WorkerSinks.h"

#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QThread>

namespace record_frame {

bool OnUiThread()
{
    // Without an application object the answer is false, on whichever thread it is asked.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

ReportSink::ReportSink(QObject* context, LineTarget lineTarget, TopTarget topTarget, LinesTarget linesTarget)
    : m_context(context), m_line(std::move(lineTarget)), m_top(std::move(topTarget)), m_lines(std::move(linesTarget)) {}

// The targets keep the function rather than a pane pointer, so the report pane is asked for again
// at each call.
ReportSink::ReportSink(QObject* context, const std::function<CDockReportPane*()>& report)
    : ReportSink(
          context, [report](const QString& text, uint32_t colour) { ReportText(report(), text, ColorRef{colour}); },
          [report] { SendReportLine(report(), nullptr, kReportNormal); },
          [report](const std::vector<ReportLogLine>& lines) { SendReportLines(report(), lines); })
{
}

void ReportSink::toTop()
{
    if (m_context && m_top)
        RunOnUiThread(m_context, m_top);
}

void ReportSink::line(const StatusLine& line)
{
    // m_context is a QPointer and turns null when the context is destroyed; later lines are then
    // dropped.
    if (!m_context || !m_line)
        return;
    RunOnUiThread(m_context, [this, line] { m_line(StatusLineText(line), line.colour); });
}

void ReportSink::lines(const std::vector<StatusLine>& lines)
{
    if (!m_context || !m_line || lines.empty())
        return;
    // Capturing lines by reference relies on the call blocking until the lambda has run; a call
    // that only queued it would leave the reference dangling.
    RunOnUiThread(m_context, [this, &lines] {
        if (!m_lines) {
            for (const StatusLine& line : lines)
                m_line(StatusLineText(line), line.colour);
            return;
        }
        std::vector<ReportLogLine> texts;
        texts.reserve(lines.size());
        // Each text gets its own line end here, which the line target is not given. Three status
        // lines make one m_lines call with three entries, or three m_line calls without a lines
        // target.
        for (const StatusLine& line : lines)
            texts.push_back({StatusLineText(line) + QLatin1Char('\n'), ColorRef{line.colour}});
        m_lines(texts);
    });
}

namespace {

QString LogFormat(const TextRef& text)
{
    QString format;
    if (CLanguage* language = GetGlobalLanguage())
        language->GetString(text.type, text.mainId, text.stringId, format);
    return format;
}

} // namespace

void ReportSink::operatorLog(const TextRef& text, const QString& name)
{
    InsertLog(Fmt(LogFormat(text), name));
}

void ReportSink::operatorLogs(const TextRef& text, const QStringList& names)
{
    // The format is looked up once for the whole batch, where operatorLog looks it up for each
    // name.
    const QString format = LogFormat(text);
    QStringList entries;
    entries.reserve(names.size());
    for (const QString& name : names)
        entries << Fmt(format, name);
    InsertLogs(entries);
}

void JoinSite(WorkerSlot& slot, CDockPane& pane)
{
    // The callback keeps a reference to the pane, so the pane must outlive the slot's use of it.
    slot.setSiteDisable([&pane](int disable) { pane.DisableHomeForOp(disable); });
}

int StartSiteWorker(WorkerSlot& slot, CDockPane& pane, std::function<void(StatusSink&)> body)
{
    const auto report = [&pane] {
        CDockSiteBase* site = pane.HomeSite();
        return site ? site->ReportPane() : nullptr;
    };
    // The closure shares ownership of the sink, which keeps it alive for the body after this
    // function has returned.
    auto sink = std::make_shared<ReportSink>(&pane, std::function<CDockReportPane*()>(report));
    const int started = slot.start([sink, body = std::move(body)] { body(*sink); });
    // No body runs in this case, so the failure is reported directly from the calling thread.
    if (started < 0)
        ReportText(report(), LangText(0, 0, 7), kReportFailure);
    return started;
}

} // namespace record_frame
