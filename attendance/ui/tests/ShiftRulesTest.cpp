// The shift-plan editor's rules: pattern positions (day and month cycles, leap years, a new
// year), the pattern shown on a month, the clicks on a day and the modified-day mask, the days a
// plan save writes and the month limits.
#include "attendance/ui/shift/ShiftRules.h"

#include <gtest/gtest.h>

using namespace shift_plan;

namespace {

// Builds a pattern from plain dates. Unit 1 counts in days and unit 0 in months, and length is the
// cycle in that unit. An invalid QTime next to a valid date makes QDateTime use midnight.
CTeamRegularType Pattern(int unit, QDate start, QDate end, int length)
{
    return CTeamRegularType{unit, QDateTime(start, QTime()), QDateTime(end, QTime()), length};
}

// With days as the unit a position is the distance from the start plus 1: March 4 to April 30 is
// 57 days, so position 58, and (57 mod 7) + 1 gives index 2. With months each month takes 31
// positions whatever its real length: from January 1, February 29 is 31 + 29 = 60, and (59 mod 31)
// + 1 gives index 29.
TEST(ShiftRules, PatternPositions)
{
    struct Case {
        const char* name;
        // Kept as three numbers because some rows name days no QDate can hold, such as April 31st.
        int year, month, day;
        QDate start;
        int unit;
        int position;
        int length;    // L
        int index;     // ((p - 1) mod N) + 1
    };
    const Case cases[] = {
        {"days: the start is position 1", 2026, 3, 4, {2026, 3, 4}, 1, 1, 7, 1},
        {"days: the 10th is position 7", 2026, 3, 10, {2026, 3, 4}, 1, 7, 7, 7},
        {"days: the 11th starts the next cycle", 2026, 3, 11, {2026, 3, 4}, 1, 8, 7, 1},
        {"days: before the start", 2026, 3, 3, {2026, 3, 4}, 1, 0, 7, 7},
        {"days: the next month's end", 2026, 4, 30, {2026, 3, 4}, 1, 58, 7, 2},
        {"days: leap February 29th", 2028, 2, 29, {2028, 2, 1}, 1, 29, 7, 1},
        {"days: March 1st after a leap February", 2028, 3, 1, {2028, 2, 1}, 1, 30, 7, 2},
        {"days: March 1st after a common February", 2027, 3, 1, {2027, 2, 1}, 1, 29, 7, 1},
        {"days: across a new year", 2027, 1, 2, {2026, 12, 30}, 1, 4, 7, 4},
        {"months: the 29th of February has its position", 2027, 2, 29, {2027, 1, 1}, 0, 60, 1, 29},
        {"months: the 31st of April too", 2027, 4, 31, {2027, 1, 1}, 0, 124, 1, 31},
        {"months: day d of every month is index d", 2027, 6, 30, {2027, 1, 1}, 0, 185, 1, 30},
        {"months: a leap February alike", 2028, 2, 30, {2028, 1, 1}, 0, 61, 1, 30},
        {"months: across a new year", 2027, 1, 1, {2026, 12, 15}, 0, 18, 1, 18},
        {"months: a two-month cycle", 2027, 2, 1, {2027, 1, 1}, 0, 32, 2, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int p = PatternPosition(c.year, c.month, c.day, c.start, c.unit);
        EXPECT_EQ(p, c.position);
        // The end date only fills the field; the expected count depends on unit and length alone.
        const CTeamRegularType type = Pattern(c.unit, c.start, c.start.addYears(1), c.length);
        EXPECT_EQ(PositionCount(type), c.unit ? c.length : 31 * c.length);
        // A day before the start has a position below 1 and lies outside the pattern, so its index
        // is not compared.
        if (p >= 1) {
            EXPECT_EQ(PlanCycleIndex(p, PositionCount(type)), c.index);
        }
    }
    EXPECT_EQ(PatternPosition(QDate(2026, 3, 10), QDate(2026, 3, 4), 1), 7);
    // The end day itself counts: 28 days from March 4 to 31 plus 30 in April.
    EXPECT_EQ(EndPosition(Pattern(1, {2026, 3, 4}, {2026, 4, 30}, 7)), 58);
}

TEST(ShiftRules, PatternShownOnAMonth)
{
    // Days, a week from the 4th: positions 1..7 fall on days 4..10; the other days stay empty.
    const CTeamRegularType week = Pattern(1, {2026, 3, 4}, {2026, 4, 30}, 7);
    // Positions are keyed from 1 to N, not from 0, so key 7 is the last of this week.
    TeamPattern pattern = EmptyPattern(week);
    ASSERT_EQ(pattern.size(), 7);
    pattern[1] = CTeamRegular{10, -1, QStringLiteral("Early")};
    pattern[7] = CTeamRegular{20, -1, QStringLiteral("Late")};
    std::vector<DayValue> days = PatternDays(week, pattern, QDate(2026, 3, 1), false);
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front(), (DayValue{4, QStringLiteral("Early"), 10}));
    EXPECT_EQ(days[1], (DayValue{5, QString(), -1}));
    EXPECT_EQ(days.back(), (DayValue{10, QStringLiteral("Late"), 20}));
    // The pattern is drawn once and not repeated: April 1st is position 29, past N = 7.
    EXPECT_TRUE(PatternDays(week, pattern, QDate(2026, 4, 1), false).empty()) << "no position 1..N in April";
    EXPECT_EQ(PositionOfDay(week, QDate(2026, 4, 1), 1), 29);

    // Months of 31 positions, shown as 31 numbered days, in a February too.
    const CTeamRegularType monthly = Pattern(0, {2027, 2, 1}, {2027, 5, 31}, 1);
    EXPECT_TRUE(Shows31Days(Mode::Pattern, monthly));
    EXPECT_FALSE(Shows31Days(Mode::Plan, monthly));
    EXPECT_FALSE(Shows31Days(Mode::Pattern, week));
    TeamPattern all = EmptyPattern(monthly);
    all[31] = CTeamRegular{30, -1, QStringLiteral("Night")};
    // February 2027 has 28 days, yet position 31 still gets its own entry.
    days = PatternDays(monthly, all, QDate(2027, 2, 1), true);
    ASSERT_EQ(days.size(), 31u);
    EXPECT_EQ(days.back(), (DayValue{31, QStringLiteral("Night"), 30}));
    EXPECT_TRUE(PatternDays(monthly, all, QDate(2027, 3, 1), true).empty()) << "positions 32.. are beyond N";
}

TEST(ShiftRules, ClicksAndTheModifiedMask)
{
    const CurrentRule early{QStringLiteral("Early"), 10};
    EXPECT_EQ(LeftClickValue(5, early), (DayValue{5, QStringLiteral("Early"), 10}));
    EXPECT_FALSE(LeftClickValue(5, CurrentRule{}).has_value()) << "no rule picked: the click changes nothing";

    struct Case {
        Mode mode;
        const char* shown;
        const char* text;
    };
    const Case cases[] = {
        {Mode::Plan, "Early", ""},
        {Mode::Plan, "", ""},
        {Mode::Pattern, "Early", ""},
        {Mode::Pattern, "", " "},  // an empty position still counts as changed
    };
    // A right click clears the day: the rule id becomes -1 in both modes, and only the text
    // differs.
    for (const Case& c : cases)
        EXPECT_EQ(RightClickValue(3, c.mode, QString::fromLatin1(c.shown)), (DayValue{3, QString::fromLatin1(c.text), -1}))
            << c.shown;

    uint32_t mask = 0;
    // Bit d stands for day d, so day 31 takes the top bit of the 32-bit mask.
    mask = FollowModified(mask, 5, true);
    mask = FollowModified(mask, 31, true);
    EXPECT_EQ(mask, (1u << 5) | (1u << 31));
    mask = FollowModified(mask, 5, false);
    EXPECT_EQ(mask, 1u << 31);
    // A day outside the mask leaves it unchanged; shifting a 32-bit value by 32 would be
    // undefined.
    EXPECT_EQ(FollowModified(mask, 32, true), mask);
    EXPECT_EQ(FollowModified(mask, 31, false), 0u);
}

TEST(ShiftRules, DaysToWriteAndMonthLimits)
{
    // The array is zero-based while days count from 1: values[4] is day 5 and values[9] is day 10.
    // -1 means no rule.
    PlanDays values;
    values.fill(-1);
    values[4] = 20;
    values[9] = 10;
    PlanDays cached = values;
    cached[4] = 10;
    const uint32_t modified = FollowModified(FollowModified(0, 5, true), 10, true);
    // A day is written only if its bit is set and its value differs from the cached one. Both days
    // are marked, but only day 5 differs, 20 against 10.
    const QVector<CTeamRegular> days = DaysToWrite(modified, values, cached);
    ASSERT_EQ(days.size(), 1) << "day 10 holds his rule already";
    EXPECT_EQ(days[0].Day, 5);
    EXPECT_EQ(days[0].RegularID, 20);
    EXPECT_TRUE(DaysToWrite(0, values, cached).isEmpty()) << "an unmodified day is never written";

    // The argument is the month now shown, so January 1900 may still step back once, to December
    // 1899.
    EXPECT_FALSE(CanShowPreviousMonth(QDate(1899, 12, 1)));
    EXPECT_TRUE(CanShowPreviousMonth(QDate(1900, 1, 1)));
    EXPECT_FALSE(CanShowNextMonth(QDate(2199, 12, 1)));
    EXPECT_TRUE(CanShowNextMonth(QDate(2199, 11, 30)));

    // The default runs from the first to the last day of the given date's month, here a leap
    // February, in a seven-day cycle.
    const CTeamRegularType start = DefaultPattern(QDate(2028, 2, 17));
    EXPECT_EQ(start.DayCycle, 1);
    EXPECT_EQ(start.CycleLength, 7);
    EXPECT_EQ(start.Start.date(), QDate(2028, 2, 1));
    EXPECT_EQ(start.End.date(), QDate(2028, 2, 29));
}

} // namespace
