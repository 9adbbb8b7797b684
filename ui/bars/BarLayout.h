#pragma once

// The placement rules of the framework's bars, buttons and tabs as plain functions: values
// in, positions out. The widgets only apply what these return.

#include "core/HarbixApi.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// ---- buttons ------------------------------------------------------------------------------

// Row of a button's seven-image strip: 0 normal, 1 hot, 2 pressed, 3 disabled, 4 checked,
// 5 checked hot, 6 checked pressed.
HARBIX_API int ExButtonStateIndex(bool enabled, bool hover, bool leftDown, bool checked);

// ---- pane tool bars -----------------------------------------------------------------------

inline constexpr int kPaneButtonWidth = 23;
inline constexpr int kPaneButtonHeight = 22;
inline constexpr int kPaneSeparatorWidth = 7;
inline constexpr int kPaneBarRowHeight = 25;
inline constexpr int kPaneBarMinWidth = 100;
// Skin rectangle stretched behind pane tool bars: (79, 67) to (101, 91).
inline constexpr QRect kPaneBarSkin{79, 67, 22, 24};

// Fixed single-row bar: x of the n-th button after s separators, and of separator k that
// follows button b.
HARBIX_API int PaneBarButtonX(int buttonIndex, int separatorsBefore);
HARBIX_API int PaneBarSeparatorX(int precedingButton, int separatorIndex);

// One entry of a wrapping bar: a separator, or a control of the given size.
struct HARBIX_API BarEntry {
    bool separator = false;
    int width = 0;
    int height = 0;
};
// A separator mark: row and x (the line is drawn at x + 3).
struct HARBIX_API BarMark {
    int row = 0;
    int x = 0;
    friend bool operator==(const BarMark&, const BarMark&) = default;
};
struct HARBIX_API WrappedBarLayout {
    QList<QPoint> positions;  // one per entry; separators get (-1, -1)
    QList<BarMark> marks;
    int extraRows = 0;
    int infoX = 0;
    int height = 0;           // what the bar needs; 0 without entries
};
// The wrapping bar of list and query panes. infoTextWidth < 0 lays out as the bar of list
// panes (information text at x + 2); otherwise as the builder's bar, which wraps a non-empty
// information text of that width onto a row of its own when it does not fit.
HARBIX_API WrappedBarLayout LayoutWrappedBar(const QList<BarEntry>& entries, int width, int minWidth, int rowHeight,
                                             int infoTextWidth = -1);

// Tool-tip texts: "unchecked<TAB>checked" picks a part by the check state; at most 79
// characters are shown.
inline constexpr int kToolTipMaxChars = 79;
HARBIX_API QString ToolTipPart(const QString& text, bool checked);

// ---- main tool bar ------------------------------------------------------------------------

inline constexpr int kMainToolBarHeight = 36;
inline constexpr int kMainButtonSize = 32;
// Skin strip stretched behind the main tool bar.
inline constexpr QRect kMainToolBarSkin{80, 31, 35, 36};

struct HARBIX_API MainBarLayout {
    QList<QPoint> positions;  // one per entry; separators get (-1, -1)
    QList<BarMark> marks;     // row always 0
    int rightEnd = 0;         // x after the last control plus 2
    int height = 0;           // 36, or 0 without entries
};
HARBIX_API MainBarLayout LayoutMainToolBar(const QList<BarEntry>& entries);
// x of the logo, or -1 when there is no room for it.
HARBIX_API int MainToolBarLogoX(int barWidth, int rightEnd, int logoWidth);

// ---- tab tool -----------------------------------------------------------------------------

inline constexpr int kTabToolHeight = 30;
inline constexpr int kTabToolEmptyHeight = 4;
// Skin strip stretched behind the tab tool.
inline constexpr QRect kTabToolSkin{79, 0, 279, 31};

// A tab button's size for its caption width.
HARBIX_API QSize TabButtonSize(int textWidth, bool selected);
// Places tab buttons (in command-id order) side by side, overlapping by one pixel; the
// selected one stands two pixels higher and overlaps its neighbours by two.
HARBIX_API QList<QPoint> LayoutTabButtons(const QList<QSize>& sizes, int selectedIndex);

// ---- left pane ----------------------------------------------------------------------------

inline constexpr int kLeftPaneGripWidth = 4;
inline constexpr int kLeftPaneInitialWidth = 150;
inline constexpr int kLeftPaneMinFrameWidth = 5;

// The drag bar for a grip moved by offsetX, kept inside the frame's client area (screen
// coordinates for all three rectangles).
HARBIX_API QRect LeftPaneDragRect(const QRect& grip, int offsetX, const QRect& frameClient);
// The width after a drag that ended with the bar's right edge at dragRight.
HARBIX_API int LeftPaneWidthAfterDrag(int width, int dragRight, int windowRight);
// Whether a point at localX of a pane window of windowWidth is on the grip.
HARBIX_API bool LeftPaneGripHit(int localX, int windowWidth, int frameClientWidth);
