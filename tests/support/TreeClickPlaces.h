#pragma once

// Where an operator's clicks land on a tree item, found from what the view draws: the label's
// text ends at its last ink pixel in a picture of the view and starts the text's width (as the
// view's font gives it) before; the check box sits at the start of the item's cell as the style
// lays it out; each column has its cell. Take the places before the clicks: a folded or scrolled
// tree draws its items elsewhere.

#include <QHeaderView>
#include <QBrush>
#include <QImage>
#include <QPoint>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

struct TreeItemPlaces {
    QPoint labelStart;       // on the first character of the label
    QPoint labelEnd;         // on the last character of the label
    QPoint checkBox;         // the middle of the check box; null without one
    QPoint beside;           // in the row right of the label; null without room there
    QPoint indent;           // in the row left of the item's expand button; null without room there
    std::vector<QPoint> cells;  // the middle of each column's cell
};

namespace treeplaces {

// The x of the last pixel of the label's text in the row's band between left and right
// (inclusive), -1 when none: a pixel near the text's colour, or on the selection's highlight
// near the highlighted text's colour.
inline int LastInk(const QImage& picture, const QRect& band, int left, int right, QColor text, const QPalette& palette)
{
    // The style shades the highlight a little: a colour near it counts.
    const QColor highlight = palette.color(QPalette::Highlight);
    const auto nearHighlight = [&highlight](QRgb pixel) {
        return std::abs(qRed(pixel) - highlight.red()) < 12 && std::abs(qGreen(pixel) - highlight.green()) < 12
            && std::abs(qBlue(pixel) - highlight.blue()) < 12;
    };
    const int y = band.center().y();
    int highlightLeft = -1, highlightRight = -1;
    for (int x = left; x <= right; ++x)
        if (nearHighlight(picture.pixel(x, y))) {
            highlightLeft = highlightLeft < 0 ? x : highlightLeft;
            highlightRight = x;
        }
    const int textGrey = qGray(text.rgb());
    const int highlightedGrey = qGray(palette.color(QPalette::HighlightedText).rgb());
    constexpr int kNear = 35;
    for (int x = right; x >= left; --x) {
        const int wanted = x >= highlightLeft && x <= highlightRight ? highlightedGrey : textGrey;
        for (int row = band.top() + 1; row < band.bottom(); ++row)
            if (std::abs(qGray(picture.pixel(x, row)) - wanted) < kNear)
                return x;
    }
    return -1;
}

} // namespace treeplaces

// The places of an item shown in the tree's viewport. labelEnd stays null when no text was seen.
inline TreeItemPlaces PlacesOf(QTreeWidget& tree, QTreeWidgetItem* item)
{
    TreeItemPlaces places;
    const QRect row = tree.visualItemRect(item);
    if (row.isEmpty())
        return places;
    const int y = row.center().y();
    for (int c = 0; c < tree.columnCount(); ++c) {
        if (tree.isColumnHidden(c))
            continue;
        const int left = tree.header()->sectionViewportPosition(c);
        const int width = tree.header()->sectionSize(c);
        // The first column's cell starts after the item's indent.
        const int cellLeft = c == tree.header()->logicalIndex(0) ? row.left() : left;
        places.cells.push_back(QPoint((cellLeft + left + width) / 2, y));
    }
    const int firstRight = tree.columnCount() > 1 ? tree.header()->sectionViewportPosition(0) + tree.header()->sectionSize(0) - 1
                                                  : row.right();
    const QImage picture = tree.viewport()->grab().toImage();
    const QVariant foreground = item->data(0, Qt::ForegroundRole);
    const QColor text = foreground.isValid() ? foreground.value<QBrush>().color() : tree.palette().color(QPalette::Text);
    const int last = treeplaces::LastInk(picture, row, row.left(), std::min(firstRight, picture.width() - 1), text,
                                         tree.palette());
    // What the style puts before the text: a margin, the check box and the icon, each with its own.
    const QStyle* style = tree.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    int textLeft = row.left() + margin;
    if (item->data(0, Qt::CheckStateRole).isValid()) {
        const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &tree);
        places.checkBox = QPoint(textLeft + box / 2, y);
        textLeft += box + margin;
    }
    if (!item->icon(0).isNull())
        textLeft += (tree.iconSize().isValid() ? tree.iconSize().width()
                                               : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree)) + margin;
    if (last >= 0) {
        places.labelEnd = QPoint(last - 1, y);
        // A label cut off to fit its column has its start where the text begins.
        const int start = last - tree.fontMetrics().horizontalAdvance(item->text(0)) + 2;
        places.labelStart = QPoint(start >= textLeft ? start : textLeft + 1, y);
        // Only in the viewport: a row wider than the view goes on where no mouse reaches.
        if (tree.columnCount() == 1 && last + 30 < std::min(row.right(), tree.viewport()->width() - 1))
            places.beside = QPoint(last + 25, y);
    }
    if (const int x = row.left() - tree.indentation() - 3; x >= 2)
        places.indent = QPoint(x, y);
    return places;
}
