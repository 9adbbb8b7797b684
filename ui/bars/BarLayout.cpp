/*
 * Positions for bars, tabs and the left pane's grip are computed from plain numbers, with no
 * widget touched and no state kept. Both bar layouts walk the entries left to right with a running
 * x and hold a separator back as pending until a control follows it, so a run of separators yields
 * one mark and a trailing one usually none.
 */
#include "ui/bars/BarLayout.h"
#include "core/TextConvert.h"

#include <algorithm>

int ExButtonStateIndex(bool enabled, bool hover, bool leftDown, bool checked)
{
    // Disabled wins over every other state, including checked. Otherwise checked shifts the index
    // by 4, and a press shows only while hovering: checked, hovered and pressed gives 6.
    if (!enabled)
        return 3;
    const int base = checked ? 4 : 0;
    if (!hover)
        return base;
    return base + (leftDown ? 2 : 1);
}

int PaneBarButtonX(int buttonIndex, int separatorsBefore)
{
    return 2 + kPaneButtonWidth * buttonIndex + kPaneSeparatorWidth * separatorsBefore;
}

int PaneBarSeparatorX(int precedingButton, int separatorIndex)
{
    // 28 is the left margin 2, one button of 23 and 3 pixels into the gap. After button 1 the line
    // is at 51, inside the gap from 48 to 55, where button 2 starts.
    return 28 + kPaneButtonWidth * precedingButton + kPaneSeparatorWidth * separatorIndex;
}

WrappedBarLayout LayoutWrappedBar(const QList<BarEntry>& entries, int width, int minWidth, int rowHeight,
                                  int infoTextWidth)
{
    WrappedBarLayout out;
    if (entries.isEmpty())
        return out;
    width = std::max(width, minWidth);
    int x = 2;
    bool pending = false;
    out.positions.fill(QPoint(-1, -1), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const BarEntry& e = entries[i];
        if (e.separator) {
            if (x + kPaneSeparatorWidth > width) {
                // A final separator that does not fit is dropped, since wrapping for it would add
                // an empty row.
                if (i == entries.size() - 1)
                    break;
                ++out.extraRows;
                x = 2;
            } else {
                pending = true;
            }
            continue;
        }
        // At width 100, a control of 40, a separator and another 40 give x 2, a mark at 42 and x
        // 49. A third 40 would reach 129, so it starts the next row at 2.
        if (x + e.width + (pending ? kPaneSeparatorWidth : 0) > width) {
            // A control wider than the bar stays on the row it would start, which avoids leaving
            // an empty row above it.
            if (x != 2)
                ++out.extraRows;
            x = 2;
            pending = false;
        } else if (pending) {
            out.marks.append({out.extraRows, x});
            x += kPaneSeparatorWidth;
            pending = false;
        }
        out.positions[i] = QPoint(x, out.extraRows * rowHeight + (rowHeight - e.height) / 2);
        x += e.width;
    }
    if (infoTextWidth < 0) {
        out.infoX = x + 2;
    } else {
        if (infoTextWidth > 0) {
            // Text of width 0 skips this test and so neither wraps nor draws the pending
            // separator.
            if (x + (pending ? kPaneSeparatorWidth : 0) + infoTextWidth > width) {
                ++out.extraRows;
                x = 4;
            } else if (pending) {
                out.marks.append({out.extraRows, x});
                x += kPaneSeparatorWidth;
            }
        }
        out.infoX = x;
    }
    out.height = (out.extraRows + 1) * rowHeight;
    return out;
}

QString ToolTipPart(const QString& text, bool checked)
{
    const int tab = int(text.indexOf(QLatin1Char('\t')));
    QString part = text;
    // Only the first tab splits the text; without one, both check states share the whole text. The
    // length limit applies to the chosen part.
    if (tab >= 0)
        part = checked ? text.mid(tab + 1) : text.left(tab);
    return LeftWhole(part, kToolTipMaxChars);
}

MainBarLayout LayoutMainToolBar(const QList<BarEntry>& entries)
{
    MainBarLayout out;
    if (entries.isEmpty())
        return out;
    int x = 2;
    bool pending = false;
    out.positions.fill(QPoint(-1, -1), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const BarEntry& e = entries[i];
        if (e.separator) {
            pending = true;
            continue;
        }
        if (pending) {
            out.marks.append({0, x});
            x += kPaneSeparatorWidth;
            pending = false;
        }
        out.positions[i] = QPoint(x, (kMainToolBarHeight - e.height) / 2);
        // Controls stand one pixel apart. A single control 32 wide moves x from 2 to 35, so
        // rightEnd is 37.
        x += e.width + 1;
    }
    out.rightEnd = x + 2;
    out.height = kMainToolBarHeight;
    return out;
}

int MainToolBarLogoX(int barWidth, int rightEnd, int logoWidth)
{
    const int room = barWidth - rightEnd;
    if (room < 1)
        return -1;
    // The logo sits flush right when it fits; otherwise it starts right after the controls and its
    // far end runs past the bar.
    return room > logoWidth ? barWidth - logoWidth : rightEnd;
}

QSize TabButtonSize(int textWidth, bool selected)
{
    return selected ? QSize(textWidth + 40 + 10, 29) : QSize(textWidth + 40 + 8, 27);
}

QList<QPoint> LayoutTabButtons(const QList<QSize>& sizes, int selectedIndex)
{
    QList<QPoint> out;
    int x = 4;
    for (int i = 0; i < sizes.size(); ++i) {
        const bool selected = i == selectedIndex;
        // Stepping back a pixel before and after the selected tab makes the double overlap. Widths
        // 58, 60 and 58 with the middle one selected start at 4, 60 and 118. Tops of 2 and 4 with
        // heights 29 and 27 share the bottom 31.
        if (selected)
            x -= 1;
        out.append(QPoint(x, selected ? 2 : 4));
        x += sizes[i].width() - 1;
        if (selected)
            x -= 1;
    }
    return out;
}

QRect LeftPaneDragRect(const QRect& grip, int offsetX, const QRect& frameClient)
{
    QRect r = grip.translated(offsetX, 0);
    if (r.left() < frameClient.left() || r.right() > frameClient.right()) {
        // The drag direction tells which edge was crossed; moving the rectangle keeps its size.
        if (offsetX < 0)
            r.moveLeft(frameClient.left());
        else
            r.moveRight(frameClient.right());
    }
    return r;
}

int LeftPaneWidthAfterDrag(int width, int dragRight, int windowRight)
{
    return width + (dragRight - windowRight);
}

bool LeftPaneGripHit(int localX, int windowWidth, int frameClientWidth)
{
    // For a window 150 wide the grip covers localX 146 to 149.
    return frameClientWidth >= kLeftPaneMinFrameWidth && localX >= windowWidth - kLeftPaneGripWidth && localX < windowWidth;
}
