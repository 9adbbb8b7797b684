/*
 * Finds the points to click in item views and the property grid by asking the widgets themselves.
 * For an item it rebuilds the style option a delegate lays out with and lets the style place the
 * text and the check box; for a grid row it probes HitTest pixel by pixel. Nothing is kept between
 * calls: the positions are viewport coordinates that hold only until the view scrolls, resizes or
 * changes its model.
 */
#include "tests/walk/WidgetGeometry.h"

#include "tests/walk/WalkGuards.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace walk {

QString ItemText(const QModelIndex& index)
{
    QString text = index.data(Qt::DisplayRole).toString().simplified();
    // 31 characters or more become 28 and two dots, so the result is never longer than 30.
    if (text.size() > 30)
        text = text.left(28) + QStringLiteral("..");
    return text;
}

ItemPlaces PlacesOf(QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    // initFrom may set this while the pointer is over the view; the places must not depend on
    // where it stands.
    option.state &= ~QStyle::State_MouseOver;
    option.rect = view->visualRect(index);
    option.widget = view;
    option.index = index;
    option.font = view->font();
    if (const QVariant font = index.data(Qt::FontRole); font.canConvert<QFont>())
        option.font = qvariant_cast<QFont>(font);
    // Taken after the item's own font is in place, since textWidth below is measured with it.
    option.fontMetrics = QFontMetrics(option.font);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.text = index.data(Qt::DisplayRole).toString();
    if (!option.text.isEmpty())
        option.features |= QStyleOptionViewItem::HasDisplay;
    const bool checkable = index.data(Qt::CheckStateRole).isValid();
    if (checkable)
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (index.data(Qt::DecorationRole).isValid()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
    }
    QStyle* style = view->style();
    ItemPlaces places;
    places.text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    if (checkable)
        places.check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    places.textWidth = option.fontMetrics.horizontalAdvance(option.text);
    return places;
}

QList<QPersistentModelIndex> VisibleRows(QAbstractItemView* view, int most)
{
    // Persistent, so that an entry follows its row when a click inserts or removes others.
    QList<QPersistentModelIndex> rows;
    QAbstractItemModel* model = view->model();
    if (!model)
        return rows;
    // indexBelow goes down into expanded items, which counting the root's rows would miss.
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        for (QModelIndex i = model->index(0, 0, tree->rootIndex()); i.isValid() && rows.size() < most;
             i = tree->indexBelow(i))
            rows << QPersistentModelIndex(i);
        return rows;
    }
    for (int r = 0; r < model->rowCount(view->rootIndex()) && rows.size() < most; ++r)
        rows << QPersistentModelIndex(model->index(r, 0, view->rootIndex()));
    return rows;
}

bool SelectsOnEveryCell(const QAbstractItemView* view)
{
    static const char* const kFullRowPanes[] = {"CAcDockCardPane", "CAcDockFingerprintPane", "CAcDockFacePane"};
    if (!qobject_cast<const QTreeView*>(view))
        return true;
    for (const QObject* o = view; o; o = o->parent())
        for (const char* pane : kFullRowPanes)
            if (ClassName(o).contains(QLatin1String(pane)))
                return true;
    return false;
}

bool ColumnShown(QAbstractItemView* view, int column)
{
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return !tree->isColumnHidden(column);
    return true;
}

RowSpans SpansOf(CPropList* grid, const CProperty* row, int y)
{
    RowSpans spans;
    // With name hits from x 20 to 99 the first stays 20 and the last moves on to 99. A row not met
    // at this height leaves the four values at -1.
    for (int x = 0; x < grid->viewport()->width(); ++x) {
        ClickArea area = ClickLeftMargin;
        if (grid->HitTest(QPoint(x, y), &area) != row)
            continue;
        if (area == ClickName) {
            spans.nameFirst = spans.nameFirst < 0 ? x : spans.nameFirst;
            spans.nameLast = x;
        } else if (area == ClickValue) {
            spans.valueFirst = spans.valueFirst < 0 ? x : spans.valueFirst;
            spans.valueLast = x;
        }
    }
    return spans;
}

} // namespace walk
