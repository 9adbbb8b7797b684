#pragma once

// The frame of a floating window as plain geometry: the sizing edges and corners around it, the
// caption with its close button, resizing from an edge, and the keyboard move and size that its
// title-bar menu starts.

#include "core/HarbixApi.h"
#include "ui/dock/DockGeometry.h"

// Hit codes of the sizing frame.
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// Along an edge, a point this close to a corner sizes both edges of that corner.
inline constexpr int kFloatCornerReach = 16;
// A floating window is never made smaller than this.
inline constexpr int kFloatMinWidth = 112;
inline constexpr int kFloatMinHeight = 64;
// One arrow key of the keyboard move and size.
inline constexpr int kFloatKeyStep = 8;

struct HARBIX_API FloatFrame {
    int width = 0, height = 0;
    int border = 0;          // the sizing frame's thickness
    int captionHeight = 0;   // from the window's top to the client area, the border included
    DockRect close;          // the caption's close button

    // A sizing edge or corner within the border, HTCLOSE, HTCAPTION, or HTCLIENT.
    int HitTest(int x, int y) const;
};

HARBIX_API bool IsSizingHit(int hit);

// The window rectangle after the edges a sizing hit names moved by (dx, dy); the window keeps
// at least the minimum size, its other edges staying where they were. Any other hit changes nothing.
HARBIX_API DockRect ResizeFloatFrame(const DockRect& start, int hit, int dx, int dy, int minWidth = kFloatMinWidth,
                                     int minHeight = kFloatMinHeight);

// A floating window of at most width x height laid over a pane's place (screen coordinates), in
// its bottom-right corner, so that it covers nothing but that pane.
HARBIX_API DockRect PlaceFloatOver(const DockRect& place, int width, int height);

// The move or the size of the title-bar menu, driven by the arrow keys and the mouse until it is
// accepted or cancelled. Move: each arrow moves the window by a step. Size: the first arrow picks
// the edge it points to, a crossing arrow adds the edge of that corner, later arrows move the
// picked edges; before an edge is picked the mouse does nothing.
class HARBIX_API FloatKeyTrack {
public:
    enum class Mode { Move, Size };

    FloatKeyTrack(Mode mode, const DockRect& start) : m_mode(mode), m_start(start) {}

    Mode GetMode() const { return m_mode; }
    // The arrow's direction, each of dx and dy -1, 0 or 1.
    void Arrow(int dx, int dy);
    // The mouse moved by (dx, dy).
    void MouseMoved(int dx, int dy);
    // The sizing hit picked so far (HTCLIENT while none).
    int Edges() const { return m_edges; }
    DockRect Start() const { return m_start; }
    DockRect Current() const;

private:
    Mode m_mode;
    DockRect m_start;
    int m_edges = HTCLIENT;
    int m_dx = 0, m_dy = 0;
};
