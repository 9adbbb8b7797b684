#pragma once

// The input a floating window's own frame takes: a press on its close button, a drag of a
// sizing edge or corner, and the keyboard move and size its title-bar menu starts. Each ends
// when the mouse is taken away (a pop-up, a box, another window), as a docking drag does.

#include "core/HarbixApi.h"
#include "ui/dock/FloatFrame.h"

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class MouseCaptureWatch;
class QKeyEvent;
class QMouseEvent;
class QWidget;

class HARBIX_API FloatFrameInput {
public:
    // Moves the window for a keyboard move (kept on its screen by the window).
    using MoveWindow = std::function<void(const QRect&)>;

    FloatFrameInput(QWidget* window, MoveWindow move);
    ~FloatFrameInput();

    bool IsSizing() const { return m_sizingHit != HTCLIENT; }
    bool IsKeyTracking() const { return m_keyTrack.has_value(); }
    bool IsClosePressed() const { return m_closePressed; }
    bool IsBusy() const { return IsSizing() || IsKeyTracking() || m_closePressed; }

    // A left press on the close button or on a sizing edge (hit) at a screen point.
    void StartPress(int hit, QPoint screen);
    // Move or Size of the title-bar menu; the mouse is put at mouseFrom (window coordinates),
    // where the move starts from.
    void StartKeyTrack(FloatKeyTrack::Mode mode, QPoint mouseFrom);
    // The window's events; true when the frame took it.
    bool MousePress();
    bool MouseMove(const QMouseEvent& e);
    bool MouseRelease(const QMouseEvent& e);
    bool KeyPress(const QKeyEvent& e);
    // The cursor over a hit code of the frame while nothing runs.
    void ShowCursorFor(int hit);
    // Ends what runs; a cancel puts the window back where it was when it started.
    void End(bool accept);

private:
    void ApplyKeyTrack();

    QWidget* m_window;
    MoveWindow m_move;
    bool m_closePressed = false;
    int m_sizingHit = HTCLIENT;
    QPoint m_sizingFrom;
    DockRect m_start;
    std::optional<FloatKeyTrack> m_keyTrack;
    QPoint m_keyMouse;
    std::unique_ptr<MouseCaptureWatch> m_watch;
};
