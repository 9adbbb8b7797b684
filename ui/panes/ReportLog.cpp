/*
 * Fills a text document from the top, so the newest line is block 0 and the oldest fall off the
 * bottom. AddLine hands a one-element list to AddLines, which does all the inserting and trimming;
 * Line and LineColor read blocks by the same number, counted from the top.
 */
#include "ui/panes/ReportLog.h"

#include "core/TextFormat.h"

#include <QTextBlock>
#include <QTextCursor>

QString ReportStampedLine(const QDateTime& when, const QString& text)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return Fmt(QStringLiteral("[%0.2d-%0.2d %0.2d:%0.2d:%0.2d] : %s"), d.month(), d.day(), t.hour(), t.minute(),
               t.second(), text);
}

CReportLog::CReportLog()
{
    m_document.setUndoRedoEnabled(false);
}

CReportLog::~CReportLog() = default;

void CReportLog::AddLine(const QString& text, ColorRef color, bool stamp, const QDateTime& when)
{
    AddLines({{text, color}}, stamp, when);
}

void CReportLog::AddLines(const std::vector<ReportLogLine>& lines, bool stamp, const QDateTime& when)
{
    if (lines.empty())
        return;
    QTextCursor cursor(&m_document);
    cursor.beginEditBlock();
    for (const ReportLogLine& line : lines) {
        // Each line goes in at position 0, so {A, B} ends with B above A; the "\n" in the text
        // pushes the earlier content down.
        cursor.setPosition(0);
        QTextBlockFormat block = cursor.blockFormat();
        block.setLeftMargin(kLeftIndentPixels);
        block.setTopMargin(0);
        block.setBottomMargin(0);
        block.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
        QTextCharFormat format;
        format.setFont(m_font);
        format.setFontWeight(QFont::Normal);
        format.setForeground(line.color.ToQColor());
        cursor.insertText(stamp ? ReportStampedLine(when, line.text) : line.text, format);
    }
    cursor.endEditBlock();
    // At most 500 lines: cut from the line break before line 501 to the end. A change of its own:
    // in the same change as the new lines it would lay out every line between them again.
    if (m_document.blockCount() > kMaxLines) {
        QTextCursor cut(&m_document);
        // With 501 blocks, number 500 is the last; starting one position earlier takes the break
        // after block 499 too, which leaves exactly 500.
        cut.setPosition(m_document.findBlockByNumber(kMaxLines).position() - 1);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
}

QString CReportLog::Line(int index) const
{
    return m_document.findBlockByNumber(index).text();
}

ColorRef CReportLog::LineColor(int index) const
{
    const QTextBlock b = m_document.findBlockByNumber(index);
    // An empty block, such as the last one after a final line break, has no fragment to take a
    // colour from.
    if (!b.isValid() || b.begin().atEnd())
        return {};
    return ColorRef::FromQColor(b.begin().fragment().charFormat().foreground().color());
}
