#include "ui/panes/ContextHelp.h"

#include "ui/dock/DockPane.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

void SendContextHelp(QWidget* from, unsigned topic)
{
    QWidget* main = from ? from->window() : nullptr;
    while (main && main->parentWidget())
        main = main->parentWidget()->window();
    if (main == nullptr || main->metaObject()->indexOfMethod("OnContextHelp(uint)") < 0)
        return;
    QMetaObject::invokeMethod(main, "OnContextHelp", Qt::DirectConnection, Q_ARG(unsigned, topic));
}

bool IsHelpButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton;
}

bool IsHelpPress(const QEvent& e)
{
    return e.type() == QEvent::MouseButtonPress && IsHelpButton(static_cast<const QMouseEvent&>(e).button());
}

bool IsPaneHelpInput(const CDockPane& pane, const QEvent& e)
{
    // A press a child ignores travels on to its parents as a copy that is not spontaneous: only
    // the first delivery counts.
    if (!e.spontaneous())
        return false;
    switch (e.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        return IsHelpButton(static_cast<const QMouseEvent&>(e).button());
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(e);
        return mouse.button() == Qt::LeftButton &&
               !pane.ClientRect().contains(pane.mapFromGlobal(mouse.globalPosition().toPoint()));
    }
    default:
        return false;
    }
}
