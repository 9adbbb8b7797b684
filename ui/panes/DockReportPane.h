#pragma once

// The status pane of a site: a read-only view of coloured, time-stamped lines, the newest on
// top, at most 500. Workers of the site's panes write to it through SendReportLine, which
// hands the line to the user-interface thread and waits until it is shown.

#include "core/ColorRef.h"
#include "core/HarbixApi.h"
#include "ui/panes/ReportLog.h"
#include "ui/dock/DockPane.h"

#include <QDateTime>
#include <functional>

class QTextEdit;

class HARBIX_API CDockReportPane : public CDockPane {
    Q_OBJECT
public:
    // The help topic a click in the pane asks for.
    static constexpr unsigned kHelpTopic = 0;

    CDockReportPane();
    ~CDockReportPane() override;

    int Create(CDockSiteBase* site, const QString& title, unsigned paneId, int thinBorder);

    // Inserts a line at the top (user-interface thread).
    virtual void AddLine(QString text, ColorRef color, int timeStamp);
    // Time-stamped lines in order, the last on top, in one change (user-interface thread).
    void AddLines(const std::vector<ReportLogLine>& lines);
    // WM_REPORT_ADDLINE: a text (copied) gets a time stamp; nullptr only scrolls back to the
    // first line and the left edge.
    void OnReportLine(const QString* text, ColorRef color);

    // The frame's help rule, with the pane's topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

    // The clock of the time stamps; tests set their own.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    const CReportLog& Log() const { return m_log; }
    QTextEdit* TextControl() const { return m_text; }

private:
    CReportLog m_log;
    QTextEdit* m_text = nullptr;
    std::function<QDateTime()> m_clock;
};

// From any thread: the line reaches the pane on its thread before this returns (a blocking
// hand-off when called from a worker). A pane that is gone by then takes nothing. 0.
HARBIX_API int SendReportLine(CDockReportPane* pane, const QString* text, ColorRef color);
// The same for several time-stamped lines, in one hand-off.
HARBIX_API void SendReportLines(CDockReportPane* pane, const std::vector<ReportLogLine>& lines);
