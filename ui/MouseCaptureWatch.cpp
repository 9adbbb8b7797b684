/*
 * Filters the events of the whole application while a drag is being watched, and calls m_lost when
 * one shows that the holder has lost the mouse. Start and Stop add and remove the filter, and
 * m_watching makes repeated calls harmless.
 */
#include "ui/MouseCaptureWatch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

MouseCaptureWatch::MouseCaptureWatch(QWidget* holder, std::function<void()> lost)
    : m_holder(holder), m_lost(std::move(lost))
{
}

MouseCaptureWatch::~MouseCaptureWatch()
{
    Stop();
}

void MouseCaptureWatch::Start()
{
    if (m_watching)
        return;
    m_watching = true;
    qApp->installEventFilter(this);
}

void MouseCaptureWatch::Stop()
{
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
}

bool MouseCaptureWatch::TakesTheMouse(QWidget* widget, const QEvent* event) const
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return widget == m_holder;
    case QEvent::Show:
        return widget->isWindow() && widget->windowType() == Qt::Popup;
    case QEvent::MouseMove:
        if (static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return false;  // a hover, not the dragging mouse
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // An ignored event travels up to the holder's parents; those are still the holder's.
        return widget != m_holder && !m_holder->isAncestorOf(widget) && !widget->isAncestorOf(m_holder);
    default:
        return false;
    }
}

bool MouseCaptureWatch::eventFilter(QObject* watched, QEvent* event)
{
    // m_holder turns null when the widget is destroyed, and TakesTheMouse dereferences it, so it
    // is tested first.
    if (m_watching && watched->isWidgetType() && m_holder != nullptr
        && TakesTheMouse(static_cast<QWidget*>(watched), event)) {
        // Stopped before the callback, so events raised inside it cannot report the loss twice,
        // and it may call Start again.
        Stop();
        m_lost();
    }
    return false;
}
