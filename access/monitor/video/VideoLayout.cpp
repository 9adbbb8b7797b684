/*
 * Computes where video panes lie and keeps the state of the video wall. The free functions fit a
 * picture into an area and cut an area into the panes of a split mode. VideoWallModel adds the
 * current pane, zoom and page rotation, and Arrange turns that state into one rectangle per pane.
 * Rotation, zoom and the timer are tied together: zooming pauses a running rotation, and the split
 * mode cannot change until rotation is off.
 */
#include "access/monitor/video/VideoLayout.h"

#include <algorithm>

PaneRect FitVideoRect(int left, int top, int right, int bottom, int w, int h)
{
    const int W = right - left;
    const int H = bottom - top;
    int width = 0;
    int height = 0;
    // Compares the proportions by cross-multiplying, which avoids division. For 352 x 288 in 800 x
    // 600, 211,200 < 230,400, so the height limits: the width would be 733, more than 352, and the
    // picture keeps its own size at (224, 156). In 200 x 200 the width limits, giving 200 x 163.
    if (H * w < W * h) {
        width = H * w / h;
        height = H;
        if (width > w) {
            width = w;
            height = h;
        }
    } else {
        height = W * h / w;
        width = W;
        if (h < height) {
            width = w;
            height = h;
        }
    }
    const int x = left + ((W - width) >> 1);
    const int y = top + ((H - height) >> 1);
    return {x, y, x + width, y + height};
}

const SplitLayout& SplitLayoutOf(int mode)
{
    // Each entry holds cells per side, panes per page and spans. A span names a pane's first and
    // last cell, counted row by row: {0, 4} on a side of 3 covers the two by two cells at the top
    // left. Without spans each pane is one cell.
    static const SplitLayout layouts[kSplitModes] = {
        {1, 1, {}},
        {2, 4, {}},
        {3, 6, {{0, 4}, {2, 2}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}},
        {3, 9, {}},
        {4, 8, {{0, 10}, {3, 3}, {7, 7}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}},
        {4, 13, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 10}, {7, 7}, {8, 8}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}},
        {4, 16, {}},
        {6, 36, {}},
    };
    return layouts[std::clamp(mode, 0, kSplitModes - 1)];
}

std::vector<PaneRect> ComputePaneRects(int width, int height, int mode, bool* clamped)
{
    constexpr int kLeastWidth = 40;
    constexpr int kLeastHeight = 30;
    const SplitLayout& layout = SplitLayoutOf(mode);
    const int side = layout.side;
    int cw = (width - 1) / side;
    int ch = (height - 1) / side;
    const bool narrow = cw < kLeastWidth;
    const bool low = ch < kLeastHeight;
    if (narrow)
        cw = kLeastWidth;
    if (low)
        ch = kLeastHeight;
    if (clamped)
        *clamped = narrow || low;
    std::vector<PaneRect> rects;
    for (int i = 0; i < layout.perPage; ++i) {
        const auto [f, e] = layout.spans.empty() ? std::pair{i, i} : layout.spans[size_t(i)];
        PaneRect r;
        r.left = (f % side) * cw + 1;
        r.top = (f / side) * ch + 1;
        // A pane in the last column takes the pixels left over by the division. At width 303 with
        // three columns a cell is 100 wide, and the last pane runs from 201 to 302. With the least
        // width in force the cells keep their size and may pass the edge.
        r.right = (e % side == side - 1 && !narrow) ? width - 1 : cw * (e % side + 1);
        r.bottom = (e / side == side - 1 && !low) ? height - 1 : ch * (e / side + 1);
        rects.push_back(r);
    }
    return rects;
}

int VideoWallModel::SetSplitMode(int mode)
{
    // Refused while rotation is running or paused; otherwise the previous mode is returned.
    if (m_rotation != Rotation::Off)
        return -1;
    const int previous = m_mode;
    mode = mode < 0 ? 0 : (mode > 6 ? 7 : mode);
    m_zoomed = false;
    m_mode = mode;
    return previous;
}

int VideoWallModel::StartRotate(int seconds)
{
    // Refused when one page already holds all panes, when rotation is on, or for an interval that
    // is not positive.
    if (PerPage() == kVideoPanes || m_rotation != Rotation::Off || seconds <= 0)
        return -1;
    m_zoomed = false;
    m_rotation = Rotation::Running;
    m_intervalMs = seconds * 1000;
    if (!m_timer.Start(m_intervalMs)) {
        // Undoes the state set above, so a timer that fails to start does not leave the model
        // rotating.
        m_rotation = Rotation::Off;
        return -1;
    }
    return 0;
}

void VideoWallModel::StopRotate()
{
    m_rotation = Rotation::Off;
    m_timer.Stop();
}

void VideoWallModel::Select(int pane)
{
    if (pane >= 0 && pane < kVideoPanes)
        m_current = pane;
}

void VideoWallModel::ToggleZoom()
{
    m_zoomed = !m_zoomed;
    // Only a rotation paused by zooming resumes here; leaving zoom with rotation off starts no
    // timer.
    if (!m_zoomed && m_rotation == Rotation::Paused) {
        m_rotation = Rotation::Running;
        m_timer.Start(m_intervalMs);
    } else if (m_zoomed && m_rotation == Rotation::Running) {
        m_rotation = Rotation::Paused;
        m_timer.Stop();
    }
}

void VideoWallModel::Tick()
{
    if (m_rotation != Rotation::Running)
        return;
    // Moves to the first pane of the next page: with four per page, pane 5 gives (5 / 4 + 1) * 4 =
    // 8. Past the last pane it returns to 0.
    const int next = (m_current / PerPage() + 1) * PerPage();
    m_current = next > kVideoPanes - 1 ? 0 : next;
}

std::array<QRect, kVideoPanes> VideoWallModel::Arrange(int width, int height) const
{
    std::array<QRect, kVideoPanes> placed{};
    if (m_zoomed) {
        // The other panes keep null rectangles, which mark them as not shown.
        placed[size_t(m_current)] = QRect(0, 0, width, height);
        return placed;
    }
    const std::vector<PaneRect> rects = ComputePaneRects(width, height, m_mode);
    const int first = PageFirst();
    // The last page may have more places than panes left, so the second condition keeps the index
    // inside the array.
    for (int i = 0; i < int(rects.size()) && first + i < kVideoPanes; ++i)
        placed[size_t(first + i)] = ToQRect(rects[size_t(i)]);
    return placed;
}

QRect VideoWallModel::Highlight(int width, int height) const
{
    if (m_zoomed)
        return {};
    const QRect pane = Arrange(width, height)[size_t(m_current)];
    // The frame lies one pixel outside the pane, in the gap ComputePaneRects leaves. A current
    // pane that has no place gets no frame.
    return pane.isNull() ? QRect() : pane.adjusted(-1, -1, 1, 1);
}
