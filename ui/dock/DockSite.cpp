/*
 * Keeps the docked panes of one window as a binary tree: leaves hold tab groups, inner nodes hold
 * a ratio, a direction and a slider. Docking and detaching edit the tree under m_root, renew its
 * effective links and then let LayoutDockTree compute the rectangles, which a sink turns into
 * window geometry. m_effRoot comes out of that layout and serves the hit tests, while
 * m_visibleCount has to follow the leaves that are not hidden. A root is marked by being its own
 * parent.
 */
#include "ui/dock/DockSite.h"

#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteFloat.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Built on first use, so the handler exists whichever static object asks for it first.
MainCommandHandler& CommandHandler()
{
    static MainCommandHandler handler;
    return handler;
}

// Applies a layout to the windows of one site.
class WidgetLayoutSink final : public DockLayoutSink {
public:
    void PlacePane(CDockPane* pane, const DockRect& r) override { pane->PlaceOver(r); }
    void HidePane(CDockPane* pane) override { pane->hide(); }
    void PlaceSlider(CDockSlider* slider, const DockRect& r) override
    {
        if (!slider)
            return;
        slider->setGeometry(r.left, r.top, r.Width(), r.Height());
        slider->show();
        slider->raise();
        slider->update();
    }
    void HideSlider(CDockSlider* slider) override
    {
        if (slider)
            slider->hide();
    }
};

} // namespace

void SetMainCommandHandler(MainCommandHandler handler)
{
    CommandHandler() = std::move(handler);
}

void PostMainCommand(unsigned command)
{
    // Looks the handler up when the timer fires, so one installed in between still gets the
    // command; with none installed the command is dropped.
    QTimer::singleShot(0, QCoreApplication::instance(), [command] {
        if (CommandHandler())
            CommandHandler()(command);
    });
}

CDockSite::CDockSite(unsigned long trackFlags, QWidget* parent, Qt::WindowFlags f)
    : CDockTrack(trackFlags, 0, parent, f)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDockSite::~CDockSite()
{
    DestroyArea(&m_root);
}

DockRect CDockSite::TreeRect() const
{
    return {0, 0, width(), height()};
}

DockRect CDockSite::AreaScreenRect(const CDockArea* area) const
{
    const QPoint o = mapToGlobal(QPoint(0, 0));
    return area ? area->rect.Offset(o.x(), o.y()) : DockRect{};
}

// Slider and node are made together or not at all. DockPane and DockArea ask for them before
// changing the tree, so a failure leaves it as it was.
CDockArea* CDockSite::NewSplitNode()
{
    auto* slider = new CDockSlider(this);
    auto* split = new CDockArea;
    if (!slider->Create(this, split)) {
        delete slider;
        delete split;
        return nullptr;
    }
    split->slider = slider;
    split->site = this;
    return split;
}

void CDockSite::AdoptGroup(CDockPane* holder)
{
    for (CDockPane* member : holder->Group()) {
        member->SetSite(this);
        // Members already in this window keep their visibility; one from elsewhere starts hidden
        // here.
        if (member->parentWidget() != this) {
            member->setParent(this);
            member->hide();
        }
    }
}

int CDockSite::DockPane(CDockArea* area, double ratio, CDockPane* pane, int orientation, int before, int relayout)
{
    if (!area && !m_root) {
        auto* leaf = new CDockArea;
        leaf->site = this;
        leaf->pane = pane;
        leaf->ratio = ratio;
        leaf->parent = leaf;
        m_root = m_effRoot = leaf;
        pane->SetArea(leaf);
        AdoptGroup(pane);
        setWindowTitle(pane->windowTitle());
        if (!leaf->hidden) {
            ++m_visibleCount;
            if (relayout)
                RelayoutArea();
        }
        return 1;
    }
    CDockArea* target = area ? area : m_root;
    CDockArea* split = NewSplitNode();
    if (!split)
        return 0;
    auto* leaf = new CDockArea;
    leaf->site = this;
    leaf->pane = pane;
    pane->SetArea(leaf);
    AdoptGroup(pane);
    InsertSplit(m_root, target, leaf, split, ratio, orientation, before);
    ResetEffectiveLinks(m_root);
    ++m_visibleCount;
    if (relayout)
        RelayoutArea();
    // The window carries a pane's title only while fewer than two leaves are visible: the second
    // pane blanks it.
    setWindowTitle(m_visibleCount < 2 ? pane->windowTitle() : QString());
    return 1;
}

CDockArea* CDockSite::DetachPane(CDockPane* pane, int relayout)
{
    CDockArea* leaf = pane->Area();
    if (!leaf)
        return nullptr;
    if (!leaf->hidden)
        --m_visibleCount;
    if (leaf->IsRoot()) {
        delete leaf;
        m_root = m_effRoot = nullptr;
        pane->SetSite(nullptr);
        pane->SetArea(nullptr);
        return leaf;
    }
    const UnlinkedLeaf u = UnlinkLeaf(m_root, leaf);
    delete u.removedParent->slider;
    delete u.removedParent;
    delete leaf;
    pane->SetSite(nullptr);
    pane->SetArea(nullptr);
    // The old effective root may be a node just deleted, so it is replaced before the links are
    // rebuilt.
    m_effRoot = m_root;
    ResetEffectiveLinks(m_root);
    if (m_root && m_root->IsLeaf() && m_root->pane)
        setWindowTitle(m_root->pane->windowTitle());
    if (relayout)
        RelayoutArea();
    return u.removedParent;
}

int CDockSite::DockArea(CDockArea* area, int visibleLeaves, double ratio, CDockArea* subtree, int orientation,
                        int before)
{
    if (!area && !m_root) {
        m_root = m_effRoot = subtree;
        subtree->parent = subtree;
        m_visibleCount = visibleLeaves;
    } else {
        CDockArea* split = NewSplitNode();
        if (!split)
            return 0;
        InsertSplit(m_root, area ? area : m_root, subtree, split, ratio, orientation, before);
        setWindowTitle(QString());
        m_visibleCount += visibleLeaves;
    }
    // The subtree's windows must belong to this site before the layout runs, because the
    // rectangles it sets are in this window's coordinates.
    ResetEffectiveLinks(m_root);
    ChangeSite(subtree, 1);
    RelayoutArea();
    return 1;
}

void CDockSite::ChangeSite(CDockArea* subtree, int addToFloat)
{
    if (!subtree)
        return;
    subtree->site = this;
    if (subtree->slider && subtree->slider->parentWidget() != this) {
        subtree->slider->setParent(this);
        // Qt hides a widget when its parent changes, so the slider is shown again.
        subtree->slider->show();
    }
    if (subtree->IsLeaf() && subtree->pane) {
        if (addToFloat)
            if (CDockSiteFloat* f = AsFloat())
                f->AddToPaneList(subtree->pane);
        AdoptGroup(subtree->pane);
    }
    ChangeSite(subtree->first, addToFloat);
    ChangeSite(subtree->second, addToFloat);
}

void CDockSite::InstallRoot(CDockArea* root)
{
    // The visible count is not touched: the layout loader adds to it leaf by leaf in BuildArea.
    m_root = m_effRoot = root;
    if (root) {
        root->parent = root;
        ResetEffectiveLinks(root);
    }
}

void CDockSite::DestroyArea(CDockArea** area)
{
    if (!*area)
        return;
    CDockArea* node = *area;
    if (!node->IsLeaf()) {
        DestroyArea(&node->first);
        DestroyArea(&node->second);
    }
    delete node->slider;
    delete node;
    *area = nullptr;
    if (node == m_effRoot)
        m_effRoot = nullptr;
}

void CDockSite::RelayoutArea()
{
    if (!m_root)
        return;
    WidgetLayoutSink sink;
    m_effRoot = LayoutDockTree(m_root, TreeRect(), sink);
}

namespace {

// The least width across an area keeps its panes' content whole at: a leaf's pane's, the wider of
// two areas one above the other, and for two side by side what their split needs at its ratio.
int LeastWidthAcross(const CDockArea* area)
{
    if (!area || area->hidden)
        return 0;
    if (!area->effFirst || !area->effSecond)
        return area->pane ? area->pane->LeastWidth() : 0;
    const int first = LeastWidthAcross(area->effFirst);
    const int second = LeastWidthAcross(area->effSecond);
    if (!area->orientation || (first <= 0 && second <= 0))
        return std::max(first, second);
    const double ratio = area->ratio;
    if (ratio <= 0.0 || ratio >= 1.0)
        return first + kSliderThickness + second;
    // Solves the split for its total width. With 200 needed first, 100 second, a slider of 4 and
    // ratio 0.5, the sides ask for 400 and 208, so the result is 401.
    const double forFirst = first / ratio;
    const double forSecond = (second + kSliderThickness) / (1.0 - ratio);
    return static_cast<int>(std::ceil(std::max(forFirst, forSecond))) + 1;
}

} // namespace

bool CDockSite::WidenGroupAcross(const CDockPane* pane, int extra, double mostShare)
{
    CDockArea* node = pane ? pane->Holder()->Area() : nullptr;
    if (!node || extra <= 0 || node->hidden)
        return false;
    // Climbs to the nearest split that lays its halves side by side. If no width can be gained
    // there it gives up without trying a farther one.
    for (CDockArea* split = node->effParent; split && split != node; node = split, split = node->effParent) {
        if (!split->orientation || !split->effFirst || !split->effSecond)
            continue;
        const int total = split->rect.Width();
        const int now = node->rect.Width();
        const CDockArea* neighbour = split->effFirst == node ? split->effSecond : split->effFirst;
        const int room = total - kSliderThickness - LeastWidthAcross(neighbour);
        // With 1000 in total, 300 now, 200 extra, a mostShare of 0.4 and a neighbour needing 500
        // beside a slider of 4, the limits are 500, 400 and 496, so 400 wins. The ratio is the
        // first half's share: 0.4 if the group is first, else 596 / 1000.
        const int wanted = std::min({now + extra, static_cast<int>(total * mostShare), room});
        if (total <= 0 || wanted <= now)
            return false;
        const int firstWidth = split->effFirst == node ? wanted : total - kSliderThickness - wanted;
        split->ratio = static_cast<double>(firstWidth) / total;
        RelayoutArea();
        return true;
    }
    return false;
}

CDockArea* CDockSite::GetPtInArea(QPoint screen)
{
    if (!m_effRoot)
        return nullptr;
    return GetPtInArea(mapFromGlobal(screen), m_effRoot);
}

CDockArea* CDockSite::GetPtInArea(QPoint client, CDockArea* from)
{
    return HitTestArea(from, m_effRoot, client.x(), client.y());
}

void CDockSite::WalkLeftToRight(const WalkCallback& pre, const WalkCallback& post, int user)
{
    // Both callbacks draw on one counter: for a split with two leaves pre gets 0, 1 and 3, post
    // gets 2, 4 and 5. The walk starts at m_root, so hidden areas are visited too.
    int counter = 0;
    std::function<void(CDockArea*)> walk = [&](CDockArea* a) {
        if (!a)
            return;
        if (pre)
            pre(a->pane, a, counter++, user);
        walk(a->first);
        walk(a->second);
        if (post)
            post(a->pane, a, counter++, user);
    };
    walk(m_root);
}

void CDockSite::OnNavigateCmd(const QString& link)
{
    // Text that is no number becomes link 0.
    PostMainCommand(NavigateLinkCommand(link.toInt()));
}

void CDockSite::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_root)
        RelayoutArea();
}

// Leaves the surface as it is; with WA_OpaquePaintEvent set in the constructor Qt does not erase
// it first either.
void CDockSite::paintEvent(QPaintEvent*)
{
}
