/*
 * Turns the mouse and key events of a floating window into a close-button press, an edge drag or a
 * keyboard move or size, one at a time, since both start methods refuse while something runs. The
 * window passes its events in, and true means the event is used up. Each ending, accepted or not,
 * goes through End, which returns to idle and puts the old geometry back on a cancel.
 */
#include "ui/dock/FloatFrameInput.h"

#include "ui/MouseCaptureWatch.h"
#include "ui/dock/DockTrack.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

Qt::CursorShape SizingCursor(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

DockRect WindowRect(const QWidget* window)
{
    return CDockTrack::ToDockRect(window->geometry());
}

} // namespace

FloatFrameInput::FloatFrameInput(QWidget* window, MoveWindow move)
    : m_window(window), m_move(std::move(move)),
      m_watch(std::make_unique<MouseCaptureWatch>(window, [this] { End(false); }))
{
}

// Defined here because the header only declares MouseCaptureWatch, and unique_ptr needs the full
// type to delete it.
FloatFrameInput::~FloatFrameInput() = default;

void FloatFrameInput::StartPress(int hit, QPoint screen)
{
    if (IsBusy())
        return;
    m_closePressed = hit == HTCLOSE;
    if (IsSizingHit(hit)) {
        m_sizingHit = hit;
        m_sizingFrom = screen;
        m_start = WindowRect(m_window);
    }
    // A hit on neither the close button nor a sizing edge has set nothing, so no watch is started
    // for it.
    if (IsBusy())
        m_watch->Start();
}

void FloatFrameInput::StartKeyTrack(FloatKeyTrack::Mode mode, QPoint mouseFrom)
{
    if (!m_window->isVisible() || IsBusy())
        return;
    m_start = WindowRect(m_window);
    m_keyTrack.emplace(mode, m_start);
    // Set before the pointer is moved there, so the move event of that jump counts as a step of
    // zero.
    m_keyMouse = m_window->mapToGlobal(mouseFrom);
    QCursor::setPos(m_keyMouse);
    m_window->setCursor(Qt::SizeAllCursor);
    // Both grabs bring clicks and keys here wherever the pointer is, until End releases them.
    m_window->grabMouse();
    m_window->grabKeyboard();
    m_watch->Start();
}

bool FloatFrameInput::MousePress()
{
    if (!m_keyTrack)
        return false;
    End(true);
    return true;
}

bool FloatFrameInput::MouseMove(const QMouseEvent& e)
{
    const QPoint at = e.globalPosition().toPoint();
    if (m_keyTrack) {
        // The track adds up what it is given, so it gets the step since the last event, not the
        // whole distance.
        m_keyTrack->MouseMoved(at.x() - m_keyMouse.x(), at.y() - m_keyMouse.y());
        m_keyMouse = at;
        ApplyKeyTrack();
        return true;
    }
    if (!IsSizing())
        return m_closePressed;
    // The release went where this window could not see it.
    if (!(e.buttons() & Qt::LeftButton)) {
        End(false);
        return true;
    }
    // Measured from the press against the fixed start rectangle, so the edge finds the pointer
    // again after the minimum: a width of 200 dragged by -150 gives 112, and back at -50 gives
    // 150.
    const QPoint d = at - m_sizingFrom;
    m_window->setGeometry(CDockTrack::ToQRect(ResizeFloatFrame(m_start, m_sizingHit, d.x(), d.y())));
    return true;
}

bool FloatFrameInput::MouseRelease(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton || !(IsSizing() || m_closePressed))
        return false;
    // End clears m_closePressed, so a caller that acts on a close press must read IsClosePressed
    // before passing the release in.
    End(true);
    return true;
}

bool FloatFrameInput::KeyPress(const QKeyEvent& e)
{
    if (!m_keyTrack)
        return false;
    switch (e.key()) {
    case Qt::Key_Left: m_keyTrack->Arrow(-1, 0); break;
    case Qt::Key_Right: m_keyTrack->Arrow(1, 0); break;
    case Qt::Key_Up: m_keyTrack->Arrow(0, -1); break;
    case Qt::Key_Down: m_keyTrack->Arrow(0, 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: End(true); return true;
    case Qt::Key_Escape: End(false); return true;
    // Other keys are swallowed without effect while the track runs.
    default: return true;
    }
    ApplyKeyTrack();
    return true;
}

void FloatFrameInput::ShowCursorFor(int hit)
{
    if (!IsBusy())
        m_window->setCursor(SizingCursor(hit));
}

void FloatFrameInput::ApplyKeyTrack()
{
    const QRect r = CDockTrack::ToQRect(m_keyTrack->Current());
    if (m_keyTrack->GetMode() == FloatKeyTrack::Mode::Move) {
        m_move(r);
        return;
    }
    m_window->setCursor(SizingCursor(m_keyTrack->Edges()));
    m_window->setGeometry(r);
}

void FloatFrameInput::End(bool accept)
{
    m_watch->Stop();
    // Read before the state is cleared. A close press changes no geometry and leaves m_start from
    // an earlier run, so cancelling it must not move the window.
    const bool moved = IsSizing() || m_keyTrack;
    m_closePressed = false;
    m_sizingHit = HTCLIENT;
    if (m_keyTrack) {
        m_keyTrack.reset();
        m_window->releaseKeyboard();
        if (QWidget::mouseGrabber() == m_window)
            m_window->releaseMouse();
    }
    m_window->unsetCursor();
    if (!accept && moved)
        m_window->setGeometry(CDockTrack::ToQRect(m_start));
}
