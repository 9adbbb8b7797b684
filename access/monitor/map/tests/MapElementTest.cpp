/*
 * Checks the map elements without a window: doors with their child points, alarm inputs, relays
 * and readers run against fakes that write down each repaint and draw request. A test builds an
 * element on a FakeOwner, sets a state, a selection or a position, then compares pictures,
 * rectangles and the number of repaints asked for. Elements are placed in two ways, by a slot
 * whose point the owner gives, or by a stored position scaled into a map rectangle.
 */
#include "access/monitor/map/MapElement.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// A grid cell (slot points) or a map window (none), writing down what it is asked to repaint.
struct FakeOwner : IMapOwner, IMapSurface {
    std::map<int, QPoint> slotPoints;
    std::vector<QRect> invalidated;
    // The fake is its own surface, so what an element asks of GetWnd() lands in the same
    // invalidated list.
    IMapSurface* GetWnd() override { return this; }
    bool GetCltPoint(int slot, QPoint& point) override
    {
        const auto it = slotPoints.find(slot);
        // An empty slotPoints always ends here, and the slot operations then find no place and ask
        // for no repaint.
        if (it == slotPoints.end())
            return false;
        point = it->second;
        return true;
    }
    void Invalidate(const QRect& area) override { invalidated.push_back(area); }
    // Six pixels a character and 13 high, the same as in FakePainter, so label rectangles follow
    // from the text length and not from a font.
    QSize TextSize(const QString& text) const override { return QSize(int(text.size()) * 6, 13); }
};

struct FakePainter : IMapPainter {
    std::vector<std::pair<QRect, QPoint>> pictures;
    std::vector<std::pair<QPoint, QString>> labels;
    void DrawPicture(const QRect& source, const QPoint& at) override { pictures.push_back({source, at}); }
    void DrawLabel(const QPoint& at, const QString& text) override { labels.push_back({at, text}); }
    QSize TextSize(const QString& text) const override { return QSize(int(text.size()) * 6, 13); }
};

// The corner is not at zero, so a result that leaves out the left or top edge comes out wrong.
const QRect kMap(10, 20, 800, 600);

} // namespace

TEST(MapElement, ADoorIsABodyWithItsPointsAround)
{
    FakeOwner owner;
    // The -1 stands for no second reader, which leaves four children; the 6 below adds the fifth.
    const CElemDoor one(&owner, 1, 3, 2, 0, QStringLiteral("Hall"), 5, 4, -1, QStringLiteral("In"), QString());
    ASSERT_EQ(one.ChildCount(), 4);
    const CElemDoor two(&owner, 1, 3, 2, 0, QStringLiteral("Hall"), 5, 4, 6, QStringLiteral("In"), QStringLiteral("Out"));
    ASSERT_EQ(two.ChildCount(), 5);
    struct Expected {
        int type, ordinal;
        QPoint groupOffset;
    };
    // In child order. Readers and the lock carry their own numbers, while the exit button and the
    // door alarm take the door's 2.
    const Expected children[] = {
        {kElemReader, 4, {0, 28}}, {kElemReader, 6, {0, 1}}, {kElemExitButton, 2, {0, 16}},
        {kElemDoorAlarm, 2, {45, 3}}, {kElemLock, 5, {45, 27}},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(two.Child(i)->Type(), children[i].type) << i;
        EXPECT_EQ(two.Child(i)->Ordinal(), children[i].ordinal) << i;
        EXPECT_EQ(two.Child(i)->GroupOffset(), children[i].groupOffset) << i;
        EXPECT_EQ(two.Child(i)->CtrlId(), 3) << i;
        EXPECT_EQ(two.Child(i)->Picture(), 1) << i;
    }
    EXPECT_EQ(two.GetExtent(), QRect(0, 0, 56, 43));
    // The controller number starts at bit 32 and the door's ordinal at bit 16, so equal ordinals
    // on different controllers give different keys.
    EXPECT_EQ(two.Key(), 3ull << 32 | 2ull << 16 | 1ull);
    EXPECT_EQ(two.Child(4)->Key(), MapElementKey(3, 5, kElemLock));
}

TEST(MapElement, BlinkingAlternatesTenTimesThenRests)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CMapElement2>(FakeOwner*)> make;
        int state;
        std::vector<int> pictures;  // one per step until idle
        int rest;
    };
    const Case cases[] = {
        {"door alarm flash",
         [](FakeOwner* o) {
             return std::make_unique<CElemAlarm>(o, 0, kElemAlarmInput, 1, 0, 0, QStringLiteral("In"));
         },
         5, {1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1}, 1},
        {"door alarm active",
         [](FakeOwner* o) {
             // State 2 rests in itself: the tenth step already shows 2 and the eleventh shows it
             // again, where state 5 above drops back to 1.
             return std::make_unique<CElemSmallAlarm>(o, 0, kElemDoorAlarm, 1, 0, 0, QString(), 0);
         },
         2, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 2}, 2},
        {"relay active", [](FakeOwner* o) { return std::make_unique<CElemRelay>(o, 0, kElemRelay, 1, 0, 0, QString()); },
         2, {2}, 2},
        {"reader refused", [](FakeOwner* o) { return std::make_unique<CElemReader>(o, 0, 1, 0, 0, QString()); }, 3,
         {1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1}, 1},
    };
    for (const Case& c : cases) {
        FakeOwner owner;
        // Without a point for slot 0 the steps would still run, but no repaint would be recorded.
        owner.slotPoints[0] = QPoint(5, 5);
        auto element = c.make(&owner);
        element->SetState(c.state, false);
        std::vector<int> seen;
        while (element->Blink(true))
            seen.push_back(element->Picture());
        EXPECT_EQ(seen, c.pictures) << c.what;
        EXPECT_EQ(element->BaseState(), c.rest) << c.what;
        // One repaint a step, so neither SetState with false nor the last Blink, which returns
        // false, adds one.
        EXPECT_EQ(owner.invalidated.size(), c.pictures.size()) << c.what;
    }
}

TEST(MapElement, ADoorAtStateFiveFlashesAndRestsInOne)
{
    FakeOwner owner;
    owner.slotPoints[2] = QPoint(100, 50);
    CElemDoor door(&owner, 0, 1, 0, 2, QStringLiteral("Hall"), 0, 0, -1, QString(), QString());
    door.SetState(5, false);
    // This child is not blinked on its own; the door's Blink also takes it to its rest state 1.
    door.Child(0)->SetState(2, false);
    std::vector<int> pictures;
    while (door.Blink(true))
        pictures.push_back(door.Picture());
    EXPECT_EQ(pictures, (std::vector<int>{1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1}));
    EXPECT_EQ(door.BaseState(), 1);
    EXPECT_EQ(door.Child(0)->BaseState(), 1);
    // One repaint per step for the whole group, over the group's box at its slot.
    ASSERT_EQ(owner.invalidated.size(), 11u);
    EXPECT_TRUE(owner.invalidated[0].contains(QRect(100, 50, 56, 43)));
}

TEST(MapElement, ASelectedPictureLiesFurtherRightAndHitsAsThePlainOne)
{
    FakeOwner owner;
    owner.slotPoints[0] = QPoint(0, 0);
    CElemRelay relay(&owner, 1, kElemRelay, 1, 0, 0, QStringLiteral("Bell"));
    EXPECT_EQ(relay.PictureSource(), QRect(14, 121 + 564, 13, 13));
    relay.Select(true, kMap, true);
    // Selecting again changes nothing and must not ask for a second repaint.
    relay.Select(true, kMap, true);
    EXPECT_EQ(owner.invalidated.size(), 1u);
    EXPECT_EQ(relay.PictureSource(), QRect(14 + 165, 121 + 564, 13, 13));
    // The 13 x 13 picture at (0, 0) covers 0 to 12 both ways, so x = 13 is the first miss.
    EXPECT_TRUE(relay.HitTest(QPoint(12, 12)));
    EXPECT_FALSE(relay.HitTest(QPoint(13, 12)));
}

TEST(MapElement, MapPositionsScaleIntoTheMapRectangle)
{
    FakeOwner owner;
    CElemDoor door(&owner, 1, 1, 0, 0, QStringLiteral("Hall"), 0, 0, 1, QStringLiteral("A"), QStringLiteral("B"));
    door.SetMapPosition(QPoint(65535, 65535));
    // 65535 is the full width or height: 10 + 800 and 20 + 600. The qualified call takes the base
    // class's rectangle, that of the body alone.
    EXPECT_EQ(door.CMapElement2::GetIconRectOnMap(kMap).topLeft(), QPoint(810, 620));
    // 32767 * 800 / 65535 is 399.99, cut to 399. The body starts at x = 409 and the reader 12
    // pixels to its left.
    door.SetMapPosition(QPoint(32767, 0));
    // Children keep their pixel offsets from the body.
    EXPECT_EQ(door.Child(0)->GetIconRectOnMap(kMap).topLeft(), QPoint(10 + 399 - 12, 20 + 28));
    // The point (400, 50) is left of the body but inside the reader, whose corner is (397, 48), so
    // a child's hit counts for the door.
    EXPECT_TRUE(door.HitTestOnMap(QPoint(10 + 399 - 12 + 3, 20 + 30), kMap));
    EXPECT_FALSE(door.HitTestOnMap(QPoint(5, 5), kMap));

    door.MoveTo(200, 150, kMap);
    // MoveTo takes pixels from the map's corner, without its offset of (10, 20); both coordinates
    // come to 16383.
    EXPECT_EQ(door.MapPosition(), QPoint(200 * 65535 / 800, 150 * 65535 / 600));
    EXPECT_EQ(owner.invalidated.size(), 1u);
    door.MoveTo(200, 150, kMap);
    EXPECT_EQ(owner.invalidated.size(), 1u);
}

TEST(MapElement, LabelsSitBesideThePictureAndJoinTheDrawnArea)
{
    FakeOwner owner;
    FakePainter painter;
    CElemAlarm input(&owner, 1, kElemAlarmInput, 1, 0, 0, QStringLiteral("Gate-1"));
    input.SetMapPosition(QPoint(0, 0));
    input.DrawOnMap(painter, kMap, true);
    ASSERT_EQ(painter.labels.size(), 1u);
    EXPECT_EQ(painter.labels[0].first, QPoint(10, 20 + 18 + 2));  // below the 15 x 18 picture
    // The picture with a margin of 2 pixels on each side, joined with the label of 6 * 6 by 13
    // pixels: (8, 18), 38 x 35.
    EXPECT_EQ(input.LastDrawn(), QRect(8, 18, 19, 22).united(QRect(10, 40, 36, 13)));
    CElemReader reader(&owner, 1, 1, 0, 0, QStringLiteral("In"));
    // Left of the 11 x 14 picture, level with its bottom.
    EXPECT_EQ(reader.GetBoundsOnMap(kMap), QRect(10 - 12 - 2, 20, 12 + 2 + 11, 14));
}

TEST(MapElement, AMapWindowsElementIgnoresTheSlotOperations)
{
    FakeOwner map;  // gives no slot points
    FakePainter painter;
    CElemDoor door(&map, 1, 1, 0, 0, QStringLiteral("Hall"), 0, 0, -1, QString(), QString());
    EXPECT_FALSE(door.HitTest(QPoint(20, 10)));
    door.SetState(5, true);
    // The step itself is still taken and reported; only the repaint is missing, as the owner gives
    // no point. BlinkOnMap gets its place from the map rectangle instead and does ask for one.
    EXPECT_TRUE(door.Blink(true));
    EXPECT_TRUE(map.invalidated.empty());
    EXPECT_TRUE(door.BlinkOnMap(kMap, true));
    EXPECT_EQ(map.invalidated.size(), 1u);
}
