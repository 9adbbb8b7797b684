/*
 * Plain integer geometry for the frame of a floating window; no widget is touched. SizingHit
 * combines edges into one hit code and the Has functions take it apart again, so hit testing,
 * resizing and the keyboard track share one encoding. The keyboard track stores only an offset
 * from the start rectangle and works out the current one from it on demand.
 */
#include "ui/dock/FloatFrame.h"

#include <algorithm>

namespace {

bool HasLeft(int hit) { return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT; }
bool HasRight(int hit) { return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT; }
bool HasTop(int hit) { return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT; }
bool HasBottom(int hit) { return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT; }

int SizingHit(bool left, bool right, bool top, bool bottom)
{
    if (top)
        return left ? HTTOPLEFT : (right ? HTTOPRIGHT : HTTOP);
    if (bottom)
        return left ? HTBOTTOMLEFT : (right ? HTBOTTOMRIGHT : HTBOTTOM);
    return left ? HTLEFT : (right ? HTRIGHT : HTCLIENT);
}

} // namespace

bool IsSizingHit(int hit)
{
    // Relies on the eight sizing codes being consecutive, from 10 to 17.
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

int FloatFrame::HitTest(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return HTNOWHERE;
    bool left = x < border;
    bool right = x >= width - border;
    bool top = y < border;
    bool bottom = y >= height - border;
    // Only a point already on the border is widened to a corner. In a 200 x 100 frame with border
    // 4, (2, 10) is the top-left corner, (2, 50) the left edge, and (10, 10) no sizing hit.
    if (left || right) {
        top = top || y < kFloatCornerReach;
        bottom = bottom || y >= height - kFloatCornerReach;
    }
    if (top || bottom) {
        left = left || x < kFloatCornerReach;
        right = right || x >= width - kFloatCornerReach;
    }
    if (left || right || top || bottom)
        return SizingHit(left, right, top, bottom);
    if (close.Contains(x, y))
        return HTCLOSE;
    return y < captionHeight ? HTCAPTION : HTCLIENT;
}

DockRect ResizeFloatFrame(const DockRect& start, int hit, int dx, int dy, int minWidth, int minHeight)
{
    DockRect r = start;
    // The limit is taken from the opposite edge, so the window stops shrinking instead of being
    // pushed along: from 100..300 with minimum 112, a left edge moved by 150 stops at 188.
    if (HasLeft(hit))
        r.left = std::min(start.left + dx, start.right - minWidth);
    if (HasRight(hit))
        r.right = std::max(start.right + dx, start.left + minWidth);
    if (HasTop(hit))
        r.top = std::min(start.top + dy, start.bottom - minHeight);
    if (HasBottom(hit))
        r.bottom = std::max(start.bottom + dy, start.top + minHeight);
    return r;
}

DockRect PlaceFloatOver(const DockRect& place, int width, int height)
{
    // The inner max keeps the upper bound from falling below zero, as std::clamp requires.
    const int w = std::clamp(width, 0, std::max(0, place.Width()));
    const int h = std::clamp(height, 0, std::max(0, place.Height()));
    return {place.right - w, place.bottom - h, place.right, place.bottom};
}

void FloatKeyTrack::Arrow(int dx, int dy)
{
    if (m_mode == Mode::Size) {
        // The first arrow only picks an edge; nothing moves yet.
        if (m_edges == HTCLIENT) {
            m_edges = SizingHit(dx < 0, dx > 0, dy < 0, dy > 0);
            return;
        }
        const bool horizontalEdge = m_edges == HTTOP || m_edges == HTBOTTOM;
        const bool verticalEdge = m_edges == HTLEFT || m_edges == HTRIGHT;
        // An arrow across a single edge also only picks: Up on HTRIGHT gives HTTOPRIGHT. An arrow
        // along the edge's own axis moves it.
        if ((horizontalEdge && dx != 0) || (verticalEdge && dy != 0)) {
            m_edges = SizingHit(HasLeft(m_edges) || dx < 0, HasRight(m_edges) || dx > 0, HasTop(m_edges) || dy < 0,
                                HasBottom(m_edges) || dy > 0);
            return;
        }
    }
    MouseMoved(dx * kFloatKeyStep, dy * kFloatKeyStep);
}

void FloatKeyTrack::MouseMoved(int dx, int dy)
{
    if (m_mode == Mode::Move) {
        m_dx += dx;
        m_dy += dy;
        return;
    }
    // Only the picked edges follow; one held at the minimum size takes no more, so that moving
    // back starts from where it stands.
    const DockRect r = ResizeFloatFrame(m_start, m_edges, m_dx + dx, m_dy + dy);
    // The offset is read back from the limited rectangle. With a width of 120, two steps of -8 on
    // the right edge store -8, not -16, so one step of 8 restores 120 at once.
    if (HasLeft(m_edges))
        m_dx = r.left - m_start.left;
    else if (HasRight(m_edges))
        m_dx = r.right - m_start.right;
    if (HasTop(m_edges))
        m_dy = r.top - m_start.top;
    else if (HasBottom(m_edges))
        m_dy = r.bottom - m_start.bottom;
}

DockRect FloatKeyTrack::Current() const
{
    if (m_mode == Mode::Move)
        return m_start.Offset(m_dx, m_dy);
    return ResizeFloatFrame(m_start, m_edges, m_dx, m_dy);
}
