/*
 * Shows the alarm records of the selected controllers in one grid and turns the edited cells into
 * a save. InitPropList builds rows, columns and cell types first, because ChangeItem loads values
 * into that grid. ChangeItem compares the selected records, disables what their types don't share,
 * and keeps the first record in m_stored as the base for later edits. OnSave has EditRecord lay
 * the modified cells over that base, then hands the result, the cell list and copies of the
 * selected records to a worker. Its results return to the pane and page through RunOnUiThread.
 */
#include "access/config/alarm/AlarmPage.h"

#include "access/config/alarm/AlarmPane.h"
#include "access/config/alarm/AlarmSave.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/TextFormat.h"

#include <QApplication>

#include <set>

using namespace alarm_grid;
using namespace record_frame;

namespace {

constexpr int kTitleWidth = 105;
constexpr int kInputNameWidth = 110;
constexpr int kInputTypeWidth = 55;
constexpr int kOutputWidth = 85;
constexpr int kExtOutputWidth = 90;
constexpr int kMaxDelay = 255;

QString GridText(unsigned id) { return LangText(1, CAcDockAlarmProp::kGridSection, id); }

// The text of a row's title: its text id, and the point it counts (0: none).
QString RowTitle(int row)
{
    if (row == kNameRow)
        return GridText(3);
    if (row == kModeRow)
        return GridText(5);
    if (row == kDelayRow)
        return GridText(8);
    static const unsigned groupTexts[] = {11, 12, 13, 14, 15, 16, 18};
    const int group = (row - kFirstTriggerRow) / kPointsPerGroup;
    // Row 8 is (8 - 3) / 4 = group 1, text 12, with point number 5 % 4 + 1 = 2; the last row, 30,
    // gives group 6, text 18, point 4.
    return Fmt(GridText(groupTexts[group]), (row - kFirstTriggerRow) % kPointsPerGroup + 1);
}

void AddChoices(ItemType& type, std::initializer_list<std::pair<QString, uint32_t>> choices)
{
    for (const auto& [text, data] : choices)
        type.AddOption(text, data);
}

GridType AlarmGridType()
{
    GridType grid;
    grid.Init(kRows, 1);
    for (int row = 0; row < kRows; ++row) {
        GridLineType& line = grid.m_lines[size_t(row)];
        // The first output column stands for the whole row here: from that column on, a row has a
        // single kind. Columns 0 to 2 deviate and are overridden below.
        switch (KindOf(row, kFirstOutputColumn)) {
        case CellKind::OutputName:
            line.Init(kColumns, kGridText, row, kNameMaxLength);
            break;
        case CellKind::Mode:
            line.Init(kColumns, kGridOption, row, 0);
            AddChoices(line, {{GridText(6), 0}, {GridText(7), 1}, {GridText(19), 2}});
            break;
        case CellKind::Delay:
            // The upper bound of 255 matches what SetCellValue can store, since it clamps a delay
            // to one byte.
            line.Init(kColumns, kGridNumber, row, kMaxDelay);
            line.m_minimum = 0;
            break;
        default:
            line.Init(kColumns, kGridOption, row, 0);
            AddChoices(line, {{GridText(9), 0}, {GridText(10), 1}});
            break;
        }
        line.m_cells[0].m_kind = kGridReadOnly;
        if (IsInputRow(row)) {
            GridItem& name = line.m_cells[kInputNameColumn];
            name.m_kind = kGridText;
            name.m_maximum = kNameMaxLength;
            GridItem& type = line.m_cells[kInputTypeColumn];
            type.m_kind = kGridOption;
            AddChoices(type, {{LangText(0, 0, 12), 0}, {LangText(0, 0, 13), 1}});
        } else {
            // KindOf gives None for these two cells outside the input rows, so ChangeItem never
            // loads them and EditRecord never reads them.
            line.m_cells[kInputNameColumn].m_kind = kGridReadOnly;
            line.m_cells[kInputTypeColumn].m_kind = kGridReadOnly;
            line.m_cells[kInputNameColumn].m_enabled = 0;
            line.m_cells[kInputTypeColumn].m_enabled = 0;
        }
    }
    return grid;
}

// Cells of these kinds show an option's text but carry their number as item data. LoadCell and
// EditRecord must agree on this split, or a save would try to read a number out of a translated
// text.
bool IsChoice(CellKind kind)
{
    return kind == CellKind::Mode || kind == CellKind::Trigger || kind == CellKind::InputType;
}

PropertyPageSpec AlarmPageSpec()
{
    return {alarm_save::SaveIds(), CAcDockAlarmProp::kHelpTopic, {}};
}

GridPageSpec AlarmGridSpec()
{
    GridPageSpec spec;
    spec.propertyRows = 0;
    spec.gridTopic = [](int item, int) { return RowHelpTopic(item); };
    return spec;
}

// A type that can't be looked up yields zero for every count. AlarmCapacity::Of takes minimums, so
// one such type disables all output columns and every trigger row except those governed by the
// door limit.
TypeCapacity CapacityOf(quint32 type)
{
    _tagCtrlTypeInfo info{};
    if (GetControllerTypeInfo(type, info, 0) <= 0)
        return {};
    // The order follows the fields of TypeCapacity; all are plain ints, so swapping two would
    // compile and disable the wrong rows or columns.
    return {int(info.alarmInputs), int(info.oneReaderDoorCount), int(info.relays), int(info.extOutputs),
            int(info.extInputs)};
}

} // namespace

CAcDockAlarmProp::CAcDockAlarmProp() : GridPage(AlarmPageSpec(), AlarmGridSpec()) {}

CAcDockAlarmProp::~CAcDockAlarmProp() = default;

CAcDockAlarmPane* CAcDockAlarmProp::AlarmPane() const
{
    return static_cast<CAcDockAlarmPane*>(Pane());
}

int CAcDockAlarmProp::InitPropList()
{
    GridPage::InitPropList();
    // Guards against a second call adding the columns and rows again.
    if (ListView()->GetColumnCount() == 0)
        BuildGrid();
    return 0;
}

void CAcDockAlarmProp::BuildGrid()
{
    ExListView* view = ListView();
    view->InsertColumn(0, QString(), kTitleWidth);
    view->InsertColumn(kInputNameColumn, GridText(4), kInputNameWidth);
    view->InsertColumn(kInputTypeColumn, GridText(17), kInputTypeWidth);
    for (int k = 0; k < kFirstExtOutputColumn - kFirstOutputColumn; ++k)
        view->InsertColumn(kFirstOutputColumn + k, Fmt(GridText(1), k + 1), kOutputWidth);
    for (int k = 0; k < kColumns - kFirstExtOutputColumn; ++k)
        view->InsertColumn(kFirstExtOutputColumn + k, Fmt(GridText(2), k + 1), kExtOutputWidth);
    for (int row = 0; row < kRows; ++row)
        view->InsertItem(row, RowTitle(row));
    GridType grid = AlarmGridType();
    Grid().SetGridType(grid);
}

// Fills a cell as unedited. For a choice cell the number is translated to its option text for
// display and also stored as item data, which is what EditRecord reads back.
void CAcDockAlarmProp::LoadCell(int row, int column, const QVariant& value, bool mixed)
{
    auto& cells = Grid().Cells();
    const CellKind kind = KindOf(row, column);
    QVariant shown = value;
    if (IsChoice(kind)) {
        const ItemType* type = cells.GetItemType(row, column);
        const int index = type ? int(std::find(type->m_optionData.begin(), type->m_optionData.end(), value.toUInt())
                                     - type->m_optionData.begin())
                               : 0;
        // When no option carries the value, the search ends at the size of the data list, so the
        // cell shows an empty text while its item data still keeps the number.
        shown = type && index < type->m_optionTexts.size() ? type->m_optionTexts[index] : QString();
        cells.SetItemData(row, column, value.toUInt());
    }
    // The original value is what OnGridEndEdit puts back when a mode change withdraws an edited
    // delay.
    cells.SetItemOrgValue(row, column, shown);
    cells.SetItemValue(row, column, shown);
    cells.ToggleItemModify(row, column, false);
    cells.SetItemMultiValue(row, column, mixed);
}

int CAcDockAlarmProp::ChangeItem()
{
    CAcDockAlarmPane* pane = AlarmPane();
    if (pane == nullptr || !pane->IsBuilt() || ListView() == nullptr)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::deque<QTreeWidgetItem*> queue = pane->SelectedRecordItems();
    std::vector<const CAlarmData*> records;
    for (QTreeWidgetItem* item : queue)
        records.push_back(pane->RecordOf(item));
    // The queue is given away here, so the records had to be collected from it first.
    pane->SetSelection(std::move(queue));
    DropPendingEdits();
    // Set before the early return so that an empty selection leaves zero, which makes OnSave do
    // nothing.
    m_count = int(records.size());
    if (records.empty()) {
        ShowGrids(false);
        QApplication::restoreOverrideCursor();
        return 1;
    }
    const CAlarmData& first = *records.front();
    std::set<quint32> types;
    // Lowered to the smallest DoorNum: with 4 and 2 doors it ends at 2, leaving only the first two
    // points of trigger groups 1 and 2 (rows 7, 8, 11 and 12) editable.
    int doorLimit = kDoorLimit;
    for (auto& row : m_mixed)
        row.fill(false);
    for (const CAlarmData* record : records) {
        types.insert(record->CtrlType);
        doorLimit = std::min(doorLimit, record->DoorNum);
        // Comparing with the first record is enough: if two records differ from each other in a
        // cell, at least one of them differs from the first. Column 0 holds titles and is skipped.
        for (int row = 0; row < kRows; ++row)
            for (int column = 1; column < kColumns; ++column)
                if (CellsDiffer(first, *record, row, column))
                    m_mixed[size_t(row)][size_t(column)] = true;
    }
    std::vector<TypeCapacity> capacities;
    // The set has already removed duplicates, so each controller type is looked up once however
    // many controllers share it.
    for (quint32 type : types)
        capacities.push_back(CapacityOf(type));
    const AlarmCapacity capacity = AlarmCapacity::Of(capacities, doorLimit);
    auto& cells = Grid().Cells();
    for (int row = 0; row < kRows; ++row)
        cells.EnableRow(row, !capacity.RowDisabled(row));
    for (int column = 0; column < kColumns; ++column)
        cells.EnableColumn(column, !capacity.ColumnDisabled(column));
    for (int row = 0; row < kRows; ++row)
        for (int column = 1; column < kColumns; ++column)
            if (KindOf(row, column) != CellKind::None)
                LoadCell(row, column, CellValue(first, row, column), m_mixed[size_t(row)][size_t(column)]);
    // Runs after the row and column passes, which know nothing of modes and would otherwise leave
    // the delay cells enabled for every mode.
    for (int column = kFirstOutputColumn; column < kColumns; ++column)
        cells.EnableItem(kDelayRow, column,
                         DelayEnabled(CellValue(first, kModeRow, column).toInt(), m_mixed[kModeRow][size_t(column)]));
    // A copy, so EditRecord has a stable base even after the pane replaces its own record.
    m_stored = first;
    ShowGrids(true);
    ListView()->viewport()->update();
    UpdateCommandUI();
    QApplication::restoreOverrideCursor();
    return 0;
}

// Applies a new mode to the delay cell below it. Only mode 1 uses a delay; any other choice
// disables the cell and discards what was typed there.
void CAcDockAlarmProp::OnGridEndEdit(int row, int column)
{
    if (row == kModeRow && column >= kFirstOutputColumn) {
        auto& cells = Grid().Cells();
        const bool enable = cells.GetItemData(kModeRow, column) == 1;
        cells.EnableItem(kDelayRow, column, enable);
        if (!enable) {
            // Back to the delay as loaded, mixed again when it was.
            if (const auto* delay = cells.GetItem(kDelayRow, column))
                cells.SetItemValue(kDelayRow, column, delay->m_original);
            // Clearing the flag keeps the withdrawn delay out of EditRecord. If 5 was loaded, 30
            // typed and the mode then set to 2, the cell shows 5 again and no delay is saved.
            cells.ToggleItemModify(kDelayRow, column, false);
            cells.SetItemMultiValue(kDelayRow, column, m_mixed[kDelayRow][size_t(column)]);
        }
        ListView()->viewport()->update();
    }
    GridPage::OnGridEndEdit(row, column);
}

CAlarmData CAcDockAlarmProp::EditRecord(std::vector<Cell>* modified) const
{
    CAlarmData edit = m_stored;
    const auto& cells = Grid().Cells();
    for (int row = 0; row < kRows; ++row)
        for (int column = 1; column < kColumns; ++column) {
            const CellKind kind = KindOf(row, column);
            // Cells left alone keep the first controller's values in the result. That is why the
            // list of modified cells travels with it: only those may be written to the other
            // controllers.
            if (kind == CellKind::None || !cells.IsItemModified(row, column))
                continue;
            QVariant value;
            if (IsChoice(kind))
                value = cells.GetItemData(row, column);
            else if (kind == CellKind::Delay)
                value = cells.CellValue(row, column).toString().toInt();
            else
                value = cells.CellValue(row, column).toString();
            SetCellValue(edit, row, column, value);
            if (modified)
                modified->push_back({row, column});
        }
    return edit;
}

void CAcDockAlarmProp::OnSave()
{
    CAcDockAlarmPane* pane = AlarmPane();
    if (pane == nullptr || m_count == 0 || !IsModified())
        return;
    // Closes an open cell editor before EditRecord runs, so its text is part of the save; a
    // refusal at either check leaves everything unsaved and the edits in place.
    if (!EndEdit() || RefuseSaveForRefusedCell())
        return;
    std::vector<Cell> modified;
    const CAlarmData edit = EditRecord(&modified);
    // Both lists are filled in step, so the index the save target reports for a record also finds
    // its tree item.
    std::vector<QTreeWidgetItem*> items;
    std::vector<CAlarmData> stored;
    for (QTreeWidgetItem* item : pane->Selection())
        if (const CAlarmData* record = pane->RecordOf(item)) {
            items.push_back(item);
            stored.push_back(*record);
        }
    std::atomic<int>* stop = pane->Slot().stopFlag();
    auto target = std::make_shared<alarm_save::AlarmSaveTarget>(
        std::move(stored), edit, std::move(modified), stop,
        [this, pane, items](int index, const CAlarmData& written) {
            // Called during the save walk, while tree items belong to the UI thread. The record is
            // captured by reference and must stay alive until the UI call has run.
            RunOnUiThread(this, [pane, item = items[size_t(index)], &written] { pane->StoreRecord(item, written); });
        },
        [this, edit] {
            // The saved values become the new base before the modified state is committed, so the
            // next EditRecord starts from them.
            RunOnUiThread(this, [this, &edit] {
                m_stored = edit;
                OnCommitModified();
            });
        });
    // The lambda shares ownership of the target, which keeps it alive after OnSave has returned.
    pane->StartSinkWorker([target, stop](StatusSink& sink) {
        runSaveWalk(alarm_save::SaveIds(), *stop, sink, *target);
    });
}

#include "moc_AlarmPage.cpp"
