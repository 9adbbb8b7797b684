#pragma once

// The base of the main program's frame window. Its client area holds the control bars the
// derived frame creates (the main tool bar and the tab tool at the top), then the left pane of
// the active subsystem's tab at its own width, and gives the rest to the current site. The
// status bar and the menu bar are the window's own.
//
// Commands of the main menu and the main tool bar go to the current site's own handlers first,
// then to the frame's; menus and tool bars ask the same route for the state of their items. No
// pane is on the route: a pane's commands come from its own tool bar and menus, and many of
// them share their numbers with the frame's. Commands that sites post to the main window (a
// help page's "SCS:" link) take the same route, through the frame made last. Leaving the site
// (closing the window, clicking a tab) needs the site's consent (OnSwitching).
// During print preview the tool bar, the tab tool, the left pane, the site and its floating
// windows make room for the preview view, which has the keys. The preview reads the site, so
// the site never changes under it: a command on the frame's route ends the preview first
// (unless the derived frame keeps it for that command), and so does a change of the site.

#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/SubSystem.h"
#include "ui/bars/TabTool.h"
#include "ui/dock/DockSiteBase.h"

#include <QMainWindow>
#include <QPointer>

class HARBIX_API CDockFrameWnd : public QMainWindow,
                                 public CCommandTarget,
                                 public CSubSystemFrame,
                                 public CTabClickHost {
    Q_OBJECT
public:
    // Child ids the layout recognises in the client area.
    static constexpr unsigned kSiteWindowId = 0xE809;
    static constexpr unsigned kLeftPaneId = 0xE80A;
    static constexpr unsigned kViewId = 0xE900;

    explicit CDockFrameWnd(QWidget* parent = nullptr);
    ~CDockFrameWnd() override;

    // The parent of bars, left panes, site windows and the preview view.
    QWidget* Client() const { return m_client; }

    // The active subsystem keeps these current; neither is owned.
    void SetCurrentSite(CDockSiteBase* site) override;
    void SetLeftPane(QWidget* pane) override;
    CDockSiteBase* CurrentSite() const { return m_site; }
    QWidget* CurrentLeftPane() const { return m_leftPane; }

    // Set while the derived frame rebuilds the workspace: the background is not painted.
    void SetSwitching(int switching) { m_switching = switching; }
    int IsSwitching() const { return m_switching; }

    void RecalcLayout(bool notify = true);
    QRect SiteArea() const { return m_siteArea; }

    // The print preview: a view placed over the site area while preview is on. The frame owns
    // the view: a new one, and leaving the preview, delete it (later: its own button may be
    // leaving it). While it shows it has the keys; leaving it gives them back to the control that
    // had them (the site's print list when that control cannot take them).
    void SetPreviewView(QWidget* view);
    void SetPreview(bool on);
    int IsPreview() const { return m_preview; }
    // A tool bar of the frame as the operator has it: shown or not outside the preview (under the
    // preview, which hides it, as it comes back), and the same set.
    bool ToolBarShown(const QWidget& bar) const;
    void ShowToolBar(QWidget& bar, bool show);

    int OnCmdMsg(unsigned id) override;
    int OnUpdateCmdMsg(CCmdUI& ui) override;
    int HasCmdHandler(unsigned id) override;
    // Nonzero vetoes: the current site refuses to be left.
    int OnTabClicking(unsigned commandId) override;
    // Items of the menu run through the frame's route, and take their state from it.
    void RouteMenu(QWidget* menuOrBar);
    // The application was activated or deactivated: the active pane's caption follows, and
    // leaving the application ends the pane's pop-out mode (a drag, the close button's hover).
    void OnActivateApp(bool active);

protected:
    // Whether a command of the route may run with the preview up; any other ends it first.
    virtual bool KeepsPreview(unsigned id) const
    {
        (void)id;
        return false;
    }
    void closeEvent(QCloseEvent* e) override;
    // Watches the application for its activation.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class ClientArea;
    int BarHeight(QWidget* bar) const;

    QWidget* m_client = nullptr;
    int m_preview = 0;
    int m_wasPreview = 0;
    int m_switching = 0;
    int m_inLayout = 0;
    QPointer<CDockSiteBase> m_site;
    QPointer<QWidget> m_leftPane;
    QPointer<QWidget> m_view;
    // While the preview shows: the control that had the keys, the floating windows it hides.
    QPointer<QWidget> m_keysBeforePreview;
    QList<QPointer<QWidget>> m_floatsUnderPreview;
    QRect m_siteArea;
    CPreviewBarMemory m_toolBarMemory;
    CPreviewBarMemory m_tabToolMemory;
};
