/*
 * Computes split rectangles, slider limits, drop zones, tab extents and pane hit codes from its
 * arguments alone, keeping no state between calls. Tab work goes through ScaledTabWidths and
 * PlaceTabs, which turn natural widths into positions on a strip. PaneTabRects and PaneHitTest
 * pass them the same strip, so a tab's rectangle and its hit code agree. The pane functions derive
 * their rectangles from one PaneFrame and must keep using the same border and caption sizes.
 */
#include "ui/dock/DockGeometry.h"

#include <algorithm>

SplitResult SplitAreaRect(const DockRect& rect, int orientation, double ratio)
{
    const int total = orientation ? rect.Width() : rect.Height();
    // Rounds to the nearest pixel, then holds back 12 pixels for the slider and the second child.
    // A total of 100 at ratio 0.95 gives 95, cut to 88, which leaves the slider 88 to 92 and the
    // second child 8 pixels. Below a total of 12 the first child takes everything, whatever the
    // ratio.
    int first = static_cast<int>(total * ratio + 0.5);
    if (first + kSplitReserve > total)
        first = total >= kSplitReserve ? total - kSplitReserve : total;

    SplitResult r;
    if (orientation) {
        r.first = {rect.left, rect.top, rect.left + first, rect.bottom};
        r.second = {rect.left + first + kSliderThickness, rect.top, rect.right, rect.bottom};
        // When the first child took everything, this makes the second child and the slider empty
        // instead of inverted.
        if (r.second.left > r.second.right)
            r.second.left = r.second.right;
        r.slider = {r.first.right, r.first.top, r.second.left, r.first.bottom};
    } else {
        r.first = {rect.left, rect.top, rect.right, rect.top + first};
        r.second = {rect.left, rect.top + first + kSliderThickness, rect.right, rect.bottom};
        if (r.second.top > r.second.bottom)
            r.second.top = r.second.bottom;
        r.slider = {r.first.left, r.first.bottom, r.first.right, r.second.top};
    }
    return r;
}

int ClampSliderOffset(const DockRect& slider, const DockRect& area, int orientation, int offset)
{
    const int start = orientation ? slider.left : slider.top;
    const int end = orientation ? slider.right : slider.bottom;
    const int areaStart = orientation ? area.left : area.top;
    const int areaEnd = orientation ? area.right : area.bottom;
    // In an area from 0 to 200, a slider at 100 to 104 dragged by -150 gets -92 and stops at 8;
    // dragged by 150 it gets 88 and ends at 192. A slider already inside the margin is pushed back
    // out, so the offset can change sign.
    if (offset < 0 && start + offset < areaStart + kSliderDragMargin)
        offset = areaStart - start + kSliderDragMargin;
    if (offset > 0 && end + offset > areaEnd - kSliderDragMargin)
        offset = areaEnd - end - kSliderDragMargin;
    return offset;
}

double RatioFromSliderDrop(const DockRect& dragged, const DockRect& area, int orientation)
{
    // The slider's leading edge is where the first child ends, so this reverses SplitAreaRect: an
    // edge at 88 in an area from 0 to 200 gives 0.44, which splits at 88 again.
    if (orientation)
        return area.Width() ? double(dragged.left - area.left) / double(area.Width()) : -1.0;
    return area.Height() ? double(dragged.top - area.top) / double(area.Height()) : -1.0;
}

unsigned NavigateLinkCommand(int n)
{
    // The mask keeps 16 bits, so a number below 8704 wraps: 8703 gives 65535.
    return static_cast<unsigned>(n - 8704) & 0xFFFFu;
}

DropZone CalcDropZone(const DockRect& area, int x, int y, int maxWidth, int maxHeight,
                      int targetHasCaption, int targetShowsTabs)
{
    DropZone z;
    // The preview takes at most half of the target, and less when the dragged size is smaller.
    const int halfWidth = std::min(area.Width() / 2, maxWidth);
    const int halfHeight = std::min(area.Height() / 2, maxHeight);
    const int topZone = kDropEdgeZone + (targetHasCaption ? kDropCaptionExtra : 0);
    const int bottomZone = kDropEdgeZone + (targetShowsTabs ? kDropTabsExtra : 0);
    // The order of the tests settles the corners: a point 5 pixels from both the left and top
    // edges docks left. Each test looks at one edge only, so a point beyond that edge matches too.
    // If none matches, z keeps dock 0.
    if (x < area.left + kDropEdgeZone) {
        z = {1, 1, 1, {area.left, area.top, area.left + halfWidth, area.bottom}};
    } else if (x > area.right - kDropEdgeZone) {
        z = {1, 1, 0, {area.right - halfWidth, area.top, area.right, area.bottom}};
    } else if (y < area.top + topZone) {
        z = {1, 0, 1, {area.left, area.top, area.right, area.top + halfHeight}};
    } else if (y > area.bottom - bottomZone) {
        z = {1, 0, 0, {area.left, area.bottom - halfHeight, area.right, area.bottom}};
    }
    return z;
}

double ShareFromPreview(const DockRect& preview, const DockRect& area, int orientation)
{
    const int size = orientation ? area.Width() : area.Height();
    if (size == 0)
        return 0.5;
    const double share = double(orientation ? preview.Width() : preview.Height()) / double(size);
    return std::min(share, 1.0);
}

std::vector<int> ScaledTabWidths(int stripWidth, const std::vector<int>& natural)
{
    long long sum = 0;
    for (int w : natural)
        sum += w;
    // The scale is in ten-thousandths: natural widths 100 and 100 on a strip of 150 give 7500, so
    // 75 each. Both divisions round down, so the tabs never overrun the strip but may leave a few
    // pixels free. An empty list or zero sum keeps the full scale and avoids dividing by zero.
    long long scale = kTabScaleUnit;
    if (sum > 0)
        scale = std::min<long long>(kTabScaleUnit, (static_cast<long long>(stripWidth) * kTabScaleUnit) / sum);
    std::vector<int> widths;
    widths.reserve(natural.size());
    for (int w : natural)
        widths.push_back(static_cast<int>(w * scale / kTabScaleUnit));
    return widths;
}

namespace {

struct PlacedTab {
    int position, left, right;
};

// The visible tabs of a strip with their list positions and extents.
std::vector<PlacedTab> PlaceTabs(int stripLeft, int stripWidth, const std::vector<TabEntry>& tabs)
{
    std::vector<int> natural;
    for (const auto& t : tabs)
        if (!t.hidden)
            natural.push_back(t.naturalWidth);
    const std::vector<int> widths = ScaledTabWidths(stripWidth, natural);
    std::vector<PlacedTab> placed;
    int x = stripLeft;
    // k counts visible tabs and i counts list entries. With the middle one of three tabs hidden,
    // positions 0 and 2 take widths[0] and widths[1].
    size_t k = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].hidden)
            continue;
        placed.push_back({static_cast<int>(i), x, x + widths[k]});
        x += widths[k++];
    }
    return placed;
}

int VisibleCount(const std::vector<TabEntry>& tabs)
{
    return static_cast<int>(std::count_if(tabs.begin(), tabs.end(), [](const TabEntry& t) { return !t.hidden; }));
}

} // namespace

int TabHitCode(int stripLeft, int stripWidth, const std::vector<TabEntry>& tabs, int x)
{
    for (const auto& t : PlaceTabs(stripLeft, stripWidth, tabs))
        if (x >= t.left && x < t.right)
            return 100 + t.position;
    // An x left of the strip ends up here as well.
    return 100 + static_cast<int>(tabs.size());
}

InsertMarker CalcInsertMarker(int stripLeft, int stripRight, const std::vector<TabEntry>& tabs, int x,
                              int ownPosition)
{
    InsertMarker m;
    // The halves of the strip choose the slot: on a strip from 0 to 200, x = 120 gives position 1
    // and a marker from 60 to 120.
    if (VisibleCount(tabs) < 2) {
        m.position = x >= (stripLeft + stripRight) / 2 ? 1 : 0;
        m.left = stripLeft + kInsertSlotWidth * m.position;
        m.right = std::min(stripLeft + kInsertSlotWidth * (m.position + 1), stripRight - 4);
        return m;
    }
    // PaneTabStripRect takes off the same inset, so stripRight must be the edge before it for the
    // tabs to line up with PaneHitTest.
    const int right = stripRight - kTabStripRightInset;
    const auto placed = PlaceTabs(stripLeft, right - stripLeft, tabs);
    // Boundary index b: insert before placed[b] (b == size: after the last one).
    size_t b = placed.size();
    for (size_t i = 0; i < placed.size(); ++i) {
        // A tab's middle decides: with tabs at 0 to 100 and 100 to 200, x = 120 inserts before the
        // second and x = 160 after it.
        if (x < (placed[i].left + placed[i].right) / 2) {
            b = i;
            break;
        }
    }
    const bool atEnd = b == placed.size();
    // At the end this follows the last visible tab, so hidden entries behind it stay behind the
    // inserted one.
    m.position = atEnd ? placed.back().position + 1 : placed[b].position;
    // Dropping a tab right before or after itself changes nothing, so the marker covers the tab.
    // If that tab is hidden, the loop finds nothing and the normal marker is used.
    if (ownPosition >= 0 && (m.position == ownPosition || m.position == ownPosition + 1)) {
        for (const auto& t : placed)
            if (t.position == ownPosition) {
                m.left = t.left;
                m.right = t.right;
                return m;
            }
    }
    // The marker runs from the middle of the previous tab to the middle of the next: 50 to 150
    // around a boundary at 100 between two tabs of 100.
    const int boundary = atEnd ? placed.back().right : placed[b].left;
    const int prevHalf = b > 0 ? (placed[b - 1].right - placed[b - 1].left) / 2 : 0;
    const int nextExtent = atEnd ? kInsertSlotWidth : (placed[b].right - placed[b].left) / 2;
    m.left = std::max(stripLeft, boundary - prevHalf);
    m.right = std::min(right, boundary + nextExtent);
    return m;
}

// --- pane frame ---------------------------------------------------------------------------

int PaneFrame::ShowsTabs() const
{
    return VisibleCount(tabs) >= 2 ? 1 : 0;
}

DockRect PaneClientRect(const PaneFrame& f)
{
    const int b = f.Border();
    DockRect r{b, b + (f.hasTitle ? kPaneCaptionHeight : 0), f.width - b, f.height - b};
    if (f.ShowsTabs()) {
        r.bottom -= kTabStripClientHeight;
        // With tabs, a low pane keeps a usable client height even past its frame. At height 60
        // with border 2 and a caption, the client is 20 to 34, too low, so its bottom becomes 62.
        if (r.Height() < kPaneMinClientHeight)
            r.bottom = r.top + kPaneShortClientHeight;
    }
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

DockRect PaneCaptionRect(const PaneFrame& f)
{
    if (!f.hasTitle)
        return {};
    const int b = f.Border();
    return {b, b, f.width - b, b + kPaneCaptionHeight};
}

DockRect PaneCloseRect(const PaneFrame& f)
{
    if (!f.hasTitle || f.noClose)
        return {};
    const DockRect c = PaneCaptionRect(f);
    return {c.right - kPaneCaptionHeight - kCloseButtonInset, c.top + 1, c.right - kCloseButtonInset, c.bottom - 1};
}

DockRect PaneTabStripRect(const PaneFrame& f)
{
    if (!f.ShowsTabs())
        return {};
    const int b = f.Border();
    // Below a height of 42 the strip stops moving up with the window: height 30 with border 2
    // still puts it at 18 to 40.
    const int bottom = std::max(f.height, kPaneMinTabWindowHeight) - b;
    DockRect r{b, bottom - kTabStripHeight, f.width - b, bottom};
    // A width of 5 to 7 turns negative here, which callers catch through IsEmpty.
    if (r.Width() > 4)
        r.right -= kTabStripRightInset;
    return r;
}

std::vector<DockRect> PaneTabRects(const PaneFrame& f)
{
    std::vector<DockRect> rects(f.tabs.size());
    const DockRect strip = PaneTabStripRect(f);
    if (strip.IsEmpty())
        return rects;
    for (const auto& t : PlaceTabs(strip.left, strip.Width(), f.tabs))
        rects[t.position] = {t.left, strip.top, t.right, strip.bottom};
    return rects;
}

int PaneHitTest(const PaneFrame& f, int x, int y)
{
    // The strip is tested before the caption because the two can overlap in a very low window. The
    // x range runs between the borders, so the inset right of the tabs also counts as strip and
    // yields 100 plus the list count.
    const DockRect strip = PaneTabStripRect(f);
    if (!strip.IsEmpty() && y >= strip.top && y < strip.bottom && x >= f.Border() && x < f.width - f.Border())
        return TabHitCode(strip.left, strip.Width(), f.tabs, x);
    const DockRect caption = PaneCaptionRect(f);
    if (caption.Contains(x, y)) {
        if (f.noClose)
            return HTCAPTION;
        return PaneCloseRect(f).Contains(x, y) ? HTCLOSE : HTCAPTION;
    }
    // Borders and points outside the frame also give HTCLIENT.
    return HTCLIENT;
}
