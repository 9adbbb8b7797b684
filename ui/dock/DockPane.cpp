#include "ui/dock/DockPane.h"

#include "ui/frame/CommandTarget.h"
#include "ui/bars/MenuModel.h"
#include "ui/UiServices.h"
#include "ui/dock/DockArea.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

CDockPane* CDockPane::s_activePane = nullptr;

namespace {

// Mouse buttons and keys on their way to a pane or a child of it pass the pane's
// PreTranslateMessage first.
class PaneInputFilter final : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
            for (QWidget* w = qobject_cast<QWidget*>(obj); w; w = w->parentWidget())
                if (auto* pane = dynamic_cast<CDockPane*>(w)) {
                    pane->PreTranslateMessage(*ev);
                    break;
                }
            break;
        default:
            break;
        }
        return false;
    }
};

void InstallPaneInputFilter()
{
    static PaneInputFilter* filter = nullptr;
    if (!filter && qApp) {
        filter = new PaneInputFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

const QColor kTabStripFill(0xFB, 0xFA, 0xF0);   // COLORREF 0xF0FAFB

// Minimum window height counted for the tab-insert marker.
constexpr int kInsertMinWindowHeight = 40;
constexpr int kPaneJoinPreviewMinHeight = 18;
constexpr int kCaptionTextIndent = 6;
constexpr int kTabIconOffset = 4;
constexpr int kTabTextIndent = 24;
constexpr int kPaneIconSize = 16;

} // namespace

struct CDockPane::FrameInfo {
    PaneFrame frame;
};

CDockPane::CDockPane() : CDockTrack(kTrackCaption, 0)
{
    InstallPaneInputFilter();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_group.append(this);
}

CDockPane::~CDockPane()
{
    if (s_activePane == this)
        s_activePane = nullptr;
}

int CDockPane::Create(CDockSiteBase* site, const QString& title, unsigned paneId, int thinBorder)
{
    if (!site)
        return 0;
    m_paneId = paneId;
    m_title = title;
    m_thinBorder = thinBorder;
    setParent(site);
    setObjectName(QStringLiteral("DockPane%1").arg(paneId));
    setWindowTitle(title);
    setGeometry(0, 0, 1, 1);
    hide();
    site->AddPane(this);
    m_homeSite = site;
    RecalcFrame();
    return 1;
}

void CDockPane::SetPaneStyle(int style)
{
    m_style = style & kStyleNoClose;
    RecalcFrame();
}

void CDockPane::DisableForOp(int)
{
}

void CDockPane::AttachPopupMenu(QMenu* popup)
{
    // A menu attached again (shown once more from the same pane) keeps one set of connections.
    if (!popup || popup->property("korvelPaneMenu").toBool())
        return;
    popup->setProperty("korvelPaneMenu", true);
    QObject::connect(popup, &QMenu::aboutToShow, this, [this, popup] { OnInitMenuPopup(popup); });
    QObject::connect(popup, &QMenu::triggered, this, [this](QAction* a) {
        auto* target = dynamic_cast<CCommandTarget*>(this);
        if (target && a && !a->isSeparator() && !a->menu() && a->data().isValid())
            target->OnCmdMsg(a->data().toUInt());
    });
}

void CDockPane::OnInitMenuPopup(QMenu* popup)
{
    for (QComboBox* combo : findChildren<QComboBox*>())
        if (combo->view() && combo->view()->isVisible())
            combo->hidePopup();
    UpdateMenuState(popup, dynamic_cast<CCommandTarget*>(this));
}

CDockPane::FrameInfo CDockPane::Frame() const
{
    FrameInfo info;
    PaneFrame& f = info.frame;
    f.width = width();
    f.height = height();
    f.thinBorder = m_thinBorder;
    f.hasTitle = HasTitle();
    f.noClose = (m_style & kStyleNoClose) == kStyleNoClose;
    const QFontMetrics fm(UiFont());
    for (const CDockPane* member : m_group)
        f.tabs.push_back({fm.horizontalAdvance(member->windowTitle()) + kTabTextExtra, member->m_hidden});
    return info;
}

QRect CDockPane::ClientRect() const
{
    return ToQRect(PaneClientRect(Frame().frame));
}

void CDockPane::RecalcFrame()
{
    const DockRect c = PaneClientRect(Frame().frame);
    setContentsMargins(c.left, c.top, std::max(0, width() - c.right), std::max(0, height() - c.bottom));
    update();
}

void CDockPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcFrame();
}

void CDockPane::PlaceOver(const DockRect& r)
{
    setGeometry(r.left, r.top, r.Width(), r.Height());
    m_rect = r;
    show();
    RecalcFrame();
}

int CDockPane::HasTitle() const
{
    if (windowTitle().isEmpty() || !m_site)
        return 0;
    if (CDockSiteFloat* f = m_site->AsFloat())
        return f->VisibleCount() >= 2 ? 1 : 0;
    return 1;
}

int CDockPane::IsVisible() const
{
    return isHidden() ? 0 : 1;
}

int CDockPane::IsDisplay() const
{
    if (m_owner)
        return m_hidden ? 0 : (m_owner->m_area && m_owner->m_area->hidden ? 0 : 1);
    if (m_area && m_area->hidden)
        return 0;
    return IsVisible();
}

int CDockPane::NcHitTest(QPoint local) const
{
    return PaneHitTest(Frame().frame, local.x(), local.y());
}

// ---- tab group -------------------------------------------------------------------------------

CDockPane* CDockPane::PosToPane(int position) const
{
    const auto& g = Holder()->m_group;
    return position >= 0 && position < g.size() ? g[position] : nullptr;
}

int CDockPane::PaneToPos(const CDockPane* pane) const
{
    return static_cast<int>(Holder()->m_group.indexOf(const_cast<CDockPane*>(pane)));
}

CDockPane* CDockPane::FindVisibleBrother(const CDockPane* pane) const
{
    const int at = static_cast<int>(m_group.indexOf(const_cast<CDockPane*>(pane)));
    for (int i = at - 1; i >= 0; --i)
        if (!m_group[i]->m_hidden)
            return m_group[i];
    for (int i = at + 1; i < m_group.size(); ++i)
        if (!m_group[i]->m_hidden)
            return m_group[i];
    return nullptr;
}

void CDockPane::DockPaneImp(CDockPane* pane, int position)
{
    if (position < 0 || position > m_group.size())
        position = static_cast<int>(m_group.size());
    m_group.insert(position, pane);
    if (!pane->m_hidden)
        ++m_visibleMembers;
    pane->m_owner = this;
    pane->m_site = m_site;
    if (m_site && pane->parentWidget() != m_site) {
        pane->setParent(m_site);
        pane->hide();
    }
}

void CDockPane::DetachPaneImp(CDockPane* pane)
{
    m_group.removeOne(pane);
    if (!pane->m_hidden)
        --m_visibleMembers;
    pane->m_visibleMembers = 1;
    pane->m_owner = nullptr;
}

int CDockPane::DetachPane(CDockPane* pane, CDockPane** newHolder, int reposition)
{
    CDockPane* holder = this;
    if (pane == this) {
        if (CDockPane* brother = FindVisibleBrother(this)) {
            ActivePaneImp(brother);
            hide();
            holder = brother;
        }
    }
    if (newHolder)
        *newHolder = holder;
    if (holder != pane)
        holder->DetachPaneImp(pane);
    if (reposition && holder->m_area && !holder->m_area->hidden)
        holder->PlaceOver(holder->m_area->rect);
    return 0;
}

void CDockPane::SetHighlight(int on)
{
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
}

void CDockPane::MakeActive()
{
    if (s_activePane == this)
        return;
    if (s_activePane)
        s_activePane->SetHighlight(0);
    SetHighlight(1);
    s_activePane = this;
}

void CDockPane::PreTranslateMessage(const QEvent& e)
{
    if (e.type() != QEvent::MouseButtonRelease)
        MakeActive();
}

void CDockPane::DeactivateActivePane()
{
    if (s_activePane)
        s_activePane->SetHighlight(0);
    s_activePane = nullptr;
}

void CDockPane::ActivePaneImp(CDockPane* newHolder)
{
    if (s_activePane && s_activePane != newHolder)
        s_activePane->SetHighlight(0);
    newHolder->SetHighlight(1);
    s_activePane = newHolder;

    newHolder->m_group = m_group;
    for (CDockPane* member : m_group)
        member->m_owner = newHolder;
    newHolder->m_owner = nullptr;
    newHolder->m_visibleMembers = m_visibleMembers;
    newHolder->m_area = m_area;
    newHolder->m_rect = m_rect;
    m_group = {this};
    m_visibleMembers = 1;
    if (m_area)
        m_area->pane = newHolder;
    m_area = nullptr;

    if (CDockSiteFloat* f = m_site ? m_site->AsFloat() : nullptr) {
        f->SwapPane(this, newHolder);
        if (f->VisibleCount() < 2) {
            f->setWindowTitle(newHolder->windowTitle());
            f->activateWindow();
        }
    }
}

void CDockPane::ActivePane(CDockPane* pane, int focus)
{
    ActivePaneImp(pane);
    hide();
    if (pane->m_area && !pane->m_area->hidden)
        pane->PlaceOver(pane->m_area->rect);
    pane->RecalcFrame();
    if (focus)
        pane->setFocus();
}

void CDockPane::ActivePane()
{
    if (m_owner && !m_hidden)
        m_owner->ActivePane(this, 1);
}

void CDockPane::ChangePos(int position, int repaint)
{
    CDockPane* holder = Holder();
    const int at = static_cast<int>(holder->m_group.indexOf(this));
    if (at < 0)
        return;
    holder->m_group.removeAt(at);
    if (position > at)
        --position;
    if (position < 0 || position > holder->m_group.size())
        position = static_cast<int>(holder->m_group.size());
    holder->m_group.insert(position, this);
    if (repaint)
        holder->RecalcFrame();
}

void CDockPane::LeaveGroup()
{
    CDockPane* holder = Holder();
    if (holder == this) {
        CDockPane* brother = FindVisibleBrother(this);
        bool brotherHidden = false;
        if (!brother) {
            // Only hidden brothers: the group stays behind with its leaf hidden.
            brother = m_group.first() == this ? m_group.value(1) : m_group.first();
            brotherHidden = true;
        }
        CDockArea* area = m_area;
        ActivePaneImp(brother);
        brother->DetachPaneImp(this);
        if (brotherHidden) {
            brother->m_hidden = 0;
            if (area && !area->hidden) {
                area->hidden = 1;
                if (m_site)
                    m_site->AddVisibleCount(-1);
            }
        }
        if (area && !area->hidden)
            brother->PlaceOver(area->rect);
        brother->RecalcFrame();
    } else {
        holder->DetachPaneImp(this);
        holder->RecalcFrame();
    }
    hide();
    m_site = nullptr;
    m_area = nullptr;
}

CDockArea* CDockPane::ReleaseFromSite(int relayout)
{
    CDockSite* old = m_site;
    if (!old || !m_area)
        return nullptr;
    CDockArea* removed = old->DetachPane(this, relayout);
    if (CDockSiteFloat* f = old->AsFloat())
        if (f->PaneList().isEmpty())
            f->ReleaseWhenEmpty();
    return removed;
}

int CDockPane::DockPane(CDockPane* pane, int position, int wholeGroup)
{
    if (pane->Holder() == this) {
        const int own = PaneToPos(pane);
        if (position != own && position != own + 1)
            pane->ChangePos(position, 1);
        return 1;
    }
    if (pane->m_group.size() == 1 && !pane->m_owner) {
        if (pane->m_site && !pane->ReleaseFromSite(1))
            return 0;
        DockPaneImp(pane, position);
    } else if (!wholeGroup || pane->m_owner) {
        pane->LeaveGroup();
        DockPaneImp(pane, position);
    } else {
        if (pane->m_site && !pane->ReleaseFromSite(1))
            return 0;
        const QList<CDockPane*> members = pane->m_group;
        pane->m_group = {pane};
        pane->m_visibleMembers = 1;
        int at = position < 0 || position > m_group.size() ? static_cast<int>(m_group.size()) : position;
        for (CDockPane* member : members) {
            member->m_owner = nullptr;
            DockPaneImp(member, at++);
        }
    }
    ActivePaneImp(pane);
    hide();
    if (pane->m_area && !pane->m_area->hidden)
        pane->PlaceOver(pane->m_area->rect);
    pane->RecalcFrame();
    pane->setFocus();
    if (m_site)
        m_site->setWindowTitle(m_site->VisibleCount() < 2 ? pane->windowTitle() : QString());
    return 1;
}

// ---- show and hide ---------------------------------------------------------------------------

int CDockPane::HidePane(int relayout)
{
    if (!IsDisplay())
        return 1;
    if (m_owner) {
        m_hidden = 1;
        --m_owner->m_visibleMembers;
        m_owner->RecalcFrame();
        return 1;
    }
    if (!m_area || !m_site)
        return 1;
    if (m_visibleMembers < 2) {
        m_area->hidden = 1;
        m_site->AddVisibleCount(-1);
        if (CDockSiteFloat* f = m_site->AsFloat()) {
            if (f->VisibleCount() <= 0) {
                f->OnClose();
                return 1;
            }
            if (f->VisibleCount() == 1)
                f->TakeTitleOfVisibleLeaf();
        }
        if (relayout)
            m_site->RelayoutArea();
        return 1;
    }
    CDockPane* brother = FindVisibleBrother(this);
    ActivePane(brother, 0);
    m_hidden = 1;
    --brother->m_visibleMembers;
    brother->RecalcFrame();
    return 1;
}

int CDockPane::ShowPane(int relayout)
{
    if (IsDisplay())
        return 1;
    CDockPane* self = this;
    if (m_owner) {
        CDockPane* former = m_owner;
        const bool areaHidden = former->m_area && former->m_area->hidden;
        m_hidden = 0;
        ++former->m_visibleMembers;
        former->ActivePane(this, 1);
        if (areaHidden) {
            former->m_hidden = 1;
            --m_visibleMembers;
        }
    }
    CDockSite* site = self->m_site;
    if (!site || !m_area)
        return 1;
    if (m_area->hidden) {
        m_area->hidden = 0;
        site->AddVisibleCount(1);
        if (CDockSiteFloat* f = site->AsFloat())
            if (f->isHidden())
                f->ShowAgain();
    }
    if (relayout)
        site->RelayoutArea();
    RecalcFrame();
    site->setWindowTitle(site->VisibleCount() <= 1 ? windowTitle() : QString());
    return 1;
}

// ---- dragging --------------------------------------------------------------------------------

void CDockPane::OnNcLButtonDown(int hit, QPoint local)
{
    if (hit == HTCLOSE)
        return;
    if (hit >= kTabHitBase) {
        const int k = hit - kTabHitBase;
        if (k >= m_group.size())
            return;
        CDockPane* member = m_group[k];
        if (member != this) {
            member->ActivePane();
            member->m_fromCaption = 0;
            const DockRect c = PaneClientRect(member->Frame().frame);
            member->m_rect = {0, 0, c.Width(), c.Height()};
            member->StartTracking(member->mapFromGlobal(mapToGlobal(local)));
            m_skipNextMove = 1;
            return;
        }
    }
    if (hit != HTCAPTION && hit < kTabHitBase)
        return;
    const DockRect c = PaneClientRect(Frame().frame);
    m_rect = {0, 0, c.Width(), c.Height()};
    m_fromCaption = hit == HTCAPTION;
    StartTracking(local);
}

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
    const DockRect floatRect = ScreenRect().Offset(d.x(), d.y());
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
        if (t.pane == Holder() && Holder()->m_visibleMembers < 2) {
            CancelDrop(drag, second);
            return 1;
        }
        m_dropPane = t.pane;
        drag = areaRect;
        drag.bottom = std::max(drag.bottom - kTabStripHeight, drag.top + kPaneJoinPreviewMinHeight);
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
    PaneFrame f = Frame().frame;
    const int b = f.Border();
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
        f->setGeometry(ToQRect(m_dragRect));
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
    if (Holder()->m_group.size() > 1 && !m_fromCaption)
        LeaveGroup();
    if (ratio <= 0 && area) {
        ratio = ShareFromPreview(m_dragRect, area->site->AreaScreenRect(area), orientation);
    }
    if (m_site && m_area) {
        CDockArea* sibling = nullptr;
        if (area && area->site == m_site && !m_area->IsRoot())
            sibling = m_area->parent->first == m_area ? m_area->parent->second : m_area->parent->first;
        CDockArea* removed = ReleaseFromSite(site != m_site);
        if (removed && removed == area)
            area = sibling;
    }
    return site->DockPane(area, before ? ratio : 1.0 - ratio, this, orientation, before, relayout) > 0;
}

void CDockPane::DockToSite(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int relayout)
{
    DockToSiteImp(site, area, ratio, orientation, before, relayout);
}

// ---- the rest of the lifecycle -----------------------------------------------------------------

void CDockPane::ResetToLone()
{
    m_hidden = 0;
    m_visibleMembers = 1;
    m_group = {this};
    m_owner = nullptr;
    m_area = nullptr;
    m_site = nullptr;
    if (m_homeSite && parentWidget() != m_homeSite) {
        setParent(m_homeSite);
    }
    hide();
}

void CDockPane::SetGroupFromLayout(const QList<CDockPane*>& members)
{
    m_group = members;
    m_owner = nullptr;
    m_visibleMembers = 0;
    for (CDockPane* member : members) {
        if (member != this)
            member->m_owner = this;
        member->m_group = member == this ? members : QList<CDockPane*>{member};
        if (member == this || !member->m_hidden)
            ++m_visibleMembers;
    }
}

void CDockPane::closeEvent(QCloseEvent* e)
{
    e->ignore();
    HidePane(1);
}

void CDockPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && NcHitTest(e->position().toPoint()) == HTCLOSE) {
        m_closeHover = 1;
        m_closeState = 2;
        update();
        return;
    }
    CDockTrack::mousePressEvent(e);
}

void CDockPane::mouseMoveEvent(QMouseEvent* e)
{
    if (IsTracking() || m_skipNextMove) {
        CDockTrack::mouseMoveEvent(e);
        return;
    }
    const bool overClose = NcHitTest(e->position().toPoint()) == HTCLOSE;
    const int state = overClose ? ((e->buttons() & Qt::LeftButton) ? 2 : 1) : 0;
    if (state != m_closeState) {
        m_closeState = state;
        m_closeHover = overClose;
        update();
    }
    CDockTrack::mouseMoveEvent(e);
}

void CDockPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (!IsTracking() && m_closeHover && e->button() == Qt::LeftButton) {
        m_closeHover = 0;
        m_closeState = 0;
        update();
        if (NcHitTest(e->position().toPoint()) == HTCLOSE)
            close();
        return;
    }
    CDockTrack::mouseReleaseEvent(e);
}

void CDockPane::OnCancelMode()
{
    if (m_closeHover || m_closeState) {
        m_closeHover = 0;
        m_closeState = 0;
        update();
    }
    CDockTrack::OnCancelMode();
}

void CDockPane::leaveEvent(QEvent* e)
{
    if (m_closeState) {
        m_closeState = 0;
        m_closeHover = 0;
        update();
    }
    QWidget::leaveEvent(e);
}

// ---- painting --------------------------------------------------------------------------------

namespace {

void DrawCloseGlyph(QPainter& p, const QRect& r, const QColor& c)
{
    const QRect g(r.center().x() - kPaneIconSize / 2 + 1, r.center().y() - kPaneIconSize / 2 + 1, kPaneIconSize, kPaneIconSize);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(c, 2));
    p.drawLine(g.left() + 4, g.top() + 4, g.right() - 4, g.bottom() - 4);
    p.drawLine(g.right() - 4, g.top() + 4, g.left() + 4, g.bottom() - 4);
    p.restore();
}

void DrawTabIcon(QPainter& p, int x, int y, const QColor& c)
{
    // A small page: the default tab icon.
    p.save();
    p.setPen(c);
    p.setBrush(Qt::white);
    p.drawRect(x + 3, y + 1, 9, 13);
    p.drawLine(x + 5, y + 5, x + 10, y + 5);
    p.drawLine(x + 5, y + 8, x + 10, y + 8);
    p.drawLine(x + 5, y + 11, x + 8, y + 11);
    p.restore();
}

void DrawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void CDockPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const PaneFrame f = Frame().frame;
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);

    p.fillRect(rect(), pal.color(QPalette::Base));

    // Border.
    const QRect outer = rect();
    if (m_thinBorder) {
        p.setPen(shadow);
        p.drawRect(outer.adjusted(0, 0, -1, -1));
    } else {
        DrawEdge(p, outer, shadow, light);
        DrawEdge(p, outer.adjusted(1, 1, -1, -1), dark, face);
    }

    // Tab strip.
    if (f.ShowsTabs()) {
        const DockRect client = PaneClientRect(f);
        const QRect strip(f.Border(), client.bottom, f.width - 2 * f.Border(), height() - f.Border() - client.bottom);
        p.fillRect(strip, face);
        p.setPen(dark);
        p.drawLine(strip.topLeft(), strip.topRight());
        p.fillRect(strip.adjusted(1, 2, -1, -1), kTabStripFill);
        const auto rects = PaneTabRects(f);
        p.setFont(UiFont());
        for (int i = 0; i < m_group.size(); ++i) {
            const DockRect& tr = rects[static_cast<size_t>(i)];
            if (tr.IsEmpty())
                continue;
            const QRect r = ToQRect(tr).adjusted(0, 0, 0, -1);
            const bool active = m_group[i] == this;
            if (active) {
                p.fillRect(r, face);
                DrawEdge(p, r.adjusted(0, 0, -1, 0), light, dark);
            } else {
                p.setPen(kTabStripFill);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(pal.color(QPalette::Disabled, QPalette::Text));
                p.drawLine(r.right() - 1, r.top() + 3, r.right() - 1, r.bottom() - 3);
            }
            if (r.width() > kTabIconMinWidth)
                DrawTabIcon(p, r.left() + kTabIconOffset, r.top() + (r.height() - kPaneIconSize) / 2,
                            active ? Qt::black : QColor(0x80, 0x80, 0x80));
            const QRect textRect(r.left() + kTabTextIndent, r.top(), r.width() - kTabTextIndent - 4, r.height());
            if (textRect.width() > 0) {
                p.setPen(active ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::Text));
                // A tab at its natural width holds its text exactly; rounding must not elide it.
                const QString title = m_group[i]->windowTitle();
                const QString text = p.fontMetrics().horizontalAdvance(title) <= textRect.width() + 1
                                         ? title
                                         : p.fontMetrics().elidedText(title, Qt::ElideRight, textRect.width());
                p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
            }
        }
    }

    // Caption.
    if (f.hasTitle) {
        const QRect cap = ToQRect(PaneCaptionRect(f));
        p.fillRect(cap, UiPaneTitleColor(m_highlighted));
        const QRect close = ToQRect(PaneCloseRect(f));
        const int textRight = close.isEmpty() ? cap.right() : close.left();
        const QRect textRect(cap.left() + kCaptionTextIndent, cap.top(), textRight - cap.left() - kCaptionTextIndent,
                             cap.height());
        p.setFont(UiFont());
        p.setPen(m_highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
        if (!close.isEmpty()) {
            if (m_closeState == 1)
                DrawEdge(p, close.adjusted(0, 0, -1, -1), light, dark);
            else if (m_closeState == 2)
                DrawEdge(p, close.adjusted(0, 0, -1, -1), dark, light);
            DrawCloseGlyph(p, close, m_highlighted ? pal.color(QPalette::HighlightedText) : QColor(0x40, 0x40, 0x40));
        }
    }
}
