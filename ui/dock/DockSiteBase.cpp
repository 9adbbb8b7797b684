/*
 * Runs the dock site of a workspace page: its list of panes, the floating windows, the reserve
 * area, the commands that show and hide panes, and the saved layout. Create starts the tree with a
 * hidden reserve leaf, so panes are docked beside it; SetReserveWnd and ClearReserveWnd switch
 * that leaf on and off. Floating sites sit in a shown or a hidden list, which drop targeting,
 * saving and deletion go through. Saving turns the trees into text under numbered keys, and
 * loading checks those texts before it replaces the tree.
 */
#include "ui/dock/DockSiteBase.h"

#include "ui/FrameworkMessages.h"
#include "ui/bars/MenuModel.h"
#include "ui/UiServices.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/dock/FocusKeeper.h"
#include "ui/dock/TabStops.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <functional>

CDockSiteBase::CDockSiteBase(QWidget* parent) : CDockSite(0, parent)
{
    // A pane's command is kShowPaneCommandBase plus its id, so the two ranges also serve panes
    // added later, without a handler for each.
    AddCommandRange(kShowPaneCommandBase, kShowPaneCommandLast, [this](unsigned id) { OnShowPane(id); });
    AddUpdateRange(kShowPaneCommandBase, kShowPaneCommandLast, [this](CCmdUI& ui) {
        int enabled = 0;
        int checked = 0;
        OnUpdateShowPane(ui.Id(), enabled, checked);
        ui.Enable(enabled);
        ui.SetCheck(checked);
    });
}

CDockSiteBase::~CDockSiteBase()
{
    // Done here, while this object is still a whole CDockSiteBase: the deletion works on the two
    // site lists, which are gone once the base destructor runs.
    DeleteAllFloatSites();
}

CDockArea* CDockSiteBase::NewReserveArea()
{
    auto* a = new CDockArea;
    a->site = this;
    a->ratio = 1.0;
    // Starts hidden and uncounted; it is its own parent because it serves as the root until a pane
    // is docked.
    a->hidden = 1;
    a->parent = a;
    return a;
}

int CDockSiteBase::Create(QWidget* parent, int siteId)
{
    m_siteId = siteId;
    m_reserveArea = NewReserveArea();
    // With a root present from the start, DockPane takes its split branch even for the first pane.
    m_root = m_effRoot = m_reserveArea;
    if (parent && parent != parentWidget())
        setParent(parent);
    setObjectName(QStringLiteral("DockSite"));
    setProperty("controlId", kSiteWindowId);
    show();
    return OnCreate();
}

void CDockSiteBase::DestroySite()
{
    if (m_destroyed)
        return;
    // Set before the work, so a second call, even one made during OnDestroy, returns at once.
    m_destroyed = 1;
    OnDestroy();
    hide();
}

void CDockSiteBase::OnDestroy()
{
    // The save reads the floating sites' trees and positions, so it comes before they are deleted.
    SaveLayout();
    DeleteAllFloatSites();
}

void CDockSiteBase::AddPane(CDockPane* pane)
{
    if (!m_panes.contains(pane))
        m_panes.append(pane);
}

CDockPane* CDockSiteBase::GetPaneFromeID(unsigned paneId) const
{
    for (CDockPane* p : m_panes)
        if (p->PaneId() == paneId)
            return p;
    return nullptr;
}

void CDockSiteBase::DisableForOp(int)
{
}

int CDockSiteBase::OnSwitching()
{
    return 1;
}

bool CDockSiteBase::IsAside(const QWidget* w) const
{
    const QWidget* help = m_helpWebPane;
    const QWidget* report = m_reportPane;
    for (const QWidget* p = w; p; p = p->parentWidget())
        if ((help && p == help) || (report && p == report))
            return true;
    return false;
}


CDockSiteBase::WorkFocus CDockSiteBase::FocusWorkControl()
{
    // While a pane is disabled for an operation the focus is only promised: the watch notes
    // operator input, and OnPaneOpEnded settles it later. A repeated call keeps the running watch,
    // so input already seen still counts.
    for (const CDockPane* pane : m_panes)
        if (pane->IsDisabledForOp()) {
            if (!m_pendingWorkFocus)
                m_pendingWorkFocus = std::make_unique<OperatorInputWatch>(window());
            return WorkFocus::Pending;
        }
    m_pendingWorkFocus.reset();
    // The panes in the order the operator reads them: from the left, then from the top.
    QList<CDockPane*> panes;
    for (CDockPane* pane : m_panes)
        if (pane->isVisibleTo(window()) && !IsAside(pane))
            panes.append(pane);
    // The left edge decides first: a pane at (0, 300) comes before one at (200, 0). Panes at the
    // same spot keep the order they were added in.
    std::stable_sort(panes.begin(), panes.end(), [this](const CDockPane* a, const CDockPane* b) {
        const QPoint pa = a->mapTo(this, QPoint(0, 0));
        const QPoint pb = b->mapTo(this, QPoint(0, 0));
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    for (CDockPane* pane : panes)
        if (QWidget* control = FirstWorkControl(pane, [this](const QWidget* w) { return IsAside(w); })) {
            control->setFocus(Qt::OtherFocusReason);
            return WorkFocus::Given;
        }
    return WorkFocus::Nothing;
}

void CDockSiteBase::OnPaneOpEnded()
{
    if (!m_pendingWorkFocus)
        return;
    for (const CDockPane* pane : m_panes)
        if (pane->IsDisabledForOp())
            return;
    // Read before the reset, which destroys the watch.
    const bool operatorMoved = static_cast<OperatorInputWatch*>(m_pendingWorkFocus.get())->Seen();
    m_pendingWorkFocus.reset();
    // The operator clicked or typed meanwhile: the focus stays where he put it.
    if (!operatorMoved)
        FocusWorkControl();
}

void CDockSiteBase::ResetLayout()
{
}

QMenu* CDockSiteBase::CreateMenu()
{
    return nullptr;
}

// ---- reserve area ----------------------------------------------------------------------------

QWidget* CDockSiteBase::ContentWindow() const
{
    // Only a main window whose central widget is not this site has a content window; in the other
    // cases the result is null.
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (!frame || frame->centralWidget() == this)
        return nullptr;
    return frame->centralWidget();
}

void CDockSiteBase::RelayoutArea()
{
    // The base layout comes first because it sets the rectangle of m_reserveArea that is used
    // below.
    CDockSite::RelayoutArea();
    QWidget* content = ContentWindow();
    if (!m_reserveShown) {
        if (content)
            content->hide();
        return;
    }
    if (!m_reserveArea)
        return;
    const DockRect& r = m_reserveArea->rect;
    if (m_reserveWnd) {
        m_reserveWnd->setGeometry(r.left, r.top, r.Width(), r.Height());
        m_reserveWnd->show();
    } else if (content) {
        // The content widget belongs to the frame, not to this site, so the rectangle is mapped
        // into the parent's coordinates; a reserve window is a child and needs no mapping.
        const QPoint p = mapTo(parentWidget(), QPoint(r.left, r.top));
        content->setGeometry(p.x(), p.y(), r.Width(), r.Height());
        content->show();
    }
}

void CDockSiteBase::SetReserveWnd(QWidget* window, int relayout)
{
    if (m_reserveWnd && m_reserveWnd != window)
        m_reserveWnd->hide();
    // An open reserve without a window was showing the content widget, which has to make way for
    // the new one.
    if (m_reserveShown && !m_reserveWnd && window)
        if (QWidget* content = ContentWindow())
            content->hide();
    // The reserve counts as one visible leaf. The test on m_reserveShown keeps a change of window
    // from counting it twice.
    if (!m_reserveShown)
        ++m_visibleCount;
    m_reserveWnd = window;
    if (window && window->parentWidget() != this)
        window->setParent(this);
    m_reserveShown = 1;
    if (m_reserveArea)
        m_reserveArea->hidden = 0;
    if (relayout)
        RelayoutArea();
}

void CDockSiteBase::ClearReserveWnd(int relayout)
{
    if (!m_reserveShown)
        return;
    if (m_reserveWnd)
        m_reserveWnd->hide();
    --m_visibleCount;
    m_reserveWnd = nullptr;
    m_reserveShown = 0;
    if (m_reserveArea)
        m_reserveArea->hidden = 1;
    if (relayout)
        RelayoutArea();
}

// ---- floating sites --------------------------------------------------------------------------

CDockSiteFloat* CDockSiteBase::CreateFloatSite()
{
    auto* f = new CDockSiteFloat;
    if (!f->Create(this)) {
        delete f;
        return nullptr;
    }
    // Appended last in the shown list, which makes the new site the first that FindDropTarget
    // tries.
    m_floatSites.append(f);
    return f;
}

void CDockSiteBase::DeleteFloatSite(CDockSiteFloat* site)
{
    if (!site)
        return;
    // Panes belong to the derived site: they must not die with the floating window.
    for (QObject* child : site->children())
        if (auto* pane = dynamic_cast<CDockPane*>(child)) {
            pane->hide();
            pane->setParent(this);
        }
    // The site may be in either list; it leaves both before deletion so that no later loop meets
    // the pointer.
    m_floatSites.removeOne(site);
    m_hiddenFloatSites.removeOne(site);
    delete site;
}

void CDockSiteBase::PostDeleteFloatSite(CDockSiteFloat* site)
{
    QPointer<CDockSiteFloat> guard(site);
    // Waits for the event loop, so a floating site can ask for its own removal from inside one of
    // its handlers. The guard turns null if the site dies earlier, and the list test makes sure it
    // still belongs here.
    QTimer::singleShot(0, this, [this, guard] {
        if (guard && (m_floatSites.contains(guard.data()) || m_hiddenFloatSites.contains(guard.data())))
            DeleteFloatSite(guard.data());
    });
}

void CDockSiteBase::DeleteAllFloatSites()
{
    // DeleteFloatSite takes the entry out of the list, so first() is a new one each round and the
    // loop ends.
    while (!m_floatSites.isEmpty())
        DeleteFloatSite(m_floatSites.first());
    while (!m_hiddenFloatSites.isEmpty())
        DeleteFloatSite(m_hiddenFloatSites.first());
}

void CDockSiteBase::MoveFloatToHidden(CDockSiteFloat* site)
{
    if (m_floatSites.removeOne(site) && !m_hiddenFloatSites.contains(site))
        m_hiddenFloatSites.append(site);
}

void CDockSiteBase::MoveFloatToShown(CDockSiteFloat* site)
{
    if (m_hiddenFloatSites.removeOne(site) && !m_floatSites.contains(site))
        m_floatSites.append(site);
}

DockTarget CDockSiteBase::FindDropTarget(QPoint screen)
{
    QWidget* under = nullptr;
    // Floating windows are tried before the main window, the latest in the list first.
    for (auto it = m_floatSites.crbegin(); it != m_floatSites.crend() && !under; ++it) {
        CDockSiteFloat* f = *it;
        if (f->isVisible() && f->geometry().contains(screen)) {
            QWidget* child = f->childAt(f->mapFromGlobal(screen));
            under = child ? child : f;
        }
    }
    if (!under) {
        QWidget* top = window();
        if (top->isVisible() && QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).contains(screen)) {
            QWidget* child = top->childAt(top->mapFromGlobal(screen));
            under = child ? child : top;
        }
    }
    DockTarget t;
    for (QWidget* w = under; w; w = w->parentWidget()) {
        if (auto* pane = dynamic_cast<CDockPane*>(w)) {
            if (pane->Site()) {
                t.pane = pane;
                t.site = pane->Site();
                return t;
            }
            continue;
        }
        if (auto* site = dynamic_cast<CDockSite*>(w)) {
            t.site = site;
            CDockSiteFloat* f = site->AsFloat();
            // With one visible leaf, a hit on the float's caption is treated as a hit on that
            // pane's own caption, so OnCalcDragRect offers a tab join.
            if (f && f->VisibleCount() < 2 && f->IsOnCaption(screen)) {
                for (CDockPane* holder : f->PaneList())
                    if (holder->Area() && !holder->Area()->hidden) {
                        t.pane = holder;
                        t.onFloatCaption = 1;
                    }
            }
            return t;
        }
        // The content widget lies in the parent window, so a walk starting in it arrives here
        // without passing this site. The reserve rectangle tells whether the point counts as the
        // reserve area.
        if (w == parentWidget() && m_reserveShown && AreaScreenRect(m_reserveArea).Contains(screen.x(), screen.y())) {
            t.site = this;
            t.area = m_reserveArea;
            return t;
        }
    }
    return t;
}

// ---- view menu -------------------------------------------------------------------------------

QMenu* CDockSiteBase::CreateViewMenu()
{
    if (m_panes.isEmpty())
        return nullptr;
    auto* menu = new QMenu;
    for (CDockPane* p : m_panes) {
        // Untitled panes and those with kStyleNoClose get no entry; if that leaves nothing, the
        // menu is deleted and the caller gets null. A menu that is returned has no parent, so it
        // is the caller's to delete.
        if (p->windowTitle().isEmpty() || (p->PaneStyle() & CDockPane::kStyleNoClose))
            continue;
        const unsigned command = kShowPaneCommandBase + p->PaneId();
        QAction* a = menu->addAction(p->windowTitle());
        a->setData(command);
        a->setCheckable(true);
        a->setChecked(p->IsDisplay());
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    // Fused into the host's menu, the items reach the site through the host's route instead.
    ConnectMenuCommands(menu, this);
    return menu;
}

void CDockSiteBase::OnShowPane(unsigned command)
{
    // Undoes the offset added in CreateViewMenu: base + 7 gives pane 7. An unknown id is ignored.
    CDockPane* p = GetPaneFromeID(command - kShowPaneCommandBase);
    if (!p)
        return;
    if (p->IsDisplay())
        p->HidePane(1);
    else
        p->ShowPane(1);
}

void CDockSiteBase::OnUpdateShowPane(unsigned command, int& enabled, int& checked) const
{
    CDockPane* p = GetPaneFromeID(command - kShowPaneCommandBase);
    enabled = p ? 1 : 0;
    checked = p && p->IsDisplay() ? 1 : 0;
}

// ---- detaching everything --------------------------------------------------------------------

void CDockSiteBase::DetachAllPane()
{
    // DestroyArea does not touch the panes' own links, so the panes are reset before their leaves
    // are deleted.
    for (CDockPane* p : m_panes)
        p->ResetToLone();
    DeleteAllFloatSites();
    DestroyArea(&m_root);
    // The reserve leaf was part of the deleted tree, so a new hidden one becomes the root.
    m_reserveArea = NewReserveArea();
    m_root = m_effRoot = m_reserveArea;
    m_visibleCount = 0;
    m_reserveShown = 0;
    if (m_reserveWnd) {
        m_reserveWnd->hide();
        m_reserveWnd->setParent(nullptr);
    }
    m_reserveWnd = nullptr;
    setWindowTitle(QString());
    update();
}

// ---- layout persistence ----------------------------------------------------------------------

std::unique_ptr<DockLayoutNode> CDockSiteBase::ToLayoutNode(const CDockArea* a) const
{
    if (!a->IsLeaf())
        return DockLayoutNode::MakeSplit(ToLayoutNode(a->first), ToLayoutNode(a->second), a->orientation, a->ratio);
    if (!a->pane)
        return DockLayoutNode::MakeReserve(a->hidden);
    std::vector<DockLayoutMember> members;
    for (const CDockPane* m : a->pane->Group()) {
        const bool holder = m == a->pane;
        // A holder's hidden state lives in its leaf, another member's in the member itself;
        // BuildArea separates them again the same way.
        members.push_back({m->PaneId(), holder ? a->hidden : m->IsHiddenMember(), holder ? 1 : 0});
    }
    return DockLayoutNode::MakeLeaf(std::move(members));
}

QString CDockSiteBase::TreeText(QChar head, const CDockArea* root) const
{
    DockLayoutTree tree;
    tree.head = head;
    if (root)
        tree.root = ToLayoutNode(root);
    return WriteDockLayout(tree);
}

void CDockSiteBase::SaveLayout()
{
    if (!PersistsLayout())
        return;
    CUiProfile* profile = UiProfile();
    if (!profile->FindContainer(LayoutContainerName(m_siteId), 1))
        return;
    // Index 0 is this site's tree, then come the shown and the hidden floats: two shown and one
    // hidden give GroupCount 4, with Layout0 to Layout3 and Position1 to Position3.
    profile->SetProperty(QStringLiteral("GroupCount"),
                         static_cast<int>(1 + m_floatSites.size() + m_hiddenFloatSites.size()));
    profile->SetProperty(QStringLiteral("Layout0"), TreeText(QLatin1Char('D'), m_root));
    int n = 1;
    for (CDockSiteFloat* f : m_floatSites) {
        const QRect p = f->Position();
        profile->SetProperty(QStringLiteral("Position%1").arg(n),
                             FormatFloatPosition({p.x(), p.y(), p.width(), p.height()}));
        profile->SetProperty(QStringLiteral("Layout%1").arg(n++), TreeText(QLatin1Char('D'), f->Root()));
    }
    // The head letter H is what tells LoadLayout to close the window again after building it.
    for (CDockSiteFloat* f : m_hiddenFloatSites) {
        const QRect p = f->Position();
        profile->SetProperty(QStringLiteral("Position%1").arg(n),
                             FormatFloatPosition({p.x(), p.y(), p.width(), p.height()}));
        profile->SetProperty(QStringLiteral("Layout%1").arg(n++), TreeText(QLatin1Char('H'), f->Root()));
    }
}

CDockArea* CDockSiteBase::BuildArea(CDockSite* target, const DockLayoutNode& node)
{
    switch (node.kind) {
    case DockLayoutNode::Reserve: {
        // Reuses the single reserve node instead of making one. Its state follows the present too:
        // a layout saved with the reserve visible still gets it hidden while m_reserveShown is 0.
        CDockArea* a = m_reserveArea;
        a->site = target;
        a->first = a->second = nullptr;
        a->hidden = node.hidden || !m_reserveShown ? 1 : 0;
        if (!a->hidden)
            target->AddVisibleCount(1);
        return a;
    }
    case DockLayoutNode::Leaf: {
        QList<CDockPane*> panes;
        CDockPane* holder = nullptr;
        int leafHidden = 0;
        for (const auto& m : node.members) {
            // Precondition, for which LoadLayout checks the text beforehand: the ids belong to
            // panes in m_panes and one member is the holder.
            CDockPane* p = GetPaneFromeID(m.id);
            p->SetHiddenMark(m.hidden);
            p->SetArea(nullptr);
            panes.append(p);
            if (m.holder) {
                holder = p;
                leafHidden = m.hidden;
            }
        }
        // The leaf carries the holder's hidden state from here on, so the pane's own mark is
        // cleared.
        holder->SetHiddenMark(0);
        if (!leafHidden)
            target->AddVisibleCount(1);
        auto* leaf = new CDockArea;
        leaf->site = target;
        leaf->pane = holder;
        leaf->hidden = leafHidden;
        holder->SetArea(leaf);
        holder->SetGroupFromLayout(panes);
        if (CDockSiteFloat* f = target->AsFloat())
            f->AddToPaneList(holder);
        for (CDockPane* p : panes) {
            p->SetSite(target);
            p->hide();
            if (p->parentWidget() != target)
                p->setParent(target);
        }
        return leaf;
    }
    case DockLayoutNode::Split: {
        CDockArea* a = BuildArea(target, *node.first);
        CDockArea* b = BuildArea(target, *node.second);
        CDockArea* split = target->NewSplitNode();
        split->first = a;
        split->second = b;
        a->parent = b->parent = split;
        split->orientation = node.orientation;
        split->ratio = node.ratio;
        return split;
    }
    }
    return nullptr;
}

int CDockSiteBase::LoadLayout()
{
    if (!PersistsLayout())
        return 0;
    CUiProfile* profile = UiProfile();
    int count = 0;
    if (!profile->FindContainer(LayoutContainerName(m_siteId), 0) ||
        !profile->GetProperty(QStringLiteral("GroupCount"), count))
        return 0;
    // Every floating site holds at least one pane: a larger count is not a layout of this site.
    if (count < 1 || count > 1 + m_panes.size())
        return 0;

    struct Group {
        DockLayoutTree tree;
        FloatPosition position;
    };
    std::vector<Group> groups(static_cast<size_t>(count));
    std::set<unsigned> known;
    for (const CDockPane* p : m_panes)
        known.insert(p->PaneId());
    std::set<unsigned> used;
    std::function<int(const DockLayoutNode&)> reserves = [&](const DockLayoutNode& n) -> int {
        if (n.kind == DockLayoutNode::Reserve)
            return 1;
        return n.kind == DockLayoutNode::Split ? reserves(*n.first) + reserves(*n.second) : 0;
    };
    // First pass: the texts are parsed and checked while nothing has been changed, so a return of
    // 0 leaves the site's tree as it was.
    for (int n = 0; n < count; ++n) {
        Group& g = groups[static_cast<size_t>(n)];
        QString text;
        if (n > 0 && profile->GetProperty(QStringLiteral("Position%1").arg(n), text))
            g.position = ParseFloatPosition(text);
        text.clear();
        // A missing or tiny text leaves the group's root null; the second pass then builds no tree
        // for it.
        if (!profile->GetProperty(QStringLiteral("Layout%1").arg(n), text) || text.size() <= 5)
            continue;
        // A stored layout that does not fit this site is ignored whole; the site docks its defaults.
        if (ParseDockLayout(text, g.tree) != kLayoutOk || CheckDockLayout(g.tree, known, n == 0, used) != kLayoutOk)
            return 0;
        // The main tree needs exactly one reserve leaf because BuildArea has just one node to
        // place for it.
        if (n == 0 && (g.tree.head != QLatin1Char('D') || reserves(*g.tree.root) != 1))
            return 0;
    }

    if (!(m_root == m_reserveArea && m_root->IsLeaf()))
        DetachAllPane();
    for (int n = 0; n < count; ++n) {
        Group& g = groups[static_cast<size_t>(n)];
        if (n == 0) {
            if (g.tree.root) {
                // BuildArea counts the visible leaves anew, the reserve included.
                m_visibleCount = 0;
                InstallRoot(BuildArea(this, *g.tree.root));
            }
            continue;
        }
        CDockSiteFloat* f = CreateFloatSite();
        if (!f)
            continue;
        f->PlaceOnScreen(QRect(g.position.x, g.position.y, g.position.width, g.position.height));
        if (g.tree.root)
            f->InstallRoot(BuildArea(f, *g.tree.root));
        if (g.tree.root && g.tree.head == QLatin1Char('D')) {
            f->show();
            f->RelayoutArea();
        } else {
            f->OnClose();
        }
        if (f->VisibleCount() == 1)
            f->TakeTitleOfVisibleLeaf();
    }
    // Without a size yet, the layout is left to a later resizeEvent.
    if (width() > 0 && height() > 0)
        RelayoutArea();
    return 1;
}

void CDockSiteBase::paintEvent(QPaintEvent*)
{
    // Only a site with nothing visible is drawn: a plain face with a sunken edge.
    if (m_visibleCount >= 1)
        return;
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
