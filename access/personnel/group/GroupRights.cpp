/*
 * Shows a group's rights on readers as grid rows, turns the edited rows into server writes and
 * saves the group. The loaders fill a right cell and two schedule cells per row, RightCellEdited
 * keeps the schedules in step with the right, and PlanRightWrites reads the result back. Between
 * these steps the cells hold the state: the data gives the choice, the original value and the
 * modified mark tell what changed. SaveGroup touches no cell; it works on the record and the
 * planned writes.
 */
#include "access/personnel/group/GroupRights.h"

#include "access/service/AcServer.h"
#include "core/Language.h"

namespace group_rights {
namespace {

using record_frame::kBlack;
using record_frame::kGreen;
using record_frame::kRed;
using record_frame::StatusLine;
using record_frame::TextRef;

constexpr unsigned kLogAdded = 35;
constexpr unsigned kLogChanged = 36;

TextRef RightsPaneText(unsigned id) { return {1, kPaneSection, id}; }

// A cell as loaded: shown and original value alike, no modified mark.
void LoadCell(GridListModelBig& cells, int row, int column, const QString& text, uint32_t data, bool editable)
{
    cells.SetItemOrgValue(row, column, QVariant(text));
    cells.SetItemValue(row, column, QVariant(text));
    cells.SetItemData(row, column, data);
    cells.ToggleItemModify(row, column, false);
    cells.EnableItem(row, column, editable);
}

// The first choice of a schedule column (its text and id); empty with 0 while it has none.
void FirstChoice(GridListModelBig& cells, int row, int column, QString& text, uint32_t& data)
{
    const ItemType* type = cells.GetItemType(row, column);
    text.clear();
    data = 0;
    if (type != nullptr && !type->m_optionTexts.isEmpty()) {
        text = type->m_optionTexts.front();
        data = type->m_optionData.empty() ? 0 : type->m_optionData.front();
    }
}

QString RightText(uint32_t data) { return LangText(0, 0, data == kGranted ? 5 : 4); }

} // namespace

GridTypeBig RightsGridType(int rowCount)
{
    GridTypeBig grid;
    grid.Init(kColumnCount);
    for (int column = 0; column < kColumnCount; ++column)
        grid.m_lines[size_t(column)].Init(rowCount, column >= kRight ? kGridOption : kGridReadOnly, column);
    grid.m_lines[kRight].AddOption(RightText(kNoRight), kNoRight);
    grid.m_lines[kRight].AddOption(RightText(kGranted), kGranted);
    return grid;
}

QStringList ReaderTexts(const CReaderData& reader)
{
    // Ordinal counts from 0 but is shown from 1, so 0 reads as 1.
    return {reader.ReaderName, reader.CtrlName, QString::number(reader.Ordinal + 1), reader.DoorName};
}

// The schedule cells are locked but already hold their column's first choice, so a later grant has
// schedules to save. The columns need their options before this runs, or the cells load empty with
// 0.
void LoadNoRight(GridListModelBig& cells, int row, bool builtIn)
{
    LoadCell(cells, row, kRight, RightText(kNoRight), kNoRight, !builtIn);
    for (const int column : {kWeek, kHoliday}) {
        QString text;
        uint32_t data = 0;
        FirstChoice(cells, row, column, text, data);
        LoadCell(cells, row, column, text, data, false);
    }
}

// A right marked Removed loads as not granted, yet its locked cells keep the record's own
// schedules instead of the first choices, ready for a new grant.
void LoadRight(GridListModelBig& cells, int row, const CEmployeesReaderData& right, bool builtIn)
{
    const bool removed = right.Removed != 0;
    const uint32_t granted = removed ? kNoRight : kGranted;
    LoadCell(cells, row, kRight, RightText(granted), granted, !builtIn);
    LoadCell(cells, row, kWeek, right.WeekName, uint32_t(right.WeekID), !builtIn && !removed);
    LoadCell(cells, row, kHoliday, right.HolidayName, uint32_t(right.HolidayID), !builtIn && !removed);
}

bool IsGranted(const GridListModelBig& cells, int row)
{
    return cells.GetItemData(row, kRight) == kGranted;
}

void RightCellEdited(GridListModelBig& cells, int row, int column)
{
    if (column != kRight)
        return;
    const GridItemBig* right = cells.GetItem(row, kRight);
    if (right == nullptr)
        return;
    if (IsGranted(cells, row)) {
        // A newly granted right is saved with the schedules shown, changed or not.
        const bool newlyGranted = !GridValuesEqual(kGridOption, right->m_value, right->m_original);
        // A row loaded without the right and then granted differs from its original, so both
        // schedules get marked. A right loaded as granted, taken away and granted again equals its
        // original, so they are only unlocked.
        for (const int schedule : {kWeek, kHoliday}) {
            cells.EnableItem(row, schedule, true);
            if (newlyGranted)
                cells.ToggleItemModify(row, schedule, true);
        }
        return;
    }
    for (const int schedule : {kWeek, kHoliday}) {
        cells.EnableItem(row, schedule, false);
        if (const GridItemBig* cell = cells.GetItem(row, schedule))
            cells.SetItemValue(row, schedule, cell->m_original);
        cells.ToggleItemModify(row, schedule, false);
    }
}

bool RightRowModified(const GridListModelBig& cells, int row)
{
    return cells.IsItemModified(row, kRight) || cells.IsItemModified(row, kWeek) || cells.IsItemModified(row, kHoliday);
}

// The map goes from grid row to reader id. Granted with a marked right cell gives Add, granted
// without the mark gives Update, and not granted gives Remove whatever the marks say, so the
// caller must pass changed rows only.
std::vector<RightWrite> PlanRightWrites(const GridListModelBig& cells, const std::map<int, int>& changed)
{
    std::vector<RightWrite> writes;
    writes.reserve(changed.size());
    for (const auto& [row, readerId] : changed) {
        RightWrite w;
        w.right.ReaderID = readerId;
        if (IsGranted(cells, row)) {
            w.kind = cells.IsItemModified(row, kRight) ? RightWrite::Add : RightWrite::Update;
            w.right.WeekID = int(cells.GetItemData(row, kWeek));
            w.right.HolidayID = int(cells.GetItemData(row, kHoliday));
        } else {
            w.kind = RightWrite::Remove;
        }
        writes.push_back(w);
    }
    return writes;
}

// The order is name check, rights, group record. The first failure ends the save, so the operator
// log, the saved callback and the green line are reached only when every step taken has succeeded.
int SaveGroup(record_frame::StatusSink& sink, CEmployeesData& edited, const std::vector<RightWrite>& writes,
              const QString& failedName, uint32_t& refusedFlags, const std::function<void()>& saved)
{
    sink.toTop();
    CAcServer server;
    if (edited.ChangeMask & GroupChange::Name) {
        const int r = server.EmployeesRegular(edited);
        // A refused name goes back through refusedFlags without a status line; other failures
        // write a red one.
        if (r == record_frame::kRefusedRecord) {
            refusedFlags = edited.ErrorFlags;
            return r;
        }
        if (r < 0) {
            sink.line({RightsPaneText(14), edited.EmployeesName, r, kRed});
            return r;
        }
    }
    if (!writes.empty()) {
        edited.ChangeMask |= GroupChange::Rights;
        sink.line({RightsPaneText(32), {}, 0, kBlack});
        // The writes are sent only if this call succeeds; r keeps whichever error came first.
        int r = server.EmployeesInitReader(edited.EmployeesID);
        if (r >= 0)
            r = server.EmployeesWriteReaders(writes);
        if (r < 0) {
            sink.line({RightsPaneText(34), {}, r, kRed});
            return r;
        }
        sink.line({RightsPaneText(33), {}, 0, kBlack});
    }
    sink.line({RightsPaneText(10), {}, 0, kBlack});
    // Fixed before the call that receives the record, so the log text chosen afterwards still
    // tells a new group, id -1, from an existing one.
    const bool added = edited.EmployeesID == -1;
    const int r = added ? server.EmployeesAdd(edited) : server.EmployeesUpdate(edited);
    if (r < 0) {
        sink.line({RightsPaneText(14), failedName, r, kRed});
        return r;
    }
    sink.operatorLog({0, 3, added ? kLogAdded : kLogChanged}, edited.EmployeesName);
    if (saved)
        saved();
    sink.line({RightsPaneText(11), edited.EmployeesName, 0, kGreen});
    return 0;
}

} // namespace group_rights
