#pragma once

// The dock area tree: a binary tree whose leaves hold one tab group each and whose split nodes
// divide their rectangle between two children. The tree rules (insertion, removal, the
// effective tree of visible leaves, layout and hit testing) live here without any widget; the
// site windows apply what these functions decide through a DockLayoutSink.

#include "core/HarbixApi.h"
#include "ui/dock/DockGeometry.h"

class CDockSite;
class CDockSlider;
class CDockPane;

struct HARBIX_API CDockArea {
    CDockSite* site = nullptr;
    CDockArea* parent = nullptr;          // the root's parent is the root itself
    CDockArea* first = nullptr;           // left or top child; NULL in a leaf
    CDockArea* second = nullptr;          // right or bottom child
    CDockArea* effParent = nullptr;       // the visible tree, set by each layout
    CDockArea* effFirst = nullptr;
    CDockArea* effSecond = nullptr;
    CDockSlider* slider = nullptr;        // owned by the site; NULL in a leaf
    int orientation = 0;                  // nonzero: children side by side
    DockRect rect;
    double ratio = 1.0;                   // split: first child's share; leaf: its own share
    int hidden = 0;
    CDockPane* pane = nullptr;            // leaf: holder of the tab group; NULL for the reserve area

    bool IsLeaf() const { return first == nullptr; }
    bool IsRoot() const { return parent == this; }
};

// What a layout does to windows, in the order the layout decides it.
class HARBIX_API DockLayoutSink {
public:
    virtual ~DockLayoutSink() = default;
    virtual void PlacePane(CDockPane* pane, const DockRect& rect) = 0;
    virtual void HidePane(CDockPane* pane) = 0;
    virtual void PlaceSlider(CDockSlider* slider, const DockRect& rect) = 0;
    virtual void HideSlider(CDockSlider* slider) = 0;
};

// Puts split in target's place with newLeaf and target as its children (newLeaf first when
// before is set). split's ratio is the first child's share; newLeaf records its own share.
// root is updated when target was the root.
// A subtree root that is a split keeps its own ratio.
HARBIX_API void InsertSplit(CDockArea*& root, CDockArea* target, CDockArea* newLeaf, CDockArea* split,
                            double ratio, int orientation, int before);

struct UnlinkedLeaf {
    CDockArea* removedParent = nullptr;   // the split node that left the tree (NULL for the root)
    CDockArea* sibling = nullptr;         // the node that took its place
};

// Removes leaf from the tree: its sibling takes the parent's place. The caller frees the leaf,
// the parent node and the parent's slider.
HARBIX_API UnlinkedLeaf UnlinkLeaf(CDockArea*& root, CDockArea* leaf);

// Lays the tree out over client: computes the effective tree (hidden leaves removed),
// splits rectangles, records leaf shares and tells sink where panes and sliders go.
// Returns the effective root.
HARBIX_API CDockArea* LayoutDockTree(CDockArea* root, const DockRect& client, DockLayoutSink& sink);

// The area under (x, y) (client coordinates), searched from node in the effective tree.
// Points up to 10 pixels outside the effective root still hit it.
HARBIX_API CDockArea* HitTestArea(CDockArea* node, CDockArea* effRoot, int x, int y);
inline constexpr int kRootHitMargin = 10;
// On a slider, a point up to this far past the first child's edge still belongs to it.
inline constexpr int kSliderFirstChildGrab = 2;

// Visible leaves of the effective tree below node (a hidden node counts 0).
HARBIX_API int CountVisibleLeaves(const CDockArea* node);

// Makes the effective tree the full tree again; used after a change made without a layout so
// that no effective link names a freed node.
HARBIX_API void ResetEffectiveLinks(CDockArea* node);
