#pragma once

// The site of one workspace page: a dock site with a table of its panes, a reserve area for
// the frame's content window, its floating sites, a view menu, the hooks a plug-in site
// overrides, and its layout kept in the profile ("Layout_Site_%X").

#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"
#include "ui/dock/DockLayoutText.h"
#include "ui/dock/DockSite.h"

#include <QList>
#include <QPointer>

#include <memory>

class QMenu;
class CDockPane;
class CDockSiteFloat;
class CDockReportPane;
class CDockWebPane;
class CDockQueryResult;

// What lies under a point during a drag.
struct HARBIX_API DockTarget {
    CDockSite* site = nullptr;
    CDockPane* pane = nullptr;
    CDockArea* area = nullptr;     // set only for the reserve area
    int onFloatCaption = 0;        // the caption of a single-pane floating site
};

// The site is the first target of the frame's command route. It handles the show/hide
// commands of its view menu itself; derived sites add their own commands.
class HARBIX_API CDockSiteBase : public CDockSite, public CCommandTarget {
public:
    explicit CDockSiteBase(QWidget* parent = nullptr);
    ~CDockSiteBase() override;

    // Creates the site window under parent with its reserve area, then runs OnCreate.
    int Create(QWidget* parent, int siteId);
    // Saves the layout and removes the floating sites; call before deleting the site.
    void DestroySite();

    void RelayoutArea() override;
    int OnCalcDragRect(QPoint, DockRect&, DockRect&) override { return 0; }
    void AcceptTrack() override {}

    virtual void DisableForOp(int disable);
    virtual int OnSwitching();

    // Whether the control belongs to the help or the report pane: the operator reads there, and
    // the keyboard goes there only after the panes he works in.
    virtual bool IsAside(const QWidget* w) const;
    // Gives the keyboard focus to the first control of a pane the operator works in (not the help
    // or report pane, nor a pane's tool bar). While a pane's operation holds the site disabled
    // the focus goes there when the last one ends, unless the operator moved it meanwhile.
    enum class WorkFocus { Given, Pending, Nothing };
    WorkFocus FocusWorkControl();
    // Called when a pane's operation has ended: a focus held back by FocusWorkControl is given.
    void OnPaneOpEnded();
    virtual void ResetLayout();
    virtual void DetachAllPane();
    virtual QMenu* CreateMenu();
    // One show/hide item per titled, closable pane; NULL when there is none. Caller owns it.
    // Its items run and take their state through the site's command route (wherever the host
    // fuses them), so a shown menu always marks the panes displayed now.
    virtual QMenu* CreateViewMenu();

    // Whether the site keeps its layout in the profile; a site that does not neither loads nor
    // saves one (LoadLayout returns FALSE, SaveLayout and OnDestroy write nothing).
    virtual int PersistsLayout() const { return 1; }
    int LoadLayout();
    void SaveLayout();
    CDockPane* GetPaneFromeID(unsigned paneId) const;
    void SetReserveWnd(QWidget* window, int relayout);
    void ClearReserveWnd(int relayout);
    void OnShowPane(unsigned command);
    // Command update of the view menu: enabled and checked.
    void OnUpdateShowPane(unsigned command, int& enabled, int& checked) const;

    int SiteId() const { return m_siteId; }
    const QList<CDockPane*>& Panes() const { return m_panes; }
    const QList<CDockSiteFloat*>& FloatSites() const { return m_floatSites; }
    const QList<CDockSiteFloat*>& HiddenFloatSites() const { return m_hiddenFloatSites; }
    int ReserveInUse() const { return m_reserveShown; }
    CDockArea* ReserveArea() const { return m_reserveArea; }

    CDockReportPane* ReportPane() const { return m_reportPane; }
    CDockWebPane* HelpWebPane() const { return m_helpWebPane; }
    CDockQueryResult* PrintList() const { return m_printList; }
    void SetReportPane(CDockReportPane* pane) { m_reportPane = pane; }
    void SetHelpWebPane(CDockWebPane* pane) { m_helpWebPane = pane; }
    void SetPrintList(CDockQueryResult* list) { m_printList = list; }

    // Used by panes and floating sites.
    void AddPane(CDockPane* pane);
    CDockSiteFloat* CreateFloatSite();
    void DeleteFloatSite(CDockSiteFloat* site);
    // WM_SITE_DELETEFLOAT: the floating site is deleted after the current event.
    void PostDeleteFloatSite(CDockSiteFloat* site);
    void MoveFloatToHidden(CDockSiteFloat* site);
    void MoveFloatToShown(CDockSiteFloat* site);
    DockTarget FindDropTarget(QPoint screen);

protected:
    // The derived site creates its panes here, then calls LoadLayout and docks its default
    // layout when that returns FALSE. Nonzero on success.
    virtual int OnCreate() { return 1; }
    void OnDestroy();
    void paintEvent(QPaintEvent* e) override;

private:
    CDockArea* NewReserveArea();
    CDockArea* BuildArea(CDockSite* target, const DockLayoutNode& node);
    std::unique_ptr<DockLayoutNode> ToLayoutNode(const CDockArea* area) const;
    QString TreeText(QChar head, const CDockArea* root) const;
    QWidget* ContentWindow() const;
    void DeleteAllFloatSites();

    QPointer<QWidget> m_reserveWnd;
    int m_reserveShown = 0;
    CDockArea* m_reserveArea = nullptr;
    QList<CDockSiteFloat*> m_floatSites;
    QList<CDockSiteFloat*> m_hiddenFloatSites;
    QList<CDockPane*> m_panes;
    int m_siteId = -1;
    CDockReportPane* m_reportPane = nullptr;
    CDockWebPane* m_helpWebPane = nullptr;
    CDockQueryResult* m_printList = nullptr;
    int m_destroyed = 0;
    // Set while a work focus waits for the panes' operations; it notes the operator's input.
    std::unique_ptr<QObject> m_pendingWorkFocus;
};
