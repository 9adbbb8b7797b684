#include "ui/panes/ItemViewMouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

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

bool IsOnExpandButton(const QTreeWidget& tree, const QTreeWidgetItem* item, QPoint pos)
{
    if (item == nullptr || item->childCount() == 0)
        return false;
    const QRect r = tree.visualItemRect(item);
    return pos.x() < r.left() && pos.x() >= r.left() - tree.indentation();
}

bool ScrollTreeByKey(QTreeWidget& tree, int key)
{
    QScrollBar* bar = tree.verticalScrollBar();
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
        bar = tree.horizontalScrollBar();
        action = key == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        break;
    default: return false;
    }
    bar->triggerAction(action);
    return true;
}
