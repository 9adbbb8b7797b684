// A pane dragged by its caption or a tab: where it would go, and docking it there.
#include "ui/dock/DockPane.h"

#include "ui/dock/DockArea.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"

#include <algorithm>

namespace {

// Minimum window height counted for the tab-insert marker.
constexpr int kInsertMinWindowHeight = 40;
constexpr int kPaneJoinPreviewMinHeight = 18;

} // namespace

// Tab hits are kTabHitBase plus the member's index, so kTabHitBase + 2 means m_group[2]. The close
// button and an index past the group start nothing.
void CDockPane::OnNcLButtonDown(int hit, QPoint local)
{
    if (hit == HTCLOSE)
        return;
    if (hit >= kTabHitBase) {
        const int k = hit - kTabHitBase;
        if (k >= m_group.size())
            return;
        CDockPane* member = m_group[k];
        // Another member's tab: that member becomes the active pane and does the tracking itself,
        // so the press point goes through global into its own coordinates. Its m_fromCaption of 0
        // makes DockToSiteImp pull it out of the group alone.
        if (member != this) {
            member->ActivePane();
            member->m_fromCaption = 0;
            const DockRect c = PaneClientRect(member->Frame());
            member->m_rect = {0, 0, c.Width(), c.Height()};
            member->StartTracking(member->mapFromGlobal(mapToGlobal(local)));
            m_skipNextMove = 1;
            return;
        }
    }
    if (hit != HTCAPTION && hit < kTabHitBase)
        return;
    const DockRect c = PaneClientRect(Frame());
    m_rect = {0, 0, c.Width(), c.Height()};
    m_fromCaption = hit == HTCAPTION;
    StartTracking(local);
}

// With pane, area and float targets cleared AcceptTrack docks nothing, while the preview shows the
// group's present area.
void CDockPane::CancelDrop(DockRect& drag, DockRect& second)
{
    drag = m_site ? m_site->AreaScreenRect(GroupArea()) : DockRect{};
    second = {};
    m_dropArea = nullptr;
    m_dropPane = nullptr;
    m_dropFloat = 0;
}

int CDockPane::OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second)
{
    if (m_style & kStyleNoDrag)
        return 0;
    const QPoint pt = mapToGlobal(client);
    const QPoint d = pt - m_startPoint;
    // Compares squared lengths, so no root is needed: a move of 3 by 4 pixels counts as 25.
    if (d.x() * d.x() + d.y() * d.y() < kDragDeadZoneSquared)
        return 0;
    CDockSiteBase* home = m_homeSite;
    if (!home)
        return 0;

    DockTarget t = home->FindDropTarget(pt);
    CDockSite* site = t.site ? t.site : home;
    CDockArea* area = t.area ? t.area : (t.pane ? t.pane->m_area : site->GetPtInArea(pt));
    m_dropFloat = 0;
    m_dropPane = nullptr;
    m_dropArea = nullptr;
    const DockRect floatRect = KeptOnScreen(ScreenRect().Offset(d.x(), d.y()));
    if (!area) {
        m_dropFloat = 1;
        drag = floatRect;
        second = {};
        return 1;
    }
    const DockRect areaRect = site->AreaScreenRect(area);
    const int targetHasCaption = t.pane && t.pane->HasTitle();
    const int targetShowsTabs = t.pane && t.pane->m_visibleMembers >= 2;
    const DropZone zone = CalcDropZone(areaRect, pt.x(), pt.y(), m_rect.Width(), m_rect.Height(),
                                       targetHasCaption, targetShowsTabs);
    bool onTabTarget = false;
    if (t.pane) {
        const int hit = t.onFloatCaption ? HTCAPTION : t.pane->NcHitTest(t.pane->mapFromGlobal(pt));
        onTabTarget = hit == HTCAPTION || hit == HTCLOSE || hit >= kTabHitBase;
    }
    if (onTabTarget) {
        // A lone visible pane over its own caption has no tab to reorder, so the drop is
        // cancelled.
        if (t.pane == Holder() && Holder()->m_visibleMembers < 2) {
            CancelDrop(drag, second);
            return 1;
        }
        m_dropPane = t.pane;
        drag = areaRect;
        // Leaves room for a tab strip below the preview, but keeps 18 pixels: an area no taller
        // than the strip with its top at 100 gets a bottom of 118.
        drag.bottom = std::max(drag.bottom - kTabStripHeight, drag.top + kPaneJoinPreviewMinHeight);
        // Only a tab moved within its own group already has a position there; a caption drag or
        // another group passes -1.
        const int ownPos = (t.pane == Holder() && !m_fromCaption) ? t.pane->PaneToPos(this) : -1;
        second = t.pane->GetInsertRect(pt, m_dropInsertPos, ownPos);
        return 1;
    }
    if ((t.pane == Holder() && zone.dock) || (!t.pane && area == GroupArea())) {
        CancelDrop(drag, second);
        return 1;
    }
    second = {};
    if (!zone.dock) {
        m_dropFloat = 1;
        drag = floatRect;
        return 1;
    }
    m_dropArea = area;
    m_dropOrientation = zone.orientation;
    m_dropBefore = zone.before;
    drag = zone.preview;
    if (site == home && !home->ReserveInUse() && home->VisibleCount() == 0)
        drag = areaRect;
    return 1;
}

DockRect CDockPane::GetInsertRect(QPoint screen, int& position, int ownPosition) const
{
    PaneFrame f = Frame();
    const int b = f.Border();
    // A window lower than 40 pixels is counted as 40, so with a border of 2 a 30-pixel window puts
    // the marker's bottom at 38.
    const int bottom = std::max(f.height, kInsertMinWindowHeight) - b;
    const QPoint local = mapFromGlobal(screen);
    const InsertMarker m = CalcInsertMarker(b, f.width - b, f.tabs, local.x(), ownPosition);
    position = m.position;
    const QPoint o = mapToGlobal(QPoint(0, 0));
    return DockRect{m.left, bottom - kTabStripHeight, m.right, bottom}.Offset(o.x(), o.y());
}

void CDockPane::AcceptTrack()
{
    if (m_dragRect.IsEmpty())
        return;
    // A pane target means joining as a tab. OnCalcDragRect clears pane, area and float first and
    // then sets at most one of them.
    if (m_dropPane && !m_dropArea) {
        m_dropPane->DockPane(this, m_dropInsertPos, m_fromCaption);
        return;
    }
    if (!m_dropArea && !m_dropFloat)
        return;
    if (m_dropFloat) {
        CDockSiteFloat* f = m_homeSite ? m_homeSite->CreateFloatSite() : nullptr;
        if (!f)
            return;
        f->PlaceOnScreen(ToQRect(m_dragRect));
        f->show();
        DockToSiteImp(f, nullptr, 1.0, m_dropOrientation, 1, 1);
        return;
    }
    CDockSite* site = m_dropArea->site;
    const double share = ShareFromPreview(m_dragRect, site->AreaScreenRect(m_dropArea), m_dropOrientation);
    DockToSiteImp(site, m_dropArea, share, m_dropOrientation, m_dropBefore, 1);
}

int CDockPane::DockToSiteImp(CDockSite* site, CDockArea* area, double ratio, int orientation, int before,
                             int relayout)
{
    if (!site)
        return 0;
    // A tab drag takes only this pane along; after a caption drag the group stays whole and
    // AdoptGroup moves its members together.
    if (Holder()->m_group.size() > 1 && !m_fromCaption)
        LeaveGroup();
    if (ratio <= 0 && area) {
        ratio = ShareFromPreview(m_dragRect, area->site->AreaScreenRect(area), orientation);
    }
    if (m_site && m_area) {
        // Releasing this pane can take its parent split out of the tree. If that split was the
        // target, the sibling that remains stands in for it; it has to be read before the release,
        // while the parent link still holds.
        CDockArea* sibling = nullptr;
        if (area && area->site == m_site && !m_area->IsRoot())
            sibling = m_area->parent->first == m_area ? m_area->parent->second : m_area->parent->first;
        CDockArea* removed = ReleaseFromSite(site != m_site);
        if (removed && removed == area)
            area = sibling;
    }
    // ratio is the moved pane's share, while the site wants the first child's: 0.3 docked after
    // the target is passed as 0.7.
    return site->DockPane(area, before ? ratio : 1.0 - ratio, this, orientation, before, relayout) > 0;
}

void CDockPane::DockToSite(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int relayout)
{
    DockToSiteImp(site, area, ratio, orientation, before, relayout);
}
