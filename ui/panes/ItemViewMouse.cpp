/*
 * Filters the mouse events of an item view's viewport: a true result swallows the event, false
 * lets the view have it. The press records where a possible drag starts, moves measure from there,
 * and the release is judged by the outcome.
 */
#include "ui/panes/ItemViewMouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

ItemViewMouseRules::ItemViewMouseRules(QAbstractItemView* view, std::function<void()> otherPress)
    : QObject(view), m_otherPress(std::move(otherPress))
{
    view->viewport()->installEventFilter(this);
}

bool ItemViewMouseRules::eventFilter(QObject*, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const bool press = e->type() == QEvent::MouseButtonPress;
        // A double click stands for a second press: only the left button's is one.
        if (press ? !IsControlButton(mouse->button()) : mouse->button() != Qt::LeftButton) {
            if (press && m_otherPress)
                m_otherPress();
            return true;
        }
        m_pressAt = mouse->position().toPoint();
        m_dragged = false;
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->buttons() == Qt::NoButton)
            return false;
        // The flag holds until the next accepted press, even if the pointer returns. From (10,10)
        // to (16,14) is 6 + 4 = 10, a drag when the distance is 10.
        if ((mouse->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            m_dragged = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release that ends a drag is no click.
        return !IsControlButton(static_cast<QMouseEvent*>(e)->button()) || m_dragged;
    default:
        return false;
    }
}
