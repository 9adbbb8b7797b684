/*
 * Checks how a rotating shift pattern is laid over calendar months and kept as AttShift rows, one
 * for an employee and month. The plain tests call PlanMonthValues and PlanMonths without a
 * database and write a month as 31 letters, so that expected and actual days line up in a failure.
 * The fixture tests add employees and rows first, then drive CAtServer and read the outcome back
 * through SQL or the returned structures. Columns D1 to D31 match array positions 0 to 30, and -1
 * means that the day has no rule.
 */
#include "AtTestSupport.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"

#include <string>

namespace {

using ShiftPlanTest = AtDatabaseTest;

// Day values written as letters: A 10, B 20, C 30, x 5 (a rule stored before), '.' no rule (-1).
int ValueOf(char c)
{
    switch (c) {
    case 'A': return 10;
    case 'B': return 20;
    case 'C': return 30;
    case 'x': return 5;
    default: return -1;
    }
}

// The question mark keeps an unexpected value visible in a failed comparison: a 0, for example,
// prints as ? and not as a day without a rule.
std::string Letters(const PlanDays& days)
{
    std::string text;
    for (int value : days)
        text += value == 10 ? 'A' : value == 20 ? 'B' : value == 30 ? 'C' : value == 5 ? 'x' : value == -1 ? '.' : '?';
    return text;
}

// The text must hold at least 31 letters, since at() throws on a shorter one; short months are
// written with 31 places too.
PlanDays DaysOf(const std::string& letters)
{
    PlanDays days;
    for (int d = 0; d < 31; ++d)
        days[d] = ValueOf(letters.at(d));
    return days;
}

// Pattern indexes start at 1, so "AB." maps 1 to 10, 2 to 20 and 3 to -1. A dot makes an entry
// that holds -1, which is not the same as an index left out; the last table case covers the
// latter.
TeamPattern PatternOf(const std::string& letters)
{
    TeamPattern pattern;
    for (size_t i = 0; i < letters.size(); ++i)
        pattern.insert(int(i) + 1, CTeamRegular{ValueOf(letters[i]), 1, {}});
    return pattern;
}

// A dayCycle of 1 counts length in days, 0 counts it in months of 31 slots. Both ends belong to
// the range: 1 to 3 January covers three days.
CTeamRegularType Range(int dayCycle, QDate start, QDate end, int length)
{
    return CTeamRegularType{dayCycle, QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(0, 0)), length};
}

// A day's index is its distance from the range start, wrapped at the cycle length, plus 1. Day
// cycles count real days: from 30 January with length 3, 1 February has distance 2 and index 3,
// and 2 February wraps to index 1. Month cycles count 31 slots a month: from 31 January, 1
// February has index 2, while the place of 31 February has distance 31, wraps to index 1 and
// receives A although no such date exists.
TEST(ShiftPlanPositions, DayAndMonthCyclesAcrossMonthEndsAndLeapYears)
{
    struct Case {
        const char* what;
        CTeamRegularType type;
        const char* pattern;
        QDate month;
        const char* stored;  // nullptr: no row yet
        int mode;
        const char* expected;
    };
    // The stored letters show what a mode may touch. Mode 1 replaces the days inside the range,
    // even with -1 where the pattern has no entry: the last case turns x into a dot on days 2, 3,
    // 5 and 6. Mode 2 keeps a day that already has a rule, and mode 3 changes nothing in a month
    // that has a row. Days outside the range keep their stored value, or are -1 in a new month.
    const Case cases[] = {
        {"three-day cycle over January", Range(1, {2027, 1, 1}, {2027, 1, 31}, 3), "AB.", {2027, 1, 1}, nullptr, 1,
         "AB.AB.AB.AB.AB.AB.AB.AB.AB.AB.A"},
        {"range crossing into February: January", Range(1, {2027, 1, 30}, {2027, 2, 3}, 3), "AB.", {2027, 1, 1}, nullptr, 1,
         ".............................AB"},
        {"range crossing into February: February", Range(1, {2027, 1, 30}, {2027, 2, 3}, 3), "AB.", {2027, 2, 1}, nullptr, 1,
         ".AB............................"},
        {"leap February takes its 29th", Range(1, {2028, 2, 27}, {2028, 3, 2}, 2), "AB", {2028, 2, 1}, nullptr, 1,
         "..........................ABA.."},
        {"leap year March continues the count", Range(1, {2028, 2, 27}, {2028, 3, 2}, 2), "AB", {2028, 3, 1}, nullptr, 1,
         "BA............................."},
        {"common year March", Range(1, {2027, 2, 27}, {2027, 3, 2}, 2), "AB", {2027, 3, 1}, nullptr, 1,
         "AB............................."},
        {"month cycle: 31 slots a month, February's missing days too", Range(0, {2028, 1, 31}, {2028, 3, 31}, 1),
         "AB", {2028, 2, 1}, nullptr, 1, "B.............................A"},
        {"month cycle: start slot", Range(0, {2028, 1, 31}, {2028, 3, 31}, 1), "AB", {2028, 1, 1}, nullptr, 1,
         "..............................A"},
        {"month cycle ends with its range", Range(0, {2027, 1, 1}, {2027, 2, 2}, 1), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         {2027, 2, 1}, nullptr, 1, "AA............................."},
        {"two-month cycle: second month uses slots 32..62", Range(0, {2027, 1, 1}, {2027, 2, 28}, 2),
         "...............................B", {2027, 2, 1}, nullptr, 1, "B.............................."},
        {"mode 1 overwrites a stored month", Range(1, {2027, 1, 1}, {2027, 1, 31}, 1), "A", {2027, 1, 1},
         "xx..x..........................", 1, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"mode 2 fills only the days without a rule", Range(1, {2027, 1, 1}, {2027, 1, 31}, 1), "A", {2027, 1, 1},
         "xx..x..........................", 2, "xxAAxAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"mode 2 writes a new month whole", Range(1, {2027, 1, 1}, {2027, 1, 3}, 2), "A.", {2027, 1, 1}, nullptr, 2,
         "A.A............................"},
        {"days outside the range keep their rule", Range(1, {2027, 1, 10}, {2027, 1, 12}, 1), "B", {2027, 1, 1},
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1, "xxxxxxxxxBBBxxxxxxxxxxxxxxxxxxx"},
        {"other modes leave a stored month alone", Range(1, {2027, 1, 1}, {2027, 1, 31}, 1), "A", {2027, 1, 1},
         "x..............................", 3, "x.............................."},
        {"an index without an entry is no rule", Range(1, {2027, 1, 1}, {2027, 1, 6}, 3), "C", {2027, 1, 1},
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1, "C..C..xxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const auto& c : cases) {
        // The null pointer below is what says that the month has no row; the empty days made here
        // for that case are not passed on.
        const PlanDays stored = c.stored ? DaysOf(c.stored) : PlanDays{};
        const PlanDays values = PlanMonthValues(c.type, PatternOf(c.pattern), c.month, c.stored ? &stored : nullptr, c.mode);
        EXPECT_EQ(Letters(values), std::string(c.expected)) << c.what;
    }
}

// The cycle starts on the 1st and has 31 slots, so a new month begins again at index 1 and a day's
// value is 100 plus its number. February is checked up to position 31 as well, where 131 is
// expected.
TEST(ShiftPlanPositions, MonthCycleGivesDayDIndexDInEveryMonth)
{
    const CTeamRegularType type = Range(0, {2027, 1, 1}, {2027, 3, 31}, 1);
    TeamPattern pattern;
    for (int i = 1; i <= 31; ++i)
        pattern.insert(i, CTeamRegular{100 + i, 1, {}});
    for (int month = 1; month <= 3; ++month) {
        const PlanDays values = PlanMonthValues(type, pattern, QDate(2027, month, 1), nullptr, 1);
        for (int d = 1; d <= 31; ++d)
            EXPECT_EQ(values[d - 1], 100 + d) << "month " << month << " day " << d;
    }
    // Months come back as their first days, in order, and a range of the single day 31 January
    // still gives its month.
    EXPECT_EQ(PlanMonths(type), (QVector<QDate>{{2027, 1, 1}, {2027, 2, 1}, {2027, 3, 1}}));
    EXPECT_EQ(PlanMonths(Range(1, {2027, 1, 31}, {2027, 1, 31}, 1)), QVector<QDate>{QDate(2027, 1, 1)});
}

// The date picks just the month: with 17 March the rule 7 goes to D5, the day given in
// CTeamRegular, in the row dated 1 March. The second call finds that row and sets D31 while D5
// stays 7. Days 0 and 32 have no column and are refused.
TEST_F(ShiftPlanTest, SettingOneDayCreatesOrUpdatesTheMonth)
{
    AddEmployees({1});
    CAtServer server;
    EXPECT_EQ(server.TeamRegularSegmentUpdate(CTeamRegular{7, 5, {}}, 1, QDate(2026, 3, 17)), AtError::PlanCreated);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE D5 = 7 AND D4 = -1 AND D31 = -1 AND "
                                   "SessionDate = '2026-03-01 00:00:00'")), 1);
    EXPECT_GE(server.TeamRegularSegmentUpdate(CTeamRegular{8, 31, {}}, 1, QDate(2026, 3, 1)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE D5 = 7 AND D31 = 8")), 1);
    EXPECT_EQ(server.TeamRegularSegmentUpdate(CTeamRegular{8, 32, {}}, 1, QDate(2026, 3, 1)), AtError::InvalidFields);
    EXPECT_EQ(server.TeamRegularSegmentUpdate(CTeamRegular{8, 0, {}}, 1, QDate(2026, 3, 1)), AtError::InvalidFields);
}

TEST_F(ShiftPlanTest, FindAndUpdateWalkTheMonthsOfTheRange)
{
    AddEmployees({1});
    CAtServer server;
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1, D2) VALUES (1, '2027-02-01 00:00:00', 5, 5)"));
    // February 2027 is the only month with a row here. The range that reaches into it is reported;
    // those that start in March or end in January are not.
    EXPECT_EQ(server.TeamRegularFind(Range(1, {2027, 1, 30}, {2027, 2, 3}, 3), 1), AtError::PlanExists);
    EXPECT_GE(server.TeamRegularFind(Range(1, {2027, 3, 1}, {2027, 4, 30}, 3), 1), 0);
    EXPECT_GE(server.TeamRegularFind(Range(1, {2026, 12, 1}, {2027, 1, 31}, 3), 1), 0);

    // 1 February falls on the pattern's dot, 2 February on A and 3 February on B. EmptyOnly keeps
    // the two stored rules, so just the B is added and the month reads xxB, while January gets a
    // new row.
    ASSERT_GE(server.TeamRegularUpdate(Range(1, {2027, 1, 30}, {2027, 2, 3}, 3), 1, PatternOf("AB."), PlanWrite::EmptyOnly), 0);
    // The order by date makes January the first row and February the next, which the two reading
    // loops rely on.
    ASSERT_GE(db.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = 1 ORDER BY SessionDate")), 0);
    PlanDays january, february;
    for (int d = 0; d < 31; ++d)
        january[d] = db.GetField(QStringLiteral("D%1").arg(d + 1)).toInt();
    ASSERT_GE(db.MoveNext(), 0);
    for (int d = 0; d < 31; ++d)
        february[d] = db.GetField(QStringLiteral("D%1").arg(d + 1)).toInt();
    EXPECT_EQ(Letters(january), ".............................AB");
    EXPECT_EQ(Letters(february), "xxB............................");
}

TEST_F(ShiftPlanTest, ListMarksDaysOnWhichEmployeesDiffer)
{
    AddEmployees({1, 2});
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (10, 'Early'), (20, 'Late')"));
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1, D7) VALUES (1, '2026-04-01 00:00:00', 10, 10)"));
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1, D7) VALUES (2, '2026-04-01 00:00:00', 10, 20)"));

    CAtServer server;
    std::array<CTeamRegularCalendar, 31> calendar{};
    CTeamRegularData first, second;
    // The flag goes in and out: with 1 the call starts the shared calendar and sets the flag to 0,
    // so the second employee is compared with what is already there. Day 7 has 10 against 20 and
    // is marked as differing, while day 1 has 10 for both. The separate data objects still hold
    // each employee's own rules.
    int isFirst = 1;
    ASSERT_GE(server.ShiftList(1, isFirst, QDate(2026, 4, 15), calendar, first), 0);
    EXPECT_EQ(isFirst, 0);
    ASSERT_GE(server.ShiftList(2, isFirst, QDate(2026, 4, 15), calendar, second), 0);
    EXPECT_EQ(calendar[0].RegularID, 10);
    EXPECT_EQ(calendar[0].Differs, 0);
    EXPECT_EQ(calendar[0].RegularName, QStringLiteral("Early"));
    EXPECT_EQ(calendar[6].Differs, 1);
    EXPECT_EQ(calendar[1].RegularID, -1);
    EXPECT_EQ(first.RegularID[6], 10);
    EXPECT_EQ(second.RegularID[6], 20);

    // An employee without a plan has no rule on any day.
    CTeamRegularData none;
    // Filling with 99 first proves that the call itself writes the -1 and does not just leave the
    // array untouched.
    none.RegularID.fill(99);
    ASSERT_GE(server.ShiftList(1, isFirst, QDate(2026, 5, 1), calendar, none), 0);
    EXPECT_EQ(none.RegularID[0], -1);

    // The flag is already set when the call begins, so the list must end with Stopped.
    std::atomic<int> stop = 1;
    EXPECT_EQ(CAtServer(&stop).ShiftList(1, isFirst, QDate(2026, 4, 1), calendar, first), AtError::Stopped);
}

} // namespace
