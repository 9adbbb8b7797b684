#include "access/personnel/frame/WorkerSinks.h"

#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"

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

} // namespace record_frame
