/*
 * Shows the report log in a read-only text view and brings lines to it from other threads. The
 * send functions call the pane directly on its own thread and otherwise go through RunOnUiThread.
 * Lines pass through the pane into m_log, whose document the view displays, so the pane never
 * writes to the view itself. Create has to run first, since it makes the view.
 */
#include "ui/panes/DockReportPane.h"

#include "ui/UiServices.h"
#include "ui/panes/ContextHelp.h"
#include "ui/panes/WorkerSlot.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {

constexpr int kReportControlId = 1;

}  // namespace

CDockReportPane::CDockReportPane() : m_clock([] { return QDateTime::currentDateTime(); }) {}

CDockReportPane::~CDockReportPane() = default;

int CDockReportPane::Create(CDockSiteBase* site, const QString& title, unsigned paneId, int thinBorder)
{
    if (!CDockPane::Create(site, title, paneId, thinBorder))
        return 0;
    m_log.SetFont(UiFont());
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("ReportText%1").arg(kReportControlId));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QTextEdit::NoWrap);
    m_text->setDocument(m_log.Document());
    m_text->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    return 1;
}

void CDockReportPane::AddLine(QString text, ColorRef color, int timeStamp)
{
    // Until Create has made the view, lines are dropped, not stored for later.
    if (!m_text)
        return;
    m_log.AddLine(text, color, timeStamp != 0, m_clock());
}

void CDockReportPane::AddLines(const std::vector<ReportLogLine>& lines)
{
    if (m_text)
        m_log.AddLines(lines, true, m_clock());
}

void CDockReportPane::OnReportLine(const QString* text, ColorRef color)
{
    if (!text) {
        if (m_text) {
            m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->minimum());
            m_text->horizontalScrollBar()->setValue(m_text->horizontalScrollBar()->minimum());
        }
        return;
    }
    AddLine(*text, ColorRef(color.value), 1);
}

int CDockReportPane::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(kHelpTopic) : kNoHelpTopic;
}

int SendReportLine(CDockReportPane* pane, const QString* text, ColorRef color)
{
    if (!pane)
        return 0;
    // On the pane's own thread the call is made directly: a blocking hand-off would wait for the
    // very thread it is blocking.
    if (QThread::currentThread() == pane->thread()) {
        pane->OnReportLine(text, color);
        return 0;
    }
    // Values only cross the threads: the worker's string is copied before it waits.
    const bool hasText = text != nullptr;
    const QString copy = hasText ? *text : QString();
    QPointer<CDockReportPane> target(pane);
    RunOnUiThread(pane, [target, hasText, copy, color] {
        // The pane may be destroyed while the call is queued; the guarded pointer is then null and
        // the line is dropped.
        if (target)
            target->OnReportLine(hasText ? &copy : nullptr, color);
    });
    return 0;
}

void SendReportLines(CDockReportPane* pane, const std::vector<ReportLogLine>& lines)
{
    if (!pane || lines.empty())
        return;
    if (QThread::currentThread() == pane->thread()) {
        pane->AddLines(lines);
        return;
    }
    QPointer<CDockReportPane> target(pane);
    // The vector is captured by reference, not copied. This relies on RunOnUiThread returning only
    // after the lambda has run.
    RunOnUiThread(pane, [target, &lines] {
        if (target)
            target->AddLines(lines);
    });
}

#include "moc_DockReportPane.cpp"
