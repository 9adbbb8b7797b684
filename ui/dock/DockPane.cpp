/*
 * Keeps panes in tab groups and moves them between being shown, hidden, grouped and active. One
 * pane of a group, the holder, owns the member list, the count of visible members and the link to
 * the leaf's area; the other members point to it through m_owner. Bringing a tab forward makes it
 * the new holder: ActivePaneImp hands the group state over, and its callers then hide the old
 * holder and place the new one on the area's rectangle. A tab is hidden by its own mark, but a
 * whole leaf by its area's hidden flag, and the site's visible count follows the latter. Input
 * reaches a pane first through an application-wide event filter, which keeps the single active
 * pane up to date.
 */
#include "ui/dock/DockPane.h"

#include "ui/MouseCaptureWatch.h"
#include "ui/frame/CommandTarget.h"
#include "ui/bars/MenuModel.h"
#include "ui/UiServices.h"
#include "ui/dock/DockArea.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/dock/FocusKeeper.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>

// One active pane for the whole application, across main and floating sites; null when none is
// active.
CDockPane* CDockPane::s_activePane = nullptr;

namespace {

// Mouse buttons and keys on their way to a pane or a child of it pass the pane's
// PreTranslateMessage first; the focus coming into one makes the pane active. The walk up stops at a window's edge: a dialog or a menu of a pane
// is a window of its own, and its input is not the pane's.
class PaneInputFilter final : public QObject {
public:
    // Returns false on every path, so the filter only watches and the target still gets its event.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::FocusIn: {
            auto* target = qobject_cast<QWidget*>(obj);
            // The window itself is still tested before the walk ends, and the break stops at the
            // innermost pane. An object that is no widget gives a null target, so the loop does
            // not run.
            for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget())
                if (auto* pane = dynamic_cast<CDockPane*>(w)) {
                    // The pane whose control takes the focus (by Tab too) shows it in its title.
                    if (ev->type() == QEvent::FocusIn)
                        pane->MakeActive();
                    else
                        pane->PreTranslateMessage(target, *ev);
                    break;
                }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

// Runs from every pane's constructor but installs one filter only. Without an application object
// nothing is created, and the next pane built tries again.
void InstallPaneInputFilter()
{
    static PaneInputFilter* filter = nullptr;
    if (!filter && qApp) {
        filter = new PaneInputFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

// The pane starts as a group of one: its own list holds itself, which matches m_visibleMembers
// starting at 1. Code that walks m_group relies on a holder being in its own list.
CDockPane::CDockPane()
    : CDockTrack(kTrackCaption, 0),
      m_closeWatch(std::make_unique<MouseCaptureWatch>(this, [this] { SetCloseState(0); }))
{
    InstallPaneInputFilter();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the close button could not
    // turn hot under a plain hover.
    setMouseTracking(true);
    // Its own cursor: a floating window's sizing cursor stays on the window's frame.
    setCursor(Qt::ArrowCursor);
    m_group.append(this);
}

// Clears the static pointer, since MakeActive and its kin would otherwise call SetHighlight on a
// destroyed pane.
CDockPane::~CDockPane()
{
    if (s_activePane == this)
        s_activePane = nullptr;
}

// Returns 0 for a null site before anything is changed, else 1. The pane is left hidden and
// undocked: m_site and m_area stay null until it is docked, so HasTitle gives 0 until then.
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
    // Only the two low bits are kept. The value 1 blocks dragging but leaves the close button,
    // because Frame asks for both bits (3) before it drops the button.
    m_style = style & kStyleNoClose;
    RecalcFrame();
}

void CDockPane::DisableForOp(int)
{
}

// Called in pairs, nonzero before an operation and 0 after it. The first disable records who held
// the keys, and the matching enable decides whether to return them. An enable without a disable
// returns no keys but still tells the home site that the operation ended.
void CDockPane::DisableHomeForOp(int disable)
{
    QWidget* frame = window();
    // A second disable before the enable (a pane that disables before its worker does) keeps
    // the focus of the first.
    const bool first = disable && !m_disabledForOp;
    if (first) {
        // These must be taken before the disabling below, which itself moves the focus. The
        // separate flag is needed because the QPointer turns null if the widget is destroyed
        // meanwhile, which would look like no focus at all.
        m_focusBeforeOp = KeysHolder(frame);
        m_hadFocusBeforeOp = m_focusBeforeOp != nullptr;
        m_inputDuringOp = std::make_unique<OperatorInputWatch>(frame);
    }
    if (CDockSiteBase* site = HomeSite())
        site->DisableForOp(disable);
    else
        DisableForOp(disable);
    if (disable) {
        // Where the disabling itself left the focus; the enable compares against this to tell a
        // passed-on focus from one the operator chose.
        if (first)
            m_focusDuringOp = frame->focusWidget();
        m_disabledForOp = true;
        return;
    }
    QWidget* back = m_focusBeforeOp;
    // The disabling passes the keys on (to the left tree), and the window system, activating the
    // window after a question box, gives them to whatever then holds them: unless the operator
    // clicked or typed meanwhile, they go back where he had them.
    const bool movedByDisabling = back && back != m_focusDuringOp && frame->focusWidget() == m_focusDuringOp;
    const bool operatorMoved = m_inputDuringOp && m_inputDuringOp->Seen();
    // Focus still sitting where the disabling put it goes back even if the operator pressed
    // something. If it has moved elsewhere since, it goes back only when no operator input was
    // seen.
    const bool giveBack = m_hadFocusBeforeOp && (movedByDisabling || !operatorMoved);
    m_disabledForOp = false;
    m_focusBeforeOp = nullptr;
    m_focusDuringOp = nullptr;
    m_hadFocusBeforeOp = false;
    m_inputDuringOp.reset();
    if (giveBack && KeysHolder(frame) != back)
        GiveKeysBack(back, this);
    if (CDockSiteBase* site = HomeSite())
        site->OnPaneOpEnded();
}

void CDockPane::AttachPopupMenu(QMenu* popup)
{
    // A menu attached again (shown once more from the same pane) keeps one set of connections.
    if (!popup || popup->property("korvelPaneMenu").toBool())
        return;
    // The mark sits on the menu, not on the pane, so a menu already attached to one pane is not
    // connected to a second.
    popup->setProperty("korvelPaneMenu", true);
    QObject::connect(popup, &QMenu::aboutToShow, this, [this, popup] { OnInitMenuPopup(popup); });
    // The action's data is the command id. Separators, sub-menu titles and actions without data
    // run nothing, and a pane that is no CCommandTarget ignores the choice.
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

// Gathers what the frame geometry functions need. Called on a member that is not the holder, it
// sees a tab list of one, since only the holder has the full group.
PaneFrame CDockPane::Frame() const
{
    PaneFrame f;
    f.width = width();
    f.height = height();
    f.thinBorder = m_thinBorder;
    f.hasTitle = HasTitle();
    f.noClose = (m_style & kStyleNoClose) == kStyleNoClose;
    const QFontMetrics fm(UiFont());
    // Hidden members get an entry too, flagged as hidden, so that tab indexes stay equal to
    // positions in m_group.
    for (const CDockPane* member : m_group)
        f.tabs.push_back({fm.horizontalAdvance(member->windowTitle()) + kTabTextExtra, member->m_hidden});
    return f;
}

QRect CDockPane::ClientRect() const
{
    return ToQRect(PaneClientRect(Frame()));
}

// Turns the client rectangle into Qt content margins, so that a layout inside the pane keeps off
// the caption, border and tabs. With a width of 200 and a client right edge of 197, the right
// margin is 3. The clamp to 0 covers sizes too small for the frame, such as the 1 by 1 given by
// Create.
void CDockPane::RecalcFrame()
{
    const DockRect c = PaneClientRect(Frame());
    setContentsMargins(c.left, c.top, std::max(0, width() - c.right), std::max(0, height() - c.bottom));
    update();
}

void CDockPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcFrame();
}

// Places and shows the holder on its leaf's rectangle. The frame is recalculated explicitly
// because setting an unchanged size sends no resize event, although the tabs may have changed.
void CDockPane::PlaceOver(const DockRect& r)
{
    setGeometry(r.left, r.top, r.Width(), r.Height());
    m_rect = r;
    show();
    RecalcFrame();
}

// A floating site with fewer than two visible leaves gives its pane no caption; the window's own
// title carries the pane's name then. Elsewhere a docked pane with a non-empty window title has
// one.
int CDockPane::HasTitle() const
{
    if (windowTitle().isEmpty() || !m_site)
        return 0;
    if (CDockSiteFloat* f = m_site->AsFloat())
        return f->VisibleCount() >= 2 ? 1 : 0;
    return 1;
}

// Reads the pane's own hide flag, not QWidget::isVisible, so a pane shown inside a window that is
// not shown still counts as visible.
int CDockPane::IsVisible() const
{
    return isHidden() ? 0 : 1;
}

// Tells whether the pane takes part in the layout, not whether it is on top: a tab behind another
// one counts as displayed unless it is marked hidden or its holder's area is hidden. For a holder,
// the area's flag and then the widget's own decide.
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
    return PaneHitTest(Frame(), local.x(), local.y());
}

// ---- tab group -------------------------------------------------------------------------------

CDockPane* CDockPane::PosToPane(int position) const
{
    const auto& g = Holder()->m_group;
    return position >= 0 && position < g.size() ? g[position] : nullptr;
}

// Asks the holder, so it works from any member of the group; gives -1 for a pane outside it.
int CDockPane::PaneToPos(const CDockPane* pane) const
{
    return static_cast<int>(Holder()->m_group.indexOf(const_cast<CDockPane*>(pane)));
}

// Looks left from pane first, nearest first, then right. In a group A B C D with C hidden, the
// brother of D is B, and that of A is B as well. Null means that no other member is visible. It
// must run on the holder, whose list is the full one.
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

// Only does the bookkeeping: this must be the holder, and pane must already be out of its former
// group. A position outside 0 to size appends. Hidden members enter the list but not the visible
// count.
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

// Counterpart of DockPaneImp. The hidden mark must still be the one the pane was counted with, or
// the visible count drifts. Its m_site and m_area are left for the caller to clear.
void CDockPane::DetachPaneImp(CDockPane* pane)
{
    m_group.removeOne(pane);
    if (!pane->m_hidden)
        --m_visibleMembers;
    pane->m_visibleMembers = 1;
    pane->m_owner = nullptr;
}

// Takes pane out of this holder's group. If pane is the holder itself, a visible brother takes
// over first; without one, holder stays equal to pane and nothing is detached. newHolder receives
// whichever pane leads the group afterwards.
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
    // A floating window draws its caption from the active pane too.
    if (auto* floating = dynamic_cast<CDockSiteFloat*>(window()))
        floating->update();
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

void CDockPane::PreTranslateMessage(QWidget* target, const QEvent& e)
{
    if (target != nullptr) {
        const int topic = ContextHelpTopic(*target, e);
        if (topic != kNoHelpTopic)
            SendContextHelp(this, unsigned(topic));
    }
    // A release may ask for help above but does not activate: the press before it has done so, and
    // a release that ends elsewhere should not move the mark.
    if (e.type() != QEvent::MouseButtonRelease)
        MakeActive();
}

int CDockPane::ContextHelpTopic(const QWidget&, const QEvent&) const
{
    return kNoHelpTopic;
}

void CDockPane::DeactivateActivePane()
{
    if (s_activePane)
        s_activePane->SetHighlight(0);
    s_activePane = nullptr;
}

// Hands the group, its counts and its area from this holder to newHolder. newHolder must be a
// different member: given this pane itself, the resets further down would wipe the group and area
// just handed over. Nothing is hidden or placed here; callers do that.
void CDockPane::ActivePaneImp(CDockPane* newHolder)
{
    if (s_activePane && s_activePane != newHolder)
        s_activePane->SetHighlight(0);
    newHolder->SetHighlight(1);
    s_activePane = newHolder;

    newHolder->m_group = m_group;
    // This loop gives newHolder itself as owner too, so its m_owner has to be cleared after the
    // loop, not before.
    for (CDockPane* member : m_group)
        member->m_owner = newHolder;
    newHolder->m_owner = nullptr;
    newHolder->m_visibleMembers = m_visibleMembers;
    newHolder->m_area = m_area;
    newHolder->m_rect = m_rect;
    m_group = {this};
    m_visibleMembers = 1;
    // The area must point at the new holder before this pane drops its link, since the layout
    // finds the leaf's pane through it.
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

// Called on the present holder, with pane as the tab to bring up. On a hidden area the new holder
// is not placed, so the leaf stays out of sight until ShowPane.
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

void CDockPane::BringForward()
{
    if (!m_owner || m_hidden)
        return;
    CDockPane* holder = m_owner;
    // Looked up before the switch, because hiding the old holder makes Qt move the focus away from
    // it.
    QWidget* keys = QApplication::focusWidget();
    const bool groupHadKeys = keys != nullptr && (keys == holder || holder->isAncestorOf(keys));
    CDockPane* active = s_activePane;
    holder->ActivePane(this, groupHadKeys ? 1 : 0);
    // ActivePane has marked this pane active in any case. If the mark was on a pane other than the
    // old holder, or on none, it is put back there; if the old holder had it, it stays with this
    // tab.
    if (active != holder) {
        SetHighlight(0);
        if (active != nullptr)
            active->SetHighlight(1);
        s_activePane = active;
    }
}

void CDockPane::ChangePos(int position, int repaint)
{
    CDockPane* holder = Holder();
    const int at = static_cast<int>(holder->m_group.indexOf(this));
    if (at < 0)
        return;
    holder->m_group.removeAt(at);
    // Positions are given for the list before the removal, so those past the old place shift down
    // by one. In A B C, moving A to position 2 removes it, turns 2 into 1 and gives B A C.
    if (position > at)
        --position;
    if (position < 0 || position > holder->m_group.size())
        position = static_cast<int>(holder->m_group.size());
    holder->m_group.insert(position, this);
    if (repaint)
        holder->RecalcFrame();
}

// Must be called only on a pane with at least one brother. A leaving holder first passes the leaf
// on, then is detached like any other member; the pane ends up hidden, with no site and no area.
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
            // The brother is the holder now, and a holder's hiding is kept in the area's flag, so
            // its own mark is cleared and the area is hidden instead. The site's visible count
            // drops only if the area was visible before.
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

// Returns null when the pane has no site or area, which DockPane takes as a refusal. The site is
// held in a local because the floating check comes after the detaching.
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

// Three cases follow the check for a pane already in this group: a lone pane, one tab leaving its
// group, and a whole group moving. This pane must be the holder; afterwards pane is the holder and
// has the focus. Returns 0 if the old site does not release the leaf.
int CDockPane::DockPane(CDockPane* pane, int position, int wholeGroup)
{
    if (pane->Holder() == this) {
        const int own = PaneToPos(pane);
        // Inserting a tab before itself or before its right neighbour leaves the order as it is,
        // so both positions are skipped.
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
        // The list is copied before the group is broken up, as the loop needs it afterwards. Order
        // and hidden marks are kept: X Y put at position 1 of A B gives A X Y B.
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
    // A site with a single visible leaf carries that pane's title; with more, the title is emptied
    // and the panes show their own captions.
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
                // The last visible leaf of a floating window closes the window, and no relayout
                // follows.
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
    // Marked only after the switch: the count handed to the brother still includes this pane, so
    // it is lowered there. Three visible tabs leave the brother with 2.
    m_hidden = 1;
    --brother->m_visibleMembers;
    brother->RecalcFrame();
    return 1;
}

// Returns at once for a tab that is displayed behind another; it is not brought forward. With
// relayout 0 the site is not laid out here, so the caller has to do it.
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
        // The whole leaf was hidden through its former holder, which carries no mark of its own.
        // It gets one now, so that only this pane comes back. The count goes from 1 to 2 above and
        // back to 1 here.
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

// ---- the rest of the lifecycle -----------------------------------------------------------------

void CDockPane::ResetToLone()
{
    // Clears only this pane's side of the links; lists and areas that still name it are up to the
    // caller.
    m_hidden = 0;
    m_visibleMembers = 1;
    m_group = {this};
    m_owner = nullptr;
    m_area = nullptr;
    m_site = nullptr;
    if (m_homeSite && parentWidget() != m_homeSite) {
        // Going back under the home site also keeps the pane alive when a floating window it was
        // in is deleted, as Qt deletes children with their parent.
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
        // Members other than the holder get a list of just themselves, as elsewhere in a group.
        member->m_group = member == this ? members : QList<CDockPane*>{member};
        // The holder counts as visible whatever its mark says. Of three members with one hidden
        // that is not the holder, the count is 2.
        if (member == this || !member->m_hidden)
            ++m_visibleMembers;
    }
}

void CDockPane::closeEvent(QCloseEvent* e)
{
    // Ignoring the event stops Qt from closing the widget itself; closing a pane means hiding it,
    // with the counts and the layout kept in step.
    e->ignore();
    HidePane(1);
}

void CDockPane::SetCloseState(int state)
{
    if (state)
        m_closeWatch->Start();
    else
        m_closeWatch->Stop();
    // Mouse moves call this constantly, so an unchanged state returns without a repaint.
    if (state == m_closeState && m_closeHover == (state != 0))
        return;
    m_closeState = state;
    m_closeHover = state != 0;
    update();
}

void CDockPane::mousePressEvent(QMouseEvent* e)
{
    // A press on the close button stops here, so that the base class does not start a drag from
    // it.
    if (e->button() == Qt::LeftButton && NcHitTest(e->position().toPoint()) == HTCLOSE) {
        SetCloseState(2);
        return;
    }
    // A right button on the pane itself (its caption, its border, the client part its controls
    // leave) takes the focus, as a left one does by its drag.
    if (e->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    CDockTrack::mousePressEvent(e);
}

void CDockPane::mouseMoveEvent(QMouseEvent* e)
{
    // During a drag the moves belong to the base class, and the close button must not light up
    // under it.
    if (IsTracking() || m_skipNextMove) {
        CDockTrack::mouseMoveEvent(e);
        return;
    }
    const bool overClose = NcHitTest(e->position().toPoint()) == HTCLOSE;
    SetCloseState(overClose ? ((e->buttons() & Qt::LeftButton) ? 2 : 1) : 0);
    CDockTrack::mouseMoveEvent(e);
}

void CDockPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (!IsTracking() && m_closeHover && e->button() == Qt::LeftButton) {
        // Read before the reset below clears it. The pane closes only if the button was drawn
        // pressed and the release is still over it; close() then arrives in closeEvent and hides
        // the pane.
        const bool pressed = m_closeState == 2;
        SetCloseState(0);
        if (pressed && NcHitTest(e->position().toPoint()) == HTCLOSE)
            close();
        return;
    }
    CDockTrack::mouseReleaseEvent(e);
}

void CDockPane::OnCancelMode()
{
    SetCloseState(0);
    CDockTrack::OnCancelMode();
}

void CDockPane::leaveEvent(QEvent* e)
{
    if (m_closeState)
        SetCloseState(0);
    QWidget::leaveEvent(e);
}
