/*
 * Decides which mouse input asks for a pane's help and hands a topic to the outermost window by
 * name. The predicates only read the event and the widgets; they neither consume input nor send
 * anything. Calling SendContextHelp is a separate step, and it reports nothing back.
 */
#include "ui/panes/ContextHelp.h"

#include "ui/MouseButtons.h"
#include "ui/dock/DockPane.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

void SendContextHelp(QWidget* from, unsigned topic)
{
    QWidget* main = from ? from->window() : nullptr;
    // A floating window is its own window(), so the climb goes on through its parent until a
    // window has none.
    while (main && main->parentWidget())
        main = main->parentWidget()->window();
    // The lookup needs Qt's normalised signature, in which unsigned is written uint.
    if (main == nullptr || main->metaObject()->indexOfMethod("OnContextHelp(uint)") < 0)
        return;
    QMetaObject::invokeMethod(main, "OnContextHelp", Qt::DirectConnection, Q_ARG(unsigned, topic));
}

bool IsHelpButton(Qt::MouseButton button)
{
    return IsControlButton(button);
}

bool IsHelpPress(const QEvent& e)
{
    return e.type() == QEvent::MouseButtonPress && e.spontaneous() &&
           IsHelpButton(static_cast<const QMouseEvent&>(e).button());
}

bool IsPaneHelpInput(const CDockPane& pane, const QEvent& e, FramePress framePress)
{
    // A press a child ignores travels on to its parents as a copy that is not spontaneous: only
    // the first delivery counts.
    if (!e.spontaneous())
        return false;
    if (e.type() != QEvent::MouseButtonPress && e.type() != QEvent::NonClientAreaMouseButtonPress &&
        e.type() != QEvent::MouseButtonRelease)
        return false;
    const auto& mouse = static_cast<const QMouseEvent&>(e);
    // Global coordinates are used because the event may belong to a child with its own origin.
    const bool inClient = pane.ClientRect().contains(pane.mapFromGlobal(mouse.globalPosition().toPoint()));
    if (e.type() == QEvent::MouseButtonRelease)
        return mouse.button() == Qt::LeftButton && !inClient;
    if (mouse.button() == Qt::RightButton)
        return true;
    return mouse.button() == Qt::LeftButton && (inClient || framePress == FramePress::LeftAndRight);
}

bool IsPanePress(const QEvent& e)
{
    return e.spontaneous() &&
           (e.type() == QEvent::MouseButtonPress || e.type() == QEvent::NonClientAreaMouseButtonPress);
}

bool IsWithin(const QWidget* target, const QWidget* widget)
{
    return target != nullptr && widget != nullptr && (target == widget || widget->isAncestorOf(target));
}
