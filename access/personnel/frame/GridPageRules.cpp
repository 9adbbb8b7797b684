/*
 * Works on row numbers and rectangles alone and touches no widget. Both copy functions go through
 * one switch, so what is offered and what is written cannot disagree. The layout moves one y
 * position down the page, and ChangedRows is the only state kept between calls.
 */
#include "access/personnel/frame/GridPageRules.h"

#include <algorithm>

namespace record_frame {

std::vector<int> CopyTargetRows(unsigned command, int menuRow, int rowCount, CopyWrap wrap)
{
    if (menuRow < 0 || menuRow >= rowCount)
        return {};
    // A lone row would wrap onto itself, so it gets no target. With 7 rows and Around, Previous on
    // row 0 gives 6 and Next on row 6 gives 0.
    const bool around = wrap == CopyWrap::Around && rowCount > 1;
    switch (command) {
    case kCmdCopyToPrevious:
        if (menuRow > 0)
            return {menuRow - 1};
        return around ? std::vector<int>{rowCount - 1} : std::vector<int>{};
    case kCmdCopyToNext:
        if (menuRow + 1 < rowCount)
            return {menuRow + 1};
        return around ? std::vector<int>{0} : std::vector<int>{};
    case kCmdCopyToAll: {
        std::vector<int> rows;
        rows.reserve(size_t(rowCount));
        for (int row = 0; row < rowCount; ++row)
            if (row != menuRow)
                rows.push_back(row);
        return rows;
    }
    default:
        return {};
    }
}

bool CopyCommandEnabled(unsigned command, int menuRow, int rowCount, CopyWrap wrap)
{
    // Copy to All is offered while the grid holds more than one row.
    return !CopyTargetRows(command, menuRow, rowCount, wrap).empty();
}

GridPageGeometry LayoutGridPage(const QRect& area, int toolBarHeight, int rowHeight, int propertyRows, int bandCount)
{
    GridPageGeometry g;
    const int width = std::max(0, area.width());
    const int bottom = area.top() + std::max(0, area.height());
    g.toolBar = QRect(area.left(), area.top(), width, std::min(toolBarHeight, bottom - area.top()));
    // For height 300, bar 25, rows of 20, 3 property rows and 2 bands, the bands start at 25 and
    // 105 and the list at 125, 175 high.
    int y = area.top() + toolBarHeight;
    if (bandCount >= 1) {
        g.bands.emplace_back(area.left(), y, width, rowHeight);
        y += rowHeight;
    }
    if (propertyRows > 0) {
        g.propertyGrid = QRect(area.left(), y, width, rowHeight * propertyRows);
        y += rowHeight * propertyRows;
    }
    if (bandCount >= 2) {
        g.bands.emplace_back(area.left(), y, width, rowHeight);
        y += rowHeight;
    }
    g.listGrid = QRect(area.left(), y, width, std::max(0, bottom - y));
    return g;
}

void ChangedRows::Note(int row, int key, bool modified)
{
    // Noting a row again replaces its key; dropping a row that was not kept does nothing.
    if (modified)
        m_rows[row] = key;
    else
        m_rows.erase(row);
}

} // namespace record_frame
