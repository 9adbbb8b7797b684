#pragma once

// Where the toolkit's item views and the property grid draw what the operator clicks: an item's
// text and check box, the rows a view shows, a grid row's name and value.

#include <QList>
#include <QPersistentModelIndex>
#include <QRect>
#include <QString>

class CPropList;
class CProperty;
class QAbstractItemView;

namespace walk {

// An item's display text as the steps name it (shortened).
QString ItemText(const QModelIndex& index);

// Where the view draws an item's text, check box and icon, as its delegate lays them out.
struct ItemPlaces {
    QRect text;
    QRect check;  // empty: no check box
    int textWidth = 0;
};
ItemPlaces PlacesOf(QAbstractItemView* view, const QModelIndex& index);

// The rows a view shows, top to bottom, at most `most` of them.
QList<QPersistentModelIndex> VisibleRows(QAbstractItemView* view, int most);
// Lists in which a click on any cell selects the row (the card, fingerprint and face lists);
// elsewhere a tree selects by the label of its first column.
bool SelectsOnEveryCell(const QAbstractItemView* view);
bool ColumnShown(QAbstractItemView* view, int column);

// The first and the last point of a grid row's name and of its value at height y (-1: none).
struct RowSpans {
    int nameFirst = -1, nameLast = -1, valueFirst = -1, valueLast = -1;
};
RowSpans SpansOf(CPropList* grid, const CProperty* row, int y);

} // namespace walk
