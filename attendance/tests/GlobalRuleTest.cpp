/*
 * Pins down how the global attendance rule is read, cached and saved, and how the engine turns
 * times into minutes, packed clocks and SQL text. The fixture tests change AttGlobalRegular with
 * raw SQL behind the engine's back, then check whether GetGlobalRegular answers from the row or
 * from memory. GlobalRegularCache is one instance shared by tests and engine, so a test that needs
 * a fresh read has to call Reset first. A save through CAtServer reaches both the row and the
 * cache.
 */
#include "AtTestSupport.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"

#include <atomic>
#include <thread>

namespace {

using GlobalRuleTest = AtDatabaseTest;

// Values such as 250, 40000 and 65535 would come back changed if a step between struct and row
// treated them as signed. RestDayOTRate is not set here and keeps its default.
CGlobalRegular Extended()
{
    CGlobalRegular rule;
    rule.Mode = 1;
    rule.FaultTime1 = 5;
    rule.FaultTime2 = 40000;  // words and bytes are unsigned
    rule.FaultTime3 = 65535;
    rule.ShiftDayOTFlag = 1;
    rule.ShiftDayOTRate = 250;
    rule.RestDayOTFlag = 1;
    rule.HolidayOTFlag = 1;
    rule.HolidayOTRate = 35;
    rule.DefaultTimes = 450;
    rule.OTLimit = 12;
    rule.AbsentMode = 1;
    rule.AbsentMode2 = 1;
    return rule;
}

// GetTime counts minutes since midnight and drops the seconds: 13 * 60 + 45 = 825. An invalid
// QDateTime reports hour and minute as -1, hence -60 - 1 = -61.
TEST(AtTime, GetTimeAndClockEncoding)
{
    struct Case { QDateTime time; int minutes; };
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(13, 45)), 825},
        {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 0},
        {QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)), 1439},
        {QDateTime(), -61},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAtServer::GetTime(c.time), c.minutes) << c.time.toString().toStdString();
    // The hour sits in the high byte and the minute in the low one, so 9:30 packs as 0x09 and
    // 0x1E. Hours past 23 are kept, not wrapped: 30:05 is 30 * 60 + 5 = 1805 minutes.
    EXPECT_EQ(MakeClock(9, 30), 0x091E);
    EXPECT_EQ(MakeClock(25, 0), 0x1900);
    EXPECT_EQ(ClockMinutes(MakeClock(30, 5)), 1805);
    EXPECT_EQ(StoredClock(kNoPunch), -1);
    EXPECT_EQ(MinuteStartText(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 50))), QStringLiteral("2026-01-02 08:00:00"));
    EXPECT_EQ(MinuteEndText(QDateTime(QDate(2026, 1, 2), QTime(20, 0))), QStringLiteral("2026-01-02 20:00:59"));
    EXPECT_EQ(DayEndText(QDate(2028, 2, 29)), QStringLiteral("2028-02-29 23:59:59"));
}

TEST_F(GlobalRuleTest, MissingRowGivesDefaultsAndLeavesTheCacheUnloaded)
{
    Run(QStringLiteral("DELETE FROM AttGlobalRegular"));
    // Starting from non-default values proves that the failed read overwrites the caller's rule
    // instead of leaving it alone.
    CGlobalRegular rule = Extended();
    EXPECT_EQ(GetGlobalRegular(rule), AtError::RuleMissing);
    EXPECT_EQ(rule, CGlobalRegular());
    EXPECT_EQ(rule.FaultTime3, 60);
    EXPECT_EQ(rule.HolidayOTRate, 30);

    // No Reset comes before this read: the new row is found only because the failed load did not
    // mark the cache as loaded.
    Run(QStringLiteral("INSERT INTO AttGlobalRegular (GRegularID, OTLimit) VALUES (1, 9)"));
    EXPECT_EQ(GetGlobalRegular(rule), 0);
    EXPECT_EQ(rule.OTLimit, 9);
}

TEST_F(GlobalRuleTest, BasicModeReadsTheOvertimeSwitchesAsOff)
{
    struct Case { int mode; uint8_t flags; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        // Without this the second case would get the first case's rule from the cache.
        GlobalRegularCache::Instance().Reset();
        Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = ?, ShiftDayOTFlag = 1, RestDayOTFlag = 1, "
                           "HolidayOTFlag = 1, ShiftDayOTRate = 12, RestDayOTRate = 200, HolidayOTRate = 255"),
            {c.mode});
        CGlobalRegular rule;
        ASSERT_EQ(GetGlobalRegular(rule), 0);
        EXPECT_EQ(rule.ShiftDayOTFlag, c.flags) << c.mode;
        EXPECT_EQ(rule.RestDayOTFlag, c.flags) << c.mode;
        EXPECT_EQ(rule.HolidayOTFlag, c.flags) << c.mode;
        EXPECT_EQ(rule.ShiftDayOTRate, 12);
        EXPECT_EQ(rule.RestDayOTRate, 200);
        EXPECT_EQ(rule.HolidayOTRate, 255);
    }
}

TEST_F(GlobalRuleTest, LoadedAndSavedRulesComeFromTheCache)
{
    CGlobalRegular rule;
    ASSERT_EQ(GetGlobalRegular(rule), 0);
    Run(QStringLiteral("UPDATE AttGlobalRegular SET OTLimit = 77"));
    ASSERT_EQ(GetGlobalRegular(rule), 0);
    EXPECT_EQ(rule.OTLimit, 5) << "a loaded rule is not read again";

    CGlobalRegular saved = Extended();
    ASSERT_GE(CAtServer().SaveGlobalRegular(saved), 0);
    // With the row gone, only the cache filled by the save can still supply the rule.
    Run(QStringLiteral("DELETE FROM AttGlobalRegular"));
    CGlobalRegular again;
    ASSERT_EQ(GetGlobalRegular(again), 0);
    EXPECT_EQ(again, saved);

    // What was written reads back whole, unsigned values included.
    GlobalRegularCache::Instance().Reset();
    Run(QStringLiteral("INSERT INTO AttGlobalRegular (GRegularID) VALUES (1)"));
    ASSERT_GE(CAtServer().SaveGlobalRegular(saved), 0);
    GlobalRegularCache::Instance().Reset();
    ASSERT_EQ(GetGlobalRegular(again), 0);
    EXPECT_EQ(again, saved);
}

TEST_F(GlobalRuleTest, SwitchingToBasicModeWipesPlansAndDayRules)
{
    struct Case { uint8_t cachedMode, newMode; bool wipes; };
    // Only a change from a non-zero mode to 0 wipes; staying at 0 or moving between 1 and 2 keeps
    // the rows.
    const Case cases[] = {{1, 0, true}, {2, 0, true}, {0, 0, false}, {0, 1, false}, {1, 1, false}, {1, 2, false}};
    AddEmployees({1});
    for (const auto& c : cases) {
        Run(QStringLiteral("DELETE FROM AttShift"));
        Run(QStringLiteral("DELETE FROM AttDayRegular"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1) VALUES (1, '2026-01-01 00:00:00', 1)"));
        CGlobalRegular cached;
        cached.Mode = c.cachedMode;
        // The old mode is taken from the cache, not the row: the first case leaves Mode 0 in the
        // table, yet the second, with 2 cached, still wipes.
        GlobalRegularCache::Instance().Store(cached);

        CGlobalRegular rule;
        rule.Mode = c.newMode;
        ASSERT_GE(CAtServer().SaveGlobalRegular(rule), 0);
        const int left = c.wipes ? 0 : 1;
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), left) << int(c.cachedMode) << int(c.newMode);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttDayRegular")), left) << int(c.cachedMode) << int(c.newMode);
        EXPECT_EQ(Count(QStringLiteral("SELECT Mode FROM AttGlobalRegular")), c.newMode);
    }
}

TEST_F(GlobalRuleTest, FailedSwitchRollsBackAndKeepsTheCache)
{
    AddEmployees({1});
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
    Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1) VALUES (1, '2026-01-01 00:00:00', 1)"));
    // Loading mode 1 into the cache makes the later save of a default rule count as a switch to
    // basic mode.
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1"));
    CGlobalRegular loaded;
    ASSERT_EQ(GetGlobalRegular(loaded), 0);
    // The rule's own update fails after both deletes have run.
    Run(QStringLiteral("CREATE TRIGGER RefuseRule BEFORE UPDATE ON AttGlobalRegular BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    CGlobalRegular basic;
    // Both deletes and the update share one transaction, so the refused update must bring the
    // deleted rows back.
    EXPECT_LT(CAtServer().SaveGlobalRegular(basic), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttDayRegular")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT Mode FROM AttGlobalRegular")), 1);
    CGlobalRegular cached;
    ASSERT_EQ(GetGlobalRegular(cached), 0);
    EXPECT_EQ(cached.Mode, 1);
}

TEST(GlobalRegularCacheTest, ReadersNeverSeeHalfASavedRule)
{
    GlobalRegularCache& cache = GlobalRegularCache::Instance();
    const CGlobalRegular first;
    const CGlobalRegular second = Extended();
    cache.Store(first);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            cache.Store(i % 2 ? second : first);
        done = true;
    });
    std::thread reader([&] {
        CGlobalRegular seen;
        while (!done) {
            cache.Read(seen);
            // The two rules differ in many fields, so a copy mixing them equals neither.
            if (!(seen == first) && !(seen == second))
                ++torn;
        }
    });
    writer.join();
    reader.join();
    // The last store, at i = 19999, leaves the second rule in the shared cache; dropping it keeps
    // it out of later tests.
    cache.Reset();
    EXPECT_EQ(torn, 0);
}

} // namespace
