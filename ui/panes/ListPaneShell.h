#pragma once

// The shell of every list pane and its property page: the device set-up panes and the record
// panes of the plug-ins derive from it.
//
// CListPaneShell: a tool bar on top and a multi-selection tree below, the pane's one worker
// slot (the site is disabled while a worker runs), the Stop command, Select All and Invert
// Select, the context menu with its language texts, and the pane's help topic on a mouse press.
// CListPageShell: the property page that edits the pane's selection; its side of the selection
// hand-shake, the modified marks of its grid and its help topics.
//
// Everything here runs on the user-interface thread; workers reach it through queued and
// blocking calls.

#include "core/ColorRef.h"
#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/ContextHelp.h"
#include "ui/panes/MultiTree.h"
#include "ui/panes/PageHandshake.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/DockPropPane.h"

#include <QIcon>

#include <functional>

class CDockReportPane;
class CListPageShell;
class CPaneBarBase;
class CPaneToolBar;
class QMenu;

// Images of the shared tree image list ("AcList.bmp" of the program folder, 16 x 16, magenta
// transparent); an empty icon for an index the strip lacks.
HARBIX_API QIcon PaneImage(int index);

// A line for the report pane from any thread (a worker waits until it is shown).
HARBIX_API void ReportText(CDockReportPane* pane, const QString& text, ColorRef color);

// The report line of a failed item: its text, "----" and the error text of the code.
HARBIX_API QString FailureLine(const QString& itemText, int code);

class HARBIX_API CListPaneShell : public CDockPane, public CCommandTarget, public IMultiTreeOwner {
    Q_OBJECT
public:
    static constexpr unsigned kCmdRefresh = 1;
    static constexpr unsigned kCmdStop = 4;
    static constexpr unsigned kCmdSelectAll = 32785;
    static constexpr unsigned kCmdSelectInvert = 32786;
    static constexpr int kToolBarHeight = 25;
    static constexpr int kStopPicture = 497;

    // stopCommand: 4, or 14 in the paged panes.
    explicit CListPaneShell(unsigned stopCommand = kCmdStop);
    ~CListPaneShell() override;

    // Builds the tool bar and the tree inside the created pane window. 0, or -1 when the tool
    // bar cannot be made. Does nothing once built.
    int BuildShell();
    bool IsBuilt() const { return m_tree != nullptr; }

    // Flag 1 disables the tree and locks the tool bar to its Stop button; 0 undoes it.
    void DisableForOp(int disable) override;
    int OnTreeNotify(CMultiTree* tree, int code) override;

    // Disables the site and runs body on the worker; when it cannot start, reports (0, 0, 7)
    // and enables the site again. 0 or -1.
    int StartWorker(std::function<void()> body);
    // The Stop command: asks (1, 2, 51), the worker held before its next item meanwhile, and on
    // OK sets the stop flag.
    virtual void OnStop();
    // The pop-up menu for the tree's state (caller owns it); null when none is shown: the tree
    // is disabled, or the page refused the selection of the right click that asks for it (where
    // RefusedRightClickHidesMenu says so).
    QMenu* CreatePopupMenu();
    // The help topic of the pane.
    virtual unsigned HelpTopic() const = 0;

    CMultiTree& Tree() { return *m_tree; }
    CPaneBarBase& Bar() { return *m_bar; }
    unsigned StopCommand() const { return m_stopCommand; }
    // The report pane of the pane's site.
    CDockReportPane* Report() const;
    WorkerSlot& Slot() { return m_slot; }
    const WorkerSlot& Slot() const { return m_slot; }
    CPaneWorker& Worker() { return m_slot.worker(); }
    const CPaneWorker& Worker() const { return m_slot.worker(); }
    void SetPageShell(CListPageShell* page) { m_pageShell = page; }
    CListPageShell* PageShell() const { return m_pageShell; }

    // The site laid its panes out by default: the pane's group widens across, into its neighbour
    // and up to kFitMostShare of the split they share, until the tree's widest item shows whole.
    // Done once the pane shows laid out, and after the worker running then (its first listing).
    // The list form keeps its width.
    void FitWidthToItems();
    static constexpr double kFitMostShare = 0.5;

protected:
    // The tool bar: by default a pane tool bar with the buttons of AddToolButtons.
    virtual CPaneBarBase* MakeToolBar();
    virtual void AddToolButtons(CPaneToolBar& bar);
    // The tool bar's height at a width.
    virtual int ToolBarHeight(int width);
    virtual int ToolTipSection() const = 0;
    virtual void FillMenu(QMenu& menu) const;
    virtual unsigned MenuSection() const = 0;
    // Stops a running worker and waits for it, serving its calls meanwhile; no worker starts
    // afterwards. A pane whose worker calls its virtual functions ends it in its own destructor
    // (a site ends its panes' workers before they go).
    void EndWorker();
    // The ended worker has just been collected.
    virtual void OnWorkerDeleted() {}
    // Whether Stop is offered now.
    virtual bool CanStop() const { return m_slot.busy(); }
    // Whether the page's refusal of the selection a right click asked for also keeps the click's
    // menu away (else the menu comes up over the selection the page kept).
    virtual bool RefusedRightClickHidesMenu() const { return true; }

    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The frame's help rule with the pane's topic, on every window of the pane.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;
    // The tree, or null before the shell is built.
    const CMultiTree* TreeWidget() const { return m_tree; }
    void LayoutChildren();

private:
    void WidenToItemsWhenDue();

    unsigned m_stopCommand;
    bool m_fitDue = false;
    CMultiTree* m_tree = nullptr;
    CPaneBarBase* m_bar = nullptr;
    CListPageShell* m_pageShell = nullptr;
    WorkerSlot m_slot;
};

// The property page of a list pane: its save runs on the list pane's worker.
class HARBIX_API CListPageShell : public CDockPropPane, public PageHandshake {
    Q_OBJECT
public:
    CListPageShell();
    ~CListPageShell() override;

    void SetListShell(CListPaneShell* pane) { m_listShell = pane; }
    CListPaneShell* ListShell() const { return m_listShell; }

    // The list's hand-shake: -451 shows the new selection, -450 asks to save or discard.
    int OnListNotify(int code);
    // 0 allows leaving the selection, 1 refuses.
    int AskSaveOrDiscard() { return OnSelChanging(); }
    void SetModify() override {}
    int InitPropList() override;
    // Commits the grid's values and clears the mark (a save that ended well).
    void CommitSaved();
    // A click in the grid: the topic of the row's property id.
    void OnContextHelp(uint32_t propId) override;
    // The page's topic, and the topic of a row (the page's for other ids).
    virtual unsigned HelpTopic() const = 0;
    virtual unsigned RowHelpTopic(uint32_t propId) const = 0;

protected:
    // The page's help rule with its topic (PageHelpTopic).
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;
    // Reports a line from any thread.
    void ReportLine(const QString& text, ColorRef color) const;
    // Shows a row with its mixed mark and state, and its value unless value is null; the row's
    // change is forgotten.
    static void LoadRow(CProperty* row, const PropVariant* value, bool mixed, bool show, bool enable);

    // The hand-shake's steps on this page.
    bool HasUnsavedEdits() const override { return IsModified() != 0; }
    PageAnswer Ask(unsigned question) override;
    // The box of a hand-shake question: save, discard and cancel for kSaveQuestion, OK and
    // Cancel with the error icon for kDiscardQuestion.
    virtual unsigned QuestionStyle(unsigned question) const;
    void SaveAndWait() override;
    void DiscardEdits() override;
    bool EndEdit() override;
    void FocusTree() override;

    CListPaneShell* m_listShell = nullptr;
};
