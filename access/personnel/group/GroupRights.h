#pragma once

// The reader rights of one access group as the rights grid holds them, free of widgets: one row
// per reader with its right (no / granted), week schedule and holiday schedule cells, the rules
// that run when a cell was edited, what a save writes for the changed rows, and the save itself
// through the service's scratch rights.

#include "access/personnel/frame/StatusLine.h"
#include "access/service/AccessRecords.h"
#include "ui/grid/GridListModel.h"

#include <functional>
#include <map>
#include <vector>

namespace group_rights {

constexpr unsigned kPaneSection = 0xD000000D;
constexpr unsigned kPageSection = 0xD000000E;
constexpr int kGroupImage = 13;   // a group's item in the shared image list

enum Column : int { kReader = 0, kController = 1, kNumber = 2, kDoor = 3, kRight = 4, kWeek = 5, kHoliday = 6 };
constexpr int kColumnCount = 7;

// The right cell's choices: their data words.
constexpr uint32_t kNoRight = 0;
constexpr uint32_t kGranted = 1;

// The description of the grid for rowCount readers: columns 0 to 3 plain text, 4 to 6 choices;
// the right column offers "no right" and "granted"; the schedule columns start without choices.
GridTypeBig RightsGridType(int rowCount);
// The texts of a reader's columns 0 to 3.
QStringList ReaderTexts(const CReaderData& reader);

// Loading a group into the grid; every cell as its original value with no modified mark. A
// built-in group's cells are all read-only.
// A row without a right: "no right", and the first week and holiday choices, not editable.
void LoadNoRight(GridListModelBig& cells, int row, bool builtIn);
// A row with the group's right: granted with its schedules, or "no right" when the right waits
// for its removal (its schedules then shown but not editable).
void LoadRight(GridListModelBig& cells, int row, const CEmployeesReaderData& right, bool builtIn);

// After an edit of (row, column), before the row's changed state is worked out: a granted right
// makes its schedules editable (and, when newly granted, saved as shown); taking it away puts
// the schedules back and locks them.
void RightCellEdited(GridListModelBig& cells, int row, int column);
// Whether the row's right or schedules differ from what was loaded.
bool RightRowModified(const GridListModelBig& cells, int row);
bool IsGranted(const GridListModelBig& cells, int row);

// The menu's copies: row `to` takes the right of row `from` (with its schedules when granted);
// endEdit runs for each written cell.
template <class EndEdit>
void CopyRight(GridListModelBig& cells, int from, int to, EndEdit endEdit)
{
    cells.SetItemValue(to, kRight, cells.CellValue(from, kRight));
    if (!IsGranted(cells, from)) {
        cells.SetItemData(to, kRight, kNoRight);
        endEdit(to, kRight);
        return;
    }
    cells.SetItemData(to, kRight, kGranted);
    endEdit(to, kRight);
    for (const int column : {kWeek, kHoliday}) {
        cells.SetItemValue(to, column, cells.CellValue(from, column));
        cells.SetItemData(to, column, cells.GetItemData(from, column));
        endEdit(to, column);
    }
}
// Row `to` takes the schedules of row `from` (the right is left as it is).
template <class EndEdit>
void CopySchedules(GridListModelBig& cells, int from, int to, EndEdit endEdit)
{
    for (const int column : {kWeek, kHoliday}) {
        cells.SetItemValue(to, column, cells.CellValue(from, column));
        cells.SetItemData(to, column, cells.GetItemData(from, column));
        endEdit(to, column);
    }
}

// What a save writes for one changed row.
using RightWrite = CEmployeesReaderWrite;
// The writes of the changed rows (row -> ReaderID), in row order: a granted right is added
// when the right itself changed, else updated (only its schedules changed); no right removes.
std::vector<RightWrite> PlanRightWrites(const GridListModelBig& cells, const std::map<int, int>& changed);

// The save of one group on the worker: the name checked, the scratch rights begun from the
// group's, the changed rows written into them in row order (one transaction), then the group
// stored with them; the pane's stop flag does not end it. edited: the group with its flags
// (bit 0 name changed); writes non-empty sets bit 1. Returns 0 when saved (edited then carries
// the new EmployeesID), -3502 when the name was refused (refusedFlags: the record's error flags;
// no line sent), or another failure after its red lines. failedName is the name shown when the
// group row could not be written; saved runs once the group is stored, before the last line.
int SaveGroup(record_frame::StatusSink& sink, CEmployeesData& edited, const std::vector<RightWrite>& writes,
              const QString& failedName, uint32_t& refusedFlags, const std::function<void()>& saved = {});

} // namespace group_rights
