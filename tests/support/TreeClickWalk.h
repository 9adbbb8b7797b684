#pragma once

// Clicks every item of a tree where the operator's mouse lands, taken from what the view draws
// (TreeClickPlaces.h): the start and the end of the label with the left button, its end with the
// right one, every cell of a row in the list form with both, the check box (twice, so that it
// ends as it was), and beside the label. Each click starts from another item selected by a click
// on its label; after it the item hit must be the one shown selected (alone, and the caret), and a
// click beside a label must change nothing. Returns one line per click that did otherwise; empty
// when all went well.

#include "tests/support/MouseSequence.h"
#include "tests/support/TreeClickPlaces.h"
#include "tests/support/HangLimit.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTreeWidgetItem>

namespace treewalk {

// The items shown: those inside unfolded branches, in display order.
inline QList<QTreeWidgetItem*> ShownItems(const QTreeWidget& tree)
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItem* item = tree.topLevelItem(0); item; item = tree.itemBelow(item))
        items << item;
    return items;
}

// The item the selection shows: the one selected item when it is also the caret.
inline QTreeWidgetItem* Shown(const QTreeWidget& tree)
{
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    return selected.size() == 1 && selected[0] == tree.currentItem() ? selected[0] : nullptr;
}

// A click may start a worker that disables the tree for a while: the next click waits for it.
inline void WaitEnabled(const QWidget& tree)
{
    QElapsedTimer clock;
    clock.start();
    while (!tree.isEnabled() && clock.elapsed() < korvtest::kHangMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace treewalk

// name: what the lines call the tree.
inline QStringList ClickEveryItem(QTreeWidget& tree, const QString& name)
{
    using treewalk::Shown;
    QStringList faults;
    const auto fault = [&](const QTreeWidgetItem* item, const QString& what, const QString& found) {
        faults << QStringLiteral("%1: %2 of \"%3\" %4").arg(name, what, item->text(0), found);
    };
    const auto click = [&](Qt::MouseButton button, QPoint at) {
        treewalk::WaitEnabled(tree);
        SendMouseSteps(tree.viewport(), MouseClick(button, at));
        treewalk::WaitEnabled(tree);
    };
    // The places of the rows wholly in view from top to bottom (a click on a cut row scrolls it
    // into view), taken before any click.
    std::vector<std::pair<QTreeWidgetItem*, TreeItemPlaces>> rows;
    for (QTreeWidgetItem* item : treewalk::ShownItems(tree)) {
        const QRect row = tree.visualItemRect(item);
        if (row.top() < 0 || row.bottom() >= tree.viewport()->height())
            continue;
        const TreeItemPlaces places = PlacesOf(tree, item);
        if (!places.labelEnd.isNull())
            rows.emplace_back(item, places);
        else if (!item->text(0).isEmpty())
            fault(item, QStringLiteral("the label"), QStringLiteral("was not drawn"));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [item, places] = rows[i];
        // Each click starts from another item shown selected, so that a click that selects nothing
        // shows; with one item alone, from that item.
        const auto& [home, homePlaces] = rows[(i + 1) % rows.size()];
        const auto fromHome = [&, home = home, homeAt = homePlaces.labelStart] {
            click(Qt::LeftButton, homeAt);
            if (Shown(tree) != home)
                fault(home, QStringLiteral("a left click on the start"), QStringLiteral("did not select it"));
        };
        struct Click {
            QString what;
            Qt::MouseButton button;
            QPoint at;
        };
        std::vector<Click> clicks = {
            {QStringLiteral("a left click on the start"), Qt::LeftButton, places.labelStart},
            {QStringLiteral("a left click on the end"), Qt::LeftButton, places.labelEnd},
            {QStringLiteral("a right click on the end"), Qt::RightButton, places.labelEnd},
        };
        // The list form shows and selects its rows whole.
        if (tree.allColumnsShowFocus()) {
            for (size_t c = 0; c < places.cells.size(); ++c) {
                clicks.push_back({QStringLiteral("a left click in column %1").arg(c), Qt::LeftButton, places.cells[c]});
                clicks.push_back({QStringLiteral("a right click in column %1").arg(c), Qt::RightButton, places.cells[c]});
            }
        }
        for (const Click& c : clicks) {
            if (!tree.viewport()->rect().contains(c.at))
                continue;
            fromHome();
            click(c.button, c.at);
            if (Shown(tree) != item)
                fault(item, c.what, Shown(tree) ? QStringLiteral("showed \"%1\"").arg(Shown(tree)->text(0))
                                                : QStringLiteral("showed no single item"));
        }
        if (!places.checkBox.isNull()) {
            fromHome();
            const Qt::CheckState before = item->checkState(0);
            click(Qt::LeftButton, places.checkBox);
            if (item->checkState(0) == before || Shown(tree) != item)
                fault(item, QStringLiteral("a click on the check box"), QStringLiteral("did not tick it and select it"));
            click(Qt::LeftButton, places.checkBox);
            if (item->checkState(0) != before)
                fault(item, QStringLiteral("a second click on the check box"), QStringLiteral("did not put it back"));
        }
        if (!places.beside.isNull()) {
            fromHome();
            click(Qt::LeftButton, places.beside);
            if (Shown(tree) != home)
                fault(item, QStringLiteral("a left click beside the label"), QStringLiteral("changed the selection"));
        }
    }
    return faults;
}

// Clicks the start and the end of every other item's label, with the left and the right button,
// while the tree's owner refuses every change: the item shown selected must stay the one it was.
// Returns one line per click that showed another.
inline QStringList ClickEveryItemRefused(QTreeWidget& tree, const QString& name)
{
    QStringList faults;
    QTreeWidgetItem* kept = treewalk::Shown(tree);
    if (kept == nullptr)
        return {name + QStringLiteral(": no item shown selected before the clicks")};
    std::vector<std::pair<QTreeWidgetItem*, TreeItemPlaces>> rows;
    for (QTreeWidgetItem* item : treewalk::ShownItems(tree))
        if (item != kept)
            rows.emplace_back(item, PlacesOf(tree, item));
    for (const auto& [item, places] : rows) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            for (QPoint at : {places.labelStart, places.labelEnd}) {
                if (at.isNull() || !tree.viewport()->rect().contains(at))
                    continue;
                SendMouseSteps(tree.viewport(), MouseClick(button, at));
                if (treewalk::Shown(tree) != kept)
                    faults << QStringLiteral("%1: a refused %2 click on \"%3\" showed %4")
                                  .arg(name, button == Qt::LeftButton ? QStringLiteral("left") : QStringLiteral("right"),
                                       item->text(0),
                                       treewalk::Shown(tree) ? QStringLiteral("\"%1\"").arg(treewalk::Shown(tree)->text(0))
                                                             : QStringLiteral("no single item"));
            }
        }
    }
    return faults;
}

// Selects the items as the operator does: a click on the first one's cell of the column, then
// Ctrl+clicks on the others' (none: a Ctrl+click that takes the first one away).
inline void SelectByClicks(QTreeWidget& tree, const QList<QTreeWidgetItem*>& items, int column = 0)
{
    const auto cell = [&](QTreeWidgetItem* item) { return PlacesOf(tree, item).cells.at(size_t(column)); };
    for (int i = 0; i < items.size(); ++i)
        SendMouseSteps(tree.viewport(), MouseClick(Qt::LeftButton, cell(items[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier));
}
