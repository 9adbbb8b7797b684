#pragma once

// What the parts of the property grid's implementation share (PropList*.cpp); not for callers.

#include "ui/propgrid/Property.h"

#include <QApplication>

namespace proplist_detail {

inline constexpr int kRowHeightExtra = 5;        // a row is the font's height plus this
inline constexpr int kRowTopOverlap = 1;         // the first row starts this far above the list
inline constexpr int kRowLine = 1;               // a row's grid line along its bottom edge
inline constexpr int kDividerSlack = 2;          // the mouse is on a divider this close to it
inline constexpr int kDescriptionLineOffset = 4; // the description divider lies this far below the list
inline constexpr int kDescriptionInset = 4;
inline constexpr int kDividerKeyStep = 5;        // Ctrl+Left/Right move the column divider this far
inline constexpr int kDividerRightGap = 5;
inline constexpr int kMinDividerMove = 3;
inline constexpr int kLineEditInnerMargin = 2;   // a frameless line edit's own left margin
inline constexpr int kWheelStep = 120;
inline constexpr int kCellTextInset = 4;         // name and value texts keep this far from the cell edges

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

inline bool IsPlainGroup(const CProperty* row)
{
    return row->IsGroup() && !row->IsValueList();
}

} // namespace proplist_detail
