#pragma once

#include "core/HarbixApi.h"

#include <vector>

// The column state of a list header whose columns can be hidden: a hidden column keeps its place
// in the list, gets width 0 and moves to the end of the display order, and sizing on the divider
// of a hidden column resizes the nearest visible column before it.
class HARBIX_API HeaderColumnsModel {
public:
    struct Record {
        int savedWidth = 0;  // the inserted width, given back when shown again
        int mayHide = 1;
        int shown = 1;
    };

    void Insert(int column, int width);
    void Remove(int column);
    void Clear();
    int Count() const { return int(m_records.size()); }
    const Record* GetRecord(int column) const;
    Record* GetRecord(int column);
    int Width(int column) const;
    void SetWidth(int column, int width);
    // order[position] = column.
    const std::vector<int>& Order() const { return m_order; }
    void SetOrder(const std::vector<int>& order);
    int Position(int column) const;

    // false when the column is already in that state.
    bool ShowColumn(int column, bool visible);
    int FindVisibleColumn(int column) const;
    int GetVisibleCount() const;
    void SortHiddenToEnd();

    // Sizing by the divider at the right of `hitColumn`; `onZeroWidthDivider` for the divider of a
    // zero-width item. Returns the column being sized, or -1 when the header's own handling applies.
    int BeginSizing(int hitColumn, bool onZeroWidthDivider, int downX);
    int SizingColumn() const { return m_sized; }
    void MoveSizing(int x);            // live resizing
    void EndSizing(int upX);
    void CancelSizing();               // the mouse capture went elsewhere: back to the start width

private:
    std::vector<Record> m_records;
    std::vector<int> m_widths;
    std::vector<int> m_order;
    int m_sized = -1;
    int m_downX = 0;
    int m_startWidth = 0;
};
