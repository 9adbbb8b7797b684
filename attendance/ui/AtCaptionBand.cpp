/*
 * Computes the stacked rectangles of a pane with two caption bands and paints those bands.
 * LayOutBands only does arithmetic, so a pane can use it for placing its widgets and again for
 * painting. PaintBands then draws the two band rectangles from that result.
 */
#include "attendance/ui/AtCaptionBand.h"

#include "ui/UiServices.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

void PaintCaptionBand(QPainter& painter, const QWidget& pane, const QRect& band, const QString& text)
{
    // The font is set before the text is measured, since the ellipsis must be worked out with the
    // bold widths.
    painter.setFont(UiBoldFont());
    painter.fillRect(band, UiPaneTitleColor(0));
    painter.setPen(pane.palette().color(QPalette::Shadow));  // the dark shadow of 3-D edges
    const QRect area = band.adjusted(4, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

AtBandedLayout LayOutBands(const QRect& area, int toolBarHeight, int rowHeight, int gridHeight)
{
    AtBandedLayout layout;
    const int top = area.top() + toolBarHeight;
    layout.gridBand = QRect(area.left(), top, area.width(), rowHeight);
    layout.grid = QRect(area.left(), top + rowHeight, area.width(), gridHeight);
    layout.treeBand = QRect(area.left(), top + rowHeight + gridHeight, area.width(), rowHeight);
    const int treeTop = layout.treeBand.top() + rowHeight;
    // QRect's bottom is top plus height minus 1, hence the + 1. With an area from 0 of height 300,
    // a tool bar of 30, rows of 20 and a grid of 40, the tree starts at 110 and gets 190; in a
    // pane too low for the rest it gets 0, not a negative height.
    layout.tree = QRect(area.left(), treeTop, area.width(), std::max(0, area.bottom() + 1 - treeTop));
    return layout;
}

void PaintBands(QPainter& painter, const QWidget& pane, const AtBandedLayout& layout, const QString& gridText,
                const QString& treeText)
{
    PaintCaptionBand(painter, pane, layout.gridBand, gridText);
    PaintCaptionBand(painter, pane, layout.treeBand, treeText);
}
