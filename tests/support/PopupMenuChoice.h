#pragma once

// A pop-up menu as the operator uses it: the right click that brings it up, its items read as
// they show, and a click on the chosen one (the menu is closed when it lacks it).

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace popupmenu {

using Match = std::function<bool(const QAction&)>;

inline Match ByCommand(unsigned command)
{
    return [command](const QAction& a) { return !a.isSeparator() && a.data().toUInt() == command; };
}

inline Match ByText(const QString& text)
{
    return [text](const QAction& a) { return a.text() == text; };
}

// A right click with the mouse on `at` of the widget.
inline void RightClick(QWidget* widget, QPoint at)
{
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
}

// Runs `open` (the click that brings the menu up); once the menu shows, its items' commands go to
// *items (0 for a separator) and a click lands on the first item that `choose` matches. True when
// an item was clicked.
inline bool Choose(const std::function<void()>& open, const Match& choose, std::vector<unsigned>* items = nullptr)
{
    bool chosen = false;
    QTimer::singleShot(0, [&chosen, &choose, items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (items)
            for (QAction* a : menu->actions())
                items->push_back(a->isSeparator() ? 0u : a->data().toUInt());
        for (QAction* a : menu->actions())
            if (choose(*a)) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                chosen = true;
                return;
            }
        menu->close();
    });
    open();
    QApplication::processEvents();
    return chosen;
}

}  // namespace popupmenu
