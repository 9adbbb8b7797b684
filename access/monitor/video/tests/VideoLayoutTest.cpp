/*
 * Tests the geometry of the video panes and the model that pages, zooms and rotates them. The
 * geometry functions are checked against worked rectangles. The model gets a FakeTimer that never
 * fires by itself, so the tests call Tick by hand and read back whether the timer runs and with
 * which interval.
 */
#include "access/monitor/video/VideoLayout.h"

#include <gtest/gtest.h>

TEST(FitVideoRect, KeepsTheAspectNeverGrowsAndCentres)
{
    struct Case {
        int left, top, right, bottom;
        PaneRect expected;
    };
    // The picture shape is 704 x 576, and right and bottom are left and top plus the size. For
    // 1000 x 576 the spare width is 296, half of it 148 on each side. For 352 x 576 the height
    // becomes 352 * 576 / 704 = 288, which leaves 144 above and below. In the 100 x 50 case the
    // odd spare pixel goes to the right: (100 - 61) / 2 = 19.
    const Case cases[] = {
        {0, 0, 704, 576, {0, 0, 704, 576}},          // exact
        {0, 0, 1000, 576, {148, 0, 852, 576}},       // wider: full height, centred across
        {0, 0, 352, 576, {0, 144, 352, 432}},        // narrower: full width, centred down
        {0, 0, 2000, 1500, {648, 462, 1352, 1038}},  // larger: never above 704 x 576
        {10, 20, 362, 308, {10, 20, 362, 308}},      // 352 x 288 is the same shape
        {0, 0, 100, 50, {19, 0, 80, 50}},            // 50 * 704 / 576 = 61
        {0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitVideoRect(c.left, c.top, c.right, c.bottom), c.expected)
            << c.left << "," << c.top << "," << c.right << "," << c.bottom;
}

TEST(ComputePaneRects, SpansAndEdgesOfTheLayouts)
{
    struct Case {
        int width, height, mode;
        size_t pane;
        PaneRect expected;
    };
    // 401 x 301: cells of 100 x 75 in a 4 x 4 grid, 133 x 100 in a 3 x 3 grid.
    const Case cases[] = {
        {401, 301, 6, 0, {1, 1, 100, 75}},
        {401, 301, 6, 15, {301, 226, 400, 300}},  // the last column and row reach the edge
        {401, 301, 2, 0, {1, 1, 266, 200}},       // the 2 x 2 pane top left
        {401, 301, 2, 1, {267, 1, 400, 100}},
        {401, 301, 2, 5, {267, 201, 400, 300}},
        {401, 301, 4, 0, {1, 1, 300, 225}},       // the 3 x 3 pane top left
        {401, 301, 4, 1, {301, 1, 400, 75}},
        {401, 301, 4, 7, {301, 226, 400, 300}},
        {401, 301, 5, 5, {101, 76, 300, 225}},    // the 2 x 2 pane in the middle
        {401, 301, 5, 6, {301, 76, 400, 150}},
        {401, 301, 0, 0, {1, 1, 400, 300}},
    };
    for (const Case& c : cases) {
        const std::vector<PaneRect> rects = ComputePaneRects(c.width, c.height, c.mode);
        ASSERT_EQ(int(rects.size()), SplitLayoutOf(c.mode).perPage);
        EXPECT_EQ(rects[c.pane], c.expected) << "mode " << c.mode << " pane " << c.pane;
    }
}

TEST(ComputePaneRects, ASmallAreaClampsTheCellsAndStretchesNothing)
{
    bool clamped = false;
    // Mode 7 is a 6 x 6 grid. Its cells would be 100 / 6 = 16 by 80 / 6 = 13 pixels and are raised
    // to 40 x 30, so the sixth column starts at 5 * 40 + 1 = 201.
    const std::vector<PaneRect> rects = ComputePaneRects(100, 80, 7, &clamped);
    EXPECT_TRUE(clamped);
    ASSERT_EQ(rects.size(), 36u);
    EXPECT_EQ(rects[0], (PaneRect{1, 1, 40, 30}));
    EXPECT_EQ(rects[5], (PaneRect{201, 1, 240, 30}));   // beyond the area: clipped by it
    EXPECT_EQ(rects[35], (PaneRect{201, 151, 240, 180}));
    // Cells of 66 x 50 are large enough, and the flag left true by the first call is written back
    // to false.
    ComputePaneRects(401, 301, 7, &clamped);
    EXPECT_FALSE(clamped);
}

namespace {

struct FakeTimer : IRotationTimer {
    int running = 0;
    int interval = 0;
    bool refuse = false;
    bool Start(int ms) override
    {
        // A refused start leaves running and interval as they were.
        if (refuse)
            return false;
        running = 1;
        interval = ms;
        return true;
    }
    void Stop() override { running = 0; }
};

} // namespace

TEST(VideoWallModel, RotationPagesThroughAllPanesAndStartsOver)
{
    struct Case {
        int mode;
        std::vector<int> pages;
    };
    // Each tick moves on by the number of panes on a page and returns to 0 once the next page
    // would start at or past 36. With 16 panes a page the third one starts at 32 and is only
    // partly filled, since 48 is already too far.
    const Case cases[] = {
        {2, {6, 12, 18, 24, 30, 0, 6}},
        {6, {16, 32, 0}},
        {4, {8, 16, 24, 32, 0}},
    };
    for (const Case& c : cases) {
        FakeTimer timer;
        VideoWallModel model(timer);
        model.SetSplitMode(c.mode);
        ASSERT_EQ(model.StartRotate(3), 0);
        EXPECT_EQ(timer.interval, 3000);
        for (int first : c.pages) {
            model.Tick();
            EXPECT_EQ(model.PageFirst(), first) << "mode " << c.mode;
        }
    }
}

TEST(VideoWallModel, SplitModesClampAndAreRefusedWhileRotating)
{
    FakeTimer timer;
    VideoWallModel model(timer);
    // The return value is the mode before the change, here the initial 6, while the 9 asked for is
    // clamped to 7.
    EXPECT_EQ(model.SetSplitMode(9), 6);
    EXPECT_EQ(model.Mode(), 7);
    EXPECT_EQ(model.StartRotate(5), -1);  // every pane on one page
    EXPECT_EQ(model.SetSplitMode(-3), 7);
    EXPECT_EQ(model.Mode(), 0);
    ASSERT_EQ(model.StartRotate(5), 0);
    // While rotating, a mode is refused with -1 whether it is in range or not, and the current one
    // stays.
    EXPECT_EQ(model.SetSplitMode(3), -1);
    EXPECT_EQ(model.SetSplitMode(9), -1);
    EXPECT_EQ(model.Mode(), 0);
    EXPECT_EQ(model.StartRotate(5), -1);  // already running
    model.StopRotate();
    EXPECT_EQ(timer.running, 0);
    EXPECT_EQ(model.StartRotate(0), -1);
    // One pane a page and a valid interval leave the timer as the sole reason to fail; the model
    // must then stay off and not believe it is rotating.
    timer.refuse = true;
    EXPECT_EQ(model.StartRotate(5), -1);
    EXPECT_EQ(model.RotationState(), Rotation::Off);
}

TEST(VideoWallModel, ZoomPausesRotationAndResumesItWithTheSameInterval)
{
    FakeTimer timer;
    VideoWallModel model(timer);
    model.SetSplitMode(1);
    ASSERT_EQ(model.StartRotate(4), 0);
    model.Select(2);
    model.ToggleZoom();
    EXPECT_EQ(model.RotationState(), Rotation::Paused);
    EXPECT_EQ(timer.running, 0);
    // A tick that arrives during the pause must not turn the page or move the selection.
    model.Tick();
    EXPECT_EQ(model.Current(), 2);
    const auto zoomed = model.Arrange(300, 200);
    EXPECT_EQ(zoomed[2], QRect(0, 0, 300, 200));
    // Panes hidden by the zoom get a null rectangle, and no highlight is drawn around the one that
    // fills the area.
    EXPECT_TRUE(zoomed[0].isNull());
    EXPECT_TRUE(model.Highlight(300, 200).isNull());
    model.ToggleZoom();
    EXPECT_EQ(model.RotationState(), Rotation::Running);
    EXPECT_EQ(timer.running, 1);
    EXPECT_EQ(timer.interval, 4000);
    // The highlight is the current pane widened by one pixel.
    const auto placed = model.Arrange(300, 200);
    EXPECT_EQ(model.Highlight(300, 200), placed[2].adjusted(-1, -1, 1, 1));
}
