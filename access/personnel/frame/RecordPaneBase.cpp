/*
 * Runs the list side of a record site: commands, tool bar, menu, paging, selection, and the
 * loading and deleting of records. A load clears the tree on the user-interface thread and starts
 * a worker whose rows arrive back there; a delete hands the worker a copy of the selection and
 * takes each result back through the FromWorker methods. Items, records and selection are
 * therefore touched on the user-interface thread alone, and an item must leave the selection and
 * the record map before it is deleted. When a page is linked, it is asked before its records are
 * replaced.
 */
#include "access/personnel/frame/RecordPaneBase.h"

#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/PropertyPageBase.h"
#include "core/Language.h"
#include "core/Paging.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/ExMessageBox.h"
#include "ui/TextFit.h"
#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_set>

using namespace record_frame;

namespace {

constexpr int kRefreshPicture = 451;
constexpr int kPagedBarMinWidth = 100;
constexpr unsigned kDeleteBoxStyle = MB_YESNO | MB_ICONQUESTION;
constexpr int kRowPadding = 3;

// The rows of the list-control form: the font's height plus three pixels, with grid lines.
class ListRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width stays the base delegate's; a font 16 pixels high gives a row of 19.
        size.setHeight(option.fontMetrics.height() + kRowPadding);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        // Cells draw their bottom and right edges only, so neighbours share one line instead of
        // doubling it.
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

// The base is initialised before m_spec, so the stop command is read from spec while it is still
// whole; the move comes afterwards.
RecordPaneBase::RecordPaneBase(RecordPaneSpec spec)
    : CListPaneShell(spec.paged && !spec.pagedKeepsCommands ? kCmdPagedStop : kCmdStop), m_spec(std::move(spec))
{
    if (m_spec.paged)
        m_pageSize = m_spec.pageSize.read();
    AddCommands();
    if (m_spec.paged)
        AddPagingCommands();
}

// RecordPane's destructor ends the worker too, because the walks call its virtual methods and fill
// its record map, and both are gone by the time this one runs.
RecordPaneBase::~RecordPaneBase()
{
    // The worker may still be calling the pane.
    EndWorker();
}

unsigned RecordPaneBase::RefreshCommand() const
{
    // Refresh follows the stop command chosen in the constructor, so a paged pane with
    // pagedKeepsCommands uses the same pair as an unpaged one.
    return StopCommand() == kCmdPagedStop ? kCmdPagedRefresh : kCmdRefresh;
}

TextIds RecordPaneBase::ListTexts() const
{
    // Texts given in the spec win when their section is set; otherwise they are derived from the
    // pane's own section.
    return m_spec.listTexts.section ? m_spec.listTexts : ListTextIds(m_spec.section);
}

TextIds RecordPaneBase::DeleteTexts() const
{
    return m_spec.deleteTexts.section ? m_spec.deleteTexts : DeleteTextIds(m_spec.section, m_spec.logRemoved);
}

QString RecordPaneBase::TextOf(const TextRef& text)
{
    // A negative type means the pane has no such text and gives an empty string. AddCommands and
    // DeleteSelection test the same sign to leave out the Add command or the question.
    QString s;
    if (text.type >= 0)
        s = LangText(text.type, text.mainId, text.stringId);
    return s;
}

void RecordPaneBase::AddCommands()
{
    AddCommand(RefreshCommand(), [this] { Refresh(); });
    AddUpdate(RefreshCommand(), [](CCmdUI& ui) { ui.Enable(1); });
    if (m_spec.newRecordText.type >= 0) {
        AddCommand(AddCommandId(), [this] { AddRecord(); });
        AddUpdate(AddCommandId(), [](CCmdUI& ui) { ui.Enable(1); });
    }
    if (m_spec.deleteCommand) {
        AddCommand(DeleteCommandId(), [this] { DeleteSelection(); });
        AddUpdate(DeleteCommandId(), [this](CCmdUI& ui) { ui.Enable(DeleteEnabled() ? 1 : 0); });
    }
    if (m_spec.hasDownloadSetup) {
        AddCommand(kCmdDownloadSetup, [this] { StartDownloadSetup(); });
        AddUpdate(kCmdDownloadSetup, [this](CCmdUI& ui) {
            const CVersionControl* version = GetVersionControl();
            // Without version control the pane counts as not being in expert mode, and without a
            // page as having no unsaved edits.
            const DownloadSetupState state =
                downloadSetupUpdate(m_spec.downloadForm, version && version->m_bExpertMode != 0, false,
                                    m_page && m_page->IsModified() != 0, g_user.HasRight(int(kRightDownload)) != 0);
            ui.Enable(state.enabled ? 1 : 0);
        });
    }
}

void RecordPaneBase::StartDownloadSetup()
{
    StartSmartDownload(*this);
}

void RecordPaneBase::AddPagingCommands()
{
    // Pages count from 0, and -1 asks the service for the last one. That -1 stays in m_currentPage
    // until the list's header record arrives and SetPageInfo puts the real number there.
    for (unsigned command : {kCmdFirstPage, kCmdPrevPage, kCmdNextPage, kCmdLastPage, kCmdGoPage}) {
        AddCommand(command, [this, command] {
            switch (command) {
            case kCmdFirstPage:
                GoToPage(0);
                break;
            case kCmdPrevPage:
                GoToPage(m_currentPage - 1);
                break;
            case kCmdNextPage:
                GoToPage(m_currentPage + 1);
                break;
            case kCmdLastPage:
                GoToPage(-1);
                break;
            default:
                GoToPage(TypedPageNumber(PageBoxText()));
                break;
            }
        });
        AddUpdate(command, [this](CCmdUI& ui) { ui.Enable(PagingCommandEnabled(ui.Id()) ? 1 : 0); });
    }
    AddCommand(kCmdPageSize, [this] { AskPageSize(); });
    AddUpdate(kCmdPageSize, [](CCmdUI& ui) { ui.Enable(1); });
    AddUpdate(kCmdPageBox, [](CCmdUI& ui) { ui.Enable(1); });
}

bool RecordPaneBase::PagingCommandEnabled(unsigned command) const
{
    const PagingCommands paging = pagingEnabled(m_currentPage, m_totalPages);
    switch (command) {
    case kCmdFirstPage:
    case kCmdPrevPage:
        return paging.first;
    case kCmdNextPage:
    case kCmdLastPage:
        return paging.next;
    case kCmdGoPage:
        return paging.go;
    default:
        return true;
    }
}

CPaneBarBase* RecordPaneBase::MakeToolBar()
{
    if (!m_spec.paged)
        return CListPaneShell::MakeToolBar();
    auto* bar = new CExPaneToolBar(this);
    bar->SetToolTipSection(ToolTipSection());
    bar->SetOwner(this);
    // A bar that cannot be created is deleted here, since the caller gets only the null pointer.
    if (!bar->Create(this, QRect(0, 0, 65535, 65535), 1)) {
        delete bar;
        return nullptr;
    }
    for (const ToolButton& button : m_spec.leadingButtons)
        bar->AddButton(button.picture, 0, button.command, 0);
    if (m_spec.separatorAfterLeading && !m_spec.leadingButtons.empty())
        bar->AddSeparator();
    AddRefreshStopAndPaging(*bar, RefreshCommand(), StopCommand(), m_spec.separatorAfterStop);
    bar->SetMinWidth(kPagedBarMinWidth);
    bar->KeepInfoWhole(true);
    return bar;
}

void RecordPaneBase::AddToolButtons(CPaneToolBar& bar)
{
    // With two leading buttons at positions 0 and 1, Refresh and the separator are both given
    // position 2, and Stop gets 3.
    int position = 0;
    for (const ToolButton& button : m_spec.leadingButtons)
        bar.AddButton(position++, button.picture, 0, button.command, 0);
    bar.AddButton(position, kRefreshPicture, 0, RefreshCommand(), 0);
    bar.AddSeparator(position++);
    bar.AddButton(position, kStopPicture, 0, StopCommand(), 0);
}

int RecordPaneBase::ToolBarHeight(int width)
{
    // The type of the bar tells whether MakeToolBar built the paged one, whose height depends on
    // how its parts fit the width.
    if (auto* paged = dynamic_cast<CExPaneToolBar*>(&Bar()))
        return paged->Relayout(width);
    return CListPaneShell::ToolBarHeight(width);
}

void RecordPaneBase::FillMenu(QMenu& menu) const
{
    std::vector<unsigned> commands;
    for (const MenuEntry& entry : m_spec.menu)
        commands.push_back(entry.command);
    const CVersionControl* version = GetVersionControl();
    if (m_spec.hasDownloadSetup && version && version->m_bExpertMode == 0)
        removeDownloadSetup(commands, m_spec.downloadForm);
    FilterMenu(commands);
    // Captions are matched by walking the spec's menu forward only, which relies on the filters
    // keeping the order of the commands. From A, separator, B, C with B filtered out, the walk for
    // C steps over the separator and B.
    size_t next = 0;
    for (unsigned command : commands) {
        if (command == kMenuSeparator) {
            menu.addSeparator();
            continue;
        }
        while (next < m_spec.menu.size() && m_spec.menu[next].command != command)
            ++next;
        const char* caption = next < m_spec.menu.size() ? m_spec.menu[next].caption : "";
        menu.addAction(QString::fromUtf8(caption))->setData(command);
    }
}

// ---- wiring ----

void RecordPaneBase::SetPage(PropertyPageBase* page)
{
    m_page = page;
    SetPageShell(page);
}

void RecordPaneBase::SetPeer(IAcSitePane* peer)
{
    // A peer of another kind is ignored and leaves the present page linked.
    if (auto* page = dynamic_cast<PropertyPageBase*>(peer))
        SetPage(page);
}

int RecordPaneBase::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    const CMultiTree* list = TreeWidget();
    if (!IsListForm() || !IsWithin(&target, list))
        return CListPaneShell::ContextHelpTopic(target, e);
    if (!IsHelpPress(e))
        return kNoHelpTopic;
    // The press may have landed on a child widget, so its position goes through global coordinates
    // to reach the viewport's, which itemAt expects.
    const QPoint at = list->viewport()->mapFromGlobal(static_cast<const QMouseEvent&>(e).globalPosition().toPoint());
    // The header lies inside the list but outside its viewport, so a press there gets the pane's
    // topic, as does one on the empty space below the rows.
    const bool onRow = IsWithin(&target, list->viewport()) && list->itemAt(at) != nullptr;
    return int(onRow && m_spec.listRowHelpTopic != 0 ? m_spec.listRowHelpTopic : m_spec.helpTopic);
}

void RecordPaneBase::StartFirstLoad()
{
    if (BuildShell() < 0)
        return;
    // The columns must exist before the first rows arrive with one text per column.
    if (IsListForm())
        ShapeListForm();
    LoadList();
}

void RecordPaneBase::ShapeListForm()
{
    CMultiTree& list = Tree();
    list.setColumnCount(int(m_spec.columns.size()));
    QStringList titles;
    for (const ListColumn& column : m_spec.columns)
        titles << TextOf(column.title);
    list.setHeaderLabels(titles);
    list.setHeaderHidden(false);
    list.header()->setFont(list.font());
    list.header()->setStretchLastSection(false);
    for (int i = 0; i < int(m_spec.columns.size()); ++i)
        SetFittedColumnWidth(&list, i, m_spec.columns[size_t(i)].width);
    list.setRootIsDecorated(false);
    list.setIndentation(0);
    list.setItemsExpandable(false);
    list.setAllColumnsShowFocus(true);
    // Uniform heights let Qt measure one row for all of them, which fits because ListRowDelegate
    // derives the height from the font and not from the content.
    list.setUniformRowHeights(true);
    if (!list.itemDelegate() || !dynamic_cast<ListRowDelegate*>(list.itemDelegate()))
        list.setItemDelegate(new ListRowDelegate(&list));
}

std::deque<QTreeWidgetItem*> RecordPaneBase::SelectedRecordItems() const
{
    std::deque<QTreeWidgetItem*> items;
    if (!IsBuilt())
        return items;
    auto& tree = const_cast<RecordPaneBase*>(this)->Tree();
    // Going through the visible items gives the selection in the order shown on screen. The root
    // item of the tree form drops out because it has no record.
    for (QTreeWidgetItem* item : tree.VisibleItems())
        if (tree.IsSelected(item) && HasRecord(item))
            items.push_back(item);
    return items;
}

int RecordPaneBase::OnTreeNotify(CMultiTree* tree, int code)
{
    // With a page, the shell handles the notification. Without one there are no edits to ask
    // about, so the pane only records the new selection and returns 0, which blocks nothing.
    if (m_page)
        return CListPaneShell::OnTreeNotify(tree, code);
    if (code == kNotifySelChanged)
        SetSelection(SelectedRecordItems());
    return 0;
}

ReportSink RecordPaneBase::SiteSink()
{
    return ReportSink(this, std::function<CDockReportPane*()>([this] { return Report(); }));
}

int RecordPaneBase::StartSinkWorker(WorkerBody body)
{
    // The worker's closure shares ownership of the sink, so the sink outlives this call and lasts
    // as long as the body that writes to it.
    auto sink = std::make_shared<ReportSink>(SiteSink());
    return StartWorker([sink, body = std::move(body)] { body(*sink); });
}

void RecordPaneBase::RemoveItemFromWorker(QTreeWidgetItem* item)
{
    RunOnUiThread(this, [this, item] { RemoveItem(item); });
}

void RecordPaneBase::RemoveItemsFromWorker(const std::vector<QTreeWidgetItem*>& items)
{
    // The list is captured by reference, so this depends on RunOnUiThread returning only after the
    // removal has run.
    RunOnUiThread(this, [this, &items] { RemoveItems(items); });
}

void RecordPaneBase::FocusItemFromWorker(QTreeWidgetItem* item)
{
    RunOnUiThread(this, [this, item] { FocusItem(item); });
}

void RecordPaneBase::CommitPageFromWorker()
{
    RunOnUiThread(this, [this] {
        if (m_page)
            m_page->OnCommitModified();
    });
}

void RecordPaneBase::ReselectPageFromWorker()
{
    // Repeating the selection notification makes the page read the selected records again after a
    // walk has changed them.
    RunOnUiThread(this, [this] { OnTreeNotify(&Tree(), kNotifySelChanged); });
}

void RecordPaneBase::ReloadFromWorker(StatusSink& sink)
{
    // LoadList would return at once here because the slot is busy with the calling walk, so the
    // list body runs directly on this worker. It is made on the user-interface thread, after the
    // clearing, because it reads the pane's current page and page size.
    WorkerBody list;
    RunOnUiThread(this, [this, &list] {
        ClearTree();
        list = MakeListWorker();
    });
    if (list)
        list(sink);
    RunOnUiThread(this, [this] {
        if (m_root)
            FocusItem(m_root);
    });
}

// ---- the list ----

void RecordPaneBase::ClearTree()
{
    // Every pointer to an item is dropped, and the records keyed by items are freed, before
    // clear() deletes the items themselves.
    m_pendingRemoval = nullptr;
    m_selection.clear();
    m_selectedCount = 0;
    FreeAllRecords();
    Tree().clear();
    if (IsListForm()) {
        // The invisible root stands in for a root item, so appending and counting rows work alike
        // in both forms.
        m_root = Tree().invisibleRootItem();
        return;
    }
    m_root = new QTreeWidgetItem(&Tree(), {TextOf(m_spec.rootText)});
    m_root->setIcon(0, PaneImage(m_spec.rootImage));
    m_root->setExpanded(true);
}

void RecordPaneBase::LoadList()
{
    if (!IsBuilt() || Slot().busy())
        return;
    // The old rows go first, because the walk appends its rows under the root that ClearTree sets
    // up.
    ClearTree();
    StartSinkWorker(MakeListWorker());
    // Nothing is selected now, also when the list could not start: the root takes the
    // selection, or the list is told it is empty, and the page shows no record.
    if (IsListForm())
        Tree()._SendSelChangeNotify();
    else
        Tree().SetItemState(m_root, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
}

void RecordPaneBase::Refresh()
{
    if (m_page && m_page->OnListNotify(kNotifySelChanging) != 0)
        return;
    LoadList();
}

void RecordPaneBase::GoToPage(int page)
{
    // A page that keeps its edits keeps the page shown too.
    if (m_page && m_page->OnListNotify(kNotifySelChanging) != 0)
        return;
    // The number is set before LoadList because MakeListWorker copies it into the walk.
    m_currentPage = page;
    LoadList();
}

void RecordPaneBase::SetPageInfo(int current, int total)
{
    m_currentPage = current;
    m_totalPages = total;
    if (auto* paged = dynamic_cast<CExPaneToolBar*>(&Bar())) {
        page_box::ShowPage(*paged, current, total);
        // The new page text can change how the bar fits its width, so the children are laid out
        // again.
        LayoutChildren();
    }
}

QString RecordPaneBase::PageBoxText() const
{
    auto* paged = dynamic_cast<CExPaneToolBar*>(&const_cast<RecordPaneBase*>(this)->Bar());
    return paged ? record_frame::PageBoxText(*paged) : QString();
}

void RecordPaneBase::AskPageSize()
{
    CDlgPageNum dialog(this);
    dialog.m_nPageNum = m_pageSize;
    dialog.m_nMaxPageNum = m_spec.pageSize.dialogMax;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new size is stored without a reload; the list takes it up the next time it is loaded.
    m_pageSize = dialog.m_nPageNum;
    m_spec.pageSize.write(m_pageSize);
}

// ---- records ----

void RecordPaneBase::SetSelection(std::deque<QTreeWidgetItem*> selection)
{
    m_selection = std::move(selection);
    m_selectedCount = int(m_selection.size());
    OnSelectionChanged();
}

void RecordPaneBase::RemoveItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The order matters: the item leaves the pending mark and the selection first, then its record
    // is freed by the item's address, then the item is deleted. The pager is recounted last, when
    // the root's child count no longer includes it.
    if (item == m_pendingRemoval)
        m_pendingRemoval = nullptr;
    if (TakeFromSelection(item)) {
        m_selectedCount = int(m_selection.size());
        OnSelectedItemRemoved(item);
    }
    FreeRecord(item);
    delete item;
    RecountPager();
}

void RecordPaneBase::RemoveItems(const std::vector<QTreeWidgetItem*>& items)
{
    CMultiTree& tree = Tree();
    QTreeWidgetItem* caret = tree.currentItem();
    const std::unordered_set<const QTreeWidgetItem*> going(items.begin(), items.end());
    QTreeWidgetItem* nextCaret = nullptr;
    // The caret moves to the nearest remaining row below, then to the nearest above, then to the
    // parent. With rows A, B, C, D and the caret on B, removing B and C picks D; removing B, C and
    // D picks A.
    if (caret && going.count(caret)) {
        QTreeWidgetItem* parent = caret->parent() ? caret->parent() : tree.invisibleRootItem();
        const int at = parent->indexOfChild(caret);
        for (int i = at + 1; i < parent->childCount() && !nextCaret; ++i)
            nextCaret = going.count(parent->child(i)) ? nullptr : parent->child(i);
        for (int i = at - 1; i >= 0 && !nextCaret; --i)
            nextCaret = going.count(parent->child(i)) ? nullptr : parent->child(i);
        if (!nextCaret && parent != tree.invisibleRootItem())
            nextCaret = parent;
        // The focus is taken off before the deletions, so it need not wander from one doomed row
        // to the next.
        tree.SetItemState(caret, 0, TVIS_FOCUSED, false);
    }
    for (QTreeWidgetItem* item : items)
        RemoveItem(item);
    // Only the focus is set, so the row is not selected by this call.
    if (nextCaret)
        tree.SetItemState(nextCaret, TVIS_FOCUSED, TVIS_FOCUSED, false);
}

bool RecordPaneBase::TakeFromSelection(const QTreeWidgetItem* item)
{
    // The walks take their rows from one end of the selection or the other.
    if (!m_selection.empty() && m_selection.back() == item) {
        m_selection.pop_back();
        return true;
    }
    if (!m_selection.empty() && m_selection.front() == item) {
        m_selection.pop_front();
        return true;
    }
    // Other positions cost a search through the whole selection. When the item is not there,
    // RemoveItem leaves the count alone and skips OnSelectedItemRemoved.
    const auto it = std::find(m_selection.begin(), m_selection.end(), item);
    if (it == m_selection.end())
        return false;
    m_selection.erase(it);
    return true;
}

void RecordPaneBase::RecountPager()
{
    if (!m_spec.paged || !m_root)
        return;
    const PagerState now = pagerAfterListChange({m_currentPage, m_totalPages}, m_root->childCount());
    // RemoveItem comes here for each row, so the bar is updated and laid out again only when the
    // numbers really differ.
    if (now != PagerState{m_currentPage, m_totalPages})
        SetPageInfo(now.current, now.total);
}

void RecordPaneBase::RemovePending()
{
    // This relies on ClearTree and RemoveItem resetting the mark together with the item, so that
    // it does not name a deleted one.
    if (QTreeWidgetItem* item = m_pendingRemoval) {
        m_pendingRemoval = nullptr;
        RemoveItem(item);
    }
}

void RecordPaneBase::FocusItem(QTreeWidgetItem* item)
{
    Tree().SetItemState(item, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
}

bool RecordPaneBase::AddRecord()
{
    // The selection is asked to move before anything is appended; a nonzero answer means the
    // present record keeps it, and no item is made.
    if (!IsBuilt() || !m_root || Tree()._SendSelChangingNotify() != 0)
        return false;
    QTreeWidgetItem* item = AppendNewRecord(TextOf(m_spec.newRecordText));
    // If the new item cannot be selected, it is taken out again together with its record.
    if (!Tree().SelectOneItem(item)) {
        RemoveItem(item);
        return false;
    }
    RecountPager();
    return true;
}

void RecordPaneBase::DeleteSelection()
{
    if (m_selectedCount == 0 || m_selection.empty())
        return;
    // A single record that was never saved is unknown to the service, so it is removed here
    // without a question or a worker. The page commits first, so that the edits of the removed
    // record no longer count when it is told of the new selection.
    if (m_selectedCount == 1 && IsNewItem(m_selection.front())) {
        RemoveItem(m_selection.front());
        if (m_page) {
            m_page->OnCommitModified();
            m_page->OnListNotify(kNotifySelChanged);
        }
        return;
    }
    if (m_spec.deleteQuestion.type >= 0) {
        const int answer = ExMessageBox(TextOf(m_spec.deleteQuestion),
                                        m_spec.deleteQuestionStyle ? m_spec.deleteQuestionStyle : kDeleteBoxStyle);
        // OK counts as consent too, because a pane may give its question a box style with other
        // buttons than Yes and No.
        if (answer != IDYES && answer != IDOK)
            return;
    }
    // The delete worker copies the selected items and records when it is made, so a later change
    // of selection does not alter what it deletes.
    StartSinkWorker(MakeDeleteWorker());
}

#include "moc_RecordPaneBase.cpp"
