#pragma once

// Where the keys go back after something took them for a while: a worker that disabled a site,
// a modal window shown over the frame.

#include "core/HarbixApi.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Notes a mouse button or key the operator presses in a window: a focus given later must not
// take the keys from where he put them.
class HARBIX_API OperatorInputWatch final : public QObject {
public:
    explicit OperatorInputWatch(QWidget* window);
    ~OperatorInputWatch() override;
    bool Seen() const { return m_seen; }
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    QPointer<QWidget> m_window;
    bool m_seen = false;
};

// The control that had the keys in window: the application's focus widget when it lies there,
// else the window's own focus child (the one it gives the keys to when it is active again).
HARBIX_API QWidget* KeysHolder(QWidget* window);

// Gives the keys back to `back`; a control that can no longer take them (gone, disabled, hidden,
// a tool-bar button whose click started the work) hands them to the body of its pane, or of
// `fallback` when it is gone. The window being inactive, it takes them when it is active again.
HARBIX_API void GiveKeysBack(QWidget* back, QWidget* fallback);

// Keeps the keys where they were while a modal window of the program is up: when the last one
// closes, the window under it gives them back to the control that had them, unless the operator
// clicked or typed in that window meanwhile. One keeper per main window.
class HARBIX_API ModalFocusKeeper final : public QObject {
public:
    explicit ModalFocusKeeper(QWidget* window);
    ~ModalFocusKeeper() override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void GiveBack();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_back;
    int m_modals = 0;
};
