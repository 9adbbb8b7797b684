/*
 * Translates between grid cells and the fields and bits of an alarm record, without keeping state
 * of its own. KindOf classifies a cell, and CellValue, SetCellValue and CellsDiffer all branch on
 * its answer, so a change to the layout has to start there. The page uses them to load and collect
 * values, and MergeAlarmCells uses them to carry edited cells into another record. AlarmCapacity
 * separately decides which rows and columns a selection of controllers can use.
 */
#include "access/config/alarm/AlarmRules.h"
#include "core/TextConvert.h"

#include <algorithm>

namespace alarm_grid {

namespace {

constexpr int kModeBits = 2;
constexpr quint32 kModeMask = 0x3;
constexpr int kExtModeShift = 16;
constexpr int kLatchedMode = 2;   // the highest mode value; 3 reads as 0

// Output k of the grid's columns: relay outputs 0..7, then extended outputs 0..3.
struct Output {
    bool extended = false;
    int index = 0;
};
// Meaningful only for columns 3 to 14: column 1 would give index -2. Callers may compute it early
// but must use it only once KindOf has reported an output kind.
Output OutputOf(int column)
{
    return column >= kFirstExtOutputColumn ? Output{true, column - kFirstExtOutputColumn}
                                           : Output{false, column - kFirstOutputColumn};
}

// All modes share one 32-bit word, two bits each: relay outputs fill bits 0 to 15, extended ones
// bits 16 to 23. Column 5 is relay index 2, shift 4; column 12 is extended index 1, shift 18.
int ModeShift(Output o) { return (o.extended ? kExtModeShift : 0) + kModeBits * o.index; }

quint32& TriggerSet(CAlarmData& a, Output o) { return o.extended ? a.OutInEx[o.index] : a.OutIn[o.index]; }
quint32 TriggerSet(const CAlarmData& a, Output o) { return o.extended ? a.OutInEx[o.index] : a.OutIn[o.index]; }

// Rows 3..6 are alarm inputs 1..4, rows 27..30 extended inputs 1..4.
bool IsExtInputRow(int row) { return row >= kFirstTriggerRow + 24; }
// The 24 skips six groups of four rows, so extended inputs start at row 27: row 5 gives index 2,
// row 28 gives index 1.
int InputIndex(int row) { return IsExtInputRow(row) ? row - (kFirstTriggerRow + 24) : row - kFirstTriggerRow; }

QString& InputName(CAlarmData& a, int row) { return IsExtInputRow(row) ? a.NameInEx[InputIndex(row)] : a.NameIn[InputIndex(row)]; }
const QString& InputName(const CAlarmData& a, int row)
{
    return IsExtInputRow(row) ? a.NameInEx[InputIndex(row)] : a.NameIn[InputIndex(row)];
}
quint8& InputTypes(CAlarmData& a, int row) { return IsExtInputRow(row) ? a.InTypeEx : a.InType; }
quint8 InputTypes(const CAlarmData& a, int row) { return IsExtInputRow(row) ? a.InTypeEx : a.InType; }

bool IsNameKind(CellKind kind) { return kind == CellKind::OutputName || kind == CellKind::InputName; }

} // namespace

bool IsInputRow(int row)
{
    return (row >= kFirstTriggerRow && row < kFirstTriggerRow + kPointsPerGroup) || (row >= 27 && row < kRows);
}

CellKind KindOf(int row, int column)
{
    // Checked first so that positions outside the grid, such as a header row of -1, are answered
    // with None instead of reaching an array.
    if (row < 0 || row >= kRows || column <= 0 || column >= kColumns)
        return CellKind::None;
    // The input columns must be settled before the row switch, which would otherwise call them
    // output cells and lead to a negative output index.
    if (column == kInputNameColumn)
        return IsInputRow(row) ? CellKind::InputName : CellKind::None;
    if (column == kInputTypeColumn)
        return IsInputRow(row) ? CellKind::InputType : CellKind::None;
    switch (row) {
    case kNameRow:
        return CellKind::OutputName;
    case kModeRow:
        return CellKind::Mode;
    case kDelayRow:
        return CellKind::Delay;
    default:
        return CellKind::Trigger;
    }
}

QVariant CellValue(const CAlarmData& a, int row, int column)
{
    const Output o = OutputOf(column);
    switch (KindOf(row, column)) {
    case CellKind::OutputName:
        return o.extended ? a.NameOutEx[o.index] : a.NameOut[o.index];
    case CellKind::Mode: {
        // With OutInMode 0x24, column 3 reads 0, column 4 reads (0x24 >> 2) & 3 = 1 and column 5
        // reads 2.
        const int mode = int((a.OutInMode >> ModeShift(o)) & kModeMask);
        return mode > kLatchedMode ? 0 : mode;
    }
    case CellKind::Delay:
        return int(o.extended ? a.OutDelayEx[o.index] : a.OutDelay[o.index]);
    case CellKind::Trigger:
        // The row selects the bit within the output's trigger set: row 10 is bit 7.
        return int((TriggerSet(a, o) >> (row - kFirstTriggerRow)) & 1u);
    case CellKind::InputName:
        return InputName(a, row);
    case CellKind::InputType:
        return int((InputTypes(a, row) >> InputIndex(row)) & 1u);
    case CellKind::None:
        break;
    }
    return {};
}

void SetCellValue(CAlarmData& a, int row, int column, const QVariant& value)
{
    const Output o = OutputOf(column);
    const quint32 number = value.toUInt();
    switch (KindOf(row, column)) {
    case CellKind::OutputName:
        (o.extended ? a.NameOutEx[o.index] : a.NameOut[o.index]) = LeftWhole(value.toString(), kNameMaxLength);
        break;
    case CellKind::Mode: {
        const int shift = ModeShift(o);
        // Clears this output's two bits before setting them, leaving the modes of the other
        // outputs in the word untouched. Numbers above 2 are stored as 2.
        a.OutInMode = (a.OutInMode & ~(kModeMask << shift)) | ((std::min<quint32>(number, kLatchedMode) & kModeMask) << shift);
        break;
    }
    // Clamping comes before the narrowing to one byte, so 300 becomes 255 rather than wrapping to
    // 44.
    case CellKind::Delay:
        (o.extended ? a.OutDelayEx[o.index] : a.OutDelay[o.index]) = quint8(std::min<quint32>(number, 255));
        break;
    case CellKind::Trigger: {
        const quint32 bit = 1u << (row - kFirstTriggerRow);
        quint32& set = TriggerSet(a, o);
        set = number ? (set | bit) : (set & ~bit);
        break;
    }
    case CellKind::InputName:
        InputName(a, row) = LeftWhole(value.toString(), kNameMaxLength);
        break;
    case CellKind::InputType: {
        const quint8 bit = quint8(1u << InputIndex(row));
        quint8& types = InputTypes(a, row);
        // The casts are needed because the bit operations promote to int.
        types = number ? quint8(types | bit) : quint8(types & ~bit);
        break;
    }
    case CellKind::None:
        break;
    }
}

bool CellsDiffer(const CAlarmData& a, const CAlarmData& b, int row, int column)
{
    const CellKind kind = KindOf(row, column);
    if (kind == CellKind::None)
        return false;
    if (IsNameKind(kind))
        return CellValue(a, row, column).toString().compare(CellValue(b, row, column).toString(), Qt::CaseInsensitive) != 0;
    if (kind == CellKind::Mode) {
        const int shift = ModeShift(OutputOf(column));
        // Compares the raw bits rather than CellValue, so a stored 3 and a 0 count as different
        // although both show as 0; a merge can then replace the 3.
        return ((a.OutInMode >> shift) & kModeMask) != ((b.OutInMode >> shift) & kModeMask);
    }
    return CellValue(a, row, column) != CellValue(b, row, column);
}

bool DelayEnabled(int mode, bool modeMixed)
{
    return modeMixed || mode == 1;
}

unsigned RowHelpTopic(int row)
{
    constexpr unsigned kNameRowTopic = 103;      // 104 mode, 105 delay
    constexpr unsigned kFirstTriggerTopic = 106;  // one per trigger group
    constexpr int kLastTopicRow = kFirstTriggerRow + 6 * kPointsPerGroup - 1;  // extended inputs follow
    if (row < 0 || row > kLastTopicRow)
        return kPageHelpTopic;
    if (row < kFirstTriggerRow)
        return kNameRowTopic + unsigned(row);
    // Row 12 lies in group (12 - 3) / 4 = 2 and gets topic 108.
    return kFirstTriggerTopic + unsigned((row - kFirstTriggerRow) / kPointsPerGroup);
}

AlarmCapacity AlarmCapacity::Of(const std::vector<TypeCapacity>& types, int doorLimit)
{
    AlarmCapacity capacity;
    capacity.doorLimit = std::min(doorLimit, kDoorLimit);
    // With no types the counts stay zero, so every output column counts as disabled.
    if (types.empty())
        return capacity;
    // Starts from a real type, because minimums taken from the zero defaults would stay zero.
    // Types with 8 and 4 relays give 4, which disables columns 7 to 10.
    capacity.common = types.front();
    for (const TypeCapacity& t : types) {
        capacity.common.inputs = std::min(capacity.common.inputs, t.inputs);
        capacity.common.oneReaderDoors = std::min(capacity.common.oneReaderDoors, t.oneReaderDoors);
        capacity.common.relays = std::min(capacity.common.relays, t.relays);
        capacity.common.extOutputs = std::min(capacity.common.extOutputs, t.extOutputs);
        capacity.common.extInputs = std::min(capacity.common.extInputs, t.extInputs);
    }
    return capacity;
}

bool AlarmCapacity::RowDisabled(int row) const
{
    if (row < kFirstTriggerRow || row >= kRows)
        return false;
    // Each group is limited by a different count. With two one-reader doors, row 17 is group 3,
    // point 2, and is disabled, while row 16 stays usable.
    const int group = (row - kFirstTriggerRow) / kPointsPerGroup;
    const int i = (row - kFirstTriggerRow) % kPointsPerGroup;
    switch (group) {
    case 0:
        return i >= common.inputs;
    case 1:
    case 2:
        return i >= doorLimit;
    case 3:
    case 4:
    case 5:
        return i >= common.oneReaderDoors;
    default:
        return i >= common.extInputs;
    }
}

bool AlarmCapacity::ColumnDisabled(int column) const
{
    if (column >= kFirstExtOutputColumn && column < kColumns)
        return column - kFirstExtOutputColumn >= common.extOutputs;
    if (column >= kFirstOutputColumn && column < kFirstExtOutputColumn)
        return column - kFirstOutputColumn >= common.relays;
    // The title and input columns don't depend on output counts.
    return false;
}

AlarmMerge MergeAlarmCells(const CAlarmData& stored, const CAlarmData& edit, const std::vector<Cell>& modified)
{
    AlarmMerge merge{stored};
    for (const Cell& cell : modified) {
        if (!CellsDiffer(merge.record, edit, cell.row, cell.column))
            continue;
        // Going through the cell functions moves just this cell's field or bits, so the record
        // keeps its own values for everything the user didn't edit.
        SetCellValue(merge.record, cell.row, cell.column, CellValue(edit, cell.row, cell.column));
        merge.changed = true;
        // A changed name alone leaves mark at 0; a name and a delay together give 1, in whichever
        // order they come.
        if (!IsNameKind(KindOf(cell.row, cell.column)))
            merge.mark = 1;
    }
    // Overwrites the stored mask even when no cell differed, so callers must look at changed to
    // decide whether to write the record.
    merge.record.ChangeMask = quint32(merge.mark);
    return merge;
}

} // namespace alarm_grid
