#pragma once

// The caption bands of the attendance panes: a band in the skin's pane-title colour with a
// bold, single-line text, vertically centred and cut with an ellipsis. The panes with a grid
// over a tree (count, rotating pattern) stack below their tool bar: a band, the grid, a band and
// the tree down to the bottom.

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

void PaintCaptionBand(QPainter& painter, const QWidget& pane, const QRect& band, const QString& text);

struct AtBandedLayout {
    QRect gridBand;
    QRect grid;
    QRect treeBand;
    QRect tree;
};

// The places below a tool bar of toolBarHeight in area, with bands of rowHeight.
AtBandedLayout LayOutBands(const QRect& area, int toolBarHeight, int rowHeight, int gridHeight);
void PaintBands(QPainter& painter, const QWidget& pane, const AtBandedLayout& layout, const QString& gridText,
                const QString& treeText);
