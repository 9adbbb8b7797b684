#pragma once

// The rules of the alarm page's grid, free of widgets: which cell holds which field of a
// controller's alarm record, which rows and columns the selected controllers' capacity leaves
// editable, and how a save merges the edited cells into each selected controller's record.
//
// The grid is transposed: 31 rows by 15 columns. Column 0 holds the row titles, columns 1 and 2 an
// input's name and type (input rows only), columns 3..10 relay outputs 1..8 and 11..14 extended
// outputs 1..4. Row 0 is an output's name, row 1 its mode, row 2 its delay, and rows 3..30 the
// trigger sources of an output: bit (row - 3) of its trigger set.

#include "controller/ControllerData.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace alarm_grid {

constexpr int kRows = 31;
constexpr int kColumns = 15;
constexpr int kNameRow = 0;
constexpr int kModeRow = 1;
constexpr int kDelayRow = 2;
constexpr int kFirstTriggerRow = 3;
constexpr int kInputNameColumn = 1;
constexpr int kInputTypeColumn = 2;
constexpr int kFirstOutputColumn = 3;
constexpr int kFirstExtOutputColumn = 11;
constexpr int kPointsPerGroup = 4;       // rows per trigger group
constexpr int kDoorLimit = 8;            // the door limit before any controller lowers it
constexpr int kNameMaxLength = 30;

enum class CellKind { None, OutputName, Mode, Delay, Trigger, InputName, InputType };

struct Cell {
    int row = 0;
    int column = 0;
    bool operator==(const Cell&) const = default;
};

// What a cell holds; None for the title column and the input columns outside the input rows.
CellKind KindOf(int row, int column);
// The rows whose columns 1 and 2 hold an input: alarm inputs 1..4 (rows 3..6) and extended
// inputs 1..4 (rows 27..30).
bool IsInputRow(int row);

// A cell's value as the grid shows it: names as text; mode (3 shows as 0), delay, trigger bit and
// input type as numbers.
QVariant CellValue(const CAlarmData& alarm, int row, int column);
// Puts a grid value into the record (a name as text, the others as numbers).
void SetCellValue(CAlarmData& alarm, int row, int column, const QVariant& value);
// Whether two records differ in a cell: names without regard to letter case, the others by value.
bool CellsDiffer(const CAlarmData& a, const CAlarmData& b, int row, int column);
// The delay of an output can be edited only in mode 1, or while the mode cell is mixed.
bool DelayEnabled(int mode, bool modeMixed);

// The help topic of a press on a row of the grid (-1: the header or below the rows): the output
// rows and each trigger group have their own, the extended inputs share the page's.
constexpr unsigned kPageHelpTopic = 102;
unsigned RowHelpTopic(int row);

// The capacity of one controller type, as the type registry gives it.
struct TypeCapacity {
    int inputs = 0;
    int oneReaderDoors = 0;
    int relays = 0;
    int extOutputs = 0;
    int extInputs = 0;
};

// What every selected controller has: the smallest count of each kind over their types, and the
// door limit (the smallest DoorNum, at most 8).
class AlarmCapacity {
public:
    // The common capacity of the selected types; doorLimit is the smallest DoorNum seen.
    static AlarmCapacity Of(const std::vector<TypeCapacity>& types, int doorLimit);

    bool RowDisabled(int row) const;
    bool ColumnDisabled(int column) const;

    TypeCapacity common;
    int doorLimit = kDoorLimit;
};

// One selected controller's record after a save: the stored record with the edit record's value
// in every modified cell that differs from it (names only when they differ in more than letter
// case). mark is 1 when anything but a name changed, else 0, and goes into the record's
// ChangeMask, so that a name-only change stays out of the next download.
struct AlarmMerge {
    CAlarmData record;
    bool changed = false;
    int mark = 0;
};
AlarmMerge MergeAlarmCells(const CAlarmData& stored, const CAlarmData& edit, const std::vector<Cell>& modified);

} // namespace alarm_grid
