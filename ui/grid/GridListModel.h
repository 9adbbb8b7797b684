/*
 * Sets out what a grid list asks of its cells and implements it once for two ways of storing them.
 * Each call turns its row and column into a line and a cell through Locate, so both orientations
 * share the same rules. A commit checks the entry, settles the multi-value state, and then
 * SetItemValue stores the value, works out the modified mark and sends the list text to
 * m_textSink. Marks come from comparing a cell's value with its original until
 * CommitModifiedValues makes the current values the originals. SetGridType brings the lines in and
 * drops earlier disabled flags, so it comes before other calls.
 */
#pragma once

#include "ui/grid/GridTypes.h"
#include "ui/grid/ListSort.h"

#include <QString>
#include <functional>
#include <type_traits>
#include <vector>

// What the grid list widget asks of its cells, whichever description holds them.
class GridCells {
public:
    virtual ~GridCells() = default;
    virtual bool IsGridMode() const = 0;
    virtual bool HasCell(int row, int column) const = 0;
    // The cell's own settings, or its line's; null outside the grid.
    virtual const ItemType* CellType(int row, int column) const = 0;
    // The kind set on the line, even where the cell has a kind of its own.
    virtual uint8_t LineKind(int row, int column) const = 0;
    virtual bool CellEnabled(int row, int column) const = 0;
    virtual bool CellMultiValue(int row, int column) const = 0;
    // True once a multi-value cell has been given a value of its own that is not yet taken over as
    // the original.
    virtual bool CellMultiReplaced(int row, int column) const = 0;
    virtual bool CellModified(int row, int column) const = 0;
    virtual QVariant CellValue(int row, int column) const = 0;
    virtual void SetCellInEdit(int row, int column, bool inEdit) = 0;
    virtual void SetCellTruncated(int row, int column, bool truncated) = 0;
    virtual bool CellTruncated(int row, int column) const = 0;

    // Editor commits; true when a value was stored and the owner is to be told.
    virtual bool CommitText(int row, int column, const QString& text, const QString& placeholder) = 0;
    // A number the cell cannot hold (GridNumberFits) is refused: nothing is stored.
    virtual bool CommitNumber(int row, int column, const QString& text, const QString& placeholder) = 0;
    // The option is an index into the type's texts; anything outside them, such as -1, means no
    // choice.
    virtual bool CommitOption(int row, int column, int option) = 0;
    // With hasDate false the date is ignored and nothing is stored.
    virtual bool CommitDate(int row, int column, const QDateTime& date, bool hasDate) = 0;
};

// The cell rules of the grid lists over a GridType (lines of either orientation, modified marks per
// line) or a GridTypeBig (lines are columns, marks per cell with a count per column).
//
// Every operation checks its row and column against the grid and against the addressed line's own
// cell count: outside it, setters do nothing and getters give empty values. Any number of rows
// and columns can be disabled.
template <class Grid>
class GridListModelT : public GridCells {
public:
    // The two grids keep their marks in different members. The branches on this must stay "if
    // constexpr", so that the one not taken need not compile for the other grid.
    static constexpr bool kBig = std::is_same_v<Grid, GridTypeBig>;
    using Line = std::remove_reference_t<decltype(std::declval<Grid>().m_lines[0])>;
    using Cell = std::remove_reference_t<decltype(std::declval<Line>().m_cells[0])>;

    // Receives the list text of a cell after each change of its value or multi-value mark.
    std::function<void(int row, int column, const QString& text)> m_textSink;
    // The text of a multi-value cell.
    QString m_placeholder = QStringLiteral("Multi-Value");

    // Takes the lines over; the caller's record is left empty. A second call replaces the grid.
    void SetGridType(Grid& grid)
    {
        // Starts from an empty grid, so members not taken over below fall back to their defaults.
        m_grid = Grid();
        if constexpr (!kBig)
            m_grid.m_orientation = grid.m_orientation;
        m_grid.m_lines = std::move(grid.m_lines);
        // Counted from the lines themselves; the caller's own m_lineCount is not relied on.
        m_grid.m_lineCount = int(m_grid.m_lines.size());
        // A vector that was moved from is only promised to be valid, so emptying it takes this
        // call.
        grid.m_lines.clear();
        grid.m_lineCount = 0;
        // The flags go by index and would otherwise disable rows and columns of the new grid.
        m_disabledRows.clear();
        m_disabledColumns.clear();
        m_gridMode = true;
    }
    // Gives direct access to the cells. Changes made this way pass by the modified marks and
    // m_textSink.
    Grid& GetGridtype() { return m_grid; }
    bool IsGridMode() const override { return m_gridMode; }
    // 0 means that the lines are columns, which is the only layout of the large-data grid.
    int Orientation() const
    {
        if constexpr (kBig)
            return 0;
        else
            return m_grid.m_orientation;
    }

    // The pointer leads into the grid's vectors, so it must not be kept across SetGridType or a
    // change in the number of cells.
    Cell* GetItem(int row, int column)
    {
        int line = 0, cell = 0;
        return Locate(row, column, line, cell) ? &m_grid.m_lines[size_t(line)].m_cells[size_t(cell)] : nullptr;
    }
    // The cast only reuses the lookup above, which changes nothing.
    const Cell* GetItem(int row, int column) const { return const_cast<GridListModelT*>(this)->GetItem(row, column); }
    Line* GetLine(int row, int column)
    {
        int line = 0, cell = 0;
        return Locate(row, column, line, cell) ? &m_grid.m_lines[size_t(line)] : nullptr;
    }
    const Line* GetLine(int row, int column) const { return const_cast<GridListModelT*>(this)->GetLine(row, column); }
    // The settings are the cell's own unless its kind is kGridKindOfLine. In the large-data grid
    // they are always the line's.
    const ItemType* GetItemType(int row, int column) const
    {
        const Line* line = GetLine(row, column);
        if (line == nullptr)
            return nullptr;
        if constexpr (!kBig) {
            // Not null, because GetLine has just found the same row and column.
            const Cell* cell = GetItem(row, column);
            if (cell->m_kind != kGridKindOfLine)
                return cell;
        }
        return line;
    }

    void SetItemValue(int row, int column, const QVariant& value)
    {
        Cell* cell = GetItem(row, column);
        if (cell == nullptr)
            return;
        // A cell holding an int ignores a string: the value, mark and list text stay as they are.
        // A cell still without a value takes any type.
        if (cell->m_value.isValid() && cell->m_value.metaType() != value.metaType())
            return;  // a cell keeps the type of its first value
        cell->m_value = value;
        const QString text = FormatGridValue(GetItemType(row, column)->m_kind, value);
        // The mark is brought up to date before the sink is called, so a receiver that asks for it
        // gets the new one.
        UpdateModified(row, column);
        if (m_textSink)
            m_textSink(row, column, text);
    }
    void SetItemOrgValue(int row, int column, const QVariant& value)
    {
        Cell* cell = GetItem(row, column);
        if (cell == nullptr)
            return;
        cell->m_original = value;
        if constexpr (kBig) {
            // Only a marked cell was counted, so only then does the count go down. This keeps
            // m_modifiedCount equal to the number of marked cells in the line.
            if (cell->m_modified != 0)
                --GetLine(row, column)->m_modifiedCount;
            cell->m_modified = 0;
            cell->m_previousModified = 0;
        }
    }
    void SetItemData(int row, int column, uint32_t data)
    {
        if (Cell* cell = GetItem(row, column))
            cell->m_data = data;
    }
    uint32_t GetItemData(int row, int column) const
    {
        const Cell* cell = GetItem(row, column);
        // Data of 0 and a cell outside the grid look the same to the caller.
        return cell != nullptr ? cell->m_data : 0;
    }

    void EnableItem(int row, int column, bool enable)
    {
        if (Cell* cell = GetItem(row, column))
            cell->m_enabled = enable ? 1 : 0;
    }
    // The lists hold what is disabled, so rows and columns never mentioned need no entry. A cell's
    // own flag is separate: enabling its row does not enable a cell switched off by EnableItem.
    void EnableRow(int row, bool enable) { SetFlag(m_disabledRows, row, !enable); }
    void EnableColumn(int column, bool enable) { SetFlag(m_disabledColumns, column, !enable); }
    // An index never disabled reads as enabled, even beyond the grid. IsItemEnable still refuses
    // such a cell because GetItem finds none.
    bool IsRowEnable(int row) const { return !Flag(m_disabledRows, row); }
    bool IsColumnEnable(int column) const { return !Flag(m_disabledColumns, column); }
    bool IsItemEnable(int row, int column) const
    {
        const Cell* cell = GetItem(row, column);
        return cell != nullptr && cell->m_enabled != 0 && IsRowEnable(row) && IsColumnEnable(column);
    }

    // Reads the stored mark and compares nothing, so it is as current as the last calculation.
    bool IsItemModified(int row, int column) const
    {
        int line = 0, cell = 0;
        if (!Locate(row, column, line, cell))
            return false;
        if constexpr (kBig)
            return m_grid.m_lines[size_t(line)].m_cells[size_t(cell)].m_modified != 0;
        else
            return m_grid.m_lines[size_t(line)].m_modified[size_t(cell)];
    }
    // Works out the modified mark; the line-marked grid stores it, the large-data grid only
    // returns it.
    int CalcItemModified(int row, int column)
    {
        int line = 0, index = 0;
        if (!Locate(row, column, line, index))
            return 0;
        const Cell& cell = m_grid.m_lines[size_t(line)].m_cells[size_t(index)];
        int mark = 0;
        // The order of the tests matters. A forced or replaced cell is modified even if its value
        // equals the original, while a multi-value cell not replaced is unmodified whatever it
        // holds. Otherwise the values decide: with an original of 5, a value of 7 gives 1, and
        // going back to 5 gives 0.
        if (cell.m_forcedModified != 0 || cell.m_multiReplaced != 0)
            mark = 1;
        else if (cell.m_multiValue != 0)
            mark = 0;
        else
            mark = GridValuesEqual(GetItemType(row, column)->m_kind, cell.m_value, cell.m_original) ? 0 : 1;
        // m_modified must have an entry for each cell of the line, since Locate checks the index
        // against m_cells alone.
        if constexpr (!kBig)
            m_grid.m_lines[size_t(line)].m_modified[size_t(index)] = mark != 0;
        return mark;
    }
    void ToggleItemModify(int row, int column, bool modified)
    {
        int line = 0, index = 0;
        if (!Locate(row, column, line, index))
            return;
        // The large-data grid passes the flag through UpdateModified to keep its count right, so
        // switching it off leaves a cell with a changed value marked. The line-marked grid takes
        // the mark as given until the next calculation.
        m_grid.m_lines[size_t(line)].m_cells[size_t(index)].m_forcedModified = modified ? 1 : 0;
        if constexpr (kBig)
            UpdateModified(row, column);
        else
            m_grid.m_lines[size_t(line)].m_modified[size_t(index)] = modified;
    }
    void SetItemMultiValue(int row, int column, bool multi)
    {
        Cell* cell = GetItem(row, column);
        if (cell == nullptr)
            return;
        cell->m_multiValue = multi ? 1 : 0;
        // Setting the mark either way starts afresh: the next commit that changes a multi-value
        // cell has to replace it again.
        cell->m_multiReplaced = 0;
        if constexpr (!kBig)
            CalcItemModified(row, column);
        if (multi && m_textSink)
            m_textSink(row, column, m_placeholder);
    }
    bool IsItemMultiValue(int row, int column) const
    {
        const Cell* cell = GetItem(row, column);
        return cell != nullptr && cell->m_multiValue != 0;
    }
    bool IsModified() const
    {
        for (const Line& line : m_grid.m_lines) {
            // The counts spare the large-data grid a walk over its cells.
            if constexpr (kBig) {
                if (line.m_modifiedCount != 0)
                    return true;
            } else {
                for (const bool mark : line.m_modified)
                    if (mark)
                        return true;
            }
        }
        return false;
    }
    // Makes the present values the originals and clears the marks. Values and list texts do not
    // change, so m_textSink is not called.
    void CommitModifiedValues()
    {
        for (Line& line : m_grid.m_lines) {
            if constexpr (kBig)
                line.m_modifiedCount = 0;
            else
                line.m_modified.assign(line.m_cells.size(), false);
            for (Cell& cell : line.m_cells) {  // each line by its own cell count
                cell.m_forcedModified = 0;
                if constexpr (kBig) {
                    cell.m_modified = 0;
                    cell.m_previousModified = 0;
                }
                // A replaced cell becomes an ordinary one, while one never replaced stays
                // multi-value. This must be tested before m_multiReplaced is cleared below.
                if (cell.m_multiValue != 0 && cell.m_multiReplaced != 0)
                    cell.m_multiValue = 0;
                cell.m_multiReplaced = 0;
                cell.m_original = cell.m_value;
            }
        }
    }
    // The column is the line's index, as lines are columns in the large-data grid. The line-marked
    // grid keeps no count and gives 0 even with marked cells.
    int ModifiedCount(int column) const
    {
        if constexpr (kBig)
            return column >= 0 && column < int(m_grid.m_lines.size()) ? m_grid.m_lines[size_t(column)].m_modifiedCount : 0;
        else
            return 0;
    }

    // GridCells
    bool HasCell(int row, int column) const override { return GetItem(row, column) != nullptr; }
    const ItemType* CellType(int row, int column) const override { return GetItemType(row, column); }
    uint8_t LineKind(int row, int column) const override
    {
        const Line* line = GetLine(row, column);
        // Outside the grid the answer is read-only.
        return line != nullptr ? line->m_kind : uint8_t(kGridReadOnly);
    }
    bool CellEnabled(int row, int column) const override { return IsItemEnable(row, column); }
    bool CellMultiValue(int row, int column) const override { return IsItemMultiValue(row, column); }
    bool CellMultiReplaced(int row, int column) const override
    {
        const Cell* cell = GetItem(row, column);
        return cell != nullptr && cell->m_multiReplaced != 0;
    }
    bool CellModified(int row, int column) const override { return IsItemModified(row, column); }
    QVariant CellValue(int row, int column) const override
    {
        const Cell* cell = GetItem(row, column);
        return cell != nullptr ? cell->m_value : QVariant();
    }
    void SetCellInEdit(int row, int column, bool inEdit) override
    {
        if (Cell* cell = GetItem(row, column))
            cell->m_inEdit = inEdit ? 1 : 0;
    }
    void SetCellTruncated(int row, int column, bool truncated) override
    {
        if (Cell* cell = GetItem(row, column))
            cell->m_truncated = truncated ? 1 : 0;
    }
    bool CellTruncated(int row, int column) const override
    {
        const Cell* cell = GetItem(row, column);
        return cell != nullptr && cell->m_truncated != 0;
    }

    bool CommitText(int row, int column, const QString& text, const QString& placeholder) override
    {
        // The text is compared untrimmed. On an ordinary cell the comparison has no effect, so the
        // placeholder's own words can be stored there.
        if (!AcceptMultiValue(row, column, text == placeholder))
            return false;
        SetItemValue(row, column, QVariant(text.trimmed()));
        return true;
    }
    bool CommitNumber(int row, int column, const QString& text, const QString& placeholder) override
    {
        const ItemType* type = GetItemType(row, column);
        const bool unchanged = text == placeholder;
        // The number is tested before AcceptMultiValue because that call marks the cell as
        // replaced: a refused number must not leave the mark behind.
        if (type == nullptr || (!unchanged && !GridNumberFits(*type, text)) || !AcceptMultiValue(row, column, unchanged))
            return false;
        SetItemValue(row, column, QVariant(LeadingInt32(text.trimmed())));
        return true;
    }
    bool CommitOption(int row, int column, int option) override
    {
        const ItemType* type = GetItemType(row, column);
        if (type == nullptr)
            return false;
        const bool chosen = option >= 0 && option < type->m_optionTexts.size();
        if (!AcceptMultiValue(row, column, !chosen))
            return false;
        const QString text = chosen ? type->m_optionTexts[option] : QString();
        // The data list may be shorter than the texts; an option without an entry gets 0.
        const uint32_t data = chosen && size_t(option) < type->m_optionData.size() ? type->m_optionData[size_t(option)] : 0;
        SetItemValue(row, column, QVariant(text));
        SetItemData(row, column, data);
        return true;
    }
    bool CommitDate(int row, int column, const QDateTime& date, bool hasDate) override
    {
        if (!AcceptMultiValue(row, column, !hasDate))
            return false;
        // An ordinary cell passes AcceptMultiValue even without a date, so hasDate is tested again
        // here.
        if (!hasDate || !date.isValid())
            return false;
        SetItemValue(row, column, QVariant(date));
        return true;
    }

private:
    bool Locate(int row, int column, int& line, int& cell) const
    {
        if (row < 0 || column < 0)
            return false;
        if (Orientation() == 0) {
            line = column;
            cell = row;
        } else {
            line = row;
            cell = column;
        }
        // The line is checked first, as its own cell count is read next. Lines may differ in
        // length, so a row valid in one column can be missing in another.
        return line < int(m_grid.m_lines.size()) && cell < int(m_grid.m_lines[size_t(line)].m_cells.size());
    }
    // A multi-value cell never replaced takes nothing from an unchanged editor; any other value
    // marks it replaced.
    bool AcceptMultiValue(int row, int column, bool unchanged)
    {
        Cell* cell = GetItem(row, column);
        if (cell == nullptr)
            return false;
        // This changes the cell as well as testing it, so callers run their other checks on the
        // type and number first. Once replaced, the cell takes later commits like an ordinary one,
        // even an unchanged text.
        if (cell->m_multiValue != 0 && cell->m_multiReplaced == 0) {
            if (unchanged)
                return false;
            cell->m_multiReplaced = 1;
        }
        return true;
    }
    void UpdateModified(int row, int column)
    {
        if constexpr (kBig) {
            // Not tested for null: callers have already located the cell.
            Cell* cell = GetItem(row, column);
            cell->m_previousModified = cell->m_modified;
            cell->m_modified = CalcItemModified(row, column);
            // The count moves only when the mark flips: with 2 marked cells, a change from 0 to 1
            // makes it 3, and a second change of the same cell leaves it at 3.
            if (cell->m_modified != cell->m_previousModified)
                GetLine(row, column)->m_modifiedCount += cell->m_modified != 0 ? 1 : -1;
        } else {
            CalcItemModified(row, column);
        }
    }
    static void SetFlag(std::vector<bool>& flags, int index, bool set)
    {
        if (index < 0)
            return;
        // Disabling row 5 in an empty list makes six entries. Clearing a flag beyond the end needs
        // no entry, since Flag reads it as not set.
        if (size_t(index) >= flags.size()) {
            if (!set)
                return;
            flags.resize(size_t(index) + 1, false);
        }
        flags[size_t(index)] = set;
    }
    static bool Flag(const std::vector<bool>& flags, int index)
    {
        return index >= 0 && size_t(index) < flags.size() && flags[size_t(index)];
    }

    Grid m_grid;
    // Turned on by the first SetGridType; nothing in this class turns it off again.
    bool m_gridMode = false;
    std::vector<bool> m_disabledRows;
    std::vector<bool> m_disabledColumns;
};

using GridListModel = GridListModelT<GridType>;
using GridListModelBig = GridListModelT<GridTypeBig>;
