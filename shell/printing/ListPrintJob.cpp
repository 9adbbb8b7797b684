/*
 * Lays out a list and paints it on paper, as a table or as records whose "title:value" pairs wrap
 * over lines. Begin measures the fonts, sets the bands in tenths of a millimetre and counts the
 * pages; PrintPage draws one page from what Begin left in the members, so Begin must run first.
 * PrintAll does both for a device. The painter is scaled for the page, so the drawing code works
 * in the same units whatever the resolution. Fitted table columns keep the widths reached on pages
 * drawn before, so the order of pages can affect the layout.
 */
#include "shell/printing/ListPrintJob.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace {
// An inch is 25.4 mm.
constexpr qreal kUnitsPerInch = 254.0; // tenths of a millimetre
constexpr int kFramePen = 5;
constexpr int kRulePen = 3;
constexpr int kGridPen = 2;
constexpr int kScreenFontHeight = 13; // screen column widths are scaled from this font height

QPen Pen(int width)
{
    // A flat cap ends a line exactly at its end point, so grid lines do not stick out past the
    // frame.
    return QPen(QBrush(Qt::black), width, Qt::SolidLine, Qt::FlatCap);
}
} // namespace

ListPrintJob::ListPrintJob(const PrintList& list, const PrintSettings& settings, const QDateTime& printedAt)
    : m_list(list), m_settings(settings), m_printedAt(printedAt)
{
}

QFont ListPrintJob::MakeFont(const PrintSettings::Font& font) const
{
    QFont f(font.face);
    // One pixel of the font is one layout unit once the painter is scaled, so a height of 35
    // prints as 3.5 mm. Qt refuses sizes of 0 or less, hence the minimum of 1.
    f.setPixelSize(std::max(1, font.height));
    // A weight of 0 or less means normal, 400; 1200 is cut to 1000, the top of Qt's range.
    f.setWeight(QFont::Weight(font.weight > 0 ? std::min(font.weight, 1000) : 400));
    f.setItalic(font.italic);
    return f;
}

int ListPrintJob::TextWidth(const QFont& font, const QString& text) const
{
    // Rounded up, so that a cell of this width holds the text: 120.2 becomes 121.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString ListPrintJob::FittedText(const QFont& font, const QString& text, qreal room) const
{
    if (TextWidth(font, text) <= room)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, room);
}

int ListPrintJob::Begin(const QSizeF& paper)
{
    // The row count is taken once and the pages are laid out by it, so the list must not change
    // until the last page is drawn.
    m_rowCount = m_list.RowCount();
    m_bands = PrintBands{};
    // Millimetres become tenths: A4, 210 by 297, gives 2100 by 2970.
    m_bands.pageHeight = int(paper.height() * 10);
    m_bands.pageWidth = int(paper.width() * 10);
    m_bands.top = m_settings.top;
    m_bands.bottom = m_settings.bottom;
    m_bands.left = m_settings.left;
    m_bands.right = m_settings.right;

    m_contentFont = MakeFont(m_settings.content);
    m_bands.rowHeight = int(std::ceil(QFontMetricsF(m_contentFont).height()));
    // The height doubles as the switch for drawing: PrintPage skips a band whose height is not
    // above 0.
    if (m_settings.HasHeaderBand()) {
        m_headerFont = MakeFont(m_settings.header);
        m_bands.headerBand = int(std::ceil(QFontMetricsF(m_headerFont).height()));
    }
    if (m_settings.HasFooterBand()) {
        m_footerFont = MakeFont(m_settings.footer);
        m_bands.footerBand = int(std::ceil(QFontMetricsF(m_footerFont).height()));
    }

    // The widths start again at 0, so a new run does not inherit columns grown in the last one.
    m_columns.clear();
    for (const PrintList::Column& c : m_list.Columns())
        if (!c.hidden || m_settings.Has(PrintSettings::HiddenColumns))
            m_columns.append({c, 0});

    if (m_settings.Has(PrintSettings::TableLayout)) {
        m_rowsPerPage = TableRowsPerPage(m_bands);
        m_pageCount = TablePageCount(m_rowCount, m_rowsPerPage);
    } else {
        const int lineWidth = m_bands.pageWidth - m_bands.right - m_bands.left;
        QList<int> lines;
        for (int row = 0; row < m_rowCount; ++row) {
            const QList<PairPlace> places = PlacePairs(PairWidths(row), lineWidth);
            lines.append(places.isEmpty() ? 1 : places.last().line + 1);
        }
        m_recordPages = RecordPages(m_bands, lines);
        m_pageCount = int(m_recordPages.size());
    }
    return m_pageCount;
}

QList<int> ListPrintJob::PairWidths(int row) const
{
    // The widths stand in the order of m_columns, so a place's column number indexes both lists.
    // The measured text must be the one that DrawRecordPage draws, colon included, or pairs would
    // not fit their places.
    QList<int> widths;
    for (const PrintedColumn& c : m_columns)
        widths.append(TextWidth(m_contentFont, c.column.title + u':' + m_list.Cell(row, c.column.index)));
    return widths;
}

int ListPrintJob::PrintAll(QPagedPaintDevice& device)
{
    // The size is that of the whole paper, margins included, because the settings bring their own
    // margins. With no pages the device is not opened.
    if (Begin(device.pageLayout().fullRect(QPageLayout::Millimeter).size()) <= 0)
        return 0;
    device.setPageMargins(QMarginsF(), QPageLayout::Millimeter); // the origin is the paper's corner
    QPainter painter;
    if (!painter.begin(&device))
        return kDeviceNotOpened;
    for (int page = 1; page <= m_pageCount; ++page) {
        // Beginning to paint already opens the first page; a new page before it would leave a
        // blank sheet.
        if (page > 1)
            device.newPage();
        PrintPage(painter, page);
    }
    painter.end();
    return m_pageCount;
}

void ListPrintJob::PrintPage(QPainter& painter, int page)
{
    // Without save and restore the scale would multiply from page to page.
    painter.save();
    // At 600 dpi one unit is 600 / 254, about 2.36 dots.
    const qreal scale = painter.device()->logicalDpiX() / kUnitsPerInch;
    painter.scale(scale, scale);
    if (m_bands.headerBand > 0)
        DrawHeader(painter);
    if (m_bands.footerBand > 0)
        DrawFooter(painter, page);
    if (m_settings.Has(PrintSettings::TableLayout))
        DrawTablePage(painter, page);
    else
        DrawRecordPage(painter, page);
    painter.restore();
}

void ListPrintJob::DrawHeader(QPainter& painter) const
{
    const PrintBands& b = m_bands;
    const QRectF band(b.left, b.top, b.pageWidth - b.left - b.right, b.headerBand);
    painter.setFont(m_headerFont);
    if (m_settings.Has(PrintSettings::Title))
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_list.Title());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, m_settings.leftHeader);
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, m_settings.rightHeader);
    painter.setPen(Pen(kRulePen));
    painter.drawLine(QLineF(b.left, b.HeaderRule(), b.pageWidth - b.right, b.HeaderRule()));
}

void ListPrintJob::DrawFooter(QPainter& painter, int page) const
{
    const PrintBands& b = m_bands;
    painter.setPen(Pen(kRulePen));
    painter.drawLine(QLineF(b.left, b.FooterRule(), b.pageWidth - b.right, b.FooterRule()));
    const QRectF band(b.left, b.FooterRule() + b.FooterGap(), b.pageWidth - b.left - b.right, b.footerBand);
    painter.setFont(m_footerFont);
    if (m_settings.Has(PrintSettings::PageNumber))
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                         Fmt(LangText(1, 10, 10, QStringLiteral("Page %d of %d")), page, m_pageCount));
    // The stamp comes from the time given to the constructor, so the pages carry the same one
    // however long printing takes. The date part ends in a blank to set it off from the time.
    QString stamp;
    const QDate date = m_printedAt.date();
    const QTime time = m_printedAt.time();
    if (m_settings.Has(PrintSettings::Date))
        stamp += Fmt(QStringLiteral("%d-%d-%d "), date.year(), date.month(), date.day());
    if (m_settings.Has(PrintSettings::Time))
        stamp += Fmt(QStringLiteral("%02d:%02d:%02d"), time.hour(), time.minute(), time.second());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, stamp);
}

void ListPrintJob::DrawTablePage(QPainter& painter, int page)
{
    const PrintBands& b = m_bands;
    // Pages count from 1 and rows from 0: with 40 rows a page, page 3 starts at row 80, and a list
    // of 95 rows ends it at 95, leaving 15 rows.
    const int firstRow = m_rowsPerPage * (page - 1);
    const int endRow = std::min(firstRow + m_rowsPerPage, m_rowCount);
    const bool grid = m_settings.Has(PrintSettings::GridLines);
    const int rightEdge = b.pageWidth - b.right;
    const int step = b.LineStep();
    const int titleY = b.ContentTop();
    const int halfGap = PrintBands::kRowGap / 2;

    // Widths first: a column grows to what this page holds, and the next columns move with it.
    QList<int> xs;
    int x = b.left + (grid ? PrintBands::kGridIndent : 0);
    for (PrintedColumn& c : m_columns) {
        int widest = TextWidth(m_contentFont, c.column.title);
        for (int row = firstRow; row < endRow; ++row)
            widest = std::max(widest, TextWidth(m_contentFont, m_list.Cell(row, c.column.index)));
        // The width kept from earlier pages is the lower limit, so a fitted column can grow from
        // page to page but not shrink.
        if (m_settings.Has(PrintSettings::FittedColumns) || c.column.hidden)
            c.width = std::max(c.width, widest);
        else
            c.width = c.column.screenWidth * b.rowHeight / kScreenFontHeight;
        // A column starting past the right margin, or with no room there for more than the
        // ellipsis, is not printed.
        if (rightEdge - x < 2 * TextWidth(m_contentFont, QStringLiteral("\u2026")))
            break;
        xs.append(x);
        x += c.width + PrintBands::kColumnGap;
    }
    // x already includes the gap after the last column, which is taken off again here.
    const int tableRight = std::min(x - PrintBands::kColumnGap + PrintBands::kGridIndent, rightEdge);
    // The 1 added is the title line above the rows.
    const int tableBottom = titleY + (endRow - firstRow + 1) * step - halfGap;

    painter.setFont(m_contentFont);
    painter.setPen(Pen(1));
    painter.setClipRect(QRectF(b.left, b.top, rightEdge - b.left, b.pageHeight - b.top - b.bottom));
    // xs is shorter than m_columns when columns were dropped; they drop off the end, so i still
    // means the same column in both.
    for (int i = 0; i < xs.size(); ++i) {
        const PrintedColumn& c = m_columns[i];
        // A text wider than its column, or than the room left before the right margin, ends in
        // "…": a figure cut short on paper would read as another figure.
        const qreal cellWidth = std::min(c.width, rightEdge - xs[i]);
        painter.drawText(QRectF(xs[i], titleY, cellWidth, b.rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         FittedText(m_contentFont, c.column.title, cellWidth));
        for (int row = firstRow; row < endRow; ++row)
            painter.drawText(QRectF(xs[i], titleY + (row - firstRow + 1) * step, cellWidth, b.rowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             FittedText(m_contentFont, m_list.Cell(row, c.column.index), cellWidth));
    }
    painter.setClipping(false);
    if (!grid || xs.isEmpty())
        return;
    const int frameTop = titleY - halfGap;
    painter.setPen(Pen(kGridPen));
    // Starts at 1 because the frame is the first column's left border; each line stands in the
    // middle of the gap before its column.
    for (int i = 1; i < xs.size(); ++i)
        painter.drawLine(QLineF(xs[i] - PrintBands::kColumnGap / 2, frameTop, xs[i] - PrintBands::kColumnGap / 2,
                                tableBottom));
    for (int line = 1; line <= endRow - firstRow; ++line)
        painter.drawLine(QLineF(b.left, frameTop + line * step, tableRight, frameTop + line * step));
    // Drawn last, so that the thicker frame covers the ends of the grid lines.
    painter.setPen(Pen(kFramePen));
    painter.drawRect(QRectF(b.left, frameTop, tableRight - b.left, tableBottom - frameTop));
}

void ListPrintJob::DrawRecordPage(QPainter& painter, int page) const
{
    const PrintBands& b = m_bands;
    const RecordPage& range = m_recordPages[page - 1];
    const int lineWidth = b.pageWidth - b.right - b.left;
    const int step = b.LineStep();
    const int halfGap = PrintBands::kRowGap / 2;
    int y = b.ContentTop();
    painter.setFont(m_contentFont);
    painter.setClipRect(QRectF(b.left, b.top, lineWidth, b.pageHeight - b.top - b.bottom));
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        // Places are worked out again from the same widths and line width as in Begin; a
        // difference would make the records' heights disagree with the page division.
        const QList<int> widths = PairWidths(row);
        const QList<PairPlace> places = PlacePairs(widths, lineWidth);
        painter.setPen(Pen(1));
        for (const PairPlace& p : places) {
            const PrintedColumn& c = m_columns[p.column];
            // A pair 600 wide placed at 1500 on a line of 1900 has room for 400 and is shortened.
            const qreal room = std::min(widths[p.column], lineWidth - p.x);
            painter.drawText(QRectF(b.left + p.x, y + p.line * step, room, b.rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             FittedText(m_contentFont, c.column.title + u':' + m_list.Cell(row, c.column.index), room));
        }
        const int lines = places.isEmpty() ? 1 : places.last().line + 1;
        const int height = RecordBlockHeight(b, lines);
        if (m_settings.Has(PrintSettings::GridLines)) {
            // The frame lies on the edge of the clip rectangle, which would cut off the outer half
            // of its pen. Turning clipping on again brings back the same rectangle.
            painter.setClipping(false);
            painter.setPen(Pen(kGridPen));
            painter.drawRect(QRectF(b.left, y - halfGap, lineWidth, height));
            painter.setClipping(true);
        }
        // y is the top of the text and the frame starts half a row gap above it, so this step
        // leaves kBlockGap - kRowGap between two frames.
        y += height + PrintBands::kBlockGap - PrintBands::kRowGap;
    }
    painter.setClipping(false);
}
