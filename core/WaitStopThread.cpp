/*
 * Holds the caller until stillWaiting returns false. On the application's thread it keeps
 * processing events meanwhile, discarding user input and showing a wait cursor, and both measures
 * are lifted while IsMessageBoxPopup() is true. On another thread, or without an application, it
 * sleeps between polls.
 */
#include "core/WaitStopThread.h"

#include "core/MessageBoxState.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Wake-up of the wait, so that a condition changed without an event is still seen.
constexpr int kWaitTickMs = 5;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Drops what the user does; the program's own events (a close() call included) pass.
class InputSwallower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // spontaneous() is true for events from the window system. Input passes while a message
        // box is up, so that the user can answer it.
        if (event->spontaneous() && IsUserInput(event->type()) && !IsMessageBoxPopup())
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Qt stacks override cursors, so m_shown keeps each set matched by one restore; the destructor
// takes back a cursor still shown.
class WaitCursor {
public:
    explicit WaitCursor(bool available) : m_available(available) {}
    ~WaitCursor() { Show(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void Show(bool show)
    {
        if (!m_available || show == m_shown)
            return;
        if (show)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
        m_shown = show;
    }

private:
    bool m_available;
    bool m_shown = false;
};

} // namespace

void WaitWhileNoDeadLock(const std::function<bool()>& stillWaiting)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        // No event loop of ours to keep alive: a plain poll.
        while (stillWaiting())
            QThread::msleep(kWaitTickMs);
        return;
    }
    InputSwallower swallower;
    app->installEventFilter(&swallower);
    // A plain QCoreApplication has no cursor to change.
    WaitCursor cursor(qobject_cast<QGuiApplication*>(app) != nullptr);
    QTimer tick;
    tick.start(kWaitTickMs);
    // The condition is asked before any event is handled, so a wait already over returns at once.
    while (stillWaiting()) {
        // Decided anew in each round, since a message box may open or close while events are
        // processed.
        cursor.Show(!IsMessageBoxPopup());
        // Sleeps until an event arrives; the running timer supplies one about every 5 ms, so the
        // condition is soon asked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    app->removeEventFilter(&swallower);
}
