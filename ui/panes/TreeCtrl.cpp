/*
 * Sizes columns to their items, tells which part of an item a point hits, and handles the keys
 * that scroll, fold, tick and search. Model signals connected in the constructor drive the sizing
 * through GrowColumnTo, which hands top-level rows in list form to GrowListColumnsTo.
 * TakeSharedKey passes a key to the first handler that fits. Single folds and search hits go
 * through the virtual Fold and MoveToSearched, so a derived tree can apply its own rules there.
 */
#include "ui/panes/TreeCtrl.h"

#include "ui/TextFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The view-item option of an index as the delegate paints it.
class OptionOfIndex : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

} // namespace

CTreeCtrl::CTreeCtrl(QWidget* parent) : QTreeWidget(parent), m_search(QApplication::keyboardInputInterval())
{
    m_clock.start();
    m_leastColumn = header()->minimumSectionSize();
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &CTreeCtrl::GrowColumnTo);
    connect(items, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        GrowColumnTo(from.parent(), from.row(), to.row());
    });
    // Emptied, the column is as narrow as the header lets it be again.
    const auto shrinkWhenEmpty = [this] {
        if (topLevelItemCount() == 0)
            header()->setMinimumSectionSize(m_leastColumn);
    };
    connect(items, &QAbstractItemModel::rowsRemoved, this, shrinkWhenEmpty);
    connect(items, &QAbstractItemModel::modelReset, this, shrinkWhenEmpty);
}

CTreeCtrl::~CTreeCtrl()
{
    // The items go after this part of the tree: their removal is not followed any more.
    disconnect(model(), nullptr, this, nullptr);
}

bool CTreeCtrl::FitsColumnToItems() const
{
    return isHeaderHidden() && !IsListForm() && columnCount() == 1;
}

void CTreeCtrl::GrowListColumnsTo(int first, int last)
{
    // The widest text of each column is measured once: a page holds up to 65535 rows.
    const QFontMetrics metrics(font());
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnHidden(column) || columnWidth(column) <= 0)
            continue;
        QString widest;
        int widestAdvance = 0;
        for (int row = first; row <= last; ++row) {
            const QString text = model()->index(row, column).data().toString();
            if (const int advance = metrics.horizontalAdvance(text); advance > widestAdvance) {
                widestAdvance = advance;
                widest = text;
            }
        }
        // The plain text advance picks the widest cell, and CellTextWidth then runs on that text
        // alone. The result is capped at kGrownColumnLimit, and a column that is already wider
        // keeps its width.
        const int needed = std::min(CellTextWidth(this, widest), kGrownColumnLimit);
        if (!widest.isEmpty() && needed > columnWidth(column))
            setColumnWidth(column, needed);
    }
}

void CTreeCtrl::GrowColumnTo(const QModelIndex& parent, int first, int last)
{
    if (IsListForm() && !parent.isValid()) {
        GrowListColumnsTo(first, last);
        return;
    }
    if (!FitsColumnToItems())
        return;
    // Starting from the present minimum lets the width only grow here: at 150, rows needing 120
    // change nothing and a row needing 180 raises it to 180.
    int widest = header()->minimumSectionSize();
    std::vector<QModelIndex> pending;
    for (int row = first; row <= last; ++row)
        pending.push_back(model()->index(row, 0, parent));
    // A row inserted with children already under it is announced by one signal for the row itself,
    // so its descendants are measured here, folded or not.
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        widest = std::max(widest, TreeItemWidth(this, index));
        for (int row = 0; row < model()->rowCount(index); ++row)
            pending.push_back(model()->index(row, 0, index));
    }
    if (widest > header()->minimumSectionSize())
        header()->setMinimumSectionSize(widest);
}

QRect CTreeCtrl::ItemArea(const QTreeWidgetItem* item) const
{
    const QModelIndex index = indexFromItem(item);
    const QRect cell = visualRect(index);
    if (!index.isValid() || cell.isEmpty())
        return {};
    if (IsListForm())
        return visualItemRect(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // The item ends where its content does, so HitTest reports a point further along the row as
    // Hit::Right. The rectangle is then mirrored within the cell for right-to-left layouts.
    const int width = std::min(itemDelegateForIndex(index)->sizeHint(option, index).width(), cell.width());
    return QStyle::visualRect(layoutDirection(), cell, QRect(cell.topLeft(), QSize(width, cell.height())));
}

bool CTreeCtrl::HasCheckBox(const QTreeWidgetItem* item)
{
    // QTreeWidgetItem sets ItemIsUserCheckable by default, so the flag alone proves nothing; a box
    // is there once a check state has been stored.
    return item != nullptr && (item->flags() & Qt::ItemIsUserCheckable) && item->data(0, Qt::CheckStateRole).isValid();
}

QRect CTreeCtrl::CheckBoxRect(const QTreeWidgetItem* item) const
{
    if (!HasCheckBox(item))
        return {};
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Fills in the check state, icon and text of the index, from which the style works out where
    // the indicator goes.
    OptionOfIndex().initStyleOption(&option, index);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

CTreeCtrl::HitInfo CTreeCtrl::HitTest(QPoint pos) const
{
    QTreeWidgetItem* item = itemAt(pos);
    if (item == nullptr)
        return {};
    const QRect cell = visualRect(indexFromItem(item));
    // Top-level items have a fold button only when the root is decorated. With cell.left() at 40
    // and an indentation of 20, x from 20 to 39 is the button and anything further left is Indent.
    const bool hasButton = item->childCount() > 0 && itemsExpandable() && (rootIsDecorated() || item->parent());
    if (pos.x() < cell.left())
        return {item, hasButton && pos.x() >= cell.left() - indentation() ? Hit::Button : Hit::Indent};
    // Tested before the label, because ItemArea spans the check box too.
    if (CheckBoxRect(item).contains(pos))
        return {item, Hit::CheckBox};
    return {item, ItemArea(item).contains(pos) ? Hit::Label : Hit::Right};
}

QList<QTreeWidgetItem*> CTreeCtrl::VisibleItems() const
{
    QList<QTreeWidgetItem*> out;
    // Parents come before their children, which gives display order. A hidden item takes its whole
    // subtree with it, even when expanded.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (item->isHidden())
            return;
        out.append(item);
        if (item->isExpanded()) {
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        }
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

QTreeWidgetItem* CTreeCtrl::TypedSearchTarget(const QString& typed)
{
    const QList<QTreeWidgetItem*> items = VisibleItems();
    QStringList labels;
    for (const QTreeWidgetItem* item : items)
        labels << item->text(0);
    // Labels and items share one order, so the result indexes both. Without a caret among the
    // visible items, -1 is passed as the start.
    const int found = m_search.Next(labels, int(items.indexOf(currentItem())), typed, m_clock.elapsed());
    return found < 0 ? nullptr : items[found];
}

void CTreeCtrl::keyboardSearch(const QString& search)
{
    QTreeWidgetItem* target = TypedSearchTarget(search);
    if (target != nullptr && target != currentItem())
        MoveToSearched(target);
}

void CTreeCtrl::ToggleCheck(QTreeWidgetItem* item)
{
    // Anything but Checked becomes Checked, so a partly checked box is ticked first and cleared by
    // the next toggle.
    if (HasCheckBox(item))
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CTreeCtrl::Fold(QTreeWidgetItem* item, bool expand)
{
    if (item != nullptr)
        item->setExpanded(expand);
}

bool CTreeCtrl::ScrollByKey(int key)
{
    QScrollBar* bar = verticalScrollBar();
    QAbstractSlider::SliderAction action;
    switch (key) {
    case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        bar = horizontalScrollBar();
        action = key == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        break;
    default: return false;
    }
    bar->triggerAction(action);
    return true;
}

// These keys count as taken even without a caret, so they never reach the typed search. The
// asterisk opens the whole branch directly, so an override of Fold does not see it.
bool CTreeCtrl::FoldByKeypad(int key)
{
    QTreeWidgetItem* caret = currentItem();
    switch (key) {
    case Qt::Key_Plus: Fold(caret, true); return true;
    case Qt::Key_Minus: Fold(caret, false); return true;
    case Qt::Key_Asterisk:
        if (caret != nullptr)
            expandRecursively(indexFromItem(caret));
        return true;
    default: return false;
    }
}

bool CTreeCtrl::TakeSharedKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers();
    const int key = e->key();
    // Ctrl combinations end here either way: one that does not scroll is ignored, so Qt offers it
    // to the parent, and true tells the caller to leave it alone.
    if (modifiers & Qt::ControlModifier) {
        if (!ScrollByKey(key))
            e->ignore();
        return true;
    }
    if ((modifiers & Qt::KeypadModifier) && FoldByKeypad(key))
        return true;
    // Without a check box on the caret, Space goes on as a typed character and can be part of a
    // searched label.
    if (key == Qt::Key_Space && HasCheckBox(currentItem())) {
        ToggleCheck(currentItem());
        return true;
    }
    const QString text = e->text();
    if (!(modifiers & (Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty() && text[0].isPrint()) {
        keyboardSearch(text);
        return true;
    }
    return false;
}

#include "moc_TreeCtrl.cpp"
