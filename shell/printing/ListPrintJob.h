#pragma once

#include "shell/printing/ListPrintLayout.h"
#include "shell/printing/PrintList.h"
#include "shell/printing/PrintSettings.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>

class QPagedPaintDevice;
class QPainter;

// One printout of a list: fonts measured on the device, the pages laid out as a table or as
// record blocks, and each page drawn with its header and footer bands. Painter coordinates are
// tenths of a millimetre from the paper's corner.
class ListPrintJob {
public:
    ListPrintJob(const PrintList& list, const PrintSettings& settings, const QDateTime& printedAt);

    // Measures and lays out the pages for paper of the given size in millimetres; the page
    // count, 0 when nothing fits.
    int Begin(const QSizeF& paperMm);
    int PageCount() const { return m_pageCount; }
    // Draws page (from 1) on a painter whose origin is the paper's corner, not yet scaled.
    void PrintPage(QPainter& painter, int page);
    // Begin, then every page onto the device; the page count, 0 when nothing fits, or
    // kDeviceNotOpened when the printer or file cannot be opened (nothing printed either way).
    static constexpr int kDeviceNotOpened = -1;
    int PrintAll(QPagedPaintDevice& device);

    const PrintBands& Bands() const { return m_bands; }
    int RowsPerPage() const { return m_rowsPerPage; }

private:
    struct PrintedColumn {
        PrintList::Column column;
        int width = 0; // the widest so far in this job
    };
    QFont MakeFont(const PrintSettings::Font& font) const;
    int TextWidth(const QFont& font, const QString& text) const;
    // The text, or as much of it as fits the room followed by "…".
    QString FittedText(const QFont& font, const QString& text, qreal room) const;
    QList<int> PairWidths(int row) const;
    void DrawHeader(QPainter& painter) const;
    void DrawFooter(QPainter& painter, int page) const;
    void DrawTablePage(QPainter& painter, int page);
    void DrawRecordPage(QPainter& painter, int page) const;

    const PrintList& m_list;
    PrintSettings m_settings;
    QDateTime m_printedAt;
    QFont m_headerFont, m_footerFont, m_contentFont;
    PrintBands m_bands;
    int m_rowCount = 0;
    int m_rowsPerPage = 0;
    int m_pageCount = 0;
    QList<PrintedColumn> m_columns; // the columns printed, in display order
    QList<RecordPage> m_recordPages;
};
