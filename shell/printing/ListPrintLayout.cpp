/*
 * Turns measured heights and widths into page counts and positions with integer arithmetic and no
 * stored state. The table layout divides the usable height into lines, then the rows into pages.
 * The record layout places pairs on lines, and the line counts give the block heights that
 * RecordPages() stacks until a page is full.
 */
#include "shell/printing/ListPrintLayout.h"

int TableRowsPerPage(const PrintBands& b)
{
    if (b.LineStep() <= 0)
        return 0;
    const int usable = b.pageHeight - b.bottom - b.top - b.HeaderReserve() - b.headerBand - b.FooterGap() - b.HeaderGap()
                     - b.FooterReserve() - b.footerBand;
    // With less than one line step of room this gives -1 or lower, which TablePageCount() turns
    // into 0 pages.
    return usable / b.LineStep() - 1; // one line holds the column titles
}

int TablePageCount(int rowCount, int rowsPerPage)
{
    if (rowsPerPage <= 0)
        return 0;
    return (rowCount + rowsPerPage - 1) / rowsPerPage;
}

QList<PairPlace> PlacePairs(const QList<int>& pairWidths, int lineWidth)
{
    QList<PairPlace> places;
    int x = 0;
    int line = 0;
    for (int i = 0; i < pairWidths.size(); ++i) {
        if (x > 0 && x + pairWidths[i] > lineWidth) {
            ++line;
            x = 0;
        }
        places.append({i, x, line});
        x += pairWidths[i] + PrintBands::kPairGap;
    }
    return places;
}

int RecordBlockHeight(const PrintBands& b, int lines)
{
    return (lines > 0 ? lines : 1) * b.LineStep();
}

QList<RecordPage> RecordPages(const PrintBands& b, const QList<int>& linesPerRow)
{
    QList<RecordPage> pages;
    const int available = b.ContentBottom() - b.ContentTop();
    int y = 0;
    for (int row = 0; row < linesPerRow.size(); ++row) {
        const int height = RecordBlockHeight(b, linesPerRow[row]);
        if (height > available)
            return {};
        if (pages.isEmpty() || y + height > available) {
            pages.append({row, row});
            y = 0;
        }
        pages.last().lastRow = row;
        // Each line step already includes a row gap, so 10 lines of 50 advance y by 500 + 43 - 18
        // = 525.
        y += height + PrintBands::kBlockGap - PrintBands::kRowGap; // blocks lie further apart than lines
    }
    return pages;
}
