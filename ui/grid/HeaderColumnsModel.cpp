/*
 * Keeps widths, shown flags and display order for the columns of a header. m_records and m_widths
 * are indexed by column, while m_order lists column numbers by position and has to stay a
 * permutation of them, so inserting and removing renumber it. Showing or hiding a column changes
 * its width and then reorders. Sizing runs from BeginSizing through MoveSizing to EndSizing or
 * CancelSizing, which share the sized column, the press position and the start width.
 */
#include "ui/grid/HeaderColumnsModel.h"

#include <algorithm>

void HeaderColumnsModel::Insert(int column, int width)
{
    column = std::clamp(column, 0, Count());
    // Columns at or after the new one move up by one number. Inserting column 1 into the order 0,
    // 1, 2 first gives 0, 2, 3 and then 0, 1, 2, 3.
    for (int& c : m_order)
        if (c >= column)
            ++c;
    m_records.insert(m_records.begin() + column, Record{width, 1, 1});
    m_widths.insert(m_widths.begin() + column, width);
    m_order.insert(m_order.begin() + std::min(column, int(m_order.size())), column);
}

void HeaderColumnsModel::Remove(int column)
{
    if (column < 0 || column >= Count())
        return;
    m_records.erase(m_records.begin() + column);
    m_widths.erase(m_widths.begin() + column);
    // Taken out before the renumbering, while the number still names this column. Removing 0 from
    // the order 2, 0, 1 leaves 2, 1, which becomes 1, 0.
    m_order.erase(std::find(m_order.begin(), m_order.end(), column));
    for (int& c : m_order)
        if (c > column)
            --c;
    if (m_sized == column)
        m_sized = -1;
}

void HeaderColumnsModel::Clear()
{
    m_records.clear();
    m_widths.clear();
    m_order.clear();
    m_sized = -1;
}

const HeaderColumnsModel::Record* HeaderColumnsModel::GetRecord(int column) const
{
    return column >= 0 && column < Count() ? &m_records[size_t(column)] : nullptr;
}

HeaderColumnsModel::Record* HeaderColumnsModel::GetRecord(int column)
{
    return column >= 0 && column < Count() ? &m_records[size_t(column)] : nullptr;
}

int HeaderColumnsModel::Width(int column) const
{
    return column >= 0 && column < Count() ? m_widths[size_t(column)] : 0;
}

void HeaderColumnsModel::SetWidth(int column, int width)
{
    // A negative width becomes 0, which a drag far to the left can produce.
    if (column >= 0 && column < Count())
        m_widths[size_t(column)] = std::max(0, width);
}

void HeaderColumnsModel::SetOrder(const std::vector<int>& order)
{
    // A sorted permutation reads 0, 1, 2 and so on; a duplicate such as 0, 0, 2 fails at index 1.
    // A list of the wrong length is refused by the size check below.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < int(sorted.size()); ++i)
        if (sorted[size_t(i)] != i)
            return;  // not a permutation of the columns
    if (int(sorted.size()) == Count())
        m_order = order;
}

int HeaderColumnsModel::Position(int column) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), column);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

int HeaderColumnsModel::GetVisibleCount() const
{
    return int(std::count_if(m_records.begin(), m_records.end(), [](const Record& r) { return r.shown != 0; }));
}

bool HeaderColumnsModel::ShowColumn(int column, bool visible)
{
    Record* record = GetRecord(column);
    if (record == nullptr || record->shown == int(visible))
        return false;
    // Set before the steps below, because both GetVisibleCount and SortHiddenToEnd read this flag.
    record->shown = visible ? 1 : 0;
    if (visible) {
        SetWidth(column, record->savedWidth);
        const int from = Position(column);
        // The column returns to the position of its own number, or to the last visible position if
        // that is smaller. With columns 1 and 3 of five hidden, showing 1 gives min(1, 4 - 1) = 1.
        const int to = std::min(column, GetVisibleCount() - 1);
        m_order.erase(m_order.begin() + from);
        m_order.insert(m_order.begin() + to, column);
    } else {
        SetWidth(column, 0);
    }
    SortHiddenToEnd();
    return true;
}

int HeaderColumnsModel::FindVisibleColumn(int column) const
{
    const Record* record = GetRecord(column);
    if (record == nullptr)
        return -1;
    if (record->shown != 0)
        return column;
    // Searches backwards in display order, not by column number.
    for (int position = Position(column) - 1; position >= 0; --position)
        if (m_records[size_t(m_order[size_t(position)])].shown != 0)
            return m_order[size_t(position)];
    return -1;
}

void HeaderColumnsModel::SortHiddenToEnd()
{
    // Visible columns keep their relative order; hidden ones fill the end from the back.
    std::vector<int> order(m_order.size(), -1);
    // The two ends meet exactly because a column takes one slot. A second call turns the hidden
    // run round, while the visible columns stay put.
    size_t front = 0;
    size_t back = m_order.size();
    for (const int column : m_order) {
        if (m_records[size_t(column)].shown != 0)
            order[front++] = column;
        else
            order[--back] = column;
    }
    m_order = order;
}

int HeaderColumnsModel::BeginSizing(int hitColumn, bool onZeroWidthDivider, int downX)
{
    const Record* record = GetRecord(hitColumn);
    if (record == nullptr)
        return -1;
    const int sized = onZeroWidthDivider || record->shown == 0 ? FindVisibleColumn(hitColumn) : hitColumn;
    if (sized < 0)
        return -1;
    m_sized = sized;
    m_downX = downX;
    m_startWidth = Width(sized);
    return sized;
}

void HeaderColumnsModel::MoveSizing(int x)
{
    // Worked out from the start width, so moves do not add up: pressed at 100 with width 80, x =
    // 130 gives 110 and x = 0 gives 0.
    if (m_sized >= 0)
        SetWidth(m_sized, x - m_downX + m_startWidth);
}

void HeaderColumnsModel::EndSizing(int upX)
{
    // The release position counts as a last move, so it sets the final width.
    MoveSizing(upX);
    m_sized = -1;
}

void HeaderColumnsModel::CancelSizing()
{
    if (m_sized >= 0)
        SetWidth(m_sized, m_startWidth);
    m_sized = -1;
}
