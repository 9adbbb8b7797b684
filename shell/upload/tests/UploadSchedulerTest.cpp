/*
 * Checks the upload scheduler in three layers: reading a schedule from a profile, deciding whether
 * a moment is due, and running the real thread on simulated time. In the thread tests each wait of
 * the scheduler goes to FakeClock, which moves its time on at once instead of sleeping, so days
 * pass quickly. FakeUpload stamps its runs with that clock's time into the global g_log, and
 * CollectText adds the status texts there. Test and scheduler threads share this state, hence the
 * mutexes and atomics. g_log outlives a test, so SetUp must empty it before each span, and a clock
 * must outlive the scheduler using it.
 */
#include "core/PropertiesManager.h"
#include "shell/upload/UploadScheduler.h"
#include "tests/support/HangLimit.h"

#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace {

// --- reading the schedule -------------------------------------------------------------------

TEST(UploadSchedule, ReadsEachKeyIntoItsRange)
{
    struct Case {
        std::map<QString, QString> keys;
        UploadSchedule expected;
    };
    // Neither value is a default of the cases below, so a kept 2 or 90 shows that it came from the
    // previous schedule. Cutting to 16 bits comes before the range check: 65543 - 65536 gives hour
    // 7, while -1 becomes 65535 and ends at the upper limit, day 6.
    const UploadSchedule previous{.type = 2, .interval = 90};
    const Case cases[] = {
        {{}, {.type = 2, .interval = 90}}, // absent: type and interval kept, the rest defaults
        {{{"UploadType", "-1"}, {"UploadInterval", "10"}}, {.type = 0, .interval = 30}},
        {{{"UploadType", "9"}, {"UploadInterval", "2000"}}, {.type = 4, .interval = 1440}},
        {{{"UploadDayOfWeek", "9"}, {"UploadDay", "0"}, {"UploadHour", "24"}, {"UploadMinute", "60"}},
         {.type = 2, .interval = 90, .dayOfWeek = 6, .day = 1, .hour = 23, .minute = 59}},
        {{{"UploadDayOfWeek", "-1"}, {"UploadDay", "40"}, {"UploadHour", "65543"}, {"UploadMinute", "7"}},
         {.type = 2, .interval = 90, .dayOfWeek = 6, .day = 31, .hour = 7, .minute = 7}}, // 16 bits only
        {{{"UploadType", "3"}, {"UploadDayOfWeek", "2"}, {"UploadDay", "15"}, {"UploadHour", "8"}},
         {.type = 3, .interval = 90, .dayOfWeek = 2, .day = 15, .hour = 8}},
    };
    for (const Case& c : cases) {
        // A new folder and profile for each case, so that no key of an earlier case is still there
        // when a later one expects it absent.
        QTemporaryDir dir;
        CPropertiesManager profile;
        ASSERT_EQ(profile.Initialize(dir.filePath(QStringLiteral("profile.xml"))), 1);
        profile.FindContainer(QStringLiteral("Options"), 1);
        QString keys;
        for (const auto& [key, value] : c.keys) {
            profile.SetProperty(key, value);
            keys += key + "=" + value + " ";
        }
        EXPECT_EQ(ReadUploadSchedule(profile, previous), c.expected) << keys.toStdString();
    }
}

// --- when a run is due ----------------------------------------------------------------------

QDateTime At(const char* text)
{
    // Universal time: the rules look only at the date and the time of day, and days pass faster.
    QDateTime at = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Changes only the time specification and keeps the digits: 17:45 stays 17:45 whatever zone
    // the machine is in.
    at.setTimeSpec(Qt::UTC);
    return at;
}

// A rule matches the exact minute and remembers that it has run. With 17:45 set, 17:45:00 is due
// and 17:45:30 is not; a first look at 17:46:00 on the next day is too late, and the missed run is
// not made up.
TEST(UploadDueRule, RunsOncePerDayWeekOrMonthAtTheSetTime)
{
    struct Case {
        const char* name;
        UploadSchedule schedule;
        const char* today;
        // Moments in rising order with the expected answer. The order matters, since each answer
        // may depend on the earlier ones.
        std::vector<std::pair<const char*, bool>> looks;
    };
    // 2026-12-14 is a Monday.
    const Case cases[] = {
        {"daily at 00:00, started at 00:00:30, runs at once",
         {.type = UploadSchedule::Daily},
         "2026-12-14",
         {{"2026-12-14 00:00:31", true}, {"2026-12-14 00:00:59", false}, {"2026-12-14 00:01:00", false},
          {"2026-12-15 00:00:00", true}}},
        {"daily at 17:45",
         {.type = UploadSchedule::Daily, .hour = 17, .minute = 45},
         "2026-12-14",
         {{"2026-12-14 17:44:59", false}, {"2026-12-14 17:45:00", true}, {"2026-12-14 17:45:30", false},
          {"2026-12-15 17:46:00", false}, {"2026-12-16 17:45:10", true}}},
        {"weekly on Saturday (6)",
         {.type = UploadSchedule::Weekly, .dayOfWeek = 6, .hour = 9},
         "2026-12-14",
         {{"2026-12-18 09:00:00", false}, {"2026-12-19 09:00:00", true}, {"2026-12-19 09:00:01", false},
          {"2026-12-20 09:00:00", false}, {"2026-12-26 09:00:00", true}}},
        {"weekly on Sunday (0)",
         {.type = UploadSchedule::Weekly, .dayOfWeek = 0},
         "2026-12-14",
         {{"2026-12-19 00:00:00", false}, {"2026-12-20 00:00:00", true}}},
        {"monthly on the 31st: none in a month without one",
         {.type = UploadSchedule::Monthly, .day = 31, .hour = 6, .minute = 30},
         "2027-03-01",
         {{"2027-03-31 06:30:00", true}, {"2027-03-31 06:30:40", false}, {"2027-04-30 06:30:00", false},
          {"2027-05-01 06:30:00", false}, {"2027-05-31 06:30:00", true}}},
        {"monthly on the 14th, started that day",
         {.type = UploadSchedule::Monthly, .day = 14, .hour = 18},
         "2026-12-14",
         {{"2026-12-14 18:00:00", true}, {"2027-01-14 18:00:05", true}}},
    };
    for (const Case& c : cases) {
        // One rule serves all looks of a case, because its memory of the last run is what is
        // tested. The date passed in does not block a run on that same day, as the first and last
        // cases show.
        UploadDueRule rule(c.schedule, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate));
        for (const auto& [when, due] : c.looks)
            EXPECT_EQ(rule.IsDue(At(when)), due) << c.name << " at " << when;
    }
}

// --- the thread, on a clock that the test sets ----------------------------------------------

// Time passes only by the scheduler's own waits; after the end time the clock sets the stop event
// (as shut-down would) and reports that the span is over.
class FakeClock : public UploadClock {
public:
    FakeClock(const QDateTime& start, const QDateTime& end) : m_now(start), m_end(end) {}
    QDateTime LocalNow() override
    {
        QMutexLocker lock(&m_lock);
        return m_now;
    }
    bool WaitForStop(UploadStopEvent& stop, int ms) override
    {
        // A stop that is already set ends the wait without moving the time or recording a wait.
        if (stop.IsSet())
            return true;
        QMutexLocker lock(&m_lock);
        // Recorded before the end is checked, so the wait that crosses the end counts too.
        m_waits.push_back(ms);
        m_now = m_now.addMSecs(ms);
        // Strictly later, so a run due exactly at the end still happens. With the end at 09:40 and
        // waits of 30 minutes, 09:30 still uploads and the wait that reaches 10:00 ends the span.
        if (m_now > m_end) {
            // The stop event is set before m_over, so a test that sees the span as over can rely
            // on the event being set.
            stop.Set();
            m_over = true;
            return true;
        }
        return false;
    }
    bool WaitUntilOver() const
    {
        return korvtest::PollUntil([this] { return m_over.load(); });
    }
    // Returns a copy taken under the lock, as the scheduler's thread may still be adding waits.
    std::vector<int> Waits()
    {
        QMutexLocker lock(&m_lock);
        return m_waits;
    }

private:
    QMutex m_lock;
    QDateTime m_now;
    QDateTime m_end;
    std::vector<int> m_waits;
    // Atomic, because WaitUntilOver polls it without taking m_lock.
    std::atomic<bool> m_over{false};
};

// What the upload function saw; it is a plain function, so the state is global and reset per test.
struct UploadLog {
    // Guards runs and texts. The clock pointer is set before the scheduler starts, and the atomics
    // are read without the lock.
    QMutex lock;
    FakeClock* clock = nullptr;
    std::vector<QDateTime> runs;
    QStringList texts;
    std::atomic<bool> waitForStop{false};
    std::atomic<bool> inside{false};
    std::atomic<int> result{-3001};
} g_log;

int FakeUpload(std::atomic<int>* stopFlag, void* progress, intptr_t user)
{
    EXPECT_EQ(progress, nullptr);
    EXPECT_EQ(user, 0);
    if (g_log.waitForStop.load()) {
        // Tells the test that the upload is under way, so that its Stop falls inside the call and
        // not before it.
        g_log.inside = true;
        korvtest::PollUntil([stopFlag] { return stopFlag->load() == 1; });
        // The flag is read again because the poll may also give up; the 0 returned then makes the
        // test's check for kResultStopped fail.
        return stopFlag->load() == 1 ? UploadScheduler::kResultStopped : 0;
    }
    QMutexLocker lock(&g_log.lock);
    // Needs g_log.clock, which RunSpan sets; the branch above returns before using it. The clock's
    // own lock is taken inside g_log.lock, and FakeClock never takes them the other way round.
    g_log.runs.push_back(g_log.clock->LocalNow());
    return g_log.result.load(); // other failures do not stop the schedule
}

void CollectText(const QString& text)
{
    QMutexLocker lock(&g_log.lock);
    g_log.texts << text;
}

class UploadSchedulerThread : public ::testing::Test {
protected:
    // The framework calls this once per test; tests that run several spans call it again between
    // them. It takes g_log.lock, which is not recursive, so the caller must not hold it.
    void SetUp() override
    {
        QMutexLocker lock(&g_log.lock);
        g_log.runs.clear();
        g_log.texts.clear();
        g_log.waitForStop = false;
        g_log.inside = false;
        g_log.result = -3001;
    }
    // Runs the schedule on the fake clock from start to end and gives the times of the uploads.
    std::vector<QDateTime> RunSpan(const UploadSchedule& schedule, const char* start, const char* end)
    {
        // Kept in the fixture so that it outlives the local scheduler and its waits can still be
        // read after the span.
        m_clock = std::make_unique<FakeClock>(At(start), At(end));
        g_log.clock = m_clock.get();
        UploadScheduler scheduler(*m_clock);
        EXPECT_TRUE(scheduler.Start(schedule, FakeUpload, CollectText, "before", "after", "missing"));
        EXPECT_TRUE(m_clock->WaitUntilOver());
        scheduler.Stop();
        // A stop between uploads leaves 0, even though the uploads themselves returned -3001 or
        // another result.
        EXPECT_EQ(scheduler.Result(), 0);
        QMutexLocker lock(&g_log.lock);
        return g_log.runs;
    }
    std::unique_ptr<FakeClock> m_clock;
};

TEST_F(UploadSchedulerThread, EachScheduleTypeUploadsAtItsTimes)
{
    struct Case {
        const char* name;
        UploadSchedule schedule;
        const char* start;
        const char* end;
        std::vector<const char*> runs;
        int textsPerRun;
    };
    // The first look comes after the first wait: the daily case starts at 00:00:30 and uploads at
    // 00:00:31. The weekly case takes 692,401 waits of one second to pass its end, which only a
    // simulated clock makes practical.
    const Case cases[] = {
        {"every 30 minutes",
         {.type = UploadSchedule::EveryInterval, .interval = 30},
         "2026-12-14 08:00:00",
         "2026-12-14 09:40:00",
         {"2026-12-14 08:30:00", "2026-12-14 09:00:00", "2026-12-14 09:30:00"},
         2},
        {"daily at 00:00 started at 00:00:30",
         {.type = UploadSchedule::Daily},
         "2026-12-14 00:00:30",
         "2026-12-16 12:00:00",
         {"2026-12-14 00:00:31", "2026-12-15 00:00:00", "2026-12-16 00:00:00"},
         2},
        {"weekly on Wednesday at 12:15",
         {.type = UploadSchedule::Weekly, .dayOfWeek = 3, .hour = 12, .minute = 15},
         "2026-12-15 12:00:00",
         "2026-12-23 12:20:00",
         {"2026-12-16 12:15:00", "2026-12-23 12:15:00"},
         2},
        {"monthly on the 1st at 23:59, no texts",
         {.type = UploadSchedule::Monthly, .day = 1, .hour = 23, .minute = 59},
         "2026-12-31 23:50:00",
         "2027-01-02 00:00:00",
         {"2027-01-01 23:59:00"},
         0},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::vector<QDateTime> runs = RunSpan(c.schedule, c.start, c.end);
        std::vector<QDateTime> expected;
        for (const char* run : c.runs)
            expected.push_back(At(run));
        EXPECT_EQ(runs, expected) << c.name;
        // Held until the end of this pass only, so that SetUp can take it again in the next one.
        QMutexLocker lock(&g_log.lock);
        EXPECT_EQ(g_log.texts.size(), qsizetype(c.textsPerRun * c.runs.size())) << c.name;
        // Compares the first pair only; the count above covers the rest, for example 3 runs with 2
        // texts each give 6.
        if (c.textsPerRun > 0 && !g_log.texts.isEmpty()) {
            EXPECT_EQ(g_log.texts.mid(0, 2), QStringList({"before", "after"})) << c.name;
        }
    }
}

TEST_F(UploadSchedulerThread, AnUploadWhoseRecordsMayBeMissingSaysSoAfterIt)
{
    const std::pair<int, const char*> cases[] = {
        {0, "after"}, {-3001, "after"}, {UploadScheduler::kResultRecordsMayBeMissing, "missing"}};
    for (const auto& [result, after] : cases) {
        SetUp();
        g_log.result = result;
        // Room for exactly one upload: 08:30 is inside the span, and the next wait reaches 09:00,
        // past 08:40.
        RunSpan({.type = UploadSchedule::EveryInterval, .interval = 30}, "2026-12-14 08:00:00", "2026-12-14 08:40:00");
        QMutexLocker lock(&g_log.lock);
        EXPECT_EQ(g_log.texts, QStringList({"before", after})) << result;
    }
}

TEST_F(UploadSchedulerThread, PollsOncePerSecondAndWaitsTheWholeIntervalAtOnce)
{
    RunSpan({.type = UploadSchedule::Daily}, "2026-12-14 10:00:00", "2026-12-14 10:00:05");
    // Midnight is not reached, so there are only polls: five waits arrive at the end, 10:00:05,
    // and the sixth passes it.
    EXPECT_EQ(m_clock->Waits(), std::vector<int>(6, 1000));
    SetUp();
    RunSpan({.type = UploadSchedule::EveryInterval, .interval = 45}, "2026-12-14 10:00:00", "2026-12-14 11:00:00");
    // The first wait reaches 10:45 and uploads, the second reaches 11:30 and ends the span. Each
    // is 45 * 60000 = 2,700,000 ms, not cut into shorter polls.
    EXPECT_EQ(m_clock->Waits(), std::vector<int>(2, 45 * 60000));
}

TEST_F(UploadSchedulerThread, NothingStartsWithoutATypeOrAFunction)
{
    FakeClock clock(At("2026-12-14 10:00:00"), At("2026-12-14 10:00:01"));
    UploadScheduler scheduler(clock);
    EXPECT_FALSE(scheduler.Start({.type = UploadSchedule::None}, FakeUpload, {}, {}, {}));
    EXPECT_FALSE(scheduler.Start({.type = UploadSchedule::Daily}, nullptr, {}, {}, {}));
    EXPECT_FALSE(scheduler.IsRunning());
}

TEST_F(UploadSchedulerThread, StopDuringAnUploadWaitsForThePluginToSeeTheFlag)
{
    g_log.waitForStop = true;
    // The end lies a day ahead, so the clock does not set the stop event itself: the first wait
    // only reaches 10:30, and the upload then blocks until Stop.
    FakeClock clock(At("2026-12-14 10:00:00"), At("2026-12-15 10:00:00"));
    UploadScheduler scheduler(clock);
    ASSERT_TRUE(scheduler.Start({.type = UploadSchedule::EveryInterval, .interval = 30}, FakeUpload, CollectText,
                                "before", "after"));
    ASSERT_TRUE(korvtest::PollUntil([] { return g_log.inside.load(); }));
    scheduler.Stop();
    EXPECT_FALSE(scheduler.IsRunning());
    // Unlike a stop between uploads, one that interrupts an upload leaves the upload's own result
    // behind.
    EXPECT_EQ(scheduler.Result(), UploadScheduler::kResultStopped);
    QMutexLocker lock(&g_log.lock);
    // The text after the upload is still sent when the upload was stopped.
    EXPECT_EQ(g_log.texts, QStringList({"before", "after"}));
}

} // namespace
