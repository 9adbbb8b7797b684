// The rule editors' models without widgets: the day rule page's selection, couplings, mask,
// checks and written records; the global rule page's mode and flags, rates and question.

#include "attendance/ui/rules/DayRuleEditModel.h"
#include "attendance/ui/rules/GlobalRuleEditModel.h"

#include "ui/propgrid/PropKinds.h"

#include <gtest/gtest.h>

using namespace day_rule;

namespace {

// Property ids double as bit positions in the change masks, so id 3 gives 8. The shift is done on
// an unsigned 32-bit value, which keeps ids up to 31 well defined.
constexpr uint32_t Bit(int id) { return uint32_t(1) << id; }

// Fields that are not set here keep the record's defaults, and the tests count on them: a segment
// rule with times 09:00-12:00 and 14:00-18:00 and a window that opens at 0. A change of those
// defaults changes the expected results below.
CDayRegular Rule(int id, const char* name, int count = 2)
{
    CDayRegular r;
    r.RegularID = id;
    r.RegularName = QString::fromLatin1(name);
    r.ShiftCount = uint8_t(count);
    return r;
}

// The selection holds plain pointers, so callers name their rules as locals instead of passing
// temporaries. The second option stays true in all these tests; only basic mode varies.
DayRuleEditModel Take(std::vector<const CDayRegular*> selection, bool basicMode = false)
{
    DayRuleEditModel model;
    model.Take(selection, {basicMode, true});
    return model;
}

// Each case compares what the model shows for one selection with a list of ids. Type 0 makes a
// free rule, which has arrival and work time fields in place of segments, so the cases cover one
// type, both types together and segment counts that differ.
TEST(DayRuleEditModel, SelectionShowsWhatTheRulesShare)
{
    const CDayRegular two = Rule(1, "Two", 2);
    const CDayRegular three = Rule(2, "Three", 3);
    CDayRegular free = Rule(3, "Free");
    free.RegularType = 0;
    struct Case {
        const char* what;
        std::vector<const CDayRegular*> selection;
        bool basicMode;
        std::vector<int> shown;
        std::vector<int> editable;   // of the shown
        bool exact;                  // shown is all that is shown
    };
    const Case cases[] = {
        {"nothing", {}, false, {}, {}, true},
        {"one segment rule", {&two}, false,
         {kName, kType, kValidLeft, kValidRight, kCountOT, kShiftOTFlag, kShiftOTLimit, kLate, kLeaveEarly, kShiftCount,
          OnDutyId(1), OffDutyId(1), OnDutyId(2), OffDutyId(2)},
         {kName, kType, kValidLeft, kValidRight, kCountOT, kLate, kLeaveEarly, kShiftCount, OnDutyId(1)}, true},
        {"segment counts 2 and 3: two segments", {&two, &three}, false,
         {kType, OnDutyId(2), OffDutyId(2)}, {OnDutyId(2)}, false},
        {"types differ: name, type and window only", {&two, &free}, false,
         {kName, kType, kValidLeft, kValidRight}, {kType, kValidLeft, kValidRight}, true},
        {"types differ in basic mode: no type", {&two, &free}, true, {kName, kValidLeft, kValidRight}, {kValidLeft}, true},
        {"free rule", {&free}, false, {kArriveFlag, kArriveLimit, kWorkFlag, kWorkTime, kCountOT}, {kArriveFlag}, false},
    };
    // An exact case must list its ids in ascending order, because they are gathered by counting up
    // from 0 and vector equality compares order too. The editable list works one way only: a shown
    // id left out of it, such as kShiftOTFlag, is not asserted to be disabled.
    for (const Case& c : cases) {
        const DayRuleEditModel model = Take(c.selection, c.basicMode);
        std::vector<int> shown;
        for (int id = 0; id < kPropCount; ++id)
            if (model.Shown(id))
                shown.push_back(id);
        if (c.exact) {
            EXPECT_EQ(shown, c.shown) << c.what;
        } else {
            for (int id : c.shown)
                EXPECT_TRUE(model.Shown(id)) << c.what << " id " << id;
        }
        for (int id : c.editable)
            EXPECT_TRUE(model.Enabled(id)) << c.what << " id " << id;
    }
    // Counts 2 and 3 give a working count of 2, the segments both rules have. The count is still
    // reported as differing, so the smaller number on show is not mistaken for a shared value.
    const DayRuleEditModel mixed = Take({&two, &three});
    EXPECT_FALSE(mixed.Shown(OnDutyId(3)));
    EXPECT_EQ(mixed.Working().ShiftCount, 2);
    EXPECT_FALSE(mixed.Enabled(kName)) << "the name of several rules is not editable";
    EXPECT_TRUE(mixed.Differs(kShiftCount));
    // Both limits depend on a flag that is off in a default rule. The row stays visible but cannot
    // be edited until its flag is set.
    EXPECT_FALSE(Take({&free}).Enabled(kArriveLimit)) << "arrival limit follows its flag";
    EXPECT_FALSE(Take({&two}).Enabled(kShiftOTFlag)) << "overtime limit follows counting overtime";
}

// Follows an edit through the steps of a save: Edit changes the working rule, TrimMask reduces the
// marks, Check judges the result, recordToWrite merges it into each stored rule, and PrepareWrite
// decides whether that rule needs writing.
TEST(DayRuleEditModel, ChangeOfOneFieldWritesOnlyThatField)
{
    CDayRegular two = Rule(1, "Two", 2);
    CDayRegular three = Rule(2, "Three", 3);
    // The second end is 17:00 here and 18:00 in the other rule. The field is not edited, so a
    // merge that copied more than the masked fields would overwrite one of the two and show up
    // below.
    three.OffDuty[1] = MakeClock(17, 0);
    DayRuleEditModel model = Take({&two, &three});
    model.Edit(OnDutyId(1), MakeClock(8, 30));
    const uint32_t mask = model.TrimMask(Bit(OnDutyId(1)));
    ASSERT_EQ(mask, Bit(OnDutyId(1)));
    const DayRuleEditModel::Checks checks = model.Check(mask);
    for (const CDayRegular* stored : {&two, &three}) {
        // The masked fields come from the working rule and the others from the stored one. For the
        // second rule this gives a first start of 08:30 while its count stays 3 and its second end
        // stays 17:00.
        CDayRegular written = Fields().recordToWrite(*stored, model.Working(), mask);
        ASSERT_TRUE(model.PrepareWrite(*stored, written, false, checks));
        EXPECT_EQ(written.ChangeMask, Bit(OnDutyId(1))) << stored->RegularName.toStdString();
        EXPECT_EQ(written.OnDuty[0], MakeClock(8, 30));
        EXPECT_EQ(written.ShiftCount, stored->ShiftCount) << "the smaller count is not written";
        EXPECT_EQ(written.OffDuty[1], stored->OffDuty[1]);
        EXPECT_EQ(written.RegularName, stored->RegularName);
    }
    // Nothing to change: no change mask, the save leaves the rule.
    CDayRegular same = Fields().recordToWrite(two, two, Bit(OnDutyId(1)));
    // The mask names the first start, but the merged record equals the stored one. The comparison
    // of values decides, not the mark, so the result is false.
    EXPECT_FALSE(model.PrepareWrite(two, same, false, {}));
    // A single new rule is written whole.
    CDayRegular fresh = Rule(-1, "New");
    // With the third argument true the comparison does not matter: the same object is passed as
    // stored and written, yet the record is to be written and all 32 bits of its change mask are
    // set.
    EXPECT_TRUE(model.PrepareWrite(fresh, fresh, true, {}));
    EXPECT_EQ(fresh.ChangeMask, 0xFFFFFFFFu);
}

// Checks of a single rule, where no time can differ between rules and so no check may be skipped.
TEST(DayRuleEditModel, SaveChecks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> edits;
        uint32_t errors;
    };
    // The edits work against 09:00-12:00 and 14:00-18:00. A second start of 12:00 equals the first
    // end, and equal is already an error, since the times must strictly rise. The window must open
    // no later than 09:00 and close no earlier than 18:00. The last case sets its opening to 0 as
    // well, so that only the closing at 17:00 can cause the error.
    const Case cases[] = {
        {"defaults pass", {}, 0},
        {"09-12 and 12-18 do not rise", {{OnDutyId(2), MakeClock(12, 0)}}, DayRegularError::SegmentOrder},
        {"an end before its start", {{OffDutyId(1), MakeClock(8, 0)}}, DayRegularError::SegmentOrder},
        {"window opens after the first start", {{kValidLeft, MakeClock(10, 0)}}, DayRegularError::WindowTooSmall},
        {"window closes before the last end", {{kValidRight, MakeClock(17, 0)}, {kValidLeft, 0}},
         DayRegularError::WindowTooSmall},
    };
    // The rule and the model are built anew for each case, so no edit carries over into the next
    // one.
    for (const Case& c : cases) {
        const CDayRegular rule = Rule(1, "One");
        DayRuleEditModel model = Take({&rule});
        for (const auto& [id, value] : c.edits)
            model.Edit(id, value);
        // An empty mask does not switch off the time checks. Only the name check depends on the
        // mask, as the end of this test shows.
        const auto checks = model.Check(0);
        EXPECT_EQ(checks.errors, c.errors) << c.what;
        EXPECT_FALSE(checks.skipped()) << c.what;
    }
    const CDayRegular rule = Rule(1, "One");
    DayRuleEditModel named = Take({&rule});
    // Two blanks count as an empty name. The error appears only when the mask marks the name as
    // edited.
    named.EditName(QStringLiteral("  "));
    EXPECT_EQ(named.Check(Bit(kName)).errors, DayRegularError::NameEmpty);
    EXPECT_EQ(named.Check(0).errors, 0u) << "an untouched name is not checked";
}

// When selected rules disagree on a time, the model has no single value to check. It reports no
// error, records what it skipped, and PrepareWrite passes this on in the record's CheckMask.
TEST(DayRuleEditModel, DifferingTimesAreSkippedAndLeftToTheService)
{
    CDayRegular a = Rule(1, "A");
    CDayRegular b = Rule(2, "B");
    b.OnDuty[1] = MakeClock(13, 0);
    b.ValidRecLeft = MakeClock(1, 0);
    DayRuleEditModel model = Take({&a, &b});
    // Against the second start of 14:00 the new end of 14:30 would be an order error. The other
    // rule starts at 13:00, so the segment check is skipped and errors stays 0. The window check
    // is skipped too, because the window of b opens at 01:00.
    model.Edit(OffDutyId(1), MakeClock(14, 30));   // after a's second start, b's differs: skipped
    const auto checks = model.Check(Bit(OffDutyId(1)));
    EXPECT_EQ(checks.errors, 0u);
    EXPECT_TRUE(checks.skippedSegments);
    EXPECT_TRUE(checks.skippedWindow);
    EXPECT_EQ(checks.checkFlags(), DayRegularCheck::Segments | DayRegularCheck::Window);
    CDayRegular written = Fields().recordToWrite(b, model.Working(), Bit(OffDutyId(1)));
    model.PrepareWrite(b, written, false, checks);
    EXPECT_EQ(written.CheckMask, DayRegularCheck::Segments | DayRegularCheck::Window);
}

// A segment rule and a free rule selected: the window is checked as for the segment rule, in
// either order of the list; only a type the operator chose for all of them decides otherwise.
TEST(DayRuleEditModel, TheWindowIsCheckedOverRulesOfBothTypes)
{
    const CDayRegular segments = Rule(1, "Segments");
    CDayRegular free = Rule(2, "Free");
    free.RegularType = 0;
    // A copy of the free rule that differs only in its first start. It gives the one pair in which
    // the first starts disagree, 07:00 against 09:00.
    CDayRegular earlyFree = free;
    earlyFree.OnDuty[0] = MakeClock(7, 0);
    struct Case {
        const char* what;
        std::vector<const CDayRegular*> selection;
        std::vector<std::pair<int, int>> edits;
        uint32_t errors;
        uint32_t checkFlags;
    };
    // A free rule still carries segment times, so its 09:00 agrees with the segment rule and the
    // window can be checked: opening at 10:00 fails, at 08:00 it passes. With 07:00 and 09:00
    // there is no common start, so both checks are passed on. Choosing type 0 for all removes the
    // window check, and choosing type 1 brings the error back.
    const Case cases[] = {
        {"segment rule first, window after 09:00", {&segments, &free}, {{kValidLeft, MakeClock(10, 0)}},
         DayRegularError::WindowTooSmall, 0},
        {"free rule first, window after 09:00", {&free, &segments}, {{kValidLeft, MakeClock(10, 0)}},
         DayRegularError::WindowTooSmall, 0},
        {"window before 09:00", {&free, &segments}, {{kValidLeft, MakeClock(8, 0)}}, 0, 0},
        {"window closes before 18:00", {&free, &segments}, {{kValidRight, MakeClock(17, 0)}, {kValidLeft, 0}},
         DayRegularError::WindowTooSmall, 0},
        {"first starts differ: left to the service", {&earlyFree, &segments}, {{kValidLeft, MakeClock(8, 0)}}, 0,
         DayRegularCheck::Segments | DayRegularCheck::Window},
        {"all made free rules", {&segments, &free}, {{kType, 0}, {kValidLeft, MakeClock(10, 0)}}, 0, 0},
        {"all made segment rules", {&free, &segments}, {{kType, 1}, {kValidLeft, MakeClock(10, 0)}},
         DayRegularError::WindowTooSmall, 0},
    };
    for (const Case& c : cases) {
        DayRuleEditModel model = Take(c.selection);
        // Each edit leaves its bit here, and TrimMask then drops the bits that the current type
        // has no use for. Check therefore gets the same kind of mask as in a save.
        uint32_t marks = 0;
        for (const auto& [id, value] : c.edits) {
            model.Edit(id, value);
            marks |= Bit(id);
        }
        const DayRuleEditModel::Checks checks = model.Check(model.TrimMask(marks));
        EXPECT_EQ(checks.errors, c.errors) << c.what;
        EXPECT_EQ(checks.checkFlags(), c.checkFlags) << c.what;
    }
}

// The opening of the window may not lie after its closing. Edit keeps this by moving the other
// bound to the new value, and returns the ids it moved so that the caller can tell which other
// fields changed.
TEST(DayRuleEditModel, WindowBoundsFollowEachOther)
{
    const CDayRegular rule = Rule(1, "One");
    struct Case {
        int id, value;
        std::vector<int> moved;
        ClockTime left, right;
    };
    // None of these edits crosses the other bound, so nothing moves. The second case sets both
    // bounds to 23:59 and shows that equal bounds are allowed.
    const Case cases[] = {
        {kValidLeft, MakeClock(10, 0), {}, MakeClock(10, 0), MakeClock(23, 59)},
        {kValidLeft, MakeClock(23, 59), {}, MakeClock(23, 59), MakeClock(23, 59)},
        {kValidRight, MakeClock(6, 0), {}, 0, MakeClock(6, 0)},
    };
    for (const Case& c : cases) {
        DayRuleEditModel model = Take({&rule}, true);
        EXPECT_EQ(model.Edit(c.id, c.value), c.moved);
        EXPECT_EQ(model.Working().ValidRecLeft, c.left);
        EXPECT_EQ(model.Working().ValidRecRight, c.right);
    }
    // The steps build on each other. The window closes at 09:00, an opening of 10:00 pushes the
    // closing to 10:00, and a closing of 08:00 then pulls the opening back to 08:00.
    DayRuleEditModel model = Take({&rule}, true);
    model.Edit(kValidRight, MakeClock(9, 0));
    EXPECT_EQ(model.Edit(kValidLeft, MakeClock(10, 0)), std::vector<int>{kValidRight});
    EXPECT_EQ(model.Working().ValidRecRight, MakeClock(10, 0)) << "raising the start past the end moves the end";
    EXPECT_EQ(model.Edit(kValidRight, MakeClock(8, 0)), std::vector<int>{kValidLeft});
    EXPECT_EQ(model.Working().ValidRecLeft, MakeClock(8, 0));
}

TEST(DayRuleEditModel, NextDayTimesOnlyOnTheLastEndOutsideBasicMode)
{
    const CDayRegular rule = Rule(1, "One");
    const DayRuleEditModel extended = Take({&rule}, false);
    EXPECT_TRUE(extended.Uses48Hours(OffDutyId(2)));
    EXPECT_FALSE(extended.Uses48Hours(OffDutyId(1)));
    EXPECT_FALSE(extended.Uses48Hours(OnDutyId(2)));
    // The answer of Uses48Hours goes straight into the parser. With it "2500" is read as 25:00,
    // that is 01:00 on the next day; without it "2559" ends up at 23:59.
    EXPECT_EQ(CPropTime::ParseTimeInput(QStringLiteral("2500"), extended.Uses48Hours(OffDutyId(2))), MakeClock(25, 0));
    EXPECT_EQ(CPropTime::ParseTimeInput(QStringLiteral("2559"), extended.Uses48Hours(OffDutyId(1))), MakeClock(23, 59));
    EXPECT_FALSE(Take({&rule}, true).Uses48Hours(OffDutyId(2)));
    EXPECT_EQ(Take({&rule}, true).Working().ValidRecRight, MakeClock(23, 59)) << "basic mode shows the day's end";
    // A new segment count moves the next-day end to the new last segment.
    DayRuleEditModel model = Take({&rule}, false);
    model.Edit(kShiftCount, 3);
    EXPECT_TRUE(model.Uses48Hours(OffDutyId(3)));
    EXPECT_FALSE(model.Uses48Hours(OffDutyId(2)));
    EXPECT_TRUE(model.Shown(OnDutyId(3)));

    // Rules of two and three segments: no end takes next-day times until a count is chosen for all.
    const CDayRegular three = Rule(2, "Three", 3);
    struct Case {
        const char* what;
        bool basicMode;
        int chosenCount;   // 0: none chosen
        int nextDayEnd;    // the OffDuty segment with the next-day editor (0: none)
    };
    const Case cases[] = {
        {"counts differ", false, 0, 0},
        {"three chosen", false, 3, 3},
        {"two chosen", false, 2, 2},
        {"three chosen in basic mode", true, 3, 0},
    };
    for (const Case& c : cases) {
        DayRuleEditModel mixed = Take({&rule, &three}, c.basicMode);
        if (c.chosenCount)
            mixed.Edit(kShiftCount, c.chosenCount);
        // Every segment is asked, so the case also proves that no second end takes next-day times.
        // A nextDayEnd of 0 equals no segment number, which demands false for all of them.
        for (int segment = 1; segment <= CDayRegular::kMaxSegments; ++segment)
            EXPECT_EQ(mixed.Uses48Hours(OffDutyId(segment)), segment == c.nextDayEnd) << c.what << " segment " << segment;
    }
}

TEST(DayRuleEditModel, MaskKeepsTheFieldsOfTheCurrentType)
{
    const CDayRegular rule = Rule(1, "One");
    DayRuleEditModel model = Take({&rule});
    // Bits 0 to 21, one for each field a rule can have marked.
    const uint32_t all = 0x3FFFFF;
    // Trimming goes by type and segment count, not by whether a row can be edited now. The
    // overtime flag and limit stay in the mask although counting overtime is off; segments 3 and
    // up are dropped because the rule has two.
    EXPECT_EQ(model.TrimMask(all), Bit(kName) | Bit(kType) | Bit(kValidLeft) | Bit(kValidRight) | Bit(kCountOT)
                                       | Bit(kShiftOTFlag) | Bit(kShiftOTLimit) | Bit(kLate) | Bit(kLeaveEarly)
                                       | Bit(kShiftCount) | Bit(OnDutyId(1)) | Bit(OffDutyId(1)) | Bit(OnDutyId(2))
                                       | Bit(OffDutyId(2)));
    model.Edit(kType, 0);
    // As a free rule it keeps bits 0 to 8 only. The segment fields are gone from the mask and from
    // the page alike.
    EXPECT_EQ(model.TrimMask(all), 0x1FFu);
    EXPECT_TRUE(model.Shown(kWorkFlag));
    EXPECT_FALSE(model.Shown(kLate));
    EXPECT_FALSE(model.GroupShown(kSegmentGroup));
}

using namespace global_rule;

// Mode 0 is the basic mode and mode 1 the extended one. The mode drives the three overtime flags,
// and each flag in turn decides whether its rate is shown and kept in the mask.
TEST(GlobalRuleEditModel, ModeSetsTheFlagsAndShowsTheRates)
{
    GlobalRuleEditModel model;
    CGlobalRegular rule;
    // The rate is stored in tenths, so 12 stands for 1.2. It is set while the rate is hidden, to
    // show that hiding and showing it does not reset the value.
    rule.ShiftDayOTRate = 12;
    model.Load(rule);
    for (int id : {kOTLimit, kAbsentMode2, kDefaultTimes, kShiftDayRate, kRestDayRate, kHolidayRate})
        EXPECT_FALSE(model.Shown(id)) << id;
    EXPECT_FALSE(model.Enabled(kShiftDayFlag));
    EXPECT_EQ(model.Edit(kMode, 1), (std::vector<int>{kShiftDayFlag, kRestDayFlag, kHolidayFlag}));
    for (int id : {kOTLimit, kAbsentMode2, kDefaultTimes, kShiftDayRate, kRestDayRate, kHolidayRate})
        EXPECT_TRUE(model.Shown(id)) << id;
    EXPECT_EQ(model.Rule().ShiftDayOTFlag, 1);
    EXPECT_EQ(model.Rule().ShiftDayOTRate, 12) << "the stored rate shows again";
    EXPECT_TRUE(model.Enabled(kHolidayFlag));
    // Clearing one flag in extended mode affects its own rate only: the rest day rate leaves the
    // page and the mask, while the shift day rate stays in both.
    model.Edit(kRestDayFlag, 0);
    EXPECT_FALSE(model.Shown(kRestDayRate));
    EXPECT_EQ(model.TrimMask(0x7FFF) & (Bit(kRestDayRate) | Bit(kShiftDayRate)), Bit(kShiftDayRate));
    model.Edit(kMode, 0);
    EXPECT_EQ(model.Rule().HolidayOTFlag, 0);
    // Going back to basic mode clears the flags and removes six of the 15 fields from the mask:
    // the three rates, the overtime limit, the second absence mode and the default times.
    EXPECT_EQ(model.TrimMask(0x7FFF), 0x7FFFu & ~(Bit(kShiftDayRate) | Bit(kRestDayRate) | Bit(kHolidayRate)
                                                 | Bit(kOTLimit) | Bit(kAbsentMode2) | Bit(kDefaultTimes)));
}

// A rate is typed as two digits and kept as tenths. A blank position counts as 0, so " 5" gives 5
// and "3 " gives 30.
TEST(GlobalRuleEditModel, RatesAreTwoDigits)
{
    struct Case {
        const char* digits;
        int tenths;
        const char* shown;
    };
    const Case cases[] = {{"05", 5, "0.5"}, {"99", 99, "9.9"}, {"15", 15, "1.5"}, {" 5", 5, "0.5"}, {"3 ", 30, "3.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RateFromDigits(QString::fromLatin1(c.digits)), c.tenths) << c.digits;
        // The row is built from the tenths and not from the typed digits, which makes this a round
        // trip: 5 becomes two digits again and the template "_._" puts in the point, giving "0.5".
        CPropDPointD row(QStringLiteral("rate"), PropVariant::Bstr(RateDigits(c.tenths)), QString(), kShiftDayRate,
                         QStringLiteral("d d"), QStringLiteral("_._"), QString(), QString());
        EXPECT_EQ(row.FormatProperty(), QString::fromLatin1(c.shown)) << c.digits;
    }
}

// SaveQuestion compares the edited mode with the one last loaded or saved, and 0 means there is
// nothing to ask. Only Saved moves that reference, so asking twice gives the same answer, while a
// successful save makes the opposite change the next one to ask about.
TEST(GlobalRuleEditModel, OnlyAModeChangeAsks)
{
    GlobalRuleEditModel model;
    model.Load(CGlobalRegular{});
    model.Edit(kFault1, 20);
    EXPECT_EQ(model.SaveQuestion(), 0u);
    model.Edit(kMode, 1);
    EXPECT_EQ(model.SaveQuestion(), GlobalRuleEditModel::kAskToExtended);
    model.Saved();
    EXPECT_EQ(model.SaveQuestion(), 0u);
    model.Edit(kMode, 0);
    EXPECT_EQ(model.SaveQuestion(), GlobalRuleEditModel::kAskToBasic);
    // A failed save keeps the saved mode: the retry asks again.
    EXPECT_EQ(model.SaveQuestion(), GlobalRuleEditModel::kAskToBasic);
}

} // namespace
