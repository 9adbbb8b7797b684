#pragma once

// The text of a report pane: coloured, time-stamped lines, the newest on top, at most 500.
// Kept in a text document that the pane's view shows; no widget is needed to fill it.

#include "core/ColorRef.h"
#include "core/HarbixApi.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QTextDocument>

#include <vector>

// Report colours.
inline constexpr ColorRef kReportNormal{0x000000};
inline constexpr ColorRef kReportFailure{0x0000FF};
inline constexpr ColorRef kReportSuccess{0x008000};
inline constexpr ColorRef kReportProgress{0xFF0000};
inline constexpr ColorRef kReportItemFailed{0x0064C8};

// "[MM-DD hh:mm:ss] : " + text; the month comes before the day.
HARBIX_API QString ReportStampedLine(const QDateTime& when, const QString& text);

// A line to insert: its text as it stands (senders end it with "\n") and its colour.
struct ReportLogLine {
    QString text;
    ColorRef color;
};

class HARBIX_API CReportLog {
public:
    static constexpr int kMaxLines = 500;
    static constexpr int kLeftIndentPixels = 5;

    CReportLog();
    ~CReportLog();
    CReportLog(const CReportLog&) = delete;
    CReportLog& operator=(const CReportLog&) = delete;

    // Inserts text at the top as it stands (senders end their texts with "\n"); with stamp
    // the local time `when` leads it. Lines beyond 500 are dropped from the bottom first.
    void AddLine(const QString& text, ColorRef color, bool stamp, const QDateTime& when);
    // The lines in order, as AddLine one after the other (the last on top), in one change of the
    // document: a shown report lays its lines out again on each change.
    void AddLines(const std::vector<ReportLogLine>& lines, bool stamp, const QDateTime& when);
    void SetFont(const QFont& font) { m_font = font; }

    // Lines as the view counts them (a final line break opens an empty last line).
    int LineCount() const { return m_document.blockCount(); }
    QString Line(int index) const;
    ColorRef LineColor(int index) const;
    QTextDocument* Document() { return &m_document; }

private:
    QTextDocument m_document;
    QFont m_font;
};
