/*
 * Fills and edits the rights grid in two stages. A list worker first gives the grid its reader
 * rows, layout and schedule choices, then lists the groups; selecting one group lays its rights
 * over those rows. Edits stay in the grid cells until a save turns the changed rows into writes
 * and hands them to a worker. Workers reach the widgets through RunOnUiThread. Readers must come
 * before the layout, which is sized by the row count, and the layout before the schedule choices,
 * which are written into its column descriptions.
 */
#include "access/personnel/group/GroupSite.h"

#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/group/GroupDialogs.h"
#include "access/service/AcServer.h"
#include "access/service/ServiceTypes.h"
#include "controller/ControllerData.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>

#include <set>

using namespace record_frame;
using namespace group_rights;

namespace {

constexpr unsigned kErrorBoxStyle = MB_ICONERROR;
constexpr int kPageSizeCap = 10000;

TextRef SitePaneText(unsigned id) { return {1, kPaneSection, id}; }

// A service list's rows collected into a vector on the worker.
template <class Row>
int CollectRow(void* context, Row& row)
{
    // The cast is unchecked, so the context must point to a vector of exactly this Row type.
    // Callers pass a local vector that is still alive when the list call returns.
    static_cast<std::vector<Row>*>(context)->push_back(row);
    return 0;
}

// The lines of a list step that failed: the error text, then "stopped" or the step's own text.
void StepFailed(StatusSink& sink, int code, unsigned failedText)
{
    sink.line({{}, {}, code, kRed});
    sink.line(code == kStopped ? StatusLine{kStoppedText, {}, 0, kRed} : StatusLine{SitePaneText(failedText), {}, 0, kRed});
}

// Passes lines on but keeps what is already in the report pane (the grid's list lines stay above
// the groups' lines).
class KeepLinesSink : public StatusSink {
public:
    explicit KeepLinesSink(StatusSink& inner) : m_inner(inner) {}
    // The list worker has already called toTop on the inner sink once, ahead of the grid's lists;
    // passing on a second call would disturb the lines written since.
    void toTop() override {}
    void line(const StatusLine& line) override { m_inner.line(line); }
    void operatorLog(const TextRef& text, const QString& name) override { m_inner.operatorLog(text, name); }

private:
    // Only a reference is held, so the wrapped sink must outlive this object; the list worker
    // creates it on its own stack for the length of one listing.
    StatusSink& m_inner;
};

RecordPaneSpec GroupPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = kPaneSection;
    spec.menuSection = CAcDockEmployeesPane::kMenuSection;
    spec.helpTopic = CAcDockEmployeesPane::kHelpTopic;
    spec.rootText = SitePaneText(1);
    spec.recordImage = CAcDockEmployeesPane::kGroupImage;
    spec.newRecordText = SitePaneText(2);
    spec.logRemoved = CAcDockEmployeesPane::kLogRemoved;
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {RecordPaneBase::kCmdAdd, "Add Group"},
                 {RecordPaneBase::kCmdDelete, "Delete Group"},
                 {0, ""},
                 {CAcDockEmployeesPane::kCmdCopyRights, "Copy Rights"},
                 {CAcDockEmployeesPane::kCmdPasteRights, "Paste Rights"},
                 {0, ""},
                 {RecordPaneBase::kCmdDownloadSetup, "Download Setup"}};
    spec.leadingButtons = {{CAcDockEmployeesPane::kCmdFilter, CAcDockEmployeesPane::kFilterPicture}};
    spec.paged = true;
    spec.pagedKeepsCommands = true;
    spec.pageSize = {QStringLiteral("AcEmployeesEdit"), kPageSizeCap, kPageSizeCap};
    spec.separatorAfterLeading = true;
    spec.separatorAfterStop = false;
    spec.hasDownloadSetup = true;
    return spec;
}

PropertyPageSpec GroupPageSpec()
{
    // Only the name row has a help topic of its own; every other property ID gives 0.
    return {SaveTextIds(kPaneSection, 35, 36), CAcDockEmployeesProp::kHelpTopic, [](uint32_t id) {
                return id == CAcDockEmployeesProp::kNameProperty ? CAcDockEmployeesProp::kNameHelpTopic : 0u;
            }};
}

GridPageSpec RightsGridSpec()
{
    GridPageSpec spec;
    spec.bands = {{1, kPageSection, 1}, {1, kPageSection, 3}};
    spec.propertyRows = 1;
    const int widths[kColumnCount] = {60, 80, 70, 80, 70, 100, 100};
    // The header texts have consecutive IDs starting at 5, in the order of the Column enum: the
    // reader column takes text 5 and the holiday column, number 6, takes text 11. A column
    // inserted in the middle shifts the texts of those after it.
    for (int column = 0; column < kColumnCount; ++column)
        spec.columns.push_back({{1, kPageSection, unsigned(5 + column)}, widths[column]});
    spec.menuSection = CAcDockEmployeesProp::kMenuSection;
    spec.menu = {{kCmdCopyToPrevious, "Copy to Previous"},
                 {kCmdCopyToNext, "Copy to Next"},
                 {kCmdCopyToAll, "Copy to All"},
                 {CAcDockEmployeesProp::kCmdCopyToAllAccess, "Copy to All Access Reader"}};
    spec.gridHeaderTopic = CAcDockEmployeesProp::kHelpTopic;
    spec.gridRowTopic = CAcDockEmployeesProp::kRowHelpTopic;
    return spec;
}

} // namespace

// ---- pane ----

// Paste: the selection from its last group to its first; the copied group itself is left.
class CAcDockEmployeesPane::PasteTarget : public CommandWalkTarget {
public:
    static constexpr int kSameGroup = 1;

    // The walk works on copies of the group records, taken when the command started, so the worker
    // never needs the tree items.
    int count() const override { return int(groups.size()); }
    QString name(int index) const override { return groups[size_t(index)].EmployeesName; }
    int run(int index) override
    {
        const int target = groups[size_t(index)].EmployeesID;
        // The copied group may be part of the selection. It is answered here without a service
        // call, and after() recognises the result.
        if (target == copied)
            return kSameGroup;
        CAcServer server(stop);
        return server.EmployeesCopy(copied, target);
    }
    bool after(int index, int result, StatusSink& sink) override
    {
        // Returns true only for the skipped group, having written its own green line; for other
        // results it writes nothing and returns false.
        if (result != kSameGroup)
            return false;
        sink.line({SitePaneText(66), name(index), 0, kGreen});
        return true;
    }
    // One group: the page shows the rights it now has before the closing line.
    void succeeded() override
    {
        // The pointer is set only when a single group was selected, because only then does the
        // page show the rights that were just replaced.
        if (reloadPage != nullptr)
            reloadPage->ReselectPageFromWorker();
    }

    std::vector<CEmployeesData> groups;
    // -1 stands for no group, the same value the pane holds before the first copy.
    int copied = -1;
    std::atomic<int>* stop = nullptr;
    CAcDockEmployeesPane* reloadPage = nullptr;
};

CAcDockEmployeesPane::CAcDockEmployeesPane() : RecordPane(GroupPaneSpec())
{
    AddCommand(kCmdFilter, [this] { OnFilter(); });
    AddUpdate(kCmdFilter, [](CCmdUI& ui) { ui.Enable(1); });
    AddCommand(kCmdCopyRights, [this] { OnCopyRights(); });
    AddUpdate(kCmdCopyRights, [this](CCmdUI& ui) { ui.Enable(CopyEnabled() ? 1 : 0); });
    AddCommand(kCmdPasteRights, [this] { OnPasteRights(); });
    AddUpdate(kCmdPasteRights, [this](CCmdUI& ui) { ui.Enable(PasteEnabled() ? 1 : 0); });
}

CAcDockEmployeesPane::~CAcDockEmployeesPane() = default;

CEmployeesData CAcDockEmployeesPane::NewRecord(const QString& name) const
{
    CEmployeesData g;
    g.EmployeesName = name;
    return g;
}

// A listed row with ID -1 is no group but carries the paging numbers. For a real group the
// function returns false and leaves current and total untouched.
bool CAcDockEmployeesPane::PageHeader(const CEmployeesData& row, int& current, int& total) const
{
    if (row.EmployeesID != -1)
        return false;
    current = row.Page;
    total = row.PageCount;
    return true;
}

int CAcDockEmployeesPane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CAcServer server(stop);
    // The row function travels as the untyped context of the C-style callback, hence the
    // const_cast. The filter passed is the worker's copy, not m_filter, which the user can change
    // meanwhile.
    return server.EmployeesList(page, pageSize, &ForwardRow<CEmployeesData>, const_cast<RowFn*>(&row), &m_listFilter);
}

int CAcDockEmployeesPane::DeleteRecord(std::atomic<int>* stop, const CEmployeesData& g)
{
    CAcServer server(stop);
    return server.EmployeesDel(g.EmployeesID);
}

// Null when there is no page or it is of another type, so callers have to check the result.
CAcDockEmployeesProp* CAcDockEmployeesPane::GroupPage() const
{
    return dynamic_cast<CAcDockEmployeesProp*>(Page());
}

bool CAcDockEmployeesPane::PageModified() const
{
    return Page() != nullptr && Page()->IsModified() != 0;
}

RecordPaneBase::WorkerBody CAcDockEmployeesPane::MakeListWorker()
{
    // Copied while the worker is being made, not while it runs, so a filter taken during a listing
    // cannot change the one in use.
    m_listFilter = m_filter;
    WorkerBody groups = RecordPane::MakeListWorker();
    std::atomic<int>* stop = Slot().stopFlag();
    return [this, groups, stop](StatusSink& sink) {
        sink.toTop();
        // When a grid list failed or was stopped, its red lines are already written and the groups
        // are not listed at all.
        if (!LoadGridLists(stop, sink))
            return;
        KeepLinesSink keep(sink);
        groups(keep);
    };
}

// Each bit is set only after its step succeeded, so a later listing resumes where this one ended.
// If the week list fails, the bits stand at 0x01 | 0x02 = 0x03, and the next run skips readers and
// layout and starts again at the weeks. Without a page there is nothing to fill, and true lets the
// groups be listed anyway.
bool CAcDockEmployeesPane::LoadGridLists(std::atomic<int>* stop, StatusSink& sink)
{
    CAcDockEmployeesProp* page = GroupPage();
    if (page == nullptr)
        return true;
    // Before each list it reads: waits while the Stop question is up, and ends on a stop.
    const auto stoppedBefore = [&] {
        if (!StopAsked(*stop))
            return false;
        sink.line({kStoppedText, {}, 0, kRed});
        return true;
    };
    if (!(m_loadedLists & kReadersLoaded)) {
        if (stoppedBefore())
            return false;
        // The rows are emptied before every attempt to read the readers, so a repeated attempt
        // cannot add them twice.
        RunOnUiThread(this, [page] { page->ClearReaderRows(); });
        sink.line({SitePaneText(22), {}, 0, kBlack});
        std::vector<CReaderData> readers;
        const int r = CAcServer(stop).ReaderList(&CollectRow<CReaderData>, &readers);
        if (r < 0) {
            StepFailed(sink, r, 24);
            return false;
        }
        // The lambda refers to the local vector, so it has to have run before this block ends. The
        // same holds for the choices further down.
        RunOnUiThread(this, [page, &readers] { page->AppendReaderRows(readers); });
        sink.line({SitePaneText(23), {}, 0, kBlack});
        m_loadedLists |= kReadersLoaded;
    }
    // No stop check is made here, since this step reads nothing from the service. It needs the
    // final number of reader rows, and it has to precede the schedule steps, whose choices go into
    // the grid type it sets.
    if (!(m_loadedLists & kLayoutBuilt)) {
        RunOnUiThread(this, [page] { page->BuildGridLayout(); });
        m_loadedLists |= kLayoutBuilt;
    }
    struct ScheduleStep {
        int bit, column;
        unsigned loading, loaded, failed;
    };
    // Each entry names the bit to set, the grid column to fill and the pane texts for loading,
    // loaded and failed.
    const ScheduleStep steps[] = {{kWeeksLoaded, kWeek, 26, 27, 28}, {kHolidaysLoaded, kHoliday, 29, 30, 31}};
    for (const ScheduleStep& step : steps) {
        if (m_loadedLists & step.bit)
            continue;
        if (stoppedBefore())
            return false;
        sink.line({SitePaneText(step.loading), {}, 0, kBlack});
        std::vector<std::pair<QString, uint32_t>> choices;
        int r = 0;
        // Weeks and holidays arrive as different row types; both are reduced to pairs of name and
        // ID so that the rest of the step is shared. The ID becomes the cell's data word.
        if (step.column == kWeek) {
            std::vector<CWeekData> weeks;
            r = CAcServer(stop).WeekScheduleList(&CollectRow<CWeekData>, &weeks, 0);
            for (const CWeekData& w : weeks)
                choices.emplace_back(w.WeekName, uint32_t(w.WeekID));
        } else {
            std::vector<CHolidayData> holidays;
            r = CAcServer(stop).HolidayScheduleList(&CollectRow<CHolidayData>, &holidays, 0);
            for (const CHolidayData& h : holidays)
                choices.emplace_back(h.HolidayName, uint32_t(h.HolidayID));
        }
        // Only a negative result is a failure, and rows collected before it are then dropped. A
        // result of 0 or more sets the bit even if no schedule came, leaving the column without
        // choices.
        if (r < 0) {
            StepFailed(sink, r, step.failed);
            return false;
        }
        RunOnUiThread(this, [page, &step, &choices] { page->SetScheduleChoices(step.column, choices); });
        sink.line({SitePaneText(step.loaded), {}, 0, kBlack});
        m_loadedLists |= step.bit;
    }
    return true;
}

void CAcDockEmployeesPane::OnFilter()
{
    CAcDlgGroupFilter dialog(this, m_filter.Name);
    if (dialog.exec() == QDialog::Accepted)
        TakeFilter(dialog.FilterText(), dialog.ModifiedMask());
}

bool CAcDockEmployeesPane::TakeFilter(const QString& text, uint32_t modifiedMask)
{
    if (modifiedMask == 0)
        return false;
    m_filter.Name = text;
    // The filter has to be in place before this call, because a list worker copies m_filter when
    // it is made.
    GoToPage(0);
    return true;
}

bool CAcDockEmployeesPane::CopyEnabled() const
{
    // The count is tested first, so Selection().front() is reached only with one item selected. A
    // new group is excluded because it has no stored ID to copy from, and a modified page because
    // its shown rights differ from the stored ones.
    return SelectedCount() == 1 && !PageModified() && !IsNewItem(Selection().front());
}

bool CAcDockEmployeesPane::PasteEnabled() const
{
    // Several targets are allowed, but one built-in group among them blocks the whole paste.
    // Unsaved edits block it too.
    return m_copiedGroup != -1 && SelectedCount() > 0 && !m_builtInSelected && !PageModified();
}

void CAcDockEmployeesPane::OnCopyRights()
{
    if (!CopyEnabled())
        return;
    // Only the ID is remembered, not the rights. A paste therefore transfers what the service
    // holds for that group at that time, including changes saved after the copy.
    if (const CEmployeesData* group = RecordOf(Selection().front()))
        m_copiedGroup = group->EmployeesID;
}

void CAcDockEmployeesPane::OnPasteRights()
{
    if (!PasteEnabled())
        return;
    // Shared ownership keeps the target alive for the worker after this function has returned.
    auto target = std::make_shared<PasteTarget>();
    target->copied = m_copiedGroup;
    target->stop = Slot().stopFlag();
    // Walks the selection backwards: with A, B and C selected, the order is C, B, A. Items without
    // a record are passed over.
    for (auto it = Selection().rbegin(); it != Selection().rend(); ++it)
        if (const CEmployeesData* group = RecordOf(*it))
            target->groups.push_back(*group);
    TextIds ids;
    ids.section = kPaneSection;
    ids.begin = 67;
    ids.done = 68;
    ids.anyFailed = 69;
    ids.itemFailed = 70;
    ids.itemDone = 71;
    ids.logChanged = kLogPasted;
    if (SelectedCount() == 1)
        target->reloadPage = this;
    StartSinkWorker([target, ids](StatusSink& sink) { runCommandWalk(ids, *target->stop, sink, *target); });
}

// ---- page ----

CAcDockEmployeesProp::CAcDockEmployeesProp() : GridPage(GroupPageSpec(), RightsGridSpec()) {}

CAcDockEmployeesProp::~CAcDockEmployeesProp() = default;

int CAcDockEmployeesProp::InitPropList()
{
    GridPage::InitPropList();
    // The name row is created once; a repeated call finds the pointer set and adds no second one.
    if (m_name == nullptr) {
        m_name = new CNameProperty(LangText(1, kPageSection, 2), kNameProperty, kNameMaxLength);
        PropList().AddProperty(m_name);
    }
    return 0;
}

// Row keys and pending edits refer to rows by number, so they have to go together with the rows;
// otherwise they would point at whichever readers are listed next.
void CAcDockEmployeesProp::ClearReaderRows()
{
    ListView()->DeleteAllItems();
    ClearRowKeys();
    DropPendingEdits();
}

void CAcDockEmployeesProp::AppendReaderRows(const std::vector<CReaderData>& readers)
{
    ListView()->setUpdatesEnabled(false);
    for (const CReaderData& reader : readers) {
        const QStringList texts = ReaderTexts(reader);
        const int row = ListView()->InsertItem(RowCount(), texts.front());
        // Leaves the loop rather than the function, so that updates of the list view are switched
        // on again below.
        if (row < 0)
            break;
        for (int column = 1; column < texts.size(); ++column)
            ListView()->SetItemText(row, column, texts[column]);
        // The key ties the row to its reader: ChangeItem later finds the row for a right through
        // RowOfKey.
        SetRowKey(row, reader.ReaderID);
    }
    ListView()->setUpdatesEnabled(true);
}

// Copies the four reader texts from the list view into the grid's cells, as original and as
// current value alike, so that these columns do not count as changed. Right and schedule cells are
// filled later, when a group is shown.
void CAcDockEmployeesProp::BuildGridLayout()
{
    GridTypeBig grid = RightsGridType(RowCount());
    Grid().SetGridType(grid);
    auto& cells = Grid().Cells();
    for (int row = 0; row < RowCount(); ++row)
        for (int column = kReader; column <= kDoor; ++column) {
            const QVariant text(ListView()->GetItemText(row, column));
            cells.SetItemOrgValue(row, column, text);
            cells.SetItemValue(row, column, text);
        }
}

void CAcDockEmployeesProp::SetScheduleChoices(int column, const std::vector<std::pair<QString, uint32_t>>& choices)
{
    // Changes the grid's own column description in place, so the grid type must have been set
    // before. A column outside it is ignored.
    auto& lines = Grid().GetGridtype().m_lines;
    if (column < 0 || size_t(column) >= lines.size())
        return;
    GridLineTypeBig& line = lines[size_t(column)];
    line.m_optionTexts.clear();
    line.m_optionData.clear();
    for (const auto& [text, id] : choices)
        line.AddOption(text, id);
}

// Shows the selection by copying the group's stored state into the cells. The rights are read
// right here rather than on a worker, under a wait cursor. Rows and choices must already be
// present, as this only fills cells of existing rows.
int CAcDockEmployeesProp::ChangeItem()
{
    CAcDockEmployeesPane* pane = GroupPane();
    if (pane == nullptr || !pane->IsBuilt() || m_name == nullptr)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A destructor restores the cursor, so each of the returns below is covered.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    std::deque<QTreeWidgetItem*> queue = pane->SelectedRecordItems();
    bool builtIn = false;
    for (QTreeWidgetItem* item : queue) {
        const int id = pane->RecordOf(item)->EmployeesID;
        // One built-in group is enough: selecting groups 1 and 5 sets the flag, and the pane then
        // refuses to delete or paste for both.
        builtIn = builtIn || id == 0 || id == 1;
    }
    pane->SetBuiltInSelected(builtIn);
    const int count = int(queue.size());
    // The count and the record are taken before the queue is moved into the pane below.
    const CEmployeesData group = count == 1 ? *pane->RecordOf(queue.front()) : CEmployeesData();
    pane->SetSelection(std::move(queue));
    DropPendingEdits();
    if (count != 1) {
        m_loaded = false;
        ShowGrids(false);
        return 1;
    }

    const PropVariant name = PropVariant::Bstr(group.EmployeesName);
    LoadRow(m_name, &name, false, true, !builtIn);
    const bool isNew = group.EmployeesID == -1;
    m_name->ToggleModify(isNew);  // a new group's name is checked like a typed one

    auto& cells = Grid().Cells();
    std::set<int> rowsWithRights;
    if (!isNew) {
        std::vector<CEmployeesReaderData> rights;
        const int r = CAcServer().EmployeesReaderList(group.EmployeesID, &CollectRow<CEmployeesReaderData>, &rights);
        // The old cells may still belong to another group. Clearing m_loaded and the pane's
        // selection keeps OnSave and the grid menu from acting on them.
        if (r < 0) {
            ReportLine(LangText(1, kPaneSection, 60) + HarbixGetErrorMessage(r) + LangText(1, kPaneSection, 61), kReportFailure);
            PropList().viewport()->update();
            m_loaded = false;
            pane->SetSelection({});
            return -1;
        }
        for (const CEmployeesReaderData& right : rights) {
            const int row = RowOfKey(right.ReaderID);
            if (row < 0)
                continue;  // a reader added since the pane listed them: kept as it is
            rowsWithRights.insert(row);
            LoadRight(cells, row, right, builtIn);
        }
    }
    // The service reports only existing rights, so the remaining rows have to be reset or they
    // would keep the previous group's cells. With five readers and rights in rows 1 and 3, rows 0,
    // 2 and 4 are set to "no right" here.
    for (int row = 0; row < RowCount(); ++row)
        if (rowsWithRights.count(row) == 0)
            LoadNoRight(cells, row, builtIn);
    // The marks are settled after all cells are written, so that an existing group starts without
    // changes while a new one counts as entirely changed.
    if (isNew)
        MarkAllModified();
    else
        ClearModify();
    m_loaded = true;
    m_stored = group;
    ShowGrids(true);
    ListView()->viewport()->update();
    return 0;
}

void CAcDockEmployeesProp::OnGridEndEdit(int row, int column)
{
    // The rules run before the base handler because they can restore, lock or mark the schedule
    // cells, and RowModified judges the row by those cells. One edit can thus alter neighbouring
    // cells, which is why the view is repainted.
    RightCellEdited(Grid().Cells(), row, column);
    ListView()->viewport()->update();
    GridPage::OnGridEndEdit(row, column);
}

bool CAcDockEmployeesProp::RowModified(int row) const
{
    return RightRowModified(Grid().Cells(), row);
}

bool CAcDockEmployeesProp::MenuAllowed() const
{
    return m_loaded && GroupPane() != nullptr && !GroupPane()->BuiltInSelected();
}

bool CAcDockEmployeesProp::GridCommandEnabled(unsigned command) const
{
    if (command == kCmdCopyToAllAccess)
        return RowCount() > 1 && MenuRow() >= 0 && MenuRow() < RowCount() && IsGranted(Grid().Cells(), MenuRow());
    return GridPage::GridCommandEnabled(command);
}

void CAcDockEmployeesProp::OnGridCommand(unsigned command)
{
    if (command != kCmdCopyToAllAccess) {
        GridPage::OnGridCommand(command);
        return;
    }
    if (!GridCommandEnabled(command))
        return;
    auto& cells = Grid().Cells();
    // Only rows that already have access take the schedules. With rows 0 and 2 granted, row 1 not,
    // and the menu opened on row 0, only row 2 is written. Each written cell passes through
    // OnGridEndEdit as if it had been typed.
    for (int row = 0; row < RowCount(); ++row)
        if (row != MenuRow() && IsGranted(cells, row))
            CopySchedules(cells, MenuRow(), row, [this](int r, int c) { OnGridEndEdit(r, c); });
}

void CAcDockEmployeesProp::CopyRow(int from, int to)
{
    CopyRight(Grid().Cells(), from, to, [this](int r, int c) { OnGridEndEdit(r, c); });
}

// Everything the save needs is gathered from the widgets first and given to the worker by value.
// The grid's marks are cleared only after the group has been stored.
void CAcDockEmployeesProp::OnSave()
{
    CAcDockEmployeesPane* pane = GroupPane();
    if (pane == nullptr || !m_loaded || pane->BuiltInSelected() || pane->Selection().empty())
        return;
    // Finishes an edit still open in a cell, so its value is part of the save; if that does not
    // succeed, nothing is saved.
    if (!EndEdit())
        return;
    CEmployeesData edited = m_stored;
    edited.ChangeMask = 0;
    edited.ErrorFlags = 0;
    // A new group's name was marked modified when it was shown, so it is checked and sent even if
    // the user left it alone.
    if (m_name->IsModified()) {
        edited.EmployeesName = m_name->GetValue().ToString();
        edited.ChangeMask |= GroupChange::Name;
        // Trimming serves the test only: a name of three blanks is refused, while " A " is passed
        // on with its blanks.
        if (edited.EmployeesName.trimmed().isEmpty())
            edited.ErrorFlags = InvalidField::EmptyName;
    }
    if (edited.ErrorFlags != 0) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, edited.ErrorFlags), kErrorBoxStyle);
        return;
    }
    const std::vector<RightWrite> writes = PlanRightWrites(Grid().Cells(), ChangedRows().Rows());
    QTreeWidgetItem* item = pane->Selection().front();
    // Taken from the pane's record, so a failure shows the name from before the edit.
    const QString failedName = pane->ItemText(*pane->RecordOf(item));
    // The lambda is mutable because SaveGroup puts the new EmployeesID into the worker's own copy
    // of the group.
    pane->StartSinkWorker([this, pane, item, edited, writes, failedName](StatusSink& sink) mutable {
        uint32_t refused = 0;
        const int r = SaveGroup(sink, edited, writes, failedName, refused, [&] {
            RunOnUiThread(this, [&] {
                // By now the copy carries its ID, so a group that was new is stored in the list
                // and the page with a real ID instead of -1.
                pane->StoreRecord(item, edited);
                ShowSavedGroup(edited);
            });
        });
        // SaveGroup writes no line for a refused name, so this box is the only notice the user
        // gets.
        if (r == kRefusedRecord)
            RunOnUiThread(this, [refused] { ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, refused), kErrorBoxStyle); });
    });
}

void CAcDockEmployeesProp::ShowSavedGroup(const CEmployeesData& saved)
{
    // The saved state becomes the base of the next save, without the flags of this one. For a new
    // group this also ends ShowsOneNewRecord, as the ID is no longer -1.
    m_stored = saved;
    m_stored.ChangeMask = 0;
    m_stored.ErrorFlags = 0;
    OnCommitModified();
}

bool CAcDockEmployeesProp::ShowsOneNewRecord() const
{
    return m_loaded && m_stored.EmployeesID == -1;
}

void CAcDockEmployeesProp::SetPendingRemoval()
{
    // The page shows one group at a time, so the first selected item is the one meant.
    if (CAcDockEmployeesPane* pane = GroupPane(); pane != nullptr && !pane->Selection().empty())
        pane->SetPendingRemoval(pane->Selection().front());
}

void CAcDockEmployeesProp::RemovePending()
{
    if (CAcDockEmployeesPane* pane = GroupPane())
        pane->RemovePending();
}

#include "moc_GroupSite.cpp"
