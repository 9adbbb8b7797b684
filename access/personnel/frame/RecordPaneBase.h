#pragma once

// The list pane of every record site: a tree with one root item and one item per record, or a
// list control with one row of columns per record, the pane's worker slot, the list, delete and
// add commands, paging, Download Setup and the context menu, all described by a RecordPaneSpec. RecordPane<Record> (RecordPane.h) adds the records
// themselves; a pane derives from it and fills in its service calls (see README.md).

#include "access/personnel/frame/DownloadSetupRule.h"
#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/StatusLine.h"
#include "access/personnel/frame/WorkerSinks.h"
#include "access/shell/AcSitePane.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/ListPaneShell.h"

#include <deque>
#include <memory>
#include <vector>

class CExPaneToolBar;
class PropertyPageBase;

namespace record_frame {

// One item of a context menu: a command with its built-in caption (kept when the language file
// has no text for it); command 0 is a separator.
struct MenuEntry {
    unsigned command = 0;
    const char* caption = "";
};

// A tool-bar button of the pane's own: its command and its picture in the skin strip.
struct ToolButton {
    unsigned command = 0;
    int picture = 0;
};

// A column of the list-control form: its title and width in pixels.
struct ListColumn {
    TextRef title;
    int width = 100;
};

struct RecordPaneSpec {
    unsigned section = 0;           // S: the list (7, 8, 9) and delete (17..21) texts
    unsigned menuSection = 0;       // the context menu's language texts
    int toolTipSection = -1;        // the tool tips' texts (1, n, 2000 + command); -1: none
    unsigned helpTopic = 0;
    unsigned listRowHelpTopic = 0;  // list-control form: a press on a row (0: helpTopic)
    TextRef rootText;               // the root item's text
    int rootImage = 0;              // image of the root item
    int recordImage = 0;            // image of a record item
    TextRef newRecordText;          // Add (32787) in place with this name; type -1: no Add
    unsigned logRemoved = 0;        // operator log (0, 3, n) of a removed record
    TextRef deleteQuestion;         // asked before a delete; type -1: none
    std::vector<MenuEntry> menu;
    std::vector<ToolButton> leadingButtons;   // before Refresh (the employee pane's Filter)
    // Paged tool bars: a separator after the leading buttons, and one after Stop (the access-group
    // pane has the first and not the second).
    bool separatorAfterLeading = false;
    bool separatorAfterStop = true;
    bool paged = false;             // Refresh 11, Stop 14, paging 15..21
    bool pagedKeepsCommands = false;  // paged, but Refresh 1 and Stop 4 (the access-group pane)
    PageSizeSetting pageSize;       // paged panes: where the page size is kept
    bool hasDownloadSetup = false;  // command 32790
    DownloadSetupForm downloadForm = DownloadSetupForm::RemoveWithSeparator;
    // Non-empty: the list-control form (cards, faces): a row with these columns per record and
    // no root item; rootText and recordImage are not used.
    std::vector<ListColumn> columns;
    // False: the pane has no Delete, and 32788 is a command of its own (the lift pane's Paste).
    bool deleteCommand = true;
    // Panes whose Add and Delete have other command ids (0: 32787 and 32788).
    unsigned addCommandId = 0;
    unsigned deleteCommandId = 0;
    // The delete question's box style (0: Yes/No with the question icon; OK also confirms).
    unsigned deleteQuestionStyle = 0;
    // Panes whose list and delete texts sit elsewhere in their section (section 0: the usual
    // places, from section and logRemoved).
    TextIds listTexts;
    TextIds deleteTexts;
};

} // namespace record_frame

class RecordPaneBase : public CListPaneShell, public IAcSitePane {
    Q_OBJECT
public:
    static constexpr unsigned kCmdPagedRefresh = 11;
    static constexpr unsigned kCmdPagedStop = 14;
    static constexpr unsigned kCmdFirstPage = 15;
    static constexpr unsigned kCmdPrevPage = 16;
    static constexpr unsigned kCmdNextPage = 17;
    static constexpr unsigned kCmdLastPage = 18;
    static constexpr unsigned kCmdPageBox = 19;
    static constexpr unsigned kCmdGoPage = 20;
    static constexpr unsigned kCmdPageSize = 21;
    static constexpr unsigned kCmdAdd = 32787;
    static constexpr unsigned kCmdDelete = 32788;
    // The pane's Add and Delete commands (kCmdAdd and kCmdDelete unless its RecordPaneSpec names others).
    unsigned AddCommandId() const { return m_spec.addCommandId ? m_spec.addCommandId : kCmdAdd; }
    unsigned DeleteCommandId() const { return m_spec.deleteCommandId ? m_spec.deleteCommandId : kCmdDelete; }
    // The texts of the list and delete walks.
    record_frame::TextIds ListTexts() const;
    record_frame::TextIds DeleteTexts() const;
    static constexpr unsigned kCmdDownloadSetup = record_frame::kCmdDownloadSetup;
    static constexpr int kRootImage = 0;

    explicit RecordPaneBase(record_frame::RecordPaneSpec spec);
    ~RecordPaneBase() override;

    const record_frame::RecordPaneSpec& Spec() const { return m_spec; }
    // Rows with columns instead of a tree.
    bool IsListForm() const { return !m_spec.columns.empty(); }
    unsigned RefreshCommand() const;

    // Clears the tree, inserts the root and starts the list worker (the site calls it first,
    // Refresh again).
    void LoadList();
    // Asks the page (-450) and reloads; a veto cancels.
    void Refresh();
    // A new record in place, selected alone; false when the page or the tree refused.
    bool AddRecord();
    // Deletes the selected records (a single new one locally, without the service).
    void DeleteSelection();
    // Whether Delete is offered for the selection (by default: something is selected).
    virtual bool DeleteEnabled() const { return m_selectedCount > 0; }

    // Paging: the page shown (1-based; 0 and -1 ask for the first and the last) and the count.
    int CurrentPage() const { return m_currentPage; }
    int TotalPages() const { return m_totalPages; }
    int PageSize() const { return m_pageSize; }
    // Asks the page (-450), then lists that page; a veto leaves the page shown.
    void GoToPage(int page);

    // The parent of the record items: the root item, or the list's invisible top.
    QTreeWidgetItem* Root() const { return m_root; }
    // The selected items that carry a record, in display order (what the selection queue holds).
    std::deque<QTreeWidgetItem*> SelectedRecordItems() const;
    // The page's view of the selection, refilled by its ChangeItem (or by the pane itself
    // when it has no page).
    const std::deque<QTreeWidgetItem*>& Selection() const { return m_selection; }
    int SelectedCount() const { return m_selectedCount; }
    void SetSelection(std::deque<QTreeWidgetItem*> selection);
    // The selection queue changed (a pane that keeps further counts updates them here).
    virtual void OnSelectionChanged() {}
    // A selected item is about to go (its record is still there); by default as any change.
    virtual void OnSelectedItemRemoved(const QTreeWidgetItem*) { OnSelectionChanged(); }
    // A new record whose edits were discarded: removed at the next selection change.
    void SetPendingRemoval(QTreeWidgetItem* item) { m_pendingRemoval = item; }
    void RemovePending();
    // Removes an item and frees its record.
    void RemoveItem(QTreeWidgetItem* item);
    // Removes several items and frees their records. The caret, when among them, moves once, to
    // the nearest item that stays: a caret that moves lays the whole list out again.
    void RemoveItems(const std::vector<QTreeWidgetItem*>& items);
    // Selects and focuses an item (state 3, mask 3).
    void FocusItem(QTreeWidgetItem* item);

    void SetPage(PropertyPageBase* page);
    PropertyPageBase* Page() const { return m_page; }

    // Record operations of the typed pane.
    virtual bool HasRecord(const QTreeWidgetItem* item) const = 0;
    virtual bool IsNewItem(const QTreeWidgetItem* item) const = 0;

    // The site's view.
    void StartFirstLoad() override;
    // The site's default layout: a tree pane widens until its widest item shows whole.
    void FitToContent() override { FitWidthToItems(); }
    int WorkerRunning() const override { return Slot().busy() ? 1 : 0; }
    int StopValue() const override { return Worker().StopValue(); }
    void SetStop(int value) override { Worker().SetStop(value); }
    void WaitWorker() override { Slot().waitForEnd(); }
    void EndWorkers() override { EndWorker(); }
    int FirstLoadPending() const override { return Slot().firstLoad() ? 1 : 0; }
    void SetPeer(IAcSitePane* peer) override;

    unsigned HelpTopic() const override { return m_spec.helpTopic; }
    // The frame's help rule; in the list-control form the list asks for its own topic, as a grid
    // list does: on a left or right press anywhere in it, the row's topic on a row.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;
    // The selection hand-shake goes to the page; a pane without one keeps its queue itself.
    int OnTreeNotify(CMultiTree* tree, int code) override;

    // Status lines of this pane's workers go to the site's report pane.
    record_frame::ReportSink SiteSink();
    // A worker's body with the sink of the site's report pane.
    using WorkerBody = std::function<void(record_frame::StatusSink&)>;
    // From a worker of this pane: the item and page calls of a walk, each run on the
    // user-interface thread before it returns.
    void RemoveItemFromWorker(QTreeWidgetItem* item);
    // Several items in one call (the list is drawn again once for them all).
    void RemoveItemsFromWorker(const std::vector<QTreeWidgetItem*>& items);
    void FocusItemFromWorker(QTreeWidgetItem* item);
    void CommitPageFromWorker();
    void ReselectPageFromWorker();
    // From a worker of this pane, after it changed the records: clears the tree and lists the
    // current page again with the list's lines, then selects the root.
    void ReloadFromWorker(record_frame::StatusSink& sink);
    // Runs body on the pane's worker (the site is disabled meanwhile). 0, or -1 when it could
    // not start (reported, the site enabled again).
    int StartSinkWorker(WorkerBody body);
    // The language text of a text reference.
    static QString TextOf(const record_frame::TextRef& text);

protected:
    // The typed pane's records.
    virtual void FreeRecord(QTreeWidgetItem* item) = 0;
    virtual void FreeAllRecords() = 0;
    // Appends an item with a default new record named name.
    virtual QTreeWidgetItem* AppendNewRecord(const QString& name) = 0;
    // The workers' bodies, made on the user-interface thread with what they need, run on the
    // worker.
    virtual WorkerBody MakeListWorker() = 0;
    virtual WorkerBody MakeDeleteWorker() = 0;
    // Download Setup (32790): the incremental download on the pane's worker.
    virtual void StartDownloadSetup();
    // The worker tells the pane the page it shows (from the list's header record).
    void SetPageInfo(int current, int total);
    // After a record joined the list or left it outside a page read.
    void RecountPager();

    CPaneBarBase* MakeToolBar() override;
    void AddToolButtons(CPaneToolBar& bar) override;
    int ToolBarHeight(int width) override;
    int ToolTipSection() const override { return m_spec.toolTipSection; }
    void FillMenu(QMenu& menu) const override;
    // Takes out of the menu's commands (separators as kMenuSeparator) what the pane does not offer now.
    virtual void FilterMenu(std::vector<unsigned>&) const {}
    unsigned MenuSection() const override { return m_spec.menuSection; }
    bool CanStop() const override { return Slot().canStop(); }

    QTreeWidgetItem* m_pendingRemoval = nullptr;
    std::deque<QTreeWidgetItem*> m_selection;
    int m_selectedCount = 0;

private:
    void AddCommands();
    void AddPagingCommands();
    bool PagingCommandEnabled(unsigned command) const;
    void AskPageSize();
    QString PageBoxText() const;
    void ClearTree();
    // Takes item out of the selection queue; false when it was not in it.
    bool TakeFromSelection(const QTreeWidgetItem* item);
    // The list-control form's header, columns and rows.
    void ShapeListForm();

    record_frame::RecordPaneSpec m_spec;
    PropertyPageBase* m_page = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    int m_totalPages = 0;
    int m_currentPage = 1;
    int m_pageSize = record_frame::kDefaultPageSize;
};

// Runs the incremental download of the change marks on the pane's worker.
void StartSmartDownload(RecordPaneBase& pane);
