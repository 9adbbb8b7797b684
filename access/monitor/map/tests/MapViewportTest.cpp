/*
 * Checks the arithmetic that places a map in a window, with plain numbers and no window at all.
 * The viewport keeps the zoom, the offset and the size mode, while the client size is passed to
 * nearly every call, so the same state can be asked about for any client. In fit mode a zoom of 1
 * fills the client; in actual-size mode the map's base size, 540x360 here, is scaled instead.
 * Offsets are zero or negative, since they move the map's corner left and up from the client's.
 */
#include "access/monitor/map/MapViewport.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QSize kClient(800, 600);

} // namespace

TEST(MapViewport, ZoomStepsThroughTheLevelsAndStopsAtTheEnds)
{
    struct Case {
        double from;
        bool in;
        double to;
        bool changed;
    };
    // A zoom between two levels goes to the nearest one in the direction asked, so 3.7 becomes 4
    // or 3. The ends are 0.01 and 16: there a step outwards reports no change, and a zoom beyond
    // an end is brought back to it.
    const Case cases[] = {
        {3.7, true, 4, true},   {3.7, false, 3, true},   {4, true, 5, true},        {4, false, 3, true},
        {14, true, 16, true},   {16, true, 16, false},   {0.01, false, 0.01, false}, {0.02, false, 0.01, true},
        {0.005, true, 0.01, true}, {20, false, 16, true},
    };
    for (const Case& c : cases) {
        MapViewport v;
        v.SetView(c.from, QPoint());
        const bool changed = c.in ? v.ZoomIn(kClient) : v.ZoomOut(kClient);
        EXPECT_EQ(changed, c.changed) << c.from << (c.in ? " in" : " out");
        EXPECT_DOUBLE_EQ(v.Zoom(), c.to) << c.from << (c.in ? " in" : " out");
    }
}

TEST(MapViewport, ZoomKeepsTheClientCentreAndClampsOnTheWayOut)
{
    MapViewport v;
    ASSERT_TRUE(v.ZoomIn(kClient));  // 1 -> 2, about (400, 300)
    EXPECT_EQ(v.Offset(), QPoint(-400, -300));
    EXPECT_EQ(v.MapRect(kClient), QRect(-400, -300, 1600, 1200));
    // -400 - 900 would be -1300, but a map 1600 wide in a client of 800 can go no further than 800
    // - 1600 = -800.
    v.Pan(QPoint(-900, 0), kClient);  // stops with the far edge at the client's
    EXPECT_EQ(v.Offset(), QPoint(-800, -300));
    v.Pan(QPoint(2000, 2000), kClient);
    EXPECT_EQ(v.Offset(), QPoint(0, 0));
    v.SetView(2, QPoint(-800, -600));
    ASSERT_TRUE(v.ZoomOut(kClient));  // back to 1: the map fits, the offset goes
    EXPECT_EQ(v.Offset(), QPoint(0, 0));
}

TEST(MapViewport, ASmallMapIsCentredAtActualSize)
{
    MapViewport v;
    v.ToggleActualSize(kClient);
    ASSERT_TRUE(v.ActualSize());
    // Centring splits the free space evenly: (800 - 540) / 2 = 130 and (600 - 360) / 2 = 120.
    EXPECT_EQ(v.MapRect(kClient), QRect(130, 120, 540, 360));
    EXPECT_TRUE(v.Fits(kClient));
    // Fit mode fills the client.
    v.ToggleActualSize(kClient);
    EXPECT_EQ(v.MapRect(kClient), QRect(0, 0, 800, 600));
}

TEST(MapViewport, ARubberBandZoomsOntoItsAreaUpToTheLimit)
{
    MapViewport v;
    v.SetView(8, QPoint(-2800, -2100));
    // A band of about 100 by 100 would call for some six times the zoom of 8, which is cut to the
    // limit of 16.
    ASSERT_TRUE(v.ZoomToBand(QRect(QPoint(500, 400), QPoint(400, 300)), kClient));  // any corner order
    EXPECT_DOUBLE_EQ(v.Zoom(), 16);
    MapViewport w;
    // A band of 400x300 fits the client twice, and its corner (100, 100) lies at (200, 200) after
    // doubling, hence the offset.
    ASSERT_TRUE(w.ZoomToBand(QRect(100, 100, 400, 300), kClient));
    EXPECT_DOUBLE_EQ(w.Zoom(), 2);
    EXPECT_EQ(w.Offset(), QPoint(-200, -200));
    MapViewport x;
    x.ToggleActualSize(kClient);
    EXPECT_FALSE(x.ZoomToBand(QRect(0, 0, 50, 50), kClient));  // outside the centred map
}

TEST(MapViewport, FitModeRescalesTheOffsetWithTheClient)
{
    MapViewport v;
    // Gives the viewport a first size, the one the next Resize scales the offset from.
    v.Resize(kClient);
    v.SetView(2, QPoint(-400, -300));
    v.Resize(QSize(400, 300));
    EXPECT_EQ(v.Offset(), QPoint(-199, -149));  // -200 + 0.45 truncates towards zero
    v.Resize(QSize(401, 301));
    EXPECT_EQ(v.Offset(), QPoint(-199, -149));
}

TEST(MapViewport, ScrollRangesAndSteps)
{
    MapViewport v;
    v.SetView(2, QPoint(-100, 0));
    // The map reaches 1600 - 800 = 800 pixels past the client. The maximum is that plus the page
    // of 1000 less 1, so the last position a scroll bar can reach is 800. An offset of -100 is
    // position 100.
    EXPECT_EQ(v.HorizontalRange(kClient), (MapScrollRange{800 + 999, 1000, 100}));
    MapViewport fits;
    EXPECT_EQ(fits.VerticalRange(kClient), (MapScrollRange{0, 0, 0}));
    EXPECT_TRUE(v.Scroll(Qt::Horizontal, MapScroll::LineUp, 0, kClient));
    EXPECT_EQ(v.Offset().x(), -99);
    // A page from -99 would pass the end and stops at -800, so the line down after it has nothing
    // left to move and returns false.
    EXPECT_TRUE(v.Scroll(Qt::Horizontal, MapScroll::PageDown, 0, kClient));
    EXPECT_EQ(v.Offset().x(), -800);
    EXPECT_FALSE(v.Scroll(Qt::Horizontal, MapScroll::LineDown, 0, kClient));
    EXPECT_TRUE(v.Scroll(Qt::Vertical, MapScroll::Track, 250, kClient));
    EXPECT_EQ(v.Offset().y(), -250);
    EXPECT_FALSE(v.Scroll(Qt::Vertical, MapScroll::Other, 0, kClient));
    EXPECT_FALSE(fits.Scroll(Qt::Vertical, MapScroll::LineUp, 0, kClient));
}

TEST(MapViewport, TheStatusLineNamesMapModeZoomAndSize)
{
    // StatusText takes its words from the language texts, so they must be loaded first.
    LoadEnglishTexts();
    MapViewport v;
    EXPECT_EQ(v.StatusText(QStringLiteral("Hall"), true, true),
              QStringLiteral(" Hall * Editing Fit to window(100.00%) Size:540x360"));
    v.ToggleActualSize(kClient);
    v.SetView(2.5, QPoint());
    // With an empty name the editing flag also chooses between "No map" and "New map".
    EXPECT_EQ(v.StatusText(QString(), false, true), QStringLiteral(" No map Monitoring Actual size(250.00%) Size:540x360"));
    EXPECT_EQ(v.StatusText(QString(), true, false), QStringLiteral(" New map Editing Actual size(250.00%) Size:540x360"));
}
