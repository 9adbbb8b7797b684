#pragma once

// The geometry of the video windows: a 704 x 576 picture placed in a rectangle, the eight
// split-screen layouts, and the split screen's page, rotation and zoom rules. No widgets here.

#include "core/RectLTRB.h"

#include <QRect>
#include <array>
#include <vector>

// Edges as the layout rules count them: right and bottom lie one past the last pixel.
// (Spelled with "struct": the property grid has a function of the same name.)
using PaneRect = struct RectLTRB;
inline QRect ToQRect(const PaneRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

inline constexpr int kVideoWidth = 704;
inline constexpr int kVideoHeight = 576;

// A w x h picture in the rectangle: its aspect kept, never larger than w x h, centred.
PaneRect FitVideoRect(int left, int top, int right, int bottom, int w = kVideoWidth, int h = kVideoHeight);

inline constexpr int kVideoPanes = 36;
inline constexpr int kSplitModes = 8;

struct SplitLayout {
    int side;
    int perPage;
    std::vector<std::pair<int, int>> spans;  // (first cell, last cell) per pane; empty: pane i is cell i
};
const SplitLayout& SplitLayoutOf(int mode);

// The rectangles of the panes of one page for a client area width x height; clamped tells
// whether a cell was widened to its least size (40 x 30).
std::vector<PaneRect> ComputePaneRects(int width, int height, int mode, bool* clamped = nullptr);

// The split screen's timer: started with an interval, stopped. False when it cannot start.
class IRotationTimer {
public:
    virtual ~IRotationTimer() = default;
    virtual bool Start(int intervalMs) = 0;
    virtual void Stop() = 0;
};

enum class Rotation { Off = 0, Paused = 1, Running = 2 };

// Layout mode, current pane, zoom and page rotation of the split screen.
class VideoWallModel {
public:
    explicit VideoWallModel(IRotationTimer& timer) : m_timer(timer) {}

    int Mode() const { return m_mode; }
    int Current() const { return m_current; }
    bool Zoomed() const { return m_zoomed; }
    Rotation RotationState() const { return m_rotation; }
    int IntervalMs() const { return m_intervalMs; }
    int PerPage() const { return SplitLayoutOf(m_mode).perPage; }
    // The first pane of the page that holds the current pane.
    int PageFirst() const { return PerPage() * (m_current / PerPage()); }

    // The previous mode, or -1 while rotation is not off. Modes clamp to 0..7.
    int SetSplitMode(int mode);
    // 0, or -1 when the layout shows every pane, rotation is not off, seconds <= 0 or the timer
    // cannot start.
    int StartRotate(int seconds);
    void StopRotate();
    // A pane (0..35) becomes the current one.
    void Select(int pane);
    // Zoom on the current pane toggles; rotation pauses while zoomed.
    void ToggleZoom();
    // The rotation timer fired: the next page.
    void Tick();

    // Where every pane goes in a client area: its rectangle, or an empty one when hidden.
    std::array<QRect, kVideoPanes> Arrange(int width, int height) const;
    // The green frame around the current pane (empty while zoomed).
    QRect Highlight(int width, int height) const;

private:
    IRotationTimer& m_timer;
    int m_mode = 6;
    bool m_zoomed = false;
    int m_current = 0;
    Rotation m_rotation = Rotation::Off;
    int m_intervalMs = 0;
};
