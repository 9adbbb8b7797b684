/*
 * Implements a floating tool window that holds a tree of panes and draws and hit-tests its own
 * frame. Mouse and key input goes to m_frameInput first, which handles border sizing, the close
 * button and keyboard tracking; whatever it declines goes to CDockSite. In a caption drag,
 * OnCalcDragRect records the drop choice in the m_drop fields and AcceptTrack then carries it out
 * by moving the window, joining a pane's group or docking through DockToSite. m_paneList,
 * m_visibleCount and the area tree must stay in step, since DockToSite compares the first two to
 * choose between handing over the whole tree and copying its visible part. Closing only hides the
 * window; it is given up for deletion once its pane list is empty.
 */
#include "ui/dock/DockSiteFloat.h"

#include <QApplication>

#include "ui/ScreenPlacement.h"
#include "ui/UiServices.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

namespace {
constexpr int kCloseSize = 16;
constexpr int kFloatJoinPreviewMinHeight = 18;

// The platform's own words for a window's title-bar menu.
QString TitleMenuText(const char* text)
{
    // Borrows the translation context of Qt's own MDI window, so the texts must match Qt's source
    // strings exactly, ampersand included; without a translation the English text comes back.
    return QCoreApplication::translate("QMdiSubWindow", text);
}

} // namespace

CDockSiteFloat::CDockSiteFloat()
    : CDockSite(kTrackCaption),
      m_frameInput(std::make_unique<FloatFrameInput>(this, [this](const QRect& r) { PlaceOnScreen(r); }))
{
    // Without tracking, Qt sends move events only while a button is down, and mouseMoveEvent could
    // not change the cursor over the borders.
    setMouseTracking(true);
}

CDockSiteFloat::~CDockSiteFloat() = default;

// Must run before the window is used, as it sets m_base and the window flags. Returns 0 and
// changes nothing when base is null.
int CDockSiteFloat::Create(CDockSiteBase* base)
{
    if (!base)
        return 0;
    m_base = base;
    // setParent with window flags leaves the widget hidden, so it has to be shown afterwards. The
    // base becomes the QObject parent, and with the frameless flag no system title bar exists,
    // hence the painting and hit testing here.
    setParent(base, Qt::Tool | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("FloatSite"));
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    // Window context lets the key work whichever child of this window has the focus.
    menuKey->setContext(Qt::WindowShortcut);
    connect(menuKey, &QShortcut::activated, this,
            [this] { ShowTitleMenu(mapToGlobal(QPoint(kBorder, m_captionHeight))); });
    return 1;
}

// m_frameInput's callback and AcceptTrack both place the window through here, so the screen
// correction applies to either.
void CDockSiteFloat::PlaceOnScreen(const QRect& geometry)
{
    setGeometry(KeepFrameOnItsScreen(geometry, m_base));
}

DockRect CDockSiteFloat::TreeRect() const
{
    // The max calls keep the rectangle from turning inside out in a tiny window: with a border of
    // 4 and a width of 5, right is max(4, 1) = 4, equal to left, so the width is 0.
    return {kBorder, m_captionHeight, std::max(kBorder, width() - kBorder), std::max(m_captionHeight, height() - kBorder)};
}

QRect CDockSiteFloat::CloseRect() const
{
    // Leaves 2 pixels between the button and the right border, and centres it vertically in the
    // caption: a caption 20 high would put it (20 - 16) / 2 = 2 below the top border.
    return QRect(width() - kBorder - kCloseSize - 2, kBorder + (kCaptionHeight - kCloseSize) / 2, kCloseSize, kCloseSize);
}

// Takes screen coordinates. The band starts at the window's top edge, so the top border counts as
// caption here, unlike in NcHitTest, which asks the frame.
int CDockSiteFloat::IsOnCaption(QPoint screen) const
{
    const QPoint local = mapFromGlobal(screen);
    return local.y() >= 0 && local.y() < m_captionHeight && local.x() >= 0 && local.x() < width();
}

FloatFrame CDockSiteFloat::Frame() const
{
    return {width(), height(), kBorder, m_captionHeight, ToDockRect(CloseRect())};
}

int CDockSiteFloat::NcHitTest(QPoint local) const
{
    const int hit = Frame().HitTest(local.x(), local.y());
    return hit == HTNOWHERE ? HTCLIENT : hit;
}

void CDockSiteFloat::AddToPaneList(CDockPane* pane)
{
    if (!m_paneList.contains(pane))
        m_paneList.append(pane);
}

// Keeps the old pane's place in the list, which matters because TakeTitleOfVisibleLeaf and
// AcceptTrack go by list order. Does nothing when old is not listed.
void CDockSiteFloat::SwapPane(CDockPane* old, CDockPane* replacement)
{
    const auto at = m_paneList.indexOf(old);
    if (at >= 0)
        m_paneList[at] = replacement;
}

// The first listed pane whose area is shown gives the title; when none is shown the previous title
// stays.
void CDockSiteFloat::TakeTitleOfVisibleLeaf()
{
    for (CDockPane* holder : m_paneList)
        if (holder->Area() && !holder->Area()->hidden) {
            setWindowTitle(holder->windowTitle());
            update();
            return;
        }
}

int CDockSiteFloat::DockPane(CDockArea* area, double ratio, CDockPane* pane, int orientation, int before, int relayout)
{
    const int r = CDockSite::DockPane(area, ratio, pane, orientation, before, relayout);
    if (r)
        AddToPaneList(pane);
    update();
    return r;
}

// Shrinks m_paneList, so code that detaches panes in a loop must walk a copy or another list.
CDockArea* CDockSiteFloat::DetachPane(CDockPane* pane, int relayout)
{
    m_paneList.removeOne(pane);
    return CDockSite::DetachPane(pane, relayout);
}

// Hides the window but keeps its panes and tree. Within each group all members but the holder are
// marked hidden, then the holder's area is hidden. A group of three shown members lowers the
// holder's count by 2 and m_visibleCount by 1. The checks for already hidden items keep a second
// call from counting them twice.
void CDockSiteFloat::OnClose()
{
    if (m_base)
        m_base->MoveFloatToHidden(this);
    hide();
    for (CDockPane* holder : m_paneList) {
        for (CDockPane* member : holder->Group())
            if (member != holder && !member->IsHiddenMember()) {
                member->SetHiddenMark(1);
                holder->AddVisibleMembers(-1);
            }
        if (holder->Area() && !holder->Area()->hidden) {
            holder->Area()->hidden = 1;
            --m_visibleCount;
        }
    }
}

// Clears none of the hidden marks that OnClose set; the panes to be seen must be shown separately.
void CDockSiteFloat::ShowAgain()
{
    if (m_base)
        m_base->MoveFloatToShown(this);
    show();
}

// Deletion is posted because the callers, AcceptTrack and DockToSite, are still running inside
// this object.
void CDockSiteFloat::ReleaseWhenEmpty()
{
    hide();
    if (m_base)
        m_base->PostDeleteFloatSite(this);
}

// ---- dragging the floating window ------------------------------------------------------------

int CDockSiteFloat::OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second)
{
    const QPoint pt = mapToGlobal(client);
    const QPoint d = pt - m_startPoint;
    // Reset on each mouse move, so that AcceptTrack acts on the last position only and not on a
    // target the pointer has left.
    m_dropMoveOnly = 0;
    m_dropPane = nullptr;
    m_dropArea = nullptr;
    second = {};
    // The offset is the whole travel since the press: from (100, 100) to (130, 90) it is (30,
    // -10).
    const DockRect moved = KeptOnScreen(ScreenRect().Offset(d.x(), d.y()));
    auto moveOnly = [&] {
        m_dropMoveOnly = 1;
        drag = moved;
        return 1;
    };
    // Marks a join by setting m_dropPane while m_dropArea stays null, which is how AcceptTrack
    // tells it from docking. The preview leaves out the tab strip but stays at least 18 high, even
    // over a very low area.
    auto join = [&](CDockPane* target) {
        m_dropPane = target;
        const CDockSite* site = target->Site();
        drag = site->AreaScreenRect(target->Area());
        drag.bottom = std::max(drag.bottom - kTabStripHeight, drag.top + kFloatJoinPreviewMinHeight);
        second = target->GetInsertRect(pt, m_insertPos, -1);
        return 1;
    };
    if (!m_base)
        return moveOnly();
    const DockTarget t = m_base->FindDropTarget(pt);
    // Over itself the window just moves, except when it shows a single area and the pointer is on
    // one of its tabs: then the drag reorders the tabs.
    if (t.site == this) {
        if (m_visibleCount < 2 && t.pane && t.pane->VisibleMembers() >= 2 &&
            t.pane->NcHitTest(t.pane->mapFromGlobal(pt)) >= kTabHitBase)
            return join(t.pane);
        return moveOnly();
    }
    // Away from any site the base site is tried. The reserve area comes first, then the area of
    // the pane hit, then whatever area lies under the point.
    CDockSite* site = t.site ? t.site : m_base;
    CDockArea* area = t.area ? t.area : (t.pane ? t.pane->Area() : site->GetPtInArea(pt));
    if (!area)
        return moveOnly();
    const DockRect areaRect = site->AreaScreenRect(area);
    const DockRect tree = TreeRect();
    const DropZone zone = CalcDropZone(areaRect, pt.x(), pt.y(), tree.Width(), tree.Height(),
                                       t.pane && t.pane->HasTitle(), t.pane && t.pane->VisibleMembers() >= 2);
    // Title, close button and tabs mean joining the group, and take precedence over the docking
    // zones. A floating site's caption lies outside its pane, so it is counted as the pane's title
    // here.
    if (t.pane) {
        const int hit = t.onFloatCaption ? HTCAPTION : t.pane->NcHitTest(t.pane->mapFromGlobal(pt));
        if (hit == HTCAPTION || hit == HTCLOSE || hit >= kTabHitBase)
            return join(t.pane);
    }
    if (!zone.dock)
        return moveOnly();
    m_dropArea = area;
    m_dropOrientation = zone.orientation;
    m_dropBefore = zone.before;
    drag = zone.preview;
    return 1;
}

void CDockSiteFloat::AcceptTrack()
{
    if (m_dragRect.IsEmpty())
        return;
    if (m_dropMoveOnly) {
        PlaceOnScreen(ToQRect(m_dragRect));
        update();
        return;
    }
    // A target in this same window can only come from the tab reordering case.
    if (m_dropPane && !m_dropArea) {
        if (m_dropPane->Site() == this) {
            m_dropPane->ChangePos(m_insertPos, 1);
            return;
        }
        CDockPane* target = m_dropPane;
        int position = m_insertPos;
        // A copy, because docking a pane elsewhere can take it out of m_paneList during the loop.
        const QList<CDockPane*> panes = m_paneList;
        for (CDockPane* p : panes) {
            if (!p->Area() || p->Area()->hidden)
                continue;
            const auto before = target->Holder()->Group().size();
            if (!target->Holder()->DockPane(p, position, 1))
                continue;
            // Moves on by the number of members just added, so that groups keep their order.
            // Inserting a group of 3 at position 1 into a group of 2 gives 5 members, and the next
            // one goes in at 1 + (5 - 2) = 4.
            position += static_cast<int>(p->Group().size() - before);
            target = p;
        }
        // Hidden or refused panes stay listed; the window then survives, hidden, to hold them.
        if (m_paneList.isEmpty())
            ReleaseWhenEmpty();
        else
            OnClose();
        return;
    }
    if (m_dropArea) {
        CDockSite* site = m_dropArea->site;
        const double share = ShareFromPreview(m_dragRect, site->AreaScreenRect(m_dropArea), m_dropOrientation);
        DockToSite(site, m_dropArea, share, m_dropOrientation, m_dropBefore, 1);
    }
}

// Docks what is visible here into another site. An area equal to this window's own root is
// refused, since the tree cannot be docked into itself. A ratio of 0 or less is worked out from
// the drag preview when there is an area.
void CDockSiteFloat::DockToSite(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int)
{
    if (!site || (area && area == m_root))
        return;
    if (ratio <= 0 && area)
        ratio = ShareFromPreview(m_dragRect, area->site->AreaScreenRect(area), orientation);
    // The share belongs to the dragged tree; when it goes after the area, the part in front is
    // passed instead, so 0.3 becomes 0.7.
    if (!before)
        ratio = 1.0 - ratio;
    // Nothing is hidden, so the tree itself changes hands. On success the root pointers and the
    // list are cleared before release, as the areas now belong to the other site; on failure this
    // window keeps them.
    if (m_visibleCount == m_paneList.size()) {
        CDockArea* root = m_root;
        if (site->DockArea(area, m_visibleCount, ratio, root, orientation, before)) {
            m_root = m_effRoot = nullptr;
            m_paneList.clear();
            m_visibleCount = 0;
            ReleaseWhenEmpty();
        }
        return;
    }
    // Read first, because CopyFakeTree detaches the very panes this counts.
    const int visible = m_visibleCount;
    CDockArea* copy = CopyFakeTree();
    if (!copy)
        return;
    if (m_base)
        m_base->MoveFloatToHidden(this);
    site->DockArea(area, visible, ratio, copy, orientation, before);
    hide();
}

// Builds a separate tree of the visible areas and moves their panes onto it, leaving the hidden
// ones here. Returns null when nothing is visible.
CDockArea* CDockSiteFloat::CopyFakeTree()
{
    QList<QPair<CDockPane*, CDockArea*>> copied;
    RelayoutArea();
    if (!m_effRoot || m_effRoot->hidden)
        return nullptr;
    CDockArea* copy = CopyFakeTreeImp(m_effRoot, nullptr, copied);
    // Detaching waits until the copy is complete, since it alters the tree being copied. The new
    // leaf is set after the detach, so that pane and leaf end up pointing at each other.
    for (const auto& [pane, leaf] : copied) {
        DetachPane(pane, 0);
        pane->SetArea(leaf);
        leaf->pane = pane;
    }
    return copy;
}

// Follows the effFirst and effSecond links, so branches missing from them are missing from the
// copy, whose plain and eff links are then identical. The root is its own parent. Each leaf with a
// pane is added to panes for the caller to move.
CDockArea* CDockSiteFloat::CopyFakeTreeImp(CDockArea* source, CDockArea* parent,
                                           QList<QPair<CDockPane*, CDockArea*>>& panes)
{
    auto* n = new CDockArea(*source);
    n->site = this;
    n->parent = parent ? parent : n;
    // The copy constructor brought the source's slider along; it must not be shared, so split
    // nodes get their own below.
    n->slider = nullptr;
    n->first = source->effFirst ? CopyFakeTreeImp(source->effFirst, n, panes) : nullptr;
    n->second = source->effSecond ? CopyFakeTreeImp(source->effSecond, n, panes) : nullptr;
    n->effParent = n->parent;
    n->effFirst = n->first;
    n->effSecond = n->second;
    if (n->first) {
        auto* slider = new CDockSlider(this);
        slider->Create(this, n);
        n->slider = slider;
        n->pane = nullptr;
    } else if (n->pane) {
        panes.append({n->pane, n});
    }
    return n;
}

// ---- window ----------------------------------------------------------------------------------

void CDockSiteFloat::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect caption(kBorder, kBorder, width() - 2 * kBorder, kCaptionHeight);
    // The caption shows the focus as a pane's title does: the window is active, or one of its
    // panes is the active pane.
    const CDockPane* active = CDockPane::ActivePaneOf();
    // (A tool window counts as active whenever its owner is: the window itself must be.)
    const int highlighted = QApplication::activeWindow() == this || (active && isAncestorOf(active)) ? 1 : 0;
    p.fillRect(caption, UiPaneTitleColor(highlighted));
    p.setFont(UiBoldFont());
    p.setPen(highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    const QRect close = CloseRect();
    // Starts 6 pixels in and is 8 narrower than the distance to the button, which leaves a gap of
    // 2 before it.
    const QRect text(caption.left() + 6, caption.top(), close.left() - caption.left() - 8, caption.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
    p.setPen(QPen(highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText), 2));
    // QRect::right() is left + width - 1, so in the 16-pixel box the cross runs from offset 4 to
    // 15 - 3 = 12, centred on 8.
    p.drawLine(close.left() + 4, close.top() + 4, close.right() - 3, close.bottom() - 3);
    p.drawLine(close.right() - 3, close.top() + 4, close.left() + 4, close.bottom() - 3);
}

void CDockSiteFloat::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Recorded here and in resizeEvent, since Qt reports moves and size changes separately.
    m_position = geometry();
}

void CDockSiteFloat::resizeEvent(QResizeEvent* e)
{
    m_position = geometry();
    CDockSite::resizeEvent(e);
}

int CDockSiteFloat::IsSizing() const
{
    return m_frameInput->IsSizing();
}

int CDockSiteFloat::IsKeyTracking() const
{
    return m_frameInput->IsKeyTracking();
}

void CDockSiteFloat::mousePressEvent(QMouseEvent* e)
{
    if (m_frameInput->MousePress())
        return;
    if (e->button() == Qt::LeftButton && !IsTracking()) {
        const int hit = NcHitTest(e->position().toPoint());
        // Only the close button and the sizing borders are taken here; a caption press falls
        // through to CDockSite, which runs the drag.
        if (hit == HTCLOSE || IsSizingHit(hit)) {
            m_frameInput->StartPress(hit, e->globalPosition().toPoint());
            return;
        }
    }
    CDockSite::mousePressEvent(e);
}

void CDockSiteFloat::mouseMoveEvent(QMouseEvent* e)
{
    if (m_frameInput->MouseMove(*e))
        return;
    if (!IsTracking())
        m_frameInput->ShowCursorFor(NcHitTest(e->position().toPoint()));
    CDockSite::mouseMoveEvent(e);
}

void CDockSiteFloat::mouseReleaseEvent(QMouseEvent* e)
{
    // Asked before MouseRelease, which ends the press. The window closes only if the button is
    // also released over the close box, so sliding off it cancels.
    const bool closing = m_frameInput->IsClosePressed();
    if (m_frameInput->MouseRelease(*e)) {
        if (closing && NcHitTest(e->position().toPoint()) == HTCLOSE)
            OnClose();
        return;
    }
    CDockSite::mouseReleaseEvent(e);
}

void CDockSiteFloat::keyPressEvent(QKeyEvent* e)
{
    if (!m_frameInput->KeyPress(*e))
        CDockSite::keyPressEvent(e);
}

void CDockSiteFloat::contextMenuEvent(QContextMenuEvent* e)
{
    const int hit = NcHitTest(e->pos());
    // A right click counts only on the caption or close button, while a menu asked for by keyboard
    // opens wherever its position lies.
    if (e->reason() == QContextMenuEvent::Mouse && hit != HTCAPTION && hit != HTCLOSE) {
        e->ignore();
        return;
    }
    ShowTitleMenu(e->globalPos());
}

// ---- title-bar menu --------------------------------------------------------------------------

QMenu* CDockSiteFloat::CreateTitleMenu()
{
    auto* menu = new QMenu(this);
    QPointer<CDockSiteFloat> self(this);
    menu->addAction(TitleMenuText("&Move"), this, [self] {
        if (self)
            self->StartKeyTrack(FloatKeyTrack::Mode::Move);
    });
    menu->addAction(TitleMenuText("&Size"), this, [self] {
        if (self)
            self->StartKeyTrack(FloatKeyTrack::Mode::Size);
    });
    menu->addSeparator();
    QAction* close = menu->addAction(TitleMenuText("&Close"), this, [self] {
        if (self)
            self->OnClose();
    });
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Some platform styles leave shortcuts out of context menus; this makes the key visible.
    close->setShortcutVisibleInContextMenu(true);
    return menu;
}

void CDockSiteFloat::ShowTitleMenu(QPoint screen)
{
    if (IsTracking() || m_frameInput->IsBusy())
        return;
    QMenu* menu = CreateTitleMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

void CDockSiteFloat::StartKeyTrack(FloatKeyTrack::Mode mode)
{
    // Checked again because the menu does not block, and a drag may have started since it opened.
    if (IsTracking())
        return;
    // The mouse starts where the window moves from: the caption's middle, or the window's.
    const QPoint from = mode == FloatKeyTrack::Mode::Move ? QPoint(width() / 2, m_captionHeight / 2) : rect().center();
    m_frameInput->StartKeyTrack(mode, from);
}

void CDockSiteFloat::changeEvent(QEvent* e)
{
    // When this window becomes active, an active pane elsewhere is deactivated, so that two
    // captions are not highlighted together.
    if (e->type() == QEvent::ActivationChange && QApplication::activeWindow() == this) {
        CDockPane* active = CDockPane::ActivePaneOf();
        if (active && !isAncestorOf(active))
            CDockPane::DeactivateActivePane();
    }
    if (e->type() == QEvent::ActivationChange)
        update();
    CDockSite::changeEvent(e);
}

void CDockSiteFloat::closeEvent(QCloseEvent* e)
{
    // Refusing the event keeps Qt from closing the window itself; OnClose hides it and updates the
    // pane counts.
    e->ignore();
    OnClose();
}
