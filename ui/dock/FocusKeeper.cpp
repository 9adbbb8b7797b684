#include "ui/dock/FocusKeeper.h"

#include "ui/bars/ExButton.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/TabStops.h"

#include <QApplication>
#include <QEvent>

OperatorInputWatch::OperatorInputWatch(QWidget* window) : m_window(window)
{
    qApp->installEventFilter(this);
}

OperatorInputWatch::~OperatorInputWatch() = default;

bool OperatorInputWatch::eventFilter(QObject* obj, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::NonClientAreaMouseButtonPress)
        if (auto* w = qobject_cast<QWidget*>(obj); w && w->window() == m_window)
            m_seen = true;
    return false;
}

QWidget* KeysHolder(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == window)
        return focus;
    return window != nullptr ? window->focusWidget() : nullptr;
}

void GiveKeysBack(QWidget* back, QWidget* fallback)
{
    // A tool-bar button took the keys only with the click that started the work (and Save is off
    // once it has saved): the keys go to the body of its pane.
    if (back != nullptr && !qobject_cast<CExButton*>(back) && back->isEnabled() && back->isVisible()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    CDockPane* pane = nullptr;
    for (QWidget* w = back != nullptr ? back : fallback; w && !pane; w = w->isWindow() ? nullptr : w->parentWidget())
        pane = dynamic_cast<CDockPane*>(w);
    if (QWidget* control = pane ? FirstWorkControl(pane, nullptr) : nullptr)
        control->setFocus(Qt::OtherFocusReason);
}

ModalFocusKeeper::ModalFocusKeeper(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

ModalFocusKeeper::~ModalFocusKeeper() = default;

bool ModalFocusKeeper::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
        return false;
    auto* w = qobject_cast<QWidget*>(obj);
    if (w == nullptr || !w->isWindow() || !w->isModal() || w == m_window)
        return false;
    if (e->type() == QEvent::Show) {
        // The keys as the first modal window takes them; one over another changes nothing.
        if (m_modals++ == 0)
            m_back = KeysHolder(m_window);
        return false;
    }
    if (m_modals > 0 && --m_modals == 0)
        GiveBack();
    return false;
}

void ModalFocusKeeper::GiveBack()
{
    QWidget* back = m_back;
    m_back = nullptr;
    // The window gives the keys to its focus child once the window system makes it active
    // again; a command that runs after the modal window closes may still move them on.
    if (back != nullptr && m_window != nullptr && back->window() == m_window && KeysHolder(m_window) != back)
        GiveKeysBack(back, nullptr);
}
