#pragma once

// The rules of a property page with a list grid under its property grid (GridPageBase), free of
// widgets: where the tool bar, the title bands and the two grids lie, which rows a copy command
// writes, and the rows whose cells differ from what was loaded.

#include <QRect>

#include <map>
#include <vector>

namespace record_frame {

// The grid's context menu.
constexpr unsigned kCmdCopyToPrevious = 32796;
constexpr unsigned kCmdCopyToNext = 32797;
constexpr unsigned kCmdCopyToAll = 32798;

// Whether Copy to Previous on the first row goes to the last row and Copy to Next on the last
// row to the first (the seven days of a week), or stops at the ends.
enum class CopyWrap { Stop, Around };

// The rows that a copy command writes from the menu row, in ascending order; empty when the
// command is not offered for that row (or is no copy command).
std::vector<int> CopyTargetRows(unsigned command, int menuRow, int rowCount, CopyWrap wrap);
// The command is offered for the menu row.
bool CopyCommandEnabled(unsigned command, int menuRow, int rowCount, CopyWrap wrap);

// Where the parts of a grid page lie inside its client area. From the top: the tool bar, the
// first title band (one row high), the property grid (propertyRows rows), the second title band,
// then the list grid down to the bottom. A page without bands or property rows leaves them out;
// the list grid gets no height when the page is too low.
struct GridPageGeometry {
    QRect toolBar;
    std::vector<QRect> bands;  // one rectangle per band, top first
    QRect propertyGrid;        // empty without property rows
    QRect listGrid;
};

GridPageGeometry LayoutGridPage(const QRect& area, int toolBarHeight, int rowHeight, int propertyRows, int bandCount);

// The rows of a grid whose cells differ from the loaded values, each with its record key (a
// reader, a controller), in ascending row order: what a save writes.
class ChangedRows {
public:
    // A row's cells were edited: kept with its key while any cell is modified, else dropped.
    void Note(int row, int key, bool modified);
    void Clear() { m_rows.clear(); }
    bool Empty() const { return m_rows.empty(); }
    size_t Size() const { return m_rows.size(); }
    bool Contains(int row) const { return m_rows.count(row) != 0; }
    const std::map<int, int>& Rows() const { return m_rows; }

private:
    std::map<int, int> m_rows;  // row -> key
};

} // namespace record_frame
