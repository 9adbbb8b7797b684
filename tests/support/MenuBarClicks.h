#pragma once

// The menu bar as the operator uses it: a click on a popup's title opens the popup (its items
// take their state then), a click on an item chooses it, Esc closes the popup again.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <map>

namespace menubar {

struct ItemState {
    bool found = false;
    bool visible = false;
    bool enabled = false;
    bool checked = false;
    bool operator==(const ItemState&) const = default;
};

// The item of `command` in menu or its sub-menus.
inline QAction* FindItem(QMenu* menu, unsigned command)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            if (QAction* inner = FindItem(a->menu(), command))
                return inner;
        } else if (a->data().isValid() && a->data().toUInt() == command) {
            return a;
        }
    }
    return nullptr;
}

// Opens the popup under `title` with a click on the bar and runs `use` while it is open; the
// popup is closed with Esc afterwards unless `use` chose an item. False when it did not open.
inline bool WithPopupOpen(QMenuBar* bar, QAction* title, const std::function<void(QMenu*)>& use)
{
    QMenu* popup = title->menu();
    if (!popup || !title->isVisible())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QApplication::processEvents();
    if (!popup->isVisible())
        return false;
    use(popup);
    if (popup->isVisible()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        if (popup->isVisible())
            popup->close();
    }
    QApplication::processEvents();
    return true;
}

inline ItemState StateOf(const QAction* item)
{
    ItemState s;
    s.found = true;
    s.visible = item->isVisible();
    s.enabled = item->isEnabled();
    s.checked = item->isCheckable() && item->isChecked();
    return s;
}

// The state of every command item of the bar's popups, each popup opened in turn.
inline std::map<unsigned, ItemState> States(QMenuBar* bar)
{
    std::map<unsigned, ItemState> states;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu())
                collect(a->menu());
            else if (a->data().isValid())
                states[a->data().toUInt()] = StateOf(a);
        }
    };
    for (QAction* title : bar->actions())
        WithPopupOpen(bar, title, collect);
    return states;
}

// Opens the popup that holds `command`, reads the item's state and, when `choose` and the item is
// shown and enabled, clicks it (what it runs runs inside this call). The state seen before.
inline ItemState UseItem(QMenuBar* bar, unsigned command, bool choose)
{
    ItemState seen;
    for (QAction* title : bar->actions()) {
        if (!title->menu() || !FindItem(title->menu(), command))
            continue;
        WithPopupOpen(bar, title, [&](QMenu* popup) {
            QAction* item = FindItem(popup, command);
            seen = StateOf(item);
            if (choose && seen.visible && seen.enabled && popup->actions().contains(item))
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        });
        return seen;
    }
    return seen;
}

} // namespace menubar
