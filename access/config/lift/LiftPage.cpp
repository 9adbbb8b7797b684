/*
 * Shows the floors one employee may reach as a grid, with a row for each lift controller and a
 * column for each floor, and saves the rows that were changed. SetLiftControllers fills the rows
 * and their keys, and BuildFloorGrid must follow because it sizes the cells to the row count.
 * ChangeItem then loads the selected employee, with LoadRow spreading a FloorMask over the cells;
 * OnSave collects the cells back through RowFloors and hands them to a worker. m_shownCount and
 * m_stored tell whether an employee is shown and which record a save starts from.
 */
#include "access/config/lift/LiftPage.h"

#include "access/config/lift/LiftSave.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>

using namespace record_frame;

namespace {

constexpr int kNameWidth = 90;
constexpr int kFloorWidth = 50;
constexpr uint32_t kDenied = 0;
constexpr uint32_t kAllowed = 1;

QString FloorChoice(uint32_t data) { return LangText(0, 0, data == kAllowed ? 5 : 4); }

PropertyPageSpec LiftPageSpec()
{
    return {SaveTextIds(CAcDockLiftProp::kSection, 0, lift_save::kLogChanged), CAcDockLiftProp::kHelpTopic, {}};
}

GridPageSpec FloorGridSpec()
{
    GridPageSpec spec;
    spec.bands = {{1, CAcDockLiftProp::kSection, 8}};
    spec.propertyRows = 0;
    spec.menuSection = CAcDockLiftProp::kMenuSection;
    spec.menu = {{kCmdCopyToPrevious, "Copy to Previous"},
                 {kCmdCopyToNext, "Copy to Next"},
                 {kCmdCopyToAll, "Copy to All"},
                 {0, ""},
                 {CAcDockLiftProp::kCmdAllLevelEnable, "All Level Enable"},
                 {CAcDockLiftProp::kCmdAllLevelDisable, "All Level Disable"}};
    spec.gridHeaderTopic = CAcDockLiftProp::kHelpTopic;
    spec.gridRowTopic = CAcDockLiftProp::kCellHelpTopic;
    return spec;
}

} // namespace

CAcDockLiftProp::CAcDockLiftProp() : GridPage(LiftPageSpec(), FloorGridSpec()) {}

CAcDockLiftProp::~CAcDockLiftProp() = default;

int CAcDockLiftProp::InitPropList()
{
    GridPage::InitPropList();
    ExListView* view = ListView();
    // The test keeps a second call from adding the columns again. A floor's column index equals
    // its number, and the cell code below relies on that.
    if (view->GetColumnCount() == 0) {
        view->InsertColumn(kNameColumn, LangText(1, kSection, 5), kNameWidth);
        for (int floor = 1; floor <= FloorMask::kFloors; ++floor)
            view->InsertColumn(floor, Fmt(LangText(1, kSection, 6), floor), kFloorWidth);
    }
    return 0;
}

void CAcDockLiftProp::SetLiftControllers(const std::vector<CControllerData>& controllers)
{
    ExListView* view = ListView();
    if (view == nullptr)
        return;
    view->DeleteAllItems();
    // Keys and pending edits belong to row numbers, so they must go together with the old rows.
    ClearRowKeys();
    DropPendingEdits();
    for (const CControllerData& c : controllers) {
        const int row = view->InsertItem(RowCount(), c.CtrlName);
        if (row < 0)
            break;
        SetRowKey(row, c.CtrlID);
    }
}

int CAcDockLiftProp::BuildFloorGrid()
{
    if (ListView() == nullptr)
        return -51;
    const int rows = RowCount();
    GridTypeBig grid;
    // One line for the name and one for each floor, 70 in all.
    if (!grid.Init(FloorMask::kFloors + 1))
        return -51;
    grid.m_lines[kNameColumn].Init(rows, kGridReadOnly, 0);
    for (int floor = 1; floor <= FloorMask::kFloors; ++floor) {
        GridLineTypeBig& line = grid.m_lines[size_t(floor)];
        if (!line.Init(rows, kGridOption, floor))
            return -51;
        line.AddOption(FloorChoice(kDenied), kDenied);
        line.AddOption(FloorChoice(kAllowed), kAllowed);
    }
    Grid().SetGridType(grid);
    auto& cells = Grid().Cells();
    for (int row = 0; row < rows; ++row) {
        const QVariant name(ListView()->GetItemText(row, kNameColumn));
        // Original and current value are set alike, so the name does not count as an edit.
        cells.SetItemOrgValue(row, kNameColumn, name);
        cells.SetItemValue(row, kNameColumn, name);
    }
    return 0;
}

void CAcDockLiftProp::SetFloor(int row, int floor, bool allowed)
{
    auto& cells = Grid().Cells();
    const uint32_t data = allowed ? kAllowed : kDenied;
    // Only the current value changes here; the original stays as loaded, so the modified mark can
    // be worked out against it. LoadRow sets both and clears the mark.
    cells.SetItemValue(row, floor, QVariant(FloorChoice(data)));
    cells.SetItemData(row, floor, data);
    cells.CalcItemModified(row, floor);
}

void CAcDockLiftProp::LoadRow(int row, const FloorMask& floors)
{
    auto& cells = Grid().Cells();
    for (int floor = 1; floor <= FloorMask::kFloors; ++floor) {
        const uint32_t data = floors.Allowed(floor) ? kAllowed : kDenied;
        const QVariant text(FloorChoice(data));
        cells.SetItemOrgValue(row, floor, text);
        cells.SetItemValue(row, floor, text);
        cells.SetItemData(row, floor, data);
        cells.ToggleItemModify(row, floor, false);
        cells.EnableItem(row, floor, true);
    }
}

FloorMask CAcDockLiftProp::RowFloors(int row) const
{
    FloorMask floors;
    // All 69 floors are set from the cells, so nothing of the initial mask remains but the unused
    // bits. Any data other than kDenied counts as allowed.
    for (int floor = 1; floor <= FloorMask::kFloors; ++floor)
        floors.Set(floor, Grid().Cells().GetItemData(row, floor) != kDenied);
    return floors;
}

// Returns 0 when an employee was loaded, 1 when there is nothing to show and -1 when the stored
// floors could not be read.
int CAcDockLiftProp::ChangeItem()
{
    CAcDockLiftPane* pane = LiftPane();
    if (pane == nullptr || !pane->IsBuilt() || ListView() == nullptr)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every return below.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    std::deque<QTreeWidgetItem*> queue = pane->SelectedRecordItems();
    const int count = int(queue.size());
    // The record is copied before the queue is moved into the pane's selection on the next line.
    const CEmployeeData employee = count > 0 ? *pane->RecordOf(queue.front()) : CEmployeeData();
    pane->SetSelection(std::move(queue));
    DropPendingEdits();
    if (count != 1) {
        // A count of 0 makes OnSave return at once, so a hidden grid is never saved.
        m_shownCount = 0;
        ShowGrids(false);
        return 1;
    }
    // The rows are collected first and reach the grid only after the result is known, so a failed
    // read leaves the cells as they were.
    std::vector<CEmployeeLiftData> stored;
    RecordCallback<CEmployeeLiftData> collect = [](void* context, CEmployeeLiftData& floors) {
        static_cast<std::vector<CEmployeeLiftData>*>(context)->push_back(floors);
        return 0;
    };
    const int r = CAcServer().EmployeeLiftList(employee.EmployeeID, collect, &stored);
    if (r < 0) {
        // Straight into the report, without a time stamp.
        if (CDockReportPane* report = pane->Report())
            report->AddLine(LangText(1, kSection, 60) + HarbixGetErrorMessage(r) + LangText(1, kSection, 61) + QLatin1Char('\n'),
                            kReportFailure, 0);
        m_shownCount = 0;
        // Emptying the selection leaves OnSave without an item to save to.
        pane->SetSelection({});
        return -1;
    }
    m_storedRows.clear();
    for (const CEmployeeLiftData& floors : stored) {
        const int row = RowOfKey(floors.CtrlID);
        if (row < 0)
            continue;   // a lift controller added since the pane listed them
        // Remembers which rows have a record in the database; the loop below gives the rest the
        // default mask.
        m_storedRows.insert(row);
        LoadRow(row, FloorMask::FromWords(floors.LiftLvl1, floors.LiftLvl2, floors.LiftLvl3));
    }
    // Without a stored row every floor is allowed.
    for (int row = 0; row < RowCount(); ++row)
        if (m_storedRows.count(row) == 0)
            LoadRow(row, FloorMask());
    m_shownCount = 1;
    m_stored = employee;
    ShowGrids(true);
    ListView()->viewport()->update();
    UpdateCommandUI();
    return 0;
}

bool CAcDockLiftProp::GridCommandEnabled(unsigned command) const
{
    if (command == kCmdAllLevelEnable || command == kCmdAllLevelDisable)
        return MenuRow() >= 0 && MenuRow() < RowCount();
    return GridPage::GridCommandEnabled(command);
}

void CAcDockLiftProp::OnGridCommand(unsigned command)
{
    if (command != kCmdAllLevelEnable && command != kCmdAllLevelDisable) {
        GridPage::OnGridCommand(command);
        return;
    }
    if (!GridCommandEnabled(command))
        return;
    for (int floor = 1; floor <= FloorMask::kFloors; ++floor) {
        SetFloor(MenuRow(), floor, command == kCmdAllLevelEnable);
        // Every cell also gets the call that ends an edit, since SetFloor by itself only changes
        // the cell.
        OnGridEndEdit(MenuRow(), floor);
    }
    ListView()->viewport()->update();
}

void CAcDockLiftProp::OnSave()
{
    CAcDockLiftPane* pane = LiftPane();
    if (pane == nullptr || m_shownCount != 1 || pane->Selection().empty())
        return;
    // An open cell editor has to be closed first so that its value is in the grid; if that fails,
    // nothing is saved.
    if (!EndEdit())
        return;
    CEmployeeData edit = m_stored;
    edit.ChangeMask = 0;
    std::vector<lift_save::FloorRow> rows;
    // The cells are read here, before the worker starts. A changed row is passed on with all its
    // floors: if only floor 33 is denied, the words are 0xFFFFFFFF, 0xFFFFFFFE and 0xFFFFFFFF.
    for (const auto& [row, ctrlId] : ChangedRows().Rows())
        rows.push_back({ctrlId, RowFloors(row)});
    QTreeWidgetItem* item = pane->Selection().front();
    std::atomic<int>* stop = pane->Slot().stopFlag();
    // The employee and the rows are captured by value, because the worker may still need them
    // after OnSave has returned.
    pane->StartSinkWorker([this, pane, item, edit, rows, stop](StatusSink& sink) {
        lift_save::RunLiftSave(edit, rows, stop, sink, [this, pane, item](const CEmployeeData& saved) {
            // The saved record is captured by reference, so this call must not return before the
            // inner function has run.
            RunOnUiThread(this, [this, pane, item, &saved] {
                m_stored = saved;
                m_stored.ChangeMask = 0;
                pane->StoreRecord(item, m_stored);
                // The changed rows now have a database record. They are read before
                // OnCommitModified, while the edits still count as changes.
                for (const auto& [row, ctrlId] : ChangedRows().Rows())
                    m_storedRows.insert(row);
                OnCommitModified();
            });
        });
    });
}

#include "moc_LiftPage.cpp"
