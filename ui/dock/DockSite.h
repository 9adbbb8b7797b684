#pragma once

// A window that owns a dock area tree: docks and detaches panes, lays the tree out, finds the
// area under a point and walks the tree. Used through CDockSiteBase (a workspace page) and
// CDockSiteFloat (a floating window).

#include "core/HarbixApi.h"
#include "ui/dock/DockArea.h"
#include "ui/dock/DockTrack.h"

#include <functional>

class CDockPane;
class CDockSiteFloat;

class HARBIX_API CDockSite : public CDockTrack {
public:
    explicit CDockSite(unsigned long trackFlags, QWidget* parent = nullptr, Qt::WindowFlags f = {});
    ~CDockSite() override;

    // Docks pane next to area (NULL: the root). ratio is the first child's share.
    virtual int DockPane(CDockArea* area, double ratio, CDockPane* pane, int orientation, int before, int relayout);
    // Removes the pane's leaf; returns the node that left the tree (compare only, never use).
    virtual CDockArea* DetachPane(CDockPane* pane, int relayout);
    virtual void RelayoutArea();
    // Widens the area of a pane's tab group by `extra` pixels across, taken from its neighbour in
    // the nearest split that puts them side by side; the group ends at most `mostShare` of that
    // split, and the neighbour keeps the least widths its panes ask for (LeastWidth). Never
    // narrows it. True when the layout changed.
    bool WidenGroupAcross(const CDockPane* pane, int extra, double mostShare);
    // A help-page link "SCS:<n>" (the digits): posts the command of link n to the main window.
    virtual void OnNavigateCmd(const QString& link);

    // Docks a whole subtree with visibleLeaves visible leaves (floating sites dock back so).
    int DockArea(CDockArea* area, int visibleLeaves, double ratio, CDockArea* subtree, int orientation, int before);
    // Hands a subtree to this site; with addToFloat the holders join a floating site's pane list.
    void ChangeSite(CDockArea* subtree, int addToFloat);

    CDockArea* GetPtInArea(QPoint screen);
    CDockArea* GetPtInArea(QPoint client, CDockArea* from);

    using WalkCallback = std::function<void(CDockPane*, CDockArea*, int counter, int user)>;
    void WalkLeftToRight(const WalkCallback& pre, const WalkCallback& post, int user);

    CDockArea* Root() const { return m_root; }
    CDockArea* EffectiveRoot() const { return m_effRoot; }
    int VisibleCount() const { return m_visibleCount; }
    void AddVisibleCount(int delta) { m_visibleCount += delta; }
    // The part of the window the tree fills (a floating site keeps its caption outside).
    virtual DockRect TreeRect() const;
    virtual CDockSiteFloat* AsFloat() { return nullptr; }
    // The area rectangle in screen coordinates.
    DockRect AreaScreenRect(const CDockArea* area) const;
    // Reparents a pane's whole tab group into this site and points it here.
    void AdoptGroup(CDockPane* holder);
    // A new split node with its slider window; NULL when the slider cannot be made.
    CDockArea* NewSplitNode();
    // Makes a built tree this site's tree (the layout loader).
    void InstallRoot(CDockArea* root);

protected:
    void DestroyArea(CDockArea** area);
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    CDockArea* m_root = nullptr;
    CDockArea* m_effRoot = nullptr;
    int m_visibleCount = 0;
};

// The command a help-page link posts to the main window goes through this handler; the main
// frame installs it. Posted: it runs after the current event.
using MainCommandHandler = std::function<void(unsigned command)>;
HARBIX_API void SetMainCommandHandler(MainCommandHandler handler);
HARBIX_API void PostMainCommand(unsigned command);
