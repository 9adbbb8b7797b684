// The floor words of one employee on one lift controller, as they are written and read.
#include "access/config/lift/FloorMask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FloorMask, TheWordsWrittenForTheFloorsShown)
{
    struct Case {
        const char* what;
        bool startAllowed;
        std::vector<int> flipped;   // floors set the other way
        quint32 lvl1, lvl2, lvl3;
    };
    const Case cases[] = {
        {"every floor allowed", true, {}, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"floor 33 denied", true, {33}, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF},
        {"floors 1 and 32 denied", true, {1, 32}, 0x7FFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF},
        {"only floor 69", false, {69}, 0, 0, 0xFFFFFFF0},
        {"only floor 65", false, {65}, 0, 0, 0xFFFFFFE1},
        {"all levels disabled", false, {}, 0, 0, 0xFFFFFFE0},
    };
    for (const Case& c : cases) {
        FloorMask mask;
        mask.SetAll(c.startAllowed);
        for (int floor : c.flipped)
            mask.Set(floor, !c.startAllowed);
        EXPECT_EQ(mask.Lvl1(), c.lvl1) << c.what;
        EXPECT_EQ(mask.Lvl2(), c.lvl2) << c.what;
        EXPECT_EQ(mask.Lvl3(), c.lvl3) << c.what;
        // Read back, the floors are as they were set.
        const FloorMask read = FloorMask::FromWords(c.lvl1, c.lvl2, c.lvl3);
        for (int floor = 1; floor <= FloorMask::kFloors; ++floor) {
            const bool flipped = std::find(c.flipped.begin(), c.flipped.end(), floor) != c.flipped.end();
            EXPECT_EQ(read.Allowed(floor), c.startAllowed != flipped) << c.what << ", floor " << floor;
        }
    }
}

TEST(FloorMask, OnlyTheFloorsBitsCountWhenReading)
{
    // Bits above floor 69 are ignored; floors outside 1..69 are never allowed or changed.
    const FloorMask read = FloorMask::FromWords(0, 0, 0x10);
    EXPECT_TRUE(read.Allowed(69));
    EXPECT_FALSE(read.Allowed(68));
    EXPECT_FALSE(read.Allowed(70));
    EXPECT_FALSE(read.Allowed(0));
    EXPECT_EQ(read.Lvl3(), 0xFFFFFFF0u);
    EXPECT_EQ(FloorMask::FromWords(0, 0, 0xFFFFFFE0), FloorMask::FromWords(0, 0, 0));
    FloorMask mask = FloorMask::FromWords(0, 0, 0);
    mask.Set(70, true);
    mask.Set(0, true);
    EXPECT_EQ(mask, FloorMask::FromWords(0, 0, 0));
}

} // namespace
