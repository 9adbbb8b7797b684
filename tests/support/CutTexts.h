/*
 * Walks a widget tree and measures its texts with the fonts, styles and delegates that draw them,
 * so that a test can fail with a list of what does not fit. CutTexts is the entry: it hands each
 * visible widget to at most one check, chosen by type, and the checks append a readable line per
 * finding to the list they share. Most widths are computed afresh, while property rows answer for
 * themselves from what they last drew. An empty list means that nothing was found cut.
 */
#pragma once

// The texts a window shows cut: each label, button, header section, list or tree cell, property
// row and window title whose text is wider than the rectangle it is drawn in. Widget tests render
// the window first (a grab paints it), so that what was drawn is what is measured.

#include "ui/TextFit.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

#include <vector>

namespace cuttexts {

// Removes every ampersand, because the one before a button's shortcut letter takes no width of its
// own: "&Open" is measured as "Open".
inline QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// An unnamed widget is reported by its class, so that a finding still points somewhere, as in
// "QLabel: ...".
inline QString Describe(const QWidget& widget, const QString& what)
{
    const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                       : widget.objectName();
    return name + QStringLiteral(": ") + what;
}

inline void CheckLabel(const QLabel& label, QStringList& cut)
{
    const QString text = label.text();
    // Rich text is skipped because the font metrics would count its tags as visible characters.
    if (text.isEmpty() || Qt::mightBeRichText(text))
        return;
    // The label's own margin lies inside the contents rectangle: 100 px of contents with a margin
    // of 4 leave 92 px for the text.
    const QRect area = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // Wrapped text grows downwards, so its height is what counts. It is compared with the whole
    // widget, since heightForWidth already includes frame and margin.
    if (label.wordWrap()) {
        if (label.heightForWidth(label.width()) > label.height())
            cut << Describe(label, QStringLiteral("\"%1\" needs %2 px high, has %3").arg(text).arg(label.heightForWidth(label.width())).arg(label.height()));
    } else if (label.fontMetrics().horizontalAdvance(text) > area.width()) {
        cut << Describe(label, QStringLiteral("\"%1\" needs %2 px, has %3")
                                   .arg(text)
                                   .arg(label.fontMetrics().horizontalAdvance(text))
                                   .arg(area.width()));
    }
}

inline void CheckButton(const QAbstractButton& button, QStringList& cut)
{
    const QString text = Plain(button.text());
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Each kind of button keeps its text in a different part of itself, a check box beside its
    // indicator for example, so the style is asked for the matching rectangle. Other buttons, such
    // as tool buttons, are not measured.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(&button))
        return;
    const QRect area = button.style()->subElementRect(contents, &option, &button);
    // An icon shares the rectangle with the text: a 60 px text with a 16 px icon needs 60 + 16 + 4
    // = 80 px.
    const int needed = button.fontMetrics().horizontalAdvance(text) + (button.icon().isNull() ? 0 : button.iconSize().width() + 4);
    if (needed > area.width())
        cut << Describe(button, QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(area.width()));
}

inline void CheckHeader(const QHeaderView& header, QStringList& cut)
{
    if (!header.isVisible() || !header.model())
        return;
    for (int section = 0; section < header.count(); ++section) {
        // A hidden or zero-width section draws no title, so it has none to cut.
        if (header.isSectionHidden(section) || header.sectionSize(section) <= 0)
            continue;
        const QString title = header.model()->headerData(section, header.orientation()).toString();
        const int needed = HeaderTitleWidth(&header, title);
        // A row title has the header's width; a column title its section's.
        const int room = header.orientation() == Qt::Horizontal ? header.sectionSize(section) : header.width();
        if (needed > room)
            cut << Describe(header, QStringLiteral("column title \"%1\" needs %2 px, has %3")
                                        .arg(title)
                                        .arg(needed)
                                        .arg(room));
    }
}

// The option a view paints its items with (its icon size, check boxes and font).
inline QStyleOptionViewItem ViewItemOption(const QAbstractItemView& view)
{
    // initViewItemOption is protected. The using declaration makes the name accessible, yet the
    // pointer taken through it is still a pointer to a member of QAbstractItemView, so it can be
    // called on any view; no Access object is ever made.
    struct Access : QAbstractItemView {
        using QAbstractItemView::initViewItemOption;
    };
    QStyleOptionViewItem option;
    (view.*(&Access::initViewItemOption))(&option);
    return option;
}

// The cells of the rows in view: what the item delegate needs against the cell it draws in.
inline void CheckCells(const QAbstractItemView& view, QStringList& cut)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    // A stack of parents takes the place of recursion: the root first, then each expanded row met
    // on the way.
    std::vector<QModelIndex> pending{view.rootIndex()};
    const QRect shown = view.viewport()->rect();
    // For a one-column tree the pane's edge counts too. With a viewport 200 px wide right() is
    // 199, so an item that starts at 20 and needs 190 ends at 210 and is reported as running 10 px
    // past.
    const bool onlyColumn = qobject_cast<const QTreeView*>(&view) && model->columnCount(view.rootIndex()) == 1;
    while (!pending.empty()) {
        // Copied rather than referenced, because the pop and the later pushes would leave a
        // reference dangling.
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect rect = view.visualRect(index);
                const QString text = index.data().toString();
                // Cells that are hidden, scrolled out of the viewport or without text show nothing
                // that could be cut.
                if (rect.isEmpty() || !rect.intersects(shown) || text.isEmpty())
                    continue;
                QStyleOptionViewItem option = ViewItemOption(view);
                option.rect = rect;
                const int needed = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
                // One pixel of excess is tolerated: a cell of 100 px accepts a need of 101 and
                // reports 102.
                if (needed > rect.width() + 1)
                    cut << Describe(view, QStringLiteral("cell \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(rect.width()));
                // A tree's only column grows with its items; the pane must still show them whole.
                else if (onlyColumn && rect.left() + needed > shown.right() + 1)
                    cut << Describe(view, QStringLiteral("item \"%1\" runs %2 px past the pane's edge")
                                              .arg(text)
                                              .arg(rect.left() + needed - shown.right() - 1));
            }
            // Children hang under column 0. Those of a collapsed row are not on screen, so only
            // expanded rows are queued.
            const QModelIndex first = model->index(row, 0, parent);
            const auto* tree = qobject_cast<const QTreeView*>(&view);
            if (tree && tree->isExpanded(first))
                pending.push_back(first);
        }
    }
}

inline void CheckPropertyRows(const CPropList& list, QStringList& cut)
{
    std::vector<const CProperty*> rows;
    for (int i = 0; i < list.GetPropertyCount(); ++i)
        rows.push_back(list.GetProperty(i));
    // The list grows while it is walked, so it is indexed, not iterated: a push may move its
    // storage. Sub-items are appended before the visibility test, so those of an invisible row are
    // still examined, each by its own visibility.
    for (size_t i = 0; i < rows.size(); ++i) {
        const CProperty* row = rows[i];
        for (int k = 0; k < row->GetSubItemsCount(); ++k)
            rows.push_back(row->GetSubItem(k));
        if (!row->IsVisible())
            continue;
        if (row->IsNameTruncated())
            cut << Describe(list, QStringLiteral("row name \"%1\"").arg(row->GetName()));
        if (row->IsValueTruncated())
            cut << Describe(list, QStringLiteral("row \"%1\" value").arg(row->GetName()));
    }
}

// Every text of the window and its visible children drawn cut; the window should be painted
// (grabbed) first, so that the property rows know what they drew.
inline QStringList CutTexts(QWidget& root)
{
    QStringList cut;
    if (root.isWindow() && WindowTitleWidth(&root) > root.width())
        cut << QStringLiteral("window title \"%1\" needs %2 px, has %3")
                   .arg(root.windowTitle())
                   .arg(WindowTitleWidth(&root))
                   .arg(root.width());
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        // A child's visibility is judged relative to root, so a page hidden inside the window is
        // left out whether or not the window itself is on screen.
        if (!widget->isVisibleTo(&root) || widget->width() <= 0)
            continue;
        // The order matters for headers: QHeaderView derives from QAbstractItemView, so after that
        // test it would be measured as cells.
        if (auto* label = qobject_cast<QLabel*>(widget))
            CheckLabel(*label, cut);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            CheckButton(*button, cut);
        else if (auto* header = qobject_cast<QHeaderView*>(widget))
            CheckHeader(*header, cut);
        else if (auto* list = qobject_cast<CPropList*>(widget))
            CheckPropertyRows(*list, cut);
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            CheckCells(*view, cut);
    }
    return cut;
}

} // namespace cuttexts
