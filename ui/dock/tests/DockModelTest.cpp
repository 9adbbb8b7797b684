// The docking rules without windows: splitting, hit tests, drop zones, tab strips, layout text,
// and the frame of a floating window.
#include "ui/dock/DockArea.h"
#include "ui/dock/DockGeometry.h"
#include "ui/dock/DockLayoutText.h"
#include "ui/dock/FloatFrame.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The ratio is a share of the whole length, slider included: 100 * 0.25 gives a first child of 25,
// the 4-pixel slider takes 25 to 29 and the second child gets the remaining 71.
TEST(DockSplit, RoundsAndKeepsMinimums)
{
    struct Case {
        int orientation, size;
        double ratio;
        DockRect first, second, slider;
    };
    // At ratio 0.95 the first child would get 95 pixels, but 8 for the second child and 4 for the
    // slider leave it 88. At length 10 the first child takes everything, and the second child and
    // slider become empty rectangles at the far edge. The first child has no minimum here and may
    // round down to 0.
    const Case cases[] = {
        {1, 100, 0.25, {0, 0, 25, 50}, {29, 0, 100, 50}, {25, 0, 29, 50}},
        {1, 100, 0.95, {0, 0, 88, 50}, {92, 0, 100, 50}, {88, 0, 92, 50}},  // second child keeps 8
        {1, 10, 0.3, {0, 0, 10, 50}, {10, 0, 10, 50}, {10, 0, 10, 50}},     // too small to split
        {0, 200, 0.5, {0, 0, 50, 100}, {0, 104, 50, 200}, {0, 100, 50, 104}},
        {0, 200, 0.0024, {0, 0, 50, 0}, {0, 4, 50, 200}, {0, 0, 50, 4}},    // 0.48 rounds to 0
        {0, 200, 0.0026, {0, 0, 50, 1}, {0, 5, 50, 200}, {0, 1, 50, 5}},    // 0.52 rounds to 1
    };
    for (const auto& c : cases) {
        // Orientation 1 divides the width and 0 the height; the other dimension is fixed at 50, so
        // an expected rectangle shows at once if the wrong axis was split.
        const DockRect area = c.orientation ? DockRect{0, 0, c.size, 50} : DockRect{0, 0, 50, c.size};
        const SplitResult r = SplitAreaRect(area, c.orientation, c.ratio);
        EXPECT_EQ(r.first, c.first) << c.size << " " << c.ratio;
        EXPECT_EQ(r.second, c.second) << c.size << " " << c.ratio;
        EXPECT_EQ(r.slider, c.slider) << c.size << " " << c.ratio;
    }
}

// A drag is held 8 pixels inside both ends of the area: the slider at 100..104 may move by -92 to
// reach 8, or by 88 so that its right edge reaches 192 of 200. The drop ratio is the slider's near
// edge over the area's length, 50 / 200 or 20 / 80, which matches how the split applies it.
TEST(DockSlider, DragIsClampedAndDropSetsRatio)
{
    const DockRect area{0, 0, 200, 80};
    const DockRect slider{100, 0, 104, 80};
    EXPECT_EQ(ClampSliderOffset(slider, area, 1, -150), -92);   // left edge stops at area left + 8
    EXPECT_EQ(ClampSliderOffset(slider, area, 1, 150), 88);     // right edge stops at area right - 8
    EXPECT_EQ(ClampSliderOffset(slider, area, 1, -30), -30);
    EXPECT_DOUBLE_EQ(RatioFromSliderDrop(slider.Offset(-50, 0), area, 1), 0.25);
    EXPECT_DOUBLE_EQ(RatioFromSliderDrop({0, 20, 200, 24}, area, 0), 0.25);
    // An area without width has no ratio to compute; the negative result cannot be mistaken for a
    // share between 0 and 1.
    EXPECT_LT(RatioFromSliderDrop(slider, {0, 0, 0, 80}, 1), 0.0);
}

// Small link numbers are added to 0xDE00, so 5 becomes 0xDE05 and 255 the last command of that
// block. From 8704 on, the number carries the command itself after 8704 is subtracted, which makes
// 8704 alone yield 0.
TEST(DockSite, LinkNumbersBecomeCommands)
{
    EXPECT_EQ(NavigateLinkCommand(0), 0xDE00u);
    EXPECT_EQ(NavigateLinkCommand(5), 0xDE05u);
    EXPECT_EQ(NavigateLinkCommand(255), 0xDEFFu);
    EXPECT_EQ(NavigateLinkCommand(8704), 0u);
    EXPECT_EQ(NavigateLinkCommand(8704 + 0x1234), 0x1234u);
}

// A small tree: root split side by side (ratio 0.5) of leaf A and a stacked split of B and C.
struct Tree {
    // The nodes hold pointers to one another, so a copied Tree would still point into its source;
    // each test builds its own in place.
    CDockArea a, b, c, right, root;
    CDockArea* top = &root;
    Tree()
    {
        for (CDockArea* n : {&a, &b, &c})
            n->pane = reinterpret_cast<CDockPane*>(n);   // never dereferenced by the model
        // Clears the node before it is linked; done after the assignments below, it would wipe
        // them. A root is marked by being its own parent.
        root = {};
        root.parent = &root;
        root.first = &a;
        root.second = &right;
        root.orientation = 1;
        root.ratio = 0.5;
        right.parent = &root;
        right.first = &b;
        right.second = &c;
        // Orientation is left at its default here, and the layout expectations rely on that
        // default meaning one child above the other.
        right.ratio = 0.5;
        a.parent = &root;
        b.parent = c.parent = &right;
    }
};

// Stands in for the widgets: the layout reports its results through this interface, so the rules
// can be checked without windows. The lists and the counter only grow, which is why every layout
// pass below gets a fresh sink.
struct RecordingSink : DockLayoutSink {
    std::vector<std::pair<CDockPane*, DockRect>> placed;
    std::vector<CDockPane*> hidden;
    int slidersPlaced = 0;
    void PlacePane(CDockPane* p, const DockRect& r) override { placed.emplace_back(p, r); }
    void HidePane(CDockPane* p) override { hidden.push_back(p); }
    void PlaceSlider(CDockSlider*, const DockRect&) override { ++slidersPlaced; }
    void HideSlider(CDockSlider*) override {}
};

// The width 204 at ratio 0.5 gives a 0..102, then the slider, then 106..204 for the right side.
// There the height 104 gives b 0..52 and c 56..104. The layout also writes each leaf's share back
// into its ratio, 102 / 204 for a.
TEST(DockTree, LayoutSplitsVisibleLeavesAndRecordsShares)
{
    Tree t;
    RecordingSink sink;
    EXPECT_EQ(LayoutDockTree(t.top, {0, 0, 204, 104}, sink), &t.root);
    EXPECT_EQ(t.a.rect, (DockRect{0, 0, 102, 104}));
    EXPECT_EQ(t.b.rect, (DockRect{106, 0, 204, 52}));
    EXPECT_EQ(t.c.rect, (DockRect{106, 56, 204, 104}));
    EXPECT_EQ(sink.placed.size(), 3u);
    EXPECT_EQ(sink.slidersPlaced, 2);
    EXPECT_DOUBLE_EQ(t.a.ratio, 0.5);
}

// Hides the leaves one after the other on the same tree and lays it out again each time, so the
// result must follow the current hidden flags and not what an earlier pass left behind.
TEST(DockTree, HiddenLeavesLeaveTheEffectiveTree)
{
    Tree t;
    t.b.hidden = 1;
    RecordingSink sink;
    LayoutDockTree(t.top, {0, 0, 204, 104}, sink);
    EXPECT_EQ(t.c.rect, (DockRect{106, 0, 204, 104})) << "the visible child fills the split";
    // The effective link skips the split that has only one visible child and leads straight to the
    // leaf that fills it.
    EXPECT_EQ(t.root.effSecond, &t.c);
    EXPECT_EQ(sink.slidersPlaced, 1);

    // With both of its leaves hidden the right split is marked hidden by the layout itself, and
    // the returned effective root shrinks to leaf a, which gets the whole area.
    t.c.hidden = 1;
    RecordingSink sink2;
    CDockArea* eff = LayoutDockTree(t.top, {0, 0, 204, 104}, sink2);
    EXPECT_EQ(eff, &t.a);
    EXPECT_EQ(t.a.rect, (DockRect{0, 0, 204, 104}));
    EXPECT_TRUE(t.right.hidden);

    // With nothing left to show, the layout still returns an area and not null; its hidden flag
    // tells the caller, and a hit test on it finds nothing.
    t.a.hidden = 1;
    RecordingSink sink3;
    eff = LayoutDockTree(t.top, {0, 0, 204, 104}, sink3);
    EXPECT_TRUE(eff->hidden);
    EXPECT_EQ(HitTestArea(eff, eff, 10, 10), nullptr);
}

// The layout must run first, since the hit test works on the rectangles it stores in the nodes.
TEST(DockTree, HitTestOnLeavesSlidersAndMargin)
{
    Tree t;
    RecordingSink sink;
    LayoutDockTree(t.top, {0, 0, 204, 104}, sink);
    struct Case {
        int x, y;
        CDockArea* expected;
    };
    // The slider covers x 102 to 105, and its pixels are shared out between the two sides. At x
    // 105 the point is left of both b and c, which start at 106, so the split itself is returned.
    // The outer margin is 10 pixels, and right edges are exclusive: 204 + 9 = 213 still hits, 214
    // does not.
    const Case cases[] = {
        {50, 50, &t.a},
        {102 + 2, 50, &t.a},        // two pixels into the slider: still the first child
        {102 + 3, 50, &t.right},    // three pixels in: the second child (a split)
        {150, 54, &t.b},            // two pixels into the stacked slider
        {150, 55, &t.c},
        {-10, 50, &t.root},         // 10 pixels outside still hits the root
        {-11, 50, nullptr},
        {213, 50, &t.root},
        {214, 50, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestArea(&t.root, &t.root, c.x, c.y), c.expected) << c.x << "," << c.y;
}

// The test owns all nodes as locals: inserting links in the leaf and split it is handed, and
// unlinking gives the split back without freeing it. The top pointer is passed along because both
// calls can change which node is the root.
TEST(DockTree, InsertAndUnlinkKeepTheTreeBinary)
{
    CDockArea root, leaf, split;
    root.parent = &root;
    CDockArea* top = &root;
    // The last argument, 1, puts the new leaf first. The split takes the old root's place, becomes
    // the new top and the old root turns into its second child.
    InsertSplit(top, &root, &leaf, &split, 0.25, 1, 1);
    EXPECT_EQ(top, &split);
    EXPECT_EQ(split.first, &leaf);
    EXPECT_TRUE(split.IsRoot());
    EXPECT_DOUBLE_EQ(leaf.ratio, 0.25);

    CDockArea leaf2, split2;
    // The ratio belongs to the first child. Here the new leaf goes second, so it records 1 - 0.7,
    // compared with a tolerance because 0.7 has no exact binary form.
    InsertSplit(top, &root, &leaf2, &split2, 0.7, 0, 0);
    EXPECT_EQ(split.second, &split2);
    EXPECT_NEAR(leaf2.ratio, 0.3, 1e-12) << "the new leaf records its own share";

    // A split with one child may not remain, so removing the leaf also takes out its parent, and
    // the sibling split2 moves up to become the root with its two leaves.
    const UnlinkedLeaf u = UnlinkLeaf(top, &leaf);
    EXPECT_EQ(u.removedParent, &split);
    EXPECT_EQ(top, &split2);
    EXPECT_TRUE(split2.IsRoot());
    EXPECT_EQ(CountVisibleLeaves(top), 2);
}

TEST(DockDrop, EdgeZonesAndPreviews)
{
    const DockRect area{100, 100, 500, 400};   // 400 x 300
    struct Case {
        int x, y, caption, tabs;
        int dock, orientation, before;
        DockRect preview;
    };
    // The dragged pane is 120 x 90, and the preview keeps that size along the docking axis while
    // spanning the area on the other. The point at y 120 is 20 pixels below the top, inside the
    // zone only with a caption; y 370 is 30 above the bottom, inside it only with tabs.
    const Case cases[] = {
        {105, 200, 0, 0, 1, 1, 1, {100, 100, 220, 400}},   // left: the pane's own 120 pixels
        {495, 200, 0, 0, 1, 1, 0, {380, 100, 500, 400}},
        {300, 105, 0, 0, 1, 0, 1, {100, 100, 500, 190}},
        {300, 120, 1, 0, 1, 0, 1, {100, 100, 500, 190}},   // a caption widens the top zone to 28
        {300, 120, 0, 0, 0, 0, 0, {}},
        {300, 370, 0, 1, 1, 0, 0, {100, 310, 500, 400}},   // tabs widen the bottom zone to 32
        {300, 370, 0, 0, 0, 0, 0, {}},
        {300, 250, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const DropZone z = CalcDropZone(area, c.x, c.y, 120, 90, c.caption, c.tabs);
        EXPECT_EQ(z.dock, c.dock) << c.x << "," << c.y;
        // Without a docking zone the remaining fields carry no meaning, so the zeros in those rows
        // are not compared.
        if (!c.dock)
            continue;
        EXPECT_EQ(z.orientation, c.orientation) << c.x << "," << c.y;
        EXPECT_EQ(z.before, c.before) << c.x << "," << c.y;
        EXPECT_EQ(z.preview, c.preview) << c.x << "," << c.y;
    }
    // The inverse step: a 120-pixel preview in an area 400 wide gives the share 0.3 to dock with.
    EXPECT_DOUBLE_EQ(ShareFromPreview({100, 100, 220, 400}, area, 1), 0.3);
    // An area without size falls back to an even split instead of dividing by zero.
    EXPECT_DOUBLE_EQ(ShareFromPreview({0, 0, 10, 10}, {0, 0, 0, 0}, 1), 0.5);
}

// Tabs wanting 300 pixels in a strip of 150 are all halved; when they fit they keep their own
// widths.
TEST(DockTabs, ScaleDownToTheStripAndHitByListPosition)
{
    EXPECT_EQ(ScaledTabWidths(150, {100, 100, 100}), (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(ScaledTabWidths(1000, {60, 80}), (std::vector<int>{60, 80})) << "never widened";

    // A tab hit is 100 plus the position in the list. The hidden entry takes no width, so x 70
    // falls in the third tab, at 60..110, which still answers 102. Past the last tab the answer is
    // 100 plus the number of entries.
    const std::vector<TabEntry> tabs{{60, 0}, {80, 1}, {50, 0}};   // the middle one is hidden
    EXPECT_EQ(TabHitCode(0, 400, tabs, 10), 100);
    EXPECT_EQ(TabHitCode(0, 400, tabs, 70), 102) << "hidden entries still count";
    EXPECT_EQ(TabHitCode(0, 400, tabs, 200), 103) << "right of the last tab";

    // The pane combines the strip with its frame: the client area starts below the title at y 20
    // and ends at 124, leaving 24 pixels for the strip and 2 for the border. The second tab
    // follows at x 64, so a hit at 70 is 101.
    PaneFrame f;
    f.width = 200;
    f.height = 150;
    f.hasTitle = 1;
    f.tabs = {{100, 0}, {100, 0}, {100, 0}};
    const auto rects = PaneTabRects(f);
    EXPECT_EQ(rects[0], (DockRect{2, 126, 64, 148})) << "strip 186 wide: each tab 62";
    EXPECT_EQ(PaneHitTest(f, 70, 130), 101);
    EXPECT_EQ(PaneHitTest(f, 50, 10), HTCAPTION);
    EXPECT_EQ(PaneHitTest(f, 190, 10), HTCLOSE);
    EXPECT_EQ(PaneHitTest(f, 50, 60), HTCLIENT);
    EXPECT_EQ(PaneClientRect(f), (DockRect{2, 20, 198, 124}));
    // Without a close button the same point belongs to the caption and can start a drag.
    f.noClose = 1;
    EXPECT_EQ(PaneHitTest(f, 190, 10), HTCAPTION);
}

TEST(DockTabs, InsertMarker)
{
    // Fewer than two visible tabs: two 60-pixel slots.
    const std::vector<TabEntry> one{{80, 0}};
    InsertMarker m = CalcInsertMarker(0, 200, one, 150, -1);
    EXPECT_EQ(m.position, 1);
    EXPECT_EQ(m.left, 60);
    EXPECT_EQ(m.right, 120);

    // The marker runs between the middles of the tabs it would separate. At x 70, left of the
    // second tab's middle at 100, it spans 30 to 100 and inserts at 1; at x 170, past the last
    // tab's middle at 160, it inserts at 3, after the end.
    const std::vector<TabEntry> three{{60, 0}, {80, 0}, {40, 0}};   // at 0..60, 60..140, 140..180
    m = CalcInsertMarker(0, 400, three, 70, -1);
    EXPECT_EQ(m.position, 1);
    EXPECT_EQ(m.left, 30);
    EXPECT_EQ(m.right, 100);
    m = CalcInsertMarker(0, 400, three, 170, -1);
    EXPECT_EQ(m.position, 3);
    EXPECT_EQ(m.left, 160);
    EXPECT_EQ(m.right, 240);
    m = CalcInsertMarker(0, 400, three, 70, 1);
    EXPECT_EQ(m.position, 1);
    EXPECT_EQ(m.left, 60) << "own tab: the marker is the tab itself";
    EXPECT_EQ(m.right, 140);
}

// ---- layout text ---------------------------------------------------------------------------

std::unique_ptr<DockLayoutNode> Leaf(std::vector<DockLayoutMember> m)
{
    return DockLayoutNode::MakeLeaf(std::move(m));
}

// A split is written as its first child, its second child, V for orientation 1 or R for 0, and the
// ratio with 17 decimals. A reserve area has the form of a leaf with id 0 and no role.
TEST(DockLayoutText, WritesTheStoredForm)
{
    DockLayoutTree t;
    t.root = DockLayoutNode::MakeSplit(
        DockLayoutNode::MakeReserve(1),
        DockLayoutNode::MakeSplit(Leaf({{1, 0, 1}}), Leaf({{2, 0, 0}, {3, 0, 1}}), 0, 0.5), 1, 0.25);
    EXPECT_EQ(WriteDockLayout(t),
              QStringLiteral("D([:0H]([:1DA][:2DI:3DA]R0.50000000000000000)V0.25000000000000000)"));
    // A tree without a root is only its head letter.
    DockLayoutTree empty;
    empty.head = QLatin1Char('H');
    EXPECT_EQ(WriteDockLayout(empty), QStringLiteral("H"));
}

// The texts are compared character by character, so each must already be in the form the writer
// produces. They include a third, whose digits must survive the conversion both ways, the ratio
// bound 1 and the largest 32-bit id.
TEST(DockLayoutText, RoundTrip)
{
    const QString texts[] = {
        QStringLiteral("D([:0H]([:1DA][:2DI:3DA]R0.50000000000000000)V0.25000000000000000)"),
        QStringLiteral("H[:7HA:12HI]"),
        QStringLiteral("D[:0D]"),
        QStringLiteral("D(([:1DA][:2DA]V0.33333333333333331)[:4294967295HA]R1.00000000000000000)"),
    };
    for (const QString& text : texts) {
        DockLayoutTree t;
        ASSERT_EQ(ParseDockLayout(text, t), kLayoutOk) << text.toStdString();
        EXPECT_EQ(WriteDockLayout(t), text);
    }
}

// The stored text must not depend on the process locale, or a layout saved under one locale could
// not be read under another. The locale object has to live until the end of the test.
TEST(DockLayoutText, RoundTripUnderACommaDecimalLocale)
{
    const CommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << "localedef could not make a comma-decimal locale";
    char probe[16];
    // Proves that the locale took effect; without this check the test could pass while still
    // formatting with a point.
    std::snprintf(probe, sizeof probe, "%.2f", 0.25);
    ASSERT_STREQ(probe, "0,25");  // the process locale really writes a comma now

    DockLayoutTree t;
    t.root = DockLayoutNode::MakeSplit(Leaf({{1, 0, 1}}), Leaf({{2, 0, 1}}), 1, 0.25);
    const QString text = WriteDockLayout(t);
    EXPECT_EQ(text, QStringLiteral("D([:1DA][:2DA]V0.25000000000000000)"));
    DockLayoutTree back;
    ASSERT_EQ(ParseDockLayout(text, back), kLayoutOk);
    EXPECT_EQ(back.root->ratio, 0.25);
    // A comma is refused even while the locale itself uses one.
    EXPECT_EQ(ParseDockLayout(QStringLiteral("D([:1DA][:2DA]V0,25000000000000000)"), back), kLayoutMalformed);
}

// Reading is strict: a ratio needs all its decimals, and anything after the closing bracket spoils
// the whole text.
TEST(DockLayoutText, RefusesMalformedTexts)
{
    const char* const texts[] = {
        "X[:1DA]",                                           // bad head
        "D[:1DI]",                                           // no holder
        "D[:1DA:2DA]",                                       // two holders
        "D[:1XA]",                                           // bad state
        "D[:1D]",                                            // no role
        "D[:DA]",                                            // no id
        "D[:1DA",                                            // unclosed leaf
        "D[:0D:1DA]",                                        // reserve with members
        "D([:1DA][:2DA]V0.5)",                               // short ratio tail
        "D([:1DA][:2DA]X0.50000000000000000)",               // bad orientation
        "D([:1DA][:2DA]V1.50000000000000000)",               // ratio above 1
        "D([:1DA][:2DA]V0.50000000000000000",                // unbalanced
        "D([:1DA]V0.50000000000000000)",                     // one child
        "D[:1DA]junk",                                       // trailing text
        "D[:99999999999DA]",                                 // id out of range
    };
    for (const char* text : texts) {
        DockLayoutTree t;
        EXPECT_EQ(ParseDockLayout(QString::fromLatin1(text), t), kLayoutMalformed) << text;
    }
}

// Reading checks only the form, so all these texts must parse; whether the ids fit the site is a
// second step. A pane placed twice is reported like an unknown one. Where a reserve area is
// allowed a second one is refused, and where it is not even one is misplaced.
TEST(DockLayoutText, ChecksIdsAgainstTheSite)
{
    const std::set<unsigned> known{1, 2, 3};
    struct Case {
        const char* text;
        bool reserveAllowed;
        int result;
    };
    const Case cases[] = {
        {"D([:0H][:1DA:2HI]V0.50000000000000000)", true, kLayoutOk},
        {"D([:0H][:1DA:9HI]V0.50000000000000000)", true, kLayoutUnknownPane},
        {"D([:1DA][:1DA]V0.50000000000000000)", true, kLayoutUnknownPane},
        {"D([:0H][:0D]V0.50000000000000000)", true, kLayoutMisplacedReserve},
        {"D([:0H][:1DA]V0.50000000000000000)", false, kLayoutMisplacedReserve},
    };
    for (const auto& c : cases) {
        DockLayoutTree t;
        ASSERT_EQ(ParseDockLayout(QString::fromLatin1(c.text), t), kLayoutOk) << c.text;
        std::set<unsigned> used;
        EXPECT_EQ(CheckDockLayout(t, known, c.reserveAllowed, used), c.result) << c.text;
    }
}

// A text too short to be a position yields the defaults, 0, 0 and 400 x 400, and a missing height
// alone also becomes 400.
TEST(DockLayoutText, FloatPositionsAndContainerNames)
{
    struct Case {
        const char* text;
        int x, y, w, h;
    };
    const Case cases[] = {
        {"100:120:300:200", 100, 120, 300, 200},
        {"1:2:3", 0, 0, 400, 400},             // 7 characters or fewer: ignored
        {"10:20:300", 10, 20, 300, 400},
        {"-5:7:640:480", -5, 7, 640, 480},
    };
    for (const auto& c : cases) {
        const FloatPosition p = ParseFloatPosition(QString::fromLatin1(c.text));
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        EXPECT_EQ(p.width, c.w) << c.text;
        EXPECT_EQ(p.height, c.h) << c.text;
    }
    EXPECT_EQ(FormatFloatPosition({100, 120, 300, 200}), QStringLiteral("100:120:300:200"));
    // The site id is written as eight hexadecimal digits, so the name, and with it the stored
    // layout, changes if the id does.
    EXPECT_EQ(LayoutContainerName((0xD000 << 16) + (1 << 8) + 2), QStringLiteral("Layout_Site_D0000102"));
}

TEST(FloatFrame, HitTestFindsTheSizingEdgesCornersAndCaption)
{
    // 300 x 200, a 4-pixel frame, the caption to y 24 with its close button.
    const FloatFrame f{300, 200, 4, 24, {278, 6, 294, 22}};
    struct Case {
        int x, y, hit;
    };
    // The frame is tested before the caption: y 1 is the top edge though the caption reaches to
    // 24. Corners reach further along the edge than the frame is thick, so (297, 190) is a corner
    // 10 pixels above the bottom, while (2, 20) is already the plain left edge. Width 300 is
    // exclusive, so x 300 is outside.
    const Case cases[] = {
        {2, 100, HTLEFT},        {297, 100, HTRIGHT},      {150, 198, HTBOTTOM},    {150, 1, HTTOP},
        {2, 5, HTTOPLEFT},       {297, 190, HTBOTTOMRIGHT}, {10, 198, HTBOTTOMLEFT}, {290, 2, HTTOPRIGHT},
        {2, 20, HTLEFT},         {150, 10, HTCAPTION},     {285, 10, HTCLOSE},      {150, 100, HTCLIENT},
        {5, 100, HTCLIENT},      {300, 100, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Only the held edges move, and the opposite ones stay fixed even at the minimum. Dragging the
// left edge by 250 would put it at 350, but 400 - 112 stops it at 288. Movement across the held
// edge is ignored, and the caption resizes nothing.
TEST(FloatFrame, ResizingMovesTheHeldEdgesAndKeepsTheMinimum)
{
    const DockRect start{100, 100, 400, 300};
    struct Case {
        int hit, dx, dy;
        DockRect expected;
    };
    const Case cases[] = {
        {HTLEFT, -50, 7, {50, 100, 400, 300}},
        {HTLEFT, 250, 0, {288, 100, 400, 300}},   // 112 wide at least, the right edge stays
        {HTRIGHT, 40, 0, {100, 100, 440, 300}},
        {HTRIGHT, -250, 0, {100, 100, 212, 300}},
        {HTBOTTOM, 9, 30, {100, 100, 400, 330}},
        {HTBOTTOM, 0, -190, {100, 100, 400, 164}}, // 64 high at least
        {HTTOP, 0, -20, {100, 80, 400, 300}},
        {HTTOPLEFT, -10, -20, {90, 80, 400, 300}},
        {HTBOTTOMRIGHT, 10, 10, {100, 100, 410, 310}},
        {HTBOTTOMLEFT, 10, 10, {110, 100, 400, 310}},
        {HTCAPTION, 10, 10, {100, 100, 400, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResizeFloatFrame(start, c.hit, c.dx, c.dy), c.expected) << c.hit << " " << c.dx << "," << c.dy;
}

TEST(FloatFrame, TheTitleMenusMoveAndSizeFollowArrowsAndMouse)
{
    const DockRect start{100, 100, 400, 300};
    struct Step {
        int dx, dy;
        bool mouse;
    };
    // Names for the third field of a step, to keep the table readable.
    constexpr bool key = false, mouse = true;
    struct Case {
        const char* what;
        FloatKeyTrack::Mode mode;
        std::vector<Step> steps;
        int edges;
        DockRect expected;
    };
    using M = FloatKeyTrack::Mode;
    // An arrow moves by 8 pixels, the mouse by its own distance. In size mode the arrow that picks
    // an edge, or adds the crossing one, moves nothing, so three right arrows widen by 16. In the
    // last case the mouse would take the left edge to 350, it is held at 288, and the next arrow
    // gives 280: steps count from the held place, not from the overshoot.
    const Case cases[] = {
        {"move by arrows", M::Move, {{1, 0, key}, {1, 0, key}, {0, 1, key}}, HTCLIENT, {116, 108, 416, 308}},
        {"move by the mouse", M::Move, {{5, -3, mouse}, {-1, 1, key}}, HTCLIENT, {97, 105, 397, 305}},
        {"the first arrow picks the right edge", M::Size, {{1, 0, key}}, HTRIGHT, start},
        {"the right edge follows", M::Size, {{1, 0, key}, {1, 0, key}, {1, 0, key}}, HTRIGHT, {100, 100, 416, 300}},
        {"a crossing arrow makes a corner", M::Size, {{0, 1, key}, {-1, 0, key}, {-1, 0, key}, {0, 1, key}},
         HTBOTTOMLEFT, {92, 100, 400, 308}},
        {"the mouse waits for an edge", M::Size, {{10, 10, mouse}, {0, -1, key}, {10, -20, mouse}}, HTTOP,
         {100, 80, 400, 300}},
        {"an edge held at the minimum comes straight back", M::Size, {{-1, 0, key}, {250, 0, mouse}, {-1, 0, key}},
         HTLEFT, {280, 100, 400, 300}},
    };
    for (const Case& c : cases) {
        // The track adds up its steps, so each case needs its own. Its start must stay unchanged
        // throughout, as the place to return to.
        FloatKeyTrack track(c.mode, start);
        for (const Step& s : c.steps) {
            if (s.mouse)
                track.MouseMoved(s.dx, s.dy);
            else
                track.Arrow(s.dx, s.dy);
        }
        EXPECT_EQ(track.Edges(), c.edges) << c.what;
        EXPECT_EQ(track.Current(), c.expected) << c.what;
        EXPECT_EQ(track.Start(), start) << c.what;
    }
}

TEST(FloatFrame, AWindowLaidOverAPaneCoversNothingElse)
{
    struct Case {
        DockRect place;
        int width, height;
        DockRect expected;
    };
    const Case cases[] = {
        {{900, 500, 1300, 760}, 400, 180, {900, 580, 1300, 760}},   // room enough: the whole size
        {{926, 616, 1280, 776}, 400, 180, {926, 616, 1280, 776}},   // a smaller pane bounds it
        {{0, 420, 268, 776}, 342, 300, {0, 476, 268, 776}},
        {{10, 10, 10, 50}, 100, 100, {10, 10, 10, 50}},             // no room: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceFloatOver(c.place, c.width, c.height), c.expected) << c.place.left << "," << c.place.top;
}

} // namespace
