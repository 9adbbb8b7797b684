/*
 * Keeps windows on a screen by working on their outer frames. The two window functions add the
 * frame margins, let KeepFrameOnItsScreen choose a screen and fit the frame, then convert back to
 * what the widget calls expect.
 */
#include "ui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect KeepFrameOnScreen(const QRect& frame, const QRect& available)
{
    if (!available.isValid())
        return frame;
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    // Shrinking first keeps the upper bound from falling below the lower one. An 800 wide frame at
    // x 1500 on an area from 0 to 1920 moves to 1120.
    const int x = std::clamp(frame.x(), available.x(), available.x() + available.width() - width);
    const int y = std::clamp(frame.y(), available.y(), available.y() + available.height() - height);
    return QRect(x, y, width, height);
}

QRect AvailableScreenGeometry(const QRect& frame, const QWidget* fallback)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) {
        int best = 0;
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect common = s->geometry().intersected(frame);
            const int area = common.isValid() ? common.width() * common.height() : 0;
            // Strictly greater, so equal overlaps keep the earlier screen and no overlap leaves
            // screen null for the fallbacks below.
            if (area > best) {
                best = area;
                screen = s;
            }
        }
    }
    if (screen == nullptr && fallback != nullptr)
        screen = fallback->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect KeepFrameOnItsScreen(const QRect& frame, const QWidget* fallback)
{
    return KeepFrameOnScreen(frame, AvailableScreenGeometry(frame, fallback));
}

namespace {

// The frame around a top-level window's client area, as far as the platform can tell before the
// window shows (its native window is made for that).
QMargins FrameMargins(QWidget* window)
{
    // Called for its side effect: it creates the native window, without which windowHandle() may
    // be null.
    window->winId();
    return window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace

void PlaceWindowOnScreen(QWidget* window, const QRect& geometry)
{
    if (window == nullptr)
        return;
    const QMargins margins = FrameMargins(window);
    const QRect frame = KeepFrameOnItsScreen(geometry + margins, window);
    window->setGeometry(frame - margins);
}

void MoveWindowOnScreen(QWidget* window, QPoint framePos)
{
    if (window == nullptr)
        return;
    const QMargins margins = FrameMargins(window);
    const QSize frameSize = window->size().grownBy(margins);
    const QRect frame = KeepFrameOnItsScreen(QRect(framePos, frameSize), window);
    // resize takes the client size, so the margins come off, while move takes the frame's corner.
    if (frame.size() != frameSize)
        window->resize(frame.size().shrunkBy(margins));
    window->move(frame.topLeft());
}
