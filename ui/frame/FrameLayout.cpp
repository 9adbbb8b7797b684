/*
 * Cuts top bars, bottom bars and the left pane off the client rectangle in that order and leaves
 * the rest for the site.
 */
#include "ui/frame/FrameLayout.h"

#include <algorithm>

FrameLayoutResult ComputeFrameLayout(const FrameLayoutInput& in)
{
    FrameLayoutResult out;
    QRect rest = in.client;
    for (int h : in.topBarHeights) {
        h = std::min(h, std::max(0, rest.height()));
        out.topBars.append(QRect(rest.left(), rest.top(), rest.width(), h));
        rest.setTop(rest.top() + h);
    }
    for (int h : in.bottomBarHeights) {
        h = std::min(h, std::max(0, rest.height()));
        // QRect's bottom is inclusive: with bottom 599 and h 20 the bar starts at 580 and the rest
        // ends at 579.
        out.bottomBars.append(QRect(rest.left(), rest.bottom() - h + 1, rest.width(), h));
        rest.setBottom(rest.bottom() - h);
    }
    if (in.leftPaneWidth >= 0 && !in.preview) {
        out.leftPane = QRect(rest.left(), rest.top(), in.leftPaneWidth, rest.height());
        rest.setLeft(rest.left() + in.leftPaneWidth);
    }
    out.siteArea = rest;
    return out;
}

int CPreviewBarMemory::Step(bool wasPreview, bool preview, bool visibleNow)
{
    if (preview && !wasPreview) {
        m_wasVisible = visibleNow;
        return 0;
    }
    // A bar hidden before the preview gets -1 and so stays hidden.
    if (!preview && wasPreview)
        return m_wasVisible ? 1 : -1;
    return -1;
}
