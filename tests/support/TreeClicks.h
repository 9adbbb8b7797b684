#pragma once

// Selecting the items of a tree as the operator does: the window is shown and active, then a click
// on the first item's label and Ctrl+clicks on the labels of the others.

#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

inline void ClickTreeItems(QTreeWidget& tree, const QList<QTreeWidgetItem*>& items)
{
    QWidget* window = tree.window();
    if (!window->isVisible()) {
        window->show();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window, korvtest::kHangMs);
        QApplication::processEvents();
    }
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (QTreeWidgetItem* item : items) {
        tree.scrollToItem(item);
        const QRect r = tree.visualItemRect(item);
        // The start of the label: every tree takes a click there.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, QPoint(r.left() + 6, r.center().y()));
        modifiers = Qt::ControlModifier;
    }
    // The pages the selection shows lay out before the next input.
    QApplication::processEvents();
}
