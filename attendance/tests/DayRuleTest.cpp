/*
 * Checks the upkeep of day rules and holidays: which input is refused and with which error bits,
 * and what the database holds afterwards. The segment and window checks run on a rule object
 * alone; the other tests go through CAtServer on the database fixture and read the tables back
 * with SQL or through the list callbacks. The mask fields carry the reasons for a refusal back in
 * the caller's object, so most tests look at both the return code and the mask.
 */
#include "AtTestSupport.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"

#include <vector>

namespace {

using DayRuleTest = AtDatabaseTest;
using HolidayTest = AtDatabaseTest;

// Only the name is set; segments and window keep their defaults, which form a valid rule, so a
// test has to change just the field it is about.
CDayRegular Rule(const char* name)
{
    CDayRegular rule;
    rule.RegularName = QString::fromUtf8(name);
    return rule;
}

// CheckMask asks for checks, 1 for segments and 2 for the window, and ChangeMask 1 marks the name
// as edited. The result has 0x4000 for segments, 0x10000 for the window and 0x1 for an empty name,
// so three faults together give 0x14001.
TEST(DayRegularChecks, SegmentsWindowAndName)
{
    struct Case {
        const char* what;
        int shiftCount;
        std::vector<std::pair<ClockTime, ClockTime>> segments;
        ClockTime left, right;
        uint32_t checks, changes;
        const char* name;
        uint32_t mask;
    };
    using S = std::vector<std::pair<ClockTime, ClockTime>>;
    // Clock times hold the hour in the high byte and the minute in the low one: 0x0E00 is 14:00,
    // 0x0901 is 09:01 and 0x1E00 is 30:00, or 06:00 on the next day.
    const ClockTime whole = MakeClock(47, 59);
    // A segment must end after it starts, and the next must start strictly later than that end, so
    // 12:00 following 12:00 is refused. The window may touch the segments but not cut them. A
    // segment count of 0 still checks the first segment.
    const Case cases[] = {
        {"two ordered segments", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0, whole, 3, 0, "x", 0},
        {"second starts inside the first", 2, S{{0x0900, 0x0C00}, {0x0B00, 0x1200}}, 0, whole, 1, 0, "x", 0x4000},
        {"second starts where the first ends", 2, S{{0x0900, 0x0C00}, {0x0C00, 0x1200}}, 0, whole, 1, 0, "x", 0x4000},
        {"empty segment", 1, S{{0x0900, 0x0900}}, 0, whole, 1, 0, "x", 0x4000},
        {"unused segments are not checked", 1, S{{0x0900, 0x0C00}, {0x0B00, 0x0A00}}, 0, whole, 3, 0, "x", 0},
        {"no segment count checks the first", 0, S{{0x0C00, 0x0900}}, 0, whole, 1, 0, "x", 0x4000},
        {"segment check not asked", 2, S{{0x0900, 0x0C00}, {0x0B00, 0x1200}}, 0, whole, 2, 0, "x", 0},
        {"night segment into the next day", 1, S{{0x1600, 0x1E00}}, 0, whole, 3, 0, "x", 0},
        {"window ends before the last segment", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0x0800, 0x1100, 2, 0, "x", 0x10000},
        {"window starts after the first segment", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0x0901, whole, 2, 0, "x", 0x10000},
        {"window equal to the segments", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0x0900, 0x1200, 2, 0, "x", 0},
        {"window check not asked", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0x0800, 0x1100, 1, 0, "x", 0},
        {"edited name empty", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0, whole, 0, 1, "", 0x1},
        {"empty name not edited", 2, S{{0x0900, 0x0C00}, {0x0E00, 0x1200}}, 0, whole, 0, 0, "", 0},
        {"every fault at once", 2, S{{0x0900, 0x0C00}, {0x0B00, 0x1200}}, 0x0A00, whole, 3, 1, "", 0x14001},
    };
    for (const auto& c : cases) {
        CDayRegular rule = Rule(c.name);
        rule.ShiftCount = uint8_t(c.shiftCount);
        for (size_t i = 0; i < c.segments.size(); ++i) {
            rule.OnDuty[i] = c.segments[i].first;
            rule.OffDuty[i] = c.segments[i].second;
        }
        rule.ValidRecLeft = c.left;
        rule.ValidRecRight = c.right;
        // The same field is request and answer: the call replaces the asked checks with the faults
        // found, which the second comparison below relies on.
        rule.CheckMask = c.checks;
        rule.ChangeMask = c.changes;
        EXPECT_EQ(CheckDayRegularUpdate(rule), c.mask) << c.what;
        EXPECT_EQ(rule.CheckMask, c.mask) << c.what;
    }
}

TEST_F(DayRuleTest, AddRefusesEmptyAndUsedNamesAndNumbersTheRest)
{
    CAtServer server;
    CDayRegular day = Rule("Day");
    ASSERT_GE(server.DayRegularAdd(day), 0);
    EXPECT_EQ(day.RegularID, 1);
    CDayRegular night = Rule("Night");
    ASSERT_GE(server.DayRegularAdd(night), 0);
    EXPECT_EQ(night.RegularID, 2);

    struct Case { const char* name; uint32_t mask; };
    // "NIGHT" collides with the stored "Night", so names are compared without regard to case. A
    // refused rule keeps the id -1.
    for (const Case c : {Case{"", 0x1}, Case{"Day", 0x2}, Case{"NIGHT", 0x2}}) {
        CDayRegular rule = Rule(c.name);
        EXPECT_EQ(server.DayRegularAdd(rule), AtError::InvalidFields) << c.name;
        EXPECT_EQ(rule.CheckMask, c.mask) << c.name;
        EXPECT_EQ(rule.RegularID, -1) << c.name;
    }
    // The three refused rules left nothing behind.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttDayRegular")), 2);
}

TEST_F(DayRuleTest, EveryFieldIsStoredAndListed)
{
    CAtServer server;
    // Both kinds of quotes in the name show that text reaches the database and returns unchanged.
    CDayRegular rule = Rule("Night's \"rule\"");
    rule.RegularType = 0;
    rule.ValidRecLeft = MakeClock(20, 0);
    rule.ValidRecRight = MakeClock(47, 59);
    rule.ArriveLimitFlag = 1;
    rule.ArriveLimit = MakeClock(22, 15);
    rule.WorkTimeFlag = 1;
    rule.WorkTime = 510;
    rule.CountOTFlag = 1;
    rule.ShiftOTFlag = 1;
    rule.ShiftOTLimit = 45;
    rule.LateFlag = 0;
    rule.LeaveEarlyFlag = 0;
    rule.ShiftCount = 1;
    rule.OnDuty[0] = MakeClock(22, 0);
    rule.OffDuty[0] = MakeClock(30, 0);
    ASSERT_GE(server.DayRegularAdd(rule), 0);
    CDayRegular plain = Rule("Plain");
    ASSERT_GE(server.DayRegularAdd(plain), 0);

    std::vector<CDayRegular> listed;
    // The list hands over one rule at a time, together with the untyped user pointer, here the
    // vector; returning 0 asks for the next.
    ASSERT_GE(server.DayRegularList([](void* user, CDayRegular& r) {
                  static_cast<std::vector<CDayRegular>*>(user)->push_back(r);
                  return 0;
              }, &listed), 0);
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(listed.size(), 2u);
    const CDayRegular& night = listed[0];
    EXPECT_EQ(night.RegularName, QStringLiteral("Night's \"rule\""));
    EXPECT_EQ(night.RegularType, 0);
    EXPECT_EQ(night.ValidRecLeft, MakeClock(20, 0));
    EXPECT_EQ(night.ValidRecRight, MakeClock(47, 59));
    EXPECT_EQ(night.ArriveLimitFlag, 1);
    EXPECT_EQ(night.ArriveLimit, MakeClock(22, 15));
    EXPECT_EQ(night.WorkTime, 510);
    EXPECT_EQ(night.CountOTFlag, 1);
    EXPECT_EQ(night.ShiftOTFlag, 1);
    EXPECT_EQ(night.ShiftOTLimit, 45);
    EXPECT_EQ(night.LateFlag, 0);
    EXPECT_EQ(night.ShiftCount, 1);
    EXPECT_EQ(night.OffDuty[0], MakeClock(30, 0));
    // The fourth segment was not set here, yet its default of 23:00 to 25:00 comes back: segments
    // beyond ShiftCount are stored too.
    EXPECT_EQ(night.OnDuty[3], MakeClock(23, 0));
    EXPECT_EQ(night.OffDuty[3], MakeClock(25, 0));
    EXPECT_EQ(listed[1].RegularName, QStringLiteral("Plain"));

    // A negative callback result ends the list and is its result; a set stop flag gives -53.
    int calls = 0;
    // The comma expression counts the call and then returns -7. Two rules are stored, so a count
    // of 1 shows that the list ended early.
    EXPECT_EQ(server.DayRegularList([](void* user, CDayRegular&) { return ++*static_cast<int*>(user), -7; }, &calls), -7);
    EXPECT_EQ(calls, 1);
    std::atomic<int> stop = 1;
    EXPECT_EQ(CAtServer(&stop).DayRegularList([](void*, CDayRegular&) { return 0; }, nullptr), AtError::Stopped);
}

TEST_F(DayRuleTest, UpdateChecksNamesOnlyWhenEdited)
{
    CAtServer server;
    CDayRegular day = Rule("Day");
    CDayRegular night = Rule("Night");
    ASSERT_GE(server.DayRegularAdd(day), 0);
    ASSERT_GE(server.DayRegularAdd(night), 0);

    // Differs from the other rule's "Day" in case alone, which is enough to count as used.
    night.RegularName = QStringLiteral("day");
    night.ChangeMask = 1;
    EXPECT_EQ(server.DayRegularUpdate(night), AtError::InvalidFields);
    EXPECT_EQ(night.CheckMask, DayRegularError::NameUsed);

    // Keeping its own name is no collision: the search for a used name has to leave out the rule
    // being updated.
    night.RegularName = QStringLiteral("Night");  // its own name
    night.WorkTime = 300;
    EXPECT_GE(server.DayRegularUpdate(night), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT WorkTime FROM AttDayRegular WHERE RegularID = ?"), {night.RegularID}), 300);

    // 11:00 lies inside the default first segment, 09:00 to 12:00, so the order is broken.
    // CheckMask is set anew because the calls before used it for their answer.
    night.OnDuty[1] = MakeClock(11, 0);
    night.CheckMask = DayRegularCheck::Segments;
    EXPECT_EQ(server.DayRegularUpdate(night), AtError::InvalidFields);
    EXPECT_EQ(night.CheckMask, DayRegularError::SegmentOrder);
    // The column still holds 14:00, so a refused update writes nothing. Array index 1 belongs to
    // column OnDuty2.
    EXPECT_EQ(Count(QStringLiteral("SELECT OnDuty2 FROM AttDayRegular WHERE RegularID = ?"), {night.RegularID}), 0x0E00);
}

TEST_F(DayRuleTest, DeleteClearsTheRuleFromPlansAndDropsEmptyMonths)
{
    AddEmployees({1, 2});
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (4, 'Early'), (5, 'Late')"));
    // Employee 1: January uses rule 4 on days 3 and 17 and rule 5 on day 9; February uses rule 4 only.
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D3, D9, D17) VALUES (1, '2026-01-01 00:00:00', 4, 5, 4)"));
    // D31 is filled although February has no such day: the deletion has to clear all day columns,
    // or this month would not count as empty.
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1, D31) VALUES (1, '2026-02-01 00:00:00', 4, 4)"));
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D2) VALUES (2, '2026-01-01 00:00:00', 5)"));

    ASSERT_GE(CAtServer().DayRegularDel(4), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttDayRegular WHERE RegularID = 4")), 0);
    // Of three months, employee 1's February had nothing but rule 4 and is gone. January survives
    // through rule 5 on day 9, and employee 2's month never used rule 4.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), 2);
    // With February dropped, the employee alone picks out a single row. Cleared days read -1.
    ASSERT_GE(db.Query(QStringLiteral("SELECT D3, D9, D17 FROM AttShift WHERE EmployeeID = 1")), 0);
    EXPECT_EQ(db.GetField(0).toInt(), -1);
    EXPECT_EQ(db.GetField(1).toInt(), 5);
    EXPECT_EQ(db.GetField(2).toInt(), -1);

    // A failure part-way leaves everything as it was.
    Run(QStringLiteral("CREATE TRIGGER RefusePlan BEFORE UPDATE ON AttShift BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Rule 5 is still planned in both remaining months, so deleting it must update AttShift, where
    // the trigger aborts. The rule's own row then has to survive as well.
    EXPECT_LT(CAtServer().DayRegularDel(5), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttDayRegular WHERE RegularID = 5")), 1);
}

TEST_F(HolidayTest, OverlapNameAndTrimRules)
{
    CAtServer server;
    CHoliday may;
    may.HolidayName = QStringLiteral("  May days ");
    // The time of day is there to be dropped: the list at the end expects midnight.
    may.HolidayStart = QDateTime(QDate(2026, 5, 3), QTime(14, 30));
    may.HolidayEnd = QDateTime(QDate(2026, 5, 5), QTime(0, 0));
    ASSERT_GE(server.HolidayAdd(may), 0);
    EXPECT_EQ(may.HolidayID, 1);
    // The trimmed name is written back to the caller's object, not just stored.
    EXPECT_EQ(may.HolidayName, QStringLiteral("May days"));

    struct Case { const char* name; int fromDay, toDay; int mask; };
    // Both end days belong to a holiday, so against 3 to 5 May a range starting on the 5th
    // overlaps and one starting on the 6th does not. A name of blanks is empty after trimming, and
    // several faults are reported together.
    const Case cases[] = {
        {"Enclosing", 1, 10, HolidayError::Overlap},
        {"Inside", 4, 4, HolidayError::Overlap},
        {"Shares the last day", 5, 7, HolidayError::Overlap},
        {"Shares the first day", 1, 3, HolidayError::Overlap},
        {"After", 6, 8, 0},
        {"Before", 1, 2, 0},
        {"   ", 20, 21, HolidayError::NameEmpty},
        {"may DAYS", 20, 21, HolidayError::NameUsed},
        {"", 4, 4, HolidayError::NameEmpty | HolidayError::Overlap},
    };
    for (const auto& c : cases) {
        CHoliday h;
        h.HolidayName = QString::fromUtf8(c.name);
        h.HolidayStart = QDateTime(QDate(2026, 5, c.fromDay), QTime(0, 0));
        h.HolidayEnd = QDateTime(QDate(2026, 5, c.toDay), QTime(0, 0));
        const int rc = server.HolidayAdd(h);
        EXPECT_EQ(h.ErrorMask, c.mask) << c.name;
        EXPECT_EQ(rc >= 0, c.mask == 0) << c.name;
        // Accepted holidays are removed again, so that cases do not collide with each other;
        // "After" would also block the later extension to 6 May.
        if (rc >= 0) {
            ASSERT_GE(server.HolidayDel(h.HolidayID), 0);
        }
    }

    // An update is checked against the others only; stored days are whole days.
    may.HolidayEnd = QDateTime(QDate(2026, 5, 6), QTime(0, 0));
    may.Memo = QStringLiteral("it's longer");
    // The new range covers the stored 3 to 5 May of the same holiday, which must not count as an
    // overlap with itself.
    EXPECT_GE(server.HolidayUpdate(may), 0);
    std::vector<CHoliday> listed;
    ASSERT_GE(server.HolidayList([](void* user, CHoliday& h) {
                  static_cast<std::vector<CHoliday>*>(user)->push_back(h);
                  return 0;
              }, &listed), 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].HolidayStart, QDateTime(QDate(2026, 5, 3), QTime(0, 0)));
    EXPECT_EQ(listed[0].HolidayEnd, QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
    EXPECT_EQ(listed[0].Memo, QStringLiteral("it's longer"));
}

} // namespace
