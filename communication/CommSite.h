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
#include "ui/panes/WorkerSlot.h"
#include "core/ColorRef.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/MultiTree.h"
#include "ui/dock/DockSiteBase.h"

#include <QBasicTimer>
#include <QIcon>
#include <QList>
#include <functional>

class CCommListPane;
class CCommPage;
class CPaneToolBar;
class QMenu;

// Images of the shared image list ("AcList.bmp", 16 x 16, magenta transparent).
inline constexpr int kCommImageRoot = 0;
inline constexpr int kCommImagePort = 2;
inline constexpr int kCommImageConverter = 3;
inline constexpr int kCommImageController = 4;
COMMUNICATION_API QIcon CommTreeImage(int index);

// A line for the report pane from any thread (a worker waits until it is shown).
COMMUNICATION_API void ReportText(CDockReportPane* pane, const QString& text, ColorRef color);

// Asks the main window (the top-level window of from) to show a help topic: its OnContextHelp,
// reached by name, so that this library need not know the program. Nothing without one.
COMMUNICATION_API void SendContextHelp(QWidget* from, unsigned topic);

// Runs call on the thread of context and waits for it (directly when already there).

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

// The list pane: tool bar on top, the tree below; owns the site's one worker.
class COMMUNICATION_API CCommListPane : public CDockPane, public CCommandTarget, public IMultiTreeOwner {
    Q_OBJECT
public:
    static constexpr unsigned kCmdRefresh = 1;
    static constexpr unsigned kCmdStop = 4;
    static constexpr unsigned kCmdDetailSetup = 32771;
    static constexpr unsigned kCmdSelectAll = 32785;
    static constexpr unsigned kCmdSelectInvert = 32786;
    static constexpr int kToolBarHeight = 25;

    CCommListPane();
    ~CCommListPane() override;

    // Creates the pane window with its tool bar and tree in the site.
    int Build(CCommSite* site, const QString& title);

    void DisableForOp(int disable) override;
    int OnTreeNotify(CMultiTree* tree, int code) override;

    // The worker pattern: disables the site and runs body on the worker; when it cannot start,
    // reports (0, 0, 7) and enables the site again. 0 or -1.
    int StartWorker(std::function<void()> body);
    // Stop command: holds the worker, asks, and on OK sets the stop flag.
    void OnStop();
    // The pop-up menu for the tree's state (caller owns it); null when none is shown.
    QMenu* CreatePopupMenu();
    // The help topic of the pane.
    virtual unsigned HelpTopic() const = 0;

    CMultiTree& Tree() { return *m_tree; }
    CPaneToolBar& ToolBar() { return *m_toolBar; }
    CCommSite* Site() const { return m_site; }
    CDockReportPane* Report() const { return m_site ? &m_site->Report() : nullptr; }
    CPaneWorker& Worker() { return m_slot.worker(); }
    const CPaneWorker& Worker() const { return m_slot.worker(); }
    void SetPage(CCommPage* page) { m_page = page; }
    CCommPage* Page() const { return m_page; }
    // Written by the page.
    int m_selectedCount = 0;
    QList<QTreeWidgetItem*> m_selectedItems;

protected:
    virtual void AddToolButtons(CPaneToolBar& bar);
    virtual int ToolTipSection() const = 0;
    virtual void FillMenu(QMenu& menu) const;
    virtual unsigned MenuSection() const = 0;
    // A right click that the page refused also keeps the menu away (serial pane).
    virtual bool MenuAfterRefusedClick() const { return true; }
    // Stops a running worker and waits for it, serving its calls meanwhile. A pane whose worker
    // calls its virtual functions ends it in its own destructor.
    void EndWorker();
    // The ended worker has just been deleted.
    virtual void OnWorkerDeleted() {}
    // Whether Stop is offered now.
    virtual bool CanStop() const { return m_slot.busy(); }

    void resizeEvent(QResizeEvent* e) override;
    // A mouse press on the pane, its tool bar's background or its tree shows the pane's help topic.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LayoutChildren();

    CMultiTree* m_tree = nullptr;
    CPaneToolBar* m_toolBar = nullptr;
    CCommPage* m_page = nullptr;
    CCommSite* m_site = nullptr;
    WorkerSlot m_slot;
};

// The property page: its save runs on the list pane's worker.
class COMMUNICATION_API CCommPage : public CDockPropPane {
    Q_OBJECT
public:
    CCommPage();
    ~CCommPage() override;

    void SetListPane(CCommListPane* pane) { m_listPane = pane; }
    CCommListPane* ListPane() const { return m_listPane; }
    int SelectedCount() const { return m_selectedCount; }

    // The list's hand-shake: -451 reloads the rows, -450 asks to save or discard.
    int OnListNotify(int code);
    // 0 allows leaving the selection, 1 refuses.
    int AskSaveOrDiscard();
    void SetModify() override {}
    int InitPropList() override;
    // Rebuilds the rows for the tree's selection.
    virtual int ChangeItem(CMultiTree* tree) = 0;
    using CDockPropPane::ChangeItem;
    // Commits the grid's values and clears the mark (a save that ended well).
    void CommitSaved();
    // A click in the grid: the topic of the row's property id.
    void OnContextHelp(uint32_t propId) override;
    // The page's topic, and the topic of a row (the page's for other ids).
    virtual unsigned HelpTopic() const = 0;
    virtual unsigned RowHelpTopic(uint32_t propId) const = 0;

protected:
    // A mouse press on the page or its tool bar's background shows the page's help topic.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Reports a line from the worker.
    void ReportLine(const QString& text, ColorRef color) const;
    // Shows a row with its mixed mark and state, and its value unless value is null; the row's
    // change is forgotten.
    static void LoadRow(CProperty* row, const PropVariant* value, bool mixed, bool show, bool enable);

    CCommListPane* m_listPane = nullptr;
    int m_selectedCount = 0;
};

// The report line of a failed item: its text, "----" and the error text of the code.
COMMUNICATION_API QString FailureLine(const QString& itemText, int code);
