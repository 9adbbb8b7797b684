#pragma once

// What the three device set-up sites share: a list pane (a tree of ports or devices with a
// pane tool bar and one worker), a property page, a report pane and a help pane, docked the same
// way; the operation lock, the switching guard, the selection hand-shake between list and page,
// the worker pattern and the save-or-discard question.
//
// A host builds a site with its constructor, creates its window with CDockSiteBase::Create
// (parent, site id), asks OnSwitching before it leaves the site, and calls DestroySite before
// deleting it. Everything here runs on the user-interface thread; workers reach it through
// queued and blocking calls.

#include "communication/CommunicationApi.h"
#include "ui/panes/ListPaneShell.h"
#include "core/ColorRef.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/MultiTree.h"
#include "ui/dock/DockSiteBase.h"

#include <QIcon>
#include <QList>
#include <functional>

class CCommListPane;
class CCommPage;

// Images of the shared image list ("AcList.bmp", 16 x 16, magenta transparent).
inline constexpr int kCommImageRoot = 0;
inline constexpr int kCommImagePort = 2;
inline constexpr int kCommImageConverter = 3;
inline constexpr int kCommImageController = 4;
inline QIcon CommTreeImage(int index) { return PaneImage(index); }

class COMMUNICATION_API CCommSite : public CDockSiteBase {
    Q_OBJECT
public:
    static constexpr unsigned kListPaneId = 1;
    static constexpr unsigned kPageId = 2;
    static constexpr unsigned kReportPaneId = 3;
    static constexpr unsigned kHelpPaneId = 4;

    CCommSite();
    ~CCommSite() override;

    void DisableForOp(int disable) override;
    // Refuses while a worker runs that the operator has not stopped; asks the page otherwise.
    int OnSwitching() override;
    void ResetLayout() override;
    void DockAllPane();

    virtual CCommListPane& ListPane() = 0;
    virtual CCommPage& Page() = 0;
    CDockReportPane& Report() { return m_report; }
    CDockWebPane& Help() { return m_help; }

protected:
    int OnCreate() override;
    virtual QString ListTitle() const = 0;
    virtual QString PageTitle() const = 0;
    // The help page's name (language text).
    virtual QString HelpPage() const = 0;
    // After the layout is in place.
    virtual void OnPanesPlaced() {}

private:
    CDockWebPane m_help;
    CDockReportPane m_report;
};

// The list pane: tool bar on top, the tree below; owns the site's one worker. The stop question
// holds the worker at its gate.
class COMMUNICATION_API CCommListPane : public CListPaneShell {
    Q_OBJECT
public:
    static constexpr unsigned kCmdDetailSetup = 32771;

    CCommListPane();
    ~CCommListPane() override;

    // Creates the pane window with its tool bar and tree in the site.
    int Build(CCommSite* site, const QString& title);

    CPaneToolBar& ToolBar() { return static_cast<CPaneToolBar&>(Bar()); }
    CCommSite* Site() const { return m_site; }
    void SetPage(CCommPage* page);
    CCommPage* Page() const { return m_page; }
    // Written by the page.
    int m_selectedCount = 0;
    QList<QTreeWidgetItem*> m_selectedItems;

private:
    CCommPage* m_page = nullptr;
    CCommSite* m_site = nullptr;
};

// The property page: its save runs on the list pane's worker.
class COMMUNICATION_API CCommPage : public CListPageShell {
    Q_OBJECT
public:
    CCommPage();
    ~CCommPage() override;

    void SetListPane(CCommListPane* pane);
    CCommListPane* ListPane() const { return m_listPane; }
    int SelectedCount() const { return m_selectedCount; }

    // Rebuilds the rows for the tree's selection.
    virtual int ChangeItem(CMultiTree* tree) = 0;
    using CDockPropPane::ChangeItem;

protected:
    void ShowSelection() override { ChangeItem(&m_listPane->Tree()); }

    CCommListPane* m_listPane = nullptr;
    int m_selectedCount = 0;
};
