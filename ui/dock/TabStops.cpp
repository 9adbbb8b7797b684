#include "ui/dock/TabStops.h"

#include "ui/bars/PaneToolBar.h"

#include <QApplication>
#include <QWidget>

namespace {

// A floating window of the program over the point (screen coordinates): a tool window that
// belongs to `window` (a floating site of one of its sites) stays above it.
bool FloatingWindowOver(const QWidget* window, QPoint global)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->windowType() != Qt::Tool)
            continue;
        const QWidget* owner = top->parentWidget();
        if (owner && owner->window() == window && top->frameGeometry().contains(global))
            return true;
    }
    return false;
}

// The outermost Tab stop that holds w (w itself when none holds it).
QWidget* HoldingStop(QWidget* w, const QWidget* window)
{
    QWidget* holder = w;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && p != window && !p->isWindow(); p = p->parentWidget())
        if (IsTabStop(p))
            holder = p;
    return holder;
}

} // namespace

bool IsSeenByOperator(const QWidget* w)
{
    if (!w || !w->isVisible())
        return false;
    const QWidget* window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    shown &= window->rect();
    if (shown.isEmpty())
        return false;
    const QPoint middle = shown.center();
    QWidget* drawn = window->childAt(middle);
    if (drawn != w && !(drawn && w->isAncestorOf(drawn)))
        return false;
    return !FloatingWindowOver(window, window->mapToGlobal(middle));
}

bool IsTabStop(const QWidget* w)
{
    return w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && IsSeenByOperator(w);
}

bool IsOnPaneToolBar(const QWidget* w)
{
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const CPaneBarBase*>(p))
            return true;
    return false;
}

QWidget* NextTabStop(QWidget* from, bool next)
{
    QWidget* window = from ? from->window() : nullptr;
    if (!window)
        return nullptr;
    QWidget* holder = HoldingStop(from, window);
    QWidget* w = holder;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != holder && !holder->isAncestorOf(w) && IsTabStop(w))
            return w;
    } while (w && w != holder);
    return nullptr;
}

QWidget* FirstWorkControl(QWidget* scope, const std::function<bool(const QWidget*)>& aside)
{
    if (!scope)
        return nullptr;
    for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (!scope->isAncestorOf(w) || IsOnPaneToolBar(w) || (aside && aside(w)))
            continue;
        // The window may not be shown yet (the first site opens before the frame shows).
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()))
            return w;
    }
    return nullptr;
}
