#pragma once

// Plain geometry of the docking engine: rectangles, splitting, slider drags, drop zones and
// tab strips. Everything here takes values and returns values; the widgets only apply it.

#include "core/HarbixApi.h"

#include <vector>

struct HARBIX_API DockRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    DockRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const DockRect&) const = default;
};

// Thickness of a splitter bar and the room the second child of a split always keeps.
inline constexpr int kSliderThickness = 4;
inline constexpr int kSplitReserve = 12;
// A slider cannot be dragged closer than this to either end of its split.
inline constexpr int kSliderDragMargin = 8;

struct SplitResult {
    DockRect first, second, slider;
};

// Divides rect between two children. orientation nonzero: side by side; zero: stacked.
// ratio is the first child's share.
HARBIX_API SplitResult SplitAreaRect(const DockRect& rect, int orientation, double ratio);

// Horizontal (side by side) or vertical offset of a slider drag, clamped so the dragged
// slider keeps kSliderDragMargin to both ends of its split. slider and area in one space.
HARBIX_API int ClampSliderOffset(const DockRect& slider, const DockRect& area, int orientation, int offset);

// The first child's share after a slider drop at dragged (slider rectangle), or -1 when the
// area has no size in the split direction (ratio unchanged).
HARBIX_API double RatioFromSliderDrop(const DockRect& dragged, const DockRect& area, int orientation);

// The command posted for a help-page link "SCS:<n>".
HARBIX_API unsigned NavigateLinkCommand(int n);

// --- drop zones --------------------------------------------------------------------------

inline constexpr int kDropEdgeZone = 10;
inline constexpr int kDropCaptionExtra = 18;   // a target with a caption widens the top zone
inline constexpr int kDropTabsExtra = 22;      // a target with tabs widens the bottom zone
inline constexpr int kDragDeadZoneSquared = 25;

struct DropZone {
    int dock = 0;          // 0: the point lies in no edge zone (float, or move a floating site)
    int orientation = 0;   // nonzero: side by side
    int before = 0;        // left of or above the target
    DockRect preview;      // the part of the area the dock would take
};

// Edge zones of a target area (screen coordinates). maxWidth/maxHeight bound the preview
// (the dragged pane's size, or a floating site's client size).
HARBIX_API DropZone CalcDropZone(const DockRect& area, int x, int y, int maxWidth, int maxHeight,
                                 int targetHasCaption, int targetShowsTabs);

// A dock share from a preview over a target area: width or height ratio, at most 1,
// 0.5 for an area of zero size.
HARBIX_API double ShareFromPreview(const DockRect& preview, const DockRect& area, int orientation);

// --- tab strips -----------------------------------------------------------------------------

inline constexpr int kTabStripHeight = 22;          // hit and drawing height of the tabs
inline constexpr int kTabStripClientHeight = 24;    // what the strip takes from the client area
inline constexpr int kTabStripRightInset = 8;
inline constexpr int kTabTextExtra = 28;            // natural width = text width + this
inline constexpr int kTabIconMinWidth = 24;         // narrower tabs show no icon
inline constexpr int kInsertSlotWidth = 60;
inline constexpr int kTabScaleUnit = 10000;

// Tab widths: natural widths scaled down (never up) to fit the strip.
HARBIX_API std::vector<int> ScaledTabWidths(int stripWidth, const std::vector<int>& natural);

struct TabEntry {
    int naturalWidth = 0;
    int hidden = 0;  // hidden members draw no tab but still count in positions
};

// Hit code of x on a tab strip that starts at stripLeft: 100 + list position of the tab under
// x (hidden entries counted), or 100 + the list count right of the last tab.
HARBIX_API int TabHitCode(int stripLeft, int stripWidth, const std::vector<TabEntry>& tabs, int x);

struct InsertMarker {
    int position = 0;   // list position, hidden entries counted
    int left = 0, right = 0;
};

// Where a tab dropped at x goes on a strip [stripLeft, stripRight). With fewer than two
// visible tabs the strip offers two 60-pixel slots. ownPosition is the dragged tab's own list
// position when one of the strip's tabs is dragged, else -1.
HARBIX_API InsertMarker CalcInsertMarker(int stripLeft, int stripRight, const std::vector<TabEntry>& tabs,
                                         int x, int ownPosition);

// --- pane frame ---------------------------------------------------------------------------

inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTCLOSE = 20;
inline constexpr int kTabHitBase = 100;

inline constexpr int kPaneCaptionHeight = 18;
inline constexpr int kPaneMinClientHeight = 40;
inline constexpr int kPaneShortClientHeight = 42;
inline constexpr int kPaneMinTabWindowHeight = 42;
inline constexpr int kCloseButtonInset = 2;

// The frame of a pane window: border, caption and tab strip around the client area.
struct HARBIX_API PaneFrame {
    int width = 0, height = 0;
    int thinBorder = 0;      // one-pixel border, else two
    int hasTitle = 0;
    int noClose = 0;         // both low style bits: the whole caption drags
    std::vector<TabEntry> tabs;

    int Border() const { return thinBorder ? 1 : 2; }
    int ShowsTabs() const;
};

HARBIX_API DockRect PaneClientRect(const PaneFrame& f);
HARBIX_API DockRect PaneCaptionRect(const PaneFrame& f);     // empty without a title
HARBIX_API DockRect PaneCloseRect(const PaneFrame& f);       // empty without a close button
HARBIX_API DockRect PaneTabStripRect(const PaneFrame& f);    // empty without tabs
// HTCAPTION, HTCLOSE, 100 + k on a tab, or HTCLIENT.
HARBIX_API int PaneHitTest(const PaneFrame& f, int x, int y);
// The visible tabs' rectangles in list order (hidden entries get an empty rectangle).
HARBIX_API std::vector<DockRect> PaneTabRects(const PaneFrame& f);
