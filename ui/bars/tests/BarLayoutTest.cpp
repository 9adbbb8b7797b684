/*
 * Pins down the pixel arithmetic of the bars without creating a widget. Each test passes plain
 * sizes, widths or flags to a layout function and compares the result with fixed numbers, and the
 * tables put a name or an input value into the failure text. A position of (-1, -1) stands for an
 * entry that gets no place of its own, which is how separators come back. The tests share only the
 * constant entries below, so their order does not matter.
 */
#include "ui/bars/BarLayout.h"

#include <gtest/gtest.h>

namespace {

// True in the first member makes an entry a separator. A separator carries no size; its gap is
// added by the layout.
const BarEntry kButton{false, kPaneButtonWidth, kPaneButtonHeight};
const BarEntry kSep{true, 0, 0};
const BarEntry kEdit{false, 60, 17};

}  // namespace

TEST(BarLayout, WrappedBarPlacesWrapsAndMarksSeparators)
{
    struct Case {
        const char* name;
        QList<BarEntry> entries;
        int width;
        // -1 in the cases without a text. infoX is checked there too: it lies 2 pixels past the
        // last button, as in 2 + 23 + 2 = 27.
        int infoWidth;
        QList<QPoint> positions;
        QList<BarMark> marks;
        int infoX, height;
    };
    const QPoint none(-1, -1);
    // Buttons are 23 wide and start at 2, so x runs 2, 25, 48, 71, and rows step by 25. A
    // separator widens the step by 7: 2 + 23 + 7 = 32. The 17-high edit box is centred in its row:
    // (25 - 17) / 2 = 4.
    const Case cases[] = {
        {"narrow width lays out for the minimum",
         {kButton, kButton, kButton, kButton, kButton},
         50, -1,
         {{2, 1}, {25, 1}, {48, 1}, {71, 1}, {2, 26}},
         {}, 27, 50},
        {"separator between two buttons",
         {kButton, kSep, kButton},
         300, -1,
         {{2, 1}, none, {32, 1}},
         {{0, 25}}, 57, 25},
        {"separator that would start a row is dropped",
         {kButton, kButton, kButton, kSep, kButton},
         100, -1,
         {{2, 1}, {25, 1}, {48, 1}, none, {2, 26}},
         {}, 27, 50},
        {"last separator that does not fit ends the layout",
         {kButton, kButton, kButton, kButton, kSep},
         100, -1,
         {{2, 1}, {25, 1}, {48, 1}, {71, 1}, none},
         {}, 96, 25},
        {"separator that does not fit wraps the row",
         {kButton, kButton, kButton, kButton, kSep, kButton},
         100, -1,
         {{2, 1}, {25, 1}, {48, 1}, {71, 1}, none, {2, 26}},
         {}, 27, 50},
        {"edit box centred in its row",
         {kEdit, kButton},
         200, -1,
         {{2, 4}, {62, 1}},
         {}, 87, 25},
        {"builder bar: text that fits takes the pending separator",
         {kButton, kSep},
         200, 50,
         {{2, 1}, none},
         {{0, 25}}, 32, 25},
        {"builder bar: text that does not fit goes to a row of its own",
         {kButton, kSep},
         200, 190,
         {{2, 1}, none},
         {}, 4, 50},
        {"nothing to lay out", {}, 200, -1, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const WrappedBarLayout l = LayoutWrappedBar(c.entries, c.width, kPaneBarMinWidth, kPaneBarRowHeight, c.infoWidth);
        EXPECT_EQ(l.positions, c.positions) << c.name;
        EXPECT_EQ(l.marks, c.marks) << c.name;
        EXPECT_EQ(l.infoX, c.infoX) << c.name;
        EXPECT_EQ(l.height, c.height) << c.name;
    }
}

TEST(BarLayout, FixedPaneBarPositions)
{
    EXPECT_EQ(PaneBarButtonX(0, 0), 2);
    EXPECT_EQ(PaneBarButtonX(2, 1), 2 + 46 + 7);
    // The separator after button 1 (the first separator) sits in the 7-pixel gap.
    EXPECT_EQ(PaneBarSeparatorX(1, 0), PaneBarButtonX(1, 0) + kPaneButtonWidth + 3);
}

TEST(BarLayout, MainToolBarSeparatorsAndLogo)
{
    const BarEntry button{false, kMainButtonSize, kMainButtonSize};
    const MainBarLayout l = LayoutMainToolBar({button, kSep, kSep, button, kSep});
    // Two separators in a row widen the gap once and give a single mark; the one at the end gives
    // none.
    EXPECT_EQ(l.positions, (QList<QPoint>{{2, 2}, {-1, -1}, {-1, -1}, {42, 2}, {-1, -1}}));
    EXPECT_EQ(l.marks, (QList<BarMark>{{0, 35}}));
    EXPECT_EQ(l.rightEnd, 77);
    EXPECT_EQ(l.height, kMainToolBarHeight);
    EXPECT_EQ(LayoutMainToolBar({}).height, 0);

    struct Case {
        int barWidth, rightEnd, logoWidth, x;
    };
    // The logo is right-aligned (400 - 100 = 300) but may not cover the buttons: 150 - 100 = 50 is
    // moved to 77. With no room right of the buttons the result is -1.
    const Case cases[] = {{400, 77, 100, 300}, {150, 77, 100, 77}, {77, 77, 100, -1}, {60, 77, 100, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MainToolBarLogoX(c.barWidth, c.rightEnd, c.logoWidth), c.x) << c.barWidth;
}

TEST(BarLayout, ToolTipPartPicksByCheckState)
{
    struct Case {
        QString text;
        bool checked;
        QString shown;
    };
    // The tab character splits the unchecked from the checked text. A text without one serves both
    // states, and 100 characters are cut to 79.
    const Case cases[] = {
        {QStringLiteral("Start\tStop"), false, QStringLiteral("Start")},
        {QStringLiteral("Start\tStop"), true, QStringLiteral("Stop")},
        {QStringLiteral("Refresh"), true, QStringLiteral("Refresh")},
        {QStringLiteral("Refresh"), false, QStringLiteral("Refresh")},
        {QString(100, QLatin1Char('x')), false, QString(79, QLatin1Char('x'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolTipPart(c.text, c.checked), c.shown) << c.text.toStdString() << c.checked;
}

TEST(BarLayout, ButtonStateRows)
{
    struct Case {
        bool enabled, hover, down, checked;
        int row;
    };
    // Disabled gives row 3 whatever the other flags say. Down counts only together with hover, so
    // a checked button held with the mouse elsewhere stays on row 4.
    const Case cases[] = {
        {true, false, false, false, 0}, {true, true, false, false, 1}, {true, true, true, false, 2},
        {false, true, true, true, 3},   {true, false, true, true, 4},  {true, true, false, true, 5},
        {true, true, true, true, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExButtonStateIndex(c.enabled, c.hover, c.down, c.checked), c.row) << c.row;
}

TEST(BarLayout, TabButtonsOverlapAndSelectedStandsHigher)
{
    EXPECT_EQ(TabButtonSize(40, false), QSize(88, 27));
    EXPECT_EQ(TabButtonSize(40, true), QSize(90, 29));
    // Neighbours overlap by 2 pixels: 4 + 80 - 2 = 82 and 82 + 90 - 2 = 170. The selected tab
    // starts 2 higher and is 2 taller, so the bottoms line up at 31.
    const QList<QPoint> p = LayoutTabButtons({{80, 27}, {90, 29}, {70, 27}}, 1);
    EXPECT_EQ(p, (QList<QPoint>{{4, 4}, {82, 2}, {170, 4}}));
}

TEST(BarLayout, LeftPaneDragStaysInTheFrame)
{
    const QRect client(0, 0, 800, 600);
    const QRect grip(146, 40, 4, 500);  // the rightmost 4 pixels of a 150-pixel pane
    struct Case {
        int offset;
        int dragLeft;
        int width;  // after the drag
    };
    // The grip's right() is 149, as QRect counts the last pixel inside. Offset 50 gives 150 + 199
    // - 149 = 200; offset 700 stops at 800 - 4 = 796, and -400 stops at 0, leaving a pane as wide
    // as the grip.
    const Case cases[] = {{50, 196, 200}, {700, 796, 800}, {-30, 116, 120}, {-400, 0, 4}};
    for (const Case& c : cases) {
        const QRect drag = LeftPaneDragRect(grip, c.offset, client);
        EXPECT_EQ(drag.left(), c.dragLeft) << c.offset;
        EXPECT_EQ(drag.width(), 4) << c.offset;
        EXPECT_EQ(LeftPaneWidthAfterDrag(150, drag.right(), grip.right()), c.width) << c.offset;
    }
    EXPECT_TRUE(LeftPaneGripHit(147, 150, 800));
    EXPECT_FALSE(LeftPaneGripHit(140, 150, 800));
    EXPECT_FALSE(LeftPaneGripHit(147, 150, 4));
}
