/*
 * Keeps one binary tree with two sets of links: the full ones, and the eff links that skip hidden
 * subtrees. LayoutDockTree rebuilds the eff links bottom-up, then hands rectangles down from the
 * effective root and reports placements to the sink. Hit testing walks the links and rectangles
 * that layout left behind. Insertion and removal change only the full links, so the eff links are
 * stale until a layout with a nonzero client size or ResetEffectiveLinks rewrites them.
 */
#include "ui/dock/DockArea.h"

void InsertSplit(CDockArea*& root, CDockArea* target, CDockArea* newLeaf, CDockArea* split, double ratio,
                 int orientation, int before)
{
    // ratio is the first child's share, so a leaf that goes second records the rest: 0.3 with
    // before zero gives the leaf 0.7.
    if (newLeaf->IsLeaf())
        newLeaf->ratio = before ? ratio : 1.0 - ratio;
    newLeaf->parent = split;
    split->ratio = ratio;
    split->orientation = orientation;
    split->first = before ? newLeaf : target;
    split->second = before ? target : newLeaf;
    split->site = target->site;
    // The root is recognised by its self-link, so this test must come before target->parent is
    // overwritten below.
    if (target->IsRoot()) {
        split->parent = split;
        root = split;
    } else {
        CDockArea* up = target->parent;
        split->parent = up;
        (up->first == target ? up->first : up->second) = split;
    }
    target->parent = split;
}

UnlinkedLeaf UnlinkLeaf(CDockArea*& root, CDockArea* leaf)
{
    if (leaf->IsRoot()) {
        root = nullptr;
        return {};
    }
    CDockArea* parent = leaf->parent;
    CDockArea* sibling = parent->first == leaf ? parent->second : parent->first;
    if (parent->IsRoot()) {
        // The sibling may be a whole subtree; the self-link is what makes it the new root.
        sibling->parent = sibling;
        root = sibling;
    } else {
        CDockArea* grand = parent->parent;
        sibling->parent = grand;
        (grand->first == parent ? grand->first : grand->second) = sibling;
    }
    // The removed parent keeps its own old links, so it still names both children.
    return {parent, sibling};
}

namespace {

// Bottom-up pass: effective links and hidden marks of split nodes.
void ComputeEffective(CDockArea* node, CDockArea*& effRoot, DockLayoutSink& sink)
{
    // These links are set before the recursion because a collapsing child writes its survivor into
    // its parent's eff links; setting them afterwards would undo that.
    node->effParent = node->parent;
    node->effFirst = node->first;
    node->effSecond = node->second;
    if (node->IsLeaf()) {
        if (node->hidden && node->pane)
            sink.HidePane(node->pane);
        return;
    }
    sink.HideSlider(node->slider);
    ComputeEffective(node->first, effRoot, sink);
    ComputeEffective(node->second, effRoot, sink);
    const bool firstHidden = node->first->hidden != 0;
    const bool secondHidden = node->second->hidden != 0;
    // A leaf's hidden mark is input, while a split's is derived here and overwritten by each pass.
    node->hidden = firstHidden && secondHidden ? 1 : 0;
    if (firstHidden && secondHidden) {
        node->effFirst = node->effSecond = nullptr;
        if (node->IsRoot())
            effRoot = node;
        return;
    }
    if (!firstHidden && !secondHidden)
        return;
    // The survivor comes from the eff link, not from first or second, because that child may
    // itself have collapsed. If the second child is a split with one visible leaf, effSecond
    // already names that leaf.
    CDockArea* visible = firstHidden ? node->effSecond : node->effFirst;
    if (node->IsRoot()) {
        effRoot = visible;
        visible->effParent = visible;
    } else {
        // The parent is processed after its children, so one of its eff links still names node
        // here.
        CDockArea* up = node->parent;
        (up->effFirst == node ? up->effFirst : up->effSecond) = visible;
        visible->effParent = up;
    }
}

bool IsEffectiveLeaf(const CDockArea* a)
{
    return a->effFirst == nullptr;
}

void PlaceNode(CDockArea* node, DockLayoutSink& sink)
{
    if (node->rect.IsEmpty() || !node->effFirst || !node->effSecond)
        return;
    const SplitResult split = SplitAreaRect(node->rect, node->orientation, node->ratio);
    node->effFirst->rect = split.first;
    node->effSecond->rect = split.second;
    // Ratios go to effective leaves only; a split keeps its own, since that divides its children.
    if (IsEffectiveLeaf(node->effFirst))
        node->effFirst->ratio = node->ratio;
    if (IsEffectiveLeaf(node->effSecond))
        node->effSecond->ratio = 1.0 - node->ratio;
    PlaceNode(node->effFirst, sink);
    PlaceNode(node->effSecond, sink);
    // ComputeEffective has asked the sink to hide every slider, so only splits with two visible
    // sides get theirs back.
    sink.PlaceSlider(node->slider, split.slider);
    for (CDockArea* child : {node->effFirst, node->effSecond})
        if (IsEffectiveLeaf(child) && child->pane)
            sink.PlacePane(child->pane, child->rect);
}

} // namespace

CDockArea* LayoutDockTree(CDockArea* root, const DockRect& client, DockLayoutSink& sink)
{
    if (!root)
        return nullptr;
    CDockArea* effRoot = root;
    root->rect = client;
    // With no client size the sink is not called and the eff links stay as they were.
    if (client.Width() == 0 || client.Height() == 0)
        return effRoot;
    // PlaceNode places panes only as children of a split, so a tree of one leaf is handled here.
    if (root->IsLeaf() && root->pane) {
        if (root->hidden)
            sink.HidePane(root->pane);
        else
            sink.PlacePane(root->pane, root->rect);
    }
    ComputeEffective(root, effRoot, sink);
    if (effRoot != root) {
        effRoot->rect = root->rect;
        if (IsEffectiveLeaf(effRoot) && effRoot->pane && !effRoot->hidden)
            sink.PlacePane(effRoot->pane, effRoot->rect);
    }
    PlaceNode(effRoot, sink);
    return effRoot;
}

CDockArea* HitTestArea(CDockArea* node, CDockArea* effRoot, int x, int y)
{
    if (!node || node->hidden)
        return nullptr;
    if (node->rect.Contains(x, y)) {
        if (!node->effFirst || !node->effSecond)
            return node;
        if (CDockArea* hit = HitTestArea(node->effFirst, effRoot, x, y))
            return hit;
        if (CDockArea* hit = HitTestArea(node->effSecond, effRoot, x, y))
            return hit;
        // The point lies on the slider. With first.right at 100, x = 102 still goes to the first
        // child and 103 to the second.
        const DockRect& first = node->effFirst->rect;
        const bool toFirst = node->orientation ? x - first.right <= kSliderFirstChildGrab
                                               : y - first.bottom <= kSliderFirstChildGrab;
        return toFirst ? node->effFirst : node->effSecond;
    }
    // Only the effective root has the outer margin; an inner node must miss so that its sibling is
    // tried. A hit in the margin returns the root itself, even when it is a split.
    if (node != effRoot)
        return nullptr;
    const DockRect grown{node->rect.left - kRootHitMargin, node->rect.top - kRootHitMargin,
                         node->rect.right + kRootHitMargin, node->rect.bottom + kRootHitMargin};
    return grown.Contains(x, y) ? node : nullptr;
}

void ResetEffectiveLinks(CDockArea* node)
{
    if (!node)
        return;
    node->effParent = node->parent;
    node->effFirst = node->first;
    node->effSecond = node->second;
    ResetEffectiveLinks(node->first);
    ResetEffectiveLinks(node->second);
}

int CountVisibleLeaves(const CDockArea* node)
{
    // Walks the full links but trusts the hidden marks of splits, which date from the last layout.
    if (!node || node->hidden)
        return 0;
    if (node->IsLeaf())
        return 1;
    return CountVisibleLeaves(node->first) + CountVisibleLeaves(node->second);
}
