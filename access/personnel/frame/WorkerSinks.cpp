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
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

ReportSink::ReportSink(QObject* context, LineTarget lineTarget, TopTarget topTarget)
    : m_context(context), m_line(std::move(lineTarget)), m_top(std::move(topTarget)) {}

void ReportSink::toTop()
{
    if (m_context && m_top)
        RunOnUiThread(m_context, m_top);
}

void ReportSink::line(const StatusLine& line)
{
    if (!m_context || !m_line)
        return;
    RunOnUiThread(m_context, [this, line] { m_line(StatusLineText(line), line.colour); });
}

void ReportSink::operatorLog(const TextRef& text, const QString& name)
{
    QString format;
    if (CLanguage* language = GetGlobalLanguage())
        language->GetString(text.type, text.mainId, text.stringId, format);
    InsertLog(Fmt(format, name));
}

void JoinSite(WorkerSlot& slot, CDockPane& pane)
{
    slot.setSiteDisable([&pane](int disable) { pane.DisableHomeForOp(disable); });
}

int StartSiteWorker(WorkerSlot& slot, CDockPane& pane, std::function<void(StatusSink&)> body)
{
    const auto report = [&pane] {
        CDockSiteBase* site = pane.HomeSite();
        return site ? site->ReportPane() : nullptr;
    };
    auto sink = std::make_shared<ReportSink>(
        &pane, [report](const QString& text, uint32_t colour) { ReportText(report(), text, ColorRef{colour}); },
        [report] { SendReportLine(report(), nullptr, kReportNormal); });
    const int started = slot.start([sink, body = std::move(body)] { body(*sink); });
    if (started < 0)
        ReportText(report(), LangText(0, 0, 7), kReportFailure);
    return started;
}

} // namespace record_frame
