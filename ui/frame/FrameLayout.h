#pragma once

// The main frame's layout rules as plain functions: bars stacked at the top and bottom, the
// left pane at its own width, the rest for the site (or, in print preview, for the preview).

#include "core/HarbixApi.h"

#include <QList>
#include <QRect>

struct HARBIX_API FrameLayoutInput {
    QRect client;
    QList<int> topBarHeights;     // visible top bars, top to bottom
    QList<int> bottomBarHeights;  // visible bottom bars, bottom to top
    int leftPaneWidth = -1;       // -1: no left pane
    bool preview = false;
};

struct HARBIX_API FrameLayoutResult {
    QList<QRect> topBars;
    QList<QRect> bottomBars;
    QRect leftPane;  // empty while hidden (preview, none)
    QRect siteArea;  // for the site, or the preview view in preview
};

HARBIX_API FrameLayoutResult ComputeFrameLayout(const FrameLayoutInput& in);

// Remembers whether a kind of bar was visible when print preview started, so that leaving the
// preview restores exactly that.
class HARBIX_API CPreviewBarMemory {
public:
    // The visibility the bar must take in this layout: 0 hide, 1 show, -1 leave as it is.
    int Step(bool wasPreview, bool preview, bool visibleNow);
    // While the preview shows: whether the bar comes back after it, and a change of that.
    bool WasVisible() const { return m_wasVisible; }
    void SetWasVisible(bool visible) { m_wasVisible = visible; }

private:
    bool m_wasVisible = false;
};
