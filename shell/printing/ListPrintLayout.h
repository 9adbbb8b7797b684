#pragma once

#include <QList>
#include <QString>
#include <functional>

// Page geometry of a printed list, in tenths of a millimetre. Plain arithmetic over measured
// heights and widths, so that the rules can be checked without a printer.
struct PrintBands {
    int pageHeight = 0;
    int pageWidth = 0;
    int top = 0, bottom = 0, left = 0, right = 0;
    int headerBand = 0; // measured height of the header text, 0 without a header band
    int footerBand = 0;
    int rowHeight = 0;  // the content font's character height

    static constexpr int kBandGap = 10;
    static constexpr int kHeaderReserve = 40;
    static constexpr int kFooterReserve = 25;
    static constexpr int kRowGap = 18;     // between two lines of content
    static constexpr int kBlockGap = 43;   // between two records in the record layout
    static constexpr int kPairGap = 40;    // between two "title:value" pairs
    static constexpr int kColumnGap = 30;  // between two columns of the table layout
    static constexpr int kGridIndent = 15; // the first column's indent when grid lines are drawn

    int HeaderGap() const { return headerBand > 0 ? kBandGap : 0; }
    int HeaderReserve() const { return headerBand > 0 ? kHeaderReserve : 0; }
    int FooterGap() const { return footerBand > 0 ? kBandGap : 0; }
    int FooterReserve() const { return footerBand > 0 ? kFooterReserve : 0; }
    int LineStep() const { return rowHeight + kRowGap; }
    // Where the rule under the header band lies, and where the content starts.
    int HeaderRule() const { return top + headerBand + HeaderGap(); }
    int ContentTop() const { return HeaderRule() + HeaderReserve(); }
    // Where the rule above the footer band lies; content ends above it.
    int FooterRule() const { return pageHeight - footerBand - bottom - FooterGap(); }
    int ContentBottom() const { return FooterRule() - FooterReserve(); }
};

// Table layout: rows that fit one page under the title line; 0 or less when nothing fits.
int TableRowsPerPage(const PrintBands& bands);
// Pages for rowCount rows; 0 when nothing fits.
int TablePageCount(int rowCount, int rowsPerPage);

// Record layout: every row is a block of "title:value" pairs written on lines.
struct PairPlace {
    int column = 0; // index into the pairs of the row
    int x = 0;      // from the left margin
    int line = 0;   // line of the block
};
// Places pairs of the given widths on lines of the given width: each pair kPairGap after the
// previous one, a pair that does not fit starts a new line (a pair alone on its line may be wider).
QList<PairPlace> PlacePairs(const QList<int>& pairWidths, int lineWidth);

struct RecordPage {
    int firstRow = 0;
    int lastRow = 0;
};
// The page table of the record layout, from each row's line count. Empty when a block cannot fit
// on a page at all (nothing fits).
QList<RecordPage> RecordPages(const PrintBands& bands, const QList<int>& linesPerRow);
// The height of a block of that many lines.
int RecordBlockHeight(const PrintBands& bands, int lines);
