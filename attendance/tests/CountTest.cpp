/*
 * Runs the attendance count against a test database: plans, punches, manual signs, leaves,
 * holidays and overtime are stored first, the server counts a range of days, and the AttResult
 * rows are read back and compared with expected ones. Clock values in those rows hold the hour in
 * the high byte and the minute in the low one, and hours run past 23 for the next morning: 0x1E05
 * is 30:05, or 06:05 a day later. One fixture repeats its hand-made cases with one and with four
 * workers. The other generates a month of many employees and measures larger worker counts against
 * a single worker.
 */
#include "AtTestSupport.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/AtTime.h"
#include "attendance/engine/DayEvaluation.h"
#include "core/db/DbDate.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

// GoogleTest looks this function up by overload when a comparison of rows fails, so that the
// message shows the row's fields. It has to stay outside the unnamed namespace below: declared in
// there, it would name a different function local to this translation unit.
void PrintTo(const AttResultRow& r, std::ostream* out);

namespace {

constexpr int kRule = 1;  // 09:00-12:00 and 14:00-18:00

// Every test runs with one worker and with several: the rows and reports must not differ.
class CountTest : public AtDatabaseTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The base fixture prepares the database that the inserts below write to, so its SetUp has
        // to run before them.
        AtDatabaseTest::SetUp();
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works'), (2, 'Office')"));
        // Controller 1: readers 0 and 2 arrive, 1 and 3 leave. Controller 2: no attendance readers.
        Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153), (2, 'Store', 0)"));
        // Only the id and the name are given, so the segments are the defaults. The expected rows
        // show them as 0x0900 to 0x0C00 and 0x0E00 to 0x1200. Tests that need other hours update
        // this row or add rules with other ids.
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (?, 'Day')"), {kRule});
    }

    // The month's plan row: the rule of each day (-1 none).
    void Plan(int employeeId, int year, int month, const std::function<int(const QDate&)>& ruleOf)
    {
        // The bound values follow the placeholders of the INSERT below: the employee, the first of
        // the month as the session date, then one rule for each of the columns D1 to D31.
        QVariantList values{employeeId, DayStartText(QDate(year, month, 1))};
        QStringList columns;
        for (int d = 1; d <= 31; ++d) {
            columns << QStringLiteral("D%1").arg(d);
            // A plan row has 31 day columns whatever the month. Past the month's end the day is
            // held at the last one, so ruleOf never gets an invalid date: for February 2026, D29
            // to D31 repeat the rule of the 28th.
            values << ruleOf(QDate(year, month, std::min(d, QDate(year, month, 1).daysInMonth())));
        }
        // The two-argument arg() fills in the column names and 31 further question marks in one
        // pass. With the two written out that makes 33 placeholders, which must match the 33
        // entries of values.
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES (?, ?%2)")
                .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(31)),
            values);
    }
    // Every day of the month on rule 1, except Saturdays and Sundays.
    void PlanWeekdays(int employeeId, int year, int month)
    {
        // Qt numbers the days of the week from Monday as 1 to Sunday as 7, so 6 and above is the
        // weekend.
        Plan(employeeId, year, month, [](const QDate& day) { return day.dayOfWeek() >= 6 ? -1 : kRule; });
    }
    // Stores a punch with its seconds. The reader's number goes into Ordinal, and the controller
    // decides whether that reader counts for attendance at all: on controller 2 it does not, which
    // the month test uses for a punch that must be ignored.
    void Event(int employeeId, const QDateTime& time, int reader, int ctrlId = 1)
    {
        Run(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) VALUES (0, ?, ?, ?, ?)"),
            {employeeId, ctrlId, DbDateText(time), reader});
    }
    // Stores a manual sign, which has no controller or reader. Here Ordinal holds the role itself,
    // 0 for an arrival and 1 for a departure, and the time is written as the start of its minute.
    void Sign(int employeeId, const QDateTime& time, int role)
    {
        Run(QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (?, ?, ?)"),
            {employeeId, MinuteStartText(time), role});
    }
    // A regular day: in 08:58, out 12:01, in 13:59, out 18:02.
    void RegularDay(int employeeId, const QDate& day)
    {
        // The seconds differ on purpose from a full minute, because the expected rows work in
        // whole minutes: 08:58:12 to 12:01:40 counts as 08:58 to 12:01, 183 minutes, and 13:59 to
        // 18:02:05 as 243. A change of these times has to be carried into the expected values
        // 0x083A, 0x0C01, 0x0D3B and 0x1202.
        Event(employeeId, QDateTime(day, QTime(8, 58, 12)), 0);
        Event(employeeId, QDateTime(day, QTime(12, 1, 40)), 1);
        Event(employeeId, QDateTime(day, QTime(13, 59)), 2);
        Event(employeeId, QDateTime(day, QTime(18, 2, 5)), 3);
    }

    // His rows up to the end of `last`, in date order.
    std::vector<AttResultRow> Results(int employeeId, const QDate& last = QDate(2100, 1, 1))
    {
        std::vector<AttResultRow> rows;
        // Keeps a NULL column apart from a stored 0: NULL becomes an empty optional, and an empty
        // optional does not equal one that holds 0. Free-rule and overtime rows rely on this for
        // the fields they leave unset.
        auto opt = [this](int column) { return db.IsNullField(column) ? std::optional<int>() : db.GetField(column).toInt(); };
        // The rowid breaks ties between rows of the same date, so the segments of a day come back
        // in the order the count wrote them. A failed query or move ends the loop just as the end
        // of the data does, which the callers notice by the missing rows.
        for (int rc = db.Query(QStringLiteral("SELECT CauseDate, EmployeeID, RegularType, OnDuty, OffDuty, FactOnDuty, "
                                              "FactOffDuty, FactTimes, LateType, LateTimes, LeaveEarType, LeaveEarTimes, "
                                              "AbsentTimes, OTType, OTTimes, OTRate, LeaveType FROM AttResult "
                                              "WHERE EmployeeID = ? AND CauseDate <= ? ORDER BY CauseDate, rowid"),
                               {employeeId, DayEndText(last)});
             rc >= 0 && db.HasData(); rc = db.MoveNext()) {
            AttResultRow r;
            // Drops the time of day. A registered overtime row is dated by its start, such as
            // 22:00, and shows here only with its date; a test that cares about the time reads the
            // column itself.
            r.CauseDate = ParseDbDate(db.GetField(0).toString()).date();
            r.EmployeeID = db.GetField(1).toInt();
            // This order must be that of the SELECT from its third column on, since the loop below
            // fills field i from column i + 2. A new column needs its place in both lists and a
            // higher loop limit.
            std::optional<int>* fields[] = {&r.RegularType, &r.OnDuty, &r.OffDuty, &r.FactOnDuty, &r.FactOffDuty,
                                            &r.FactTimes, &r.LateType, &r.LateTimes, &r.LeaveEarType, &r.LeaveEarTimes,
                                            &r.AbsentTimes, &r.OTType, &r.OTTimes, &r.OTRate, &r.LeaveType};
            for (int i = 0; i < 15; ++i)
                *fields[i] = opt(i + 2);
            rows.push_back(r);
        }
        return rows;
    }

    // Builds the row expected for one segment of a regular rule. The times are packed clocks, with
    // -1 for a punch that is missing, and the amounts are minutes. The trailing arguments default
    // to a segment without lateness or leave.
    static AttResultRow Segment(int employeeId, const QDate& day, int on, int off, int factOn, int factOff, int worked,
                                int absent, int lateType = 0, int late = 0, int leave = 0)
    {
        AttResultRow r;
        r.CauseDate = day;
        r.EmployeeID = employeeId;
        r.RegularType = 1;
        r.OnDuty = on;
        r.OffDuty = off;
        r.FactOnDuty = factOn;
        r.FactOffDuty = factOff;
        r.FactTimes = worked;
        r.LateType = lateType;
        r.LateTimes = late;
        // These are set to 0 and not left empty, because the count stores zeros for a regular
        // segment and an empty optional would not compare equal. The cases with an early departure
        // overwrite them afterwards.
        r.LeaveEarType = r.LeaveEarTimes = 0;
        r.AbsentTimes = absent;
        r.OTType = r.OTTimes = r.OTRate = 0;
        r.LeaveType = leave;
        return r;
    }

    // A count on the test's number of workers, its clock standing still unless `clock` is given:
    // only the tenths are reported then, however long the count takes.
    int RunCount(int all, const QVector<int>& departments, const QDate& from, const QDate& to,
                 std::vector<std::pair<int, int>>* progress = nullptr, std::atomic<int>* stop = nullptr,
                 std::function<int64_t()> clock = [] { return int64_t(0); })
    {
        // The server takes the address of the caller's stop flag, or null when the test does not
        // stop the count, so the flag has to outlive this call.
        CAtServer server(stop);
        server.SetCountWorkers(GetParam());
        server.SetCountClock(std::move(clock));
        // The callback captures nothing and reaches the vector through the user pointer. Without a
        // vector that pointer is null and the reports are dropped.
        return server.CountResult(
            [](void* user, int code, int value) {
                if (user)
                    static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(code, value);
                return 0;
            },
            progress, all, departments, from, to);
    }
};

// Employee 1 has one special day of each kind among otherwise regular weekdays; employee 2 has no
// plan. March 2026 has 22 weekdays, and without the holiday 21 of them give two rows each, so 42
// rows are expected.
TEST_P(CountTest, MonthInBasicModeGivesTheExpectedRows)
{
    AddEmployees({1}, 1);
    AddEmployees({2}, 2);
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    PlanWeekdays(1, 2026, 3);
    const QDate late(2026, 3, 10), absent(2026, 3, 11), leaveDay(2026, 3, 12), holiday(2026, 3, 13), signed_(2026, 3, 16);
    // The holiday is not skipped here: he punches on it like on a regular day, and the expected
    // list below still has no row for it. The four other special days get their own punches or
    // none.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() >= 6 || day == absent || day == leaveDay || day == late || day == signed_)
            continue;
        RegularDay(1, day);
    }
    // Arriving at 09:40 makes the morning 40 minutes late with 140 worked. The 14:00 punch comes
    // from controller 2 and does not count, so the afternoon has a departure but no arrival:
    // nothing worked, and all 240 minutes absent.
    Event(1, QDateTime(late, QTime(9, 40)), 0);
    Event(1, QDateTime(late, QTime(12, 0)), 1);
    Event(1, QDateTime(late, QTime(14, 0)), 0, 2);  // a reader that is not an attendance reader
    Event(1, QDateTime(late, QTime(18, 0)), 1);
    Sign(1, QDateTime(signed_, QTime(9, 0)), 0);  // a forgotten card: the morning signed by hand
    Event(1, QDateTime(signed_, QTime(12, 0)), 1);
    Event(1, QDateTime(signed_, QTime(14, 0)), 0);
    Event(1, QDateTime(signed_, QTime(18, 0)), 1);
    CLeave1 leave;
    leave.EmployeeID = 1;
    leave.LDateStart = leave.LDateEnd = QDateTime(leaveDay, QTime(0, 0));
    ASSERT_GE(CAtServer().LeaveAdd(leave), 0);
    CHoliday h;
    h.HolidayName = QStringLiteral("Spring");
    h.HolidayStart = h.HolidayEnd = QDateTime(holiday, QTime(0, 0));
    ASSERT_GE(CAtServer().HolidayAdd(h), 0);
    // An old result of the range goes, one outside it stays.
    Run(QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID, FactTimes) VALUES ('2026-03-05 00:00:00', 1, 999), "
                       "('2026-04-01 00:00:00', 1, 999)"));

    std::vector<std::pair<int, int>> progress;
    // Both employees are selected, and progress goes by employees finished: 50 after the first,
    // 100 after the second, although the second produces no rows. The closing report has code 2.
    ASSERT_GE(RunCount(1, {}, first, last, &progress), 0);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 50}, {1, 100}, {2, 0}}));

    std::vector<AttResultRow> expected;
    const int on1 = 0x0900, off1 = 0x0C00, on2 = 0x0E00, off2 = 0x1200;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() >= 6 || day == holiday)
            continue;
        if (day == late) {
            // Lateness and absence exclude each other in this row: the 40 minutes are stored as
            // lateness of type 2, and the absent minutes stay 0.
            expected.push_back(Segment(1, day, on1, off1, 0x0928, 0x0C00, 140, 0, 2, 40));
            expected.push_back(Segment(1, day, on2, off2, -1, 0x1200, 0, 240));
        } else if (day == absent) {
            expected.push_back(Segment(1, day, on1, off1, -1, -1, 0, 180));
            expected.push_back(Segment(1, day, on2, off2, -1, -1, 0, 240));
        } else if (day == leaveDay) {
            // The leave day has no punches, just like the absent day above, but the leave clears
            // the absent minutes and marks both segments with leave type 1.
            expected.push_back(Segment(1, day, on1, off1, -1, -1, 0, 0, 0, 0, 1));
            expected.push_back(Segment(1, day, on2, off2, -1, -1, 0, 0, 0, 0, 1));
        } else if (day == signed_) {
            expected.push_back(Segment(1, day, on1, off1, 0x0900, 0x0C00, 180, 0));
            expected.push_back(Segment(1, day, on2, off2, 0x0E00, 0x1200, 240, 0));
        } else {
            expected.push_back(Segment(1, day, on1, off1, 0x083A, 0x0C01, 183, 0));
            expected.push_back(Segment(1, day, on2, off2, 0x0D3B, 0x1202, 243, 0));
        }
    }
    const std::vector<AttResultRow> rows = Results(1, last);
    // The sizes must agree before the loop indexes both lists, so a mismatch ends the test here.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << expected[i].CauseDate.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(Results(2).empty()) << "an employee without a plan has no rule on any day";
    // Two rows with 999 were stored before the count. The one of 5 March lay in the counted range
    // and was replaced; the one of 1 April remains.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE FactTimes = 999")), 1);
}

// A night from 22:00 to 30:00 ends on the day after it started. Only its starting day is counted,
// so the count has to read punches and signs from one day beyond the range to find the departure.
TEST_P(CountTest, ExtendedModeReadsTheMorningAfterTheLastDay)
{
    AddEmployees({1});
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1, ShiftDayOTFlag = 1"));
    Run(QStringLiteral("UPDATE AttDayRegular SET ShiftCount = 1, OnDuty1 = ?, OffDuty1 = ? WHERE RegularID = ?"),
        {MakeClock(22, 0), MakeClock(30, 0), kRule});
    PlanWeekdays(1, 2026, 3);
    const QDate day(2026, 3, 31);  // a Tuesday, the last day counted
    Event(1, QDateTime(day, QTime(21, 55)), 0);
    Sign(1, QDateTime(day.addDays(1), QTime(6, 5)), 1);  // the departure, signed by hand
    ASSERT_GE(RunCount(1, {}, day, day), 0);
    // The signed departure at 06:05 belongs to the previous day's night and becomes 30:05, stored
    // as 0x1E05. From 21:55 to 30:05 is 490 minutes.
    EXPECT_EQ(Results(1), std::vector<AttResultRow>{Segment(1, day, 0x1600, 0x1E00, 0x1537, 0x1E05, 490, 0)});

    // The last day a date row takes has no morning after: its own punches are read.
    const QDate lastDay(9999, 12, 31);  // a Friday
    PlanWeekdays(1, 9999, 12);
    Event(1, QDateTime(lastDay, QTime(21, 55)), 0);
    ASSERT_GE(RunCount(1, {}, lastDay, lastDay), 0);
    // The March row lies outside this count's range and is still stored, so the row of the last
    // day is the last one in date order. Without a departure the whole night of 480 minutes is
    // absent.
    EXPECT_EQ(Results(1, lastDay).back(), Segment(1, lastDay, 0x1600, 0x1E00, 0x1537, -1, 0, 480));

    // Basic mode reads it too.
    GlobalRegularCache::Instance().Reset();
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 0"));
    ASSERT_GE(RunCount(1, {}, day, day), 0);
    // The new count replaces the March row instead of adding a second one. The row of the year
    // 9999 is still stored but lies after the default end date of Results(), so just one row is
    // expected.
    EXPECT_EQ(Results(1), std::vector<AttResultRow>{Segment(1, day, 0x1600, 0x1E00, 0x1537, 0x1E05, 490, 0)});
}

// Punches keep their seconds: a departure 30 seconds into the last minute of a free rule's window
// lies after the window, one at the minute's start still inside it.
TEST_P(CountTest, APunchSecondsIntoAMinuteLiesAfterIt)
{
    AddEmployees({1});
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1, ShiftDayOTFlag = 1"));
    // The rule is turned into a free one: no fixed segments, 480 minutes of work, arrival by 09:00
    // at the latest, and a window for punches that closes at 17:00.
    Run(QStringLiteral("UPDATE AttDayRegular SET RegularType = 0, WorkTimeFlag = 1, WorkTime = 480, ArriveLimitFlag = 1, "
                       "ArriveLimit = ?, ValidRecRight = ? WHERE RegularID = ?"),
        {MakeClock(9, 0), MakeClock(17, 0), kRule});
    PlanWeekdays(1, 2026, 3);
    const QDate late(2026, 3, 3), inTime(2026, 3, 4);
    Event(1, QDateTime(late, QTime(9, 0)), 0);
    Event(1, QDateTime(late, QTime(17, 0, 30)), 1);
    Event(1, QDateTime(inTime, QTime(9, 0)), 0);
    Event(1, QDateTime(inTime, QTime(17, 0)), 1);
    ASSERT_GE(RunCount(1, {}, late, inTime), 0);

    // Free-rule rows of his: a pair, and the summary with the arrival limit and the working time.
    const auto freeRow = [](const QDate& day, int factOn) {
        // Whatever is not set here or by the callers stays empty and must be NULL in the database
        // too. A pair row therefore has no OnDuty, and a summary has no FactOffDuty or FactTimes.
        AttResultRow r;
        r.CauseDate = day;
        r.EmployeeID = 1;
        r.RegularType = 0;
        r.FactOnDuty = factOn;
        return r;
    };
    const auto summary = [&freeRow](const QDate& day, int firstArrival, int absent) {
        AttResultRow r = freeRow(day, firstArrival);
        r.OnDuty = 0x0900;
        r.OffDuty = 480;
        r.LateType = r.LateTimes = r.OTType = r.OTTimes = r.OTRate = r.LeaveType = 0;
        r.AbsentTimes = absent;
        return r;
    };
    AttResultRow pair = freeRow(inTime, 0x0900);
    pair.FactOffDuty = 0x1100;
    pair.FactTimes = 480;
    // On the first day the departure at 17:00:30 falls outside the window, so no pair is formed:
    // there is only a summary, with -3 in place of the first arrival and 480 minutes absent. On
    // the second day 09:00 to 17:00 gives a pair of 480 minutes, followed by a summary without
    // absence.
    EXPECT_EQ(Results(1), (std::vector<AttResultRow>{summary(late, -3, 480), pair, summary(inTime, 0x0900, 0)}));
}

// Segments past midnight in both modes: the next morning's punch is the night segment's departure,
// 24 hours added, and the next day does not take it as its arrival, also where the count starts.
TEST_P(CountTest, NightSegmentsTakeTheirDepartureOfTheNextMorning)
{
    AddEmployees({1});
    // kNone is the plan's value for a day without a rule, and kDay is the rule from SetUp. The
    // other numbers are the ids of the rules inserted below, so they have to stay distinct from
    // kRule.
    enum Rule { kNone = -1, kDay = kRule, kNight = 2, kFour = 3, kNightWindow = 4 };
    // The night 22:00-30:00 in the whole window (00:00-47:59), the four default segments (the last
    // 23:00-25:00), and the night in a window from 18:00 to 10:00 of the next morning.
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount, OnDuty1, OffDuty1) "
                       "VALUES (?, 'Night', 1, ?, ?)"),
        {kNight, MakeClock(22, 0), MakeClock(30, 0)});
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount) VALUES (?, 'Four', 4)"), {kFour});
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount, OnDuty1, OffDuty1, ValidRecLeft, "
                       "ValidRecRight) VALUES (?, 'Night window', 1, ?, ?, ?, ?)"),
        {kNightWindow, MakeClock(22, 0), MakeClock(30, 0), MakeClock(18, 0), MakeClock(34, 0)});
    const QDate first(2026, 3, 2);

    struct Punched {
        int day;     // from the first day
        int hour, minute;
        int reader;  // 0 in, 1 out
    };
    // One scenario: the rules planned, the punches made and the days counted, with the rows
    // expected. It runs once for each mode listed. The leave comes last and has a default, so
    // cases without one leave it out; its EmployeeID then tells whether there is a leave to store.
    struct Case {
        const char* what;
        std::vector<int> modes;
        std::vector<int> rules;  // of the days from the first one on
        std::vector<Punched> punches;
        int from, to;            // the days counted
        std::vector<AttResultRow> expected;
        CLeave1 leave = {};      // with an employee: stored before the count
    };
    const auto day = [&first](int d) { return first.addDays(d); };
    // The row of a night from 22:00 to 30:00. Times after midnight are given as hours from 24 up,
    // so a departure at 06:05 is passed as 0x1E05.
    const auto night = [&](int d, int factOn, int factOff, int worked, int absent) {
        return Segment(1, day(d), 0x1600, 0x1E00, factOn, factOff, worked, absent);
    };
    const auto early = [](AttResultRow row, int grade, int minutes) {
        row.LeaveEarType = grade;
        row.LeaveEarTimes = minutes;
        return row;
    };
    const auto withLeave = [](AttResultRow row, int kind) {
        row.LeaveType = kind;
        return row;
    };
    const auto regularDay = [&](int d) {
        return std::vector<AttResultRow>{Segment(1, day(d), 0x0900, 0x0C00, 0x083A, 0x0C01, 183, 0),
                                         Segment(1, day(d), 0x0E00, 0x1200, 0x0D3B, 0x1202, 243, 0)};
    };
    // These punches fall on day 1, the day after the first night. The same four are used with a
    // night that was worked and with one that was missed.
    const std::vector<Punched> dayPunches{{1, 8, 58, 0}, {1, 12, 1, 1}, {1, 13, 59, 0}, {1, 18, 2, 1}};
    CLeave1 wholeDay;
    wholeDay.EmployeeID = 1;
    wholeDay.LDateStart = wholeDay.LDateEnd = QDateTime(first, QTime(0, 0));
    CLeave1 morningOff;  // the night's last four hours, 02:00-06:00 of the next morning
    morningOff.EmployeeID = 1;
    // A leave for part of a day counts its hours from the day the night starts: 26:00 to 30:00 on
    // 2 March means 02:00 to 06:00 on 3 March. It shortens the segment, so the expected row ends
    // at 0x1A00, and 21:55 to 26:03 gives 248 minutes.
    morningOff.LeaveType = LeaveKind::PartOfDay;
    morningOff.LDateStart = morningOff.LDateEnd = QDateTime(first, QTime(0, 0));
    morningOff.TimeStart = MakeClock(26, 0);
    morningOff.TimeEnd = MakeClock(30, 0);
    // A day without a rule has no segment to measure against, so OnDuty, OffDuty and the lateness
    // and absence fields stay empty. The time from 22:00 to 26:00 counts in full as overtime, 240
    // minutes.
    AttResultRow restDayOvertime;
    restDayOvertime.CauseDate = first;
    restDayOvertime.EmployeeID = 1;
    restDayOvertime.RegularType = 2;
    restDayOvertime.FactOnDuty = 0x1600;
    restDayOvertime.FactOffDuty = 0x1A00;
    restDayOvertime.FactTimes = restDayOvertime.OTTimes = 240;
    restDayOvertime.OTType = 2;
    restDayOvertime.OTRate = 20;

    std::vector<AttResultRow> nightThenDay{night(0, 0x1537, 0x1E05, 490, 0)};
    for (const AttResultRow& row : regularDay(1))
        nightThenDay.push_back(row);
    std::vector<AttResultRow> absentThenDay{night(0, -1, -1, 0, 480)};
    for (const AttResultRow& row : regularDay(1))
        absentThenDay.push_back(row);

    // Two cases need a close look. Where the count starts on day 1, the 06:05 punch of that
    // morning still belongs to the uncounted night before, so the row runs from 21:58 to 30:02,
    // 484 minutes. With kNightWindow, the arrival at 21:52 on day 1 would be 45:52 for the first
    // night, past its limit of 34:00; that night stays without a departure, and the second takes
    // the punch.
    const Case cases[] = {
        {"two nights", {0, 1}, {kNight, kNight},
         {{0, 21, 55, 0}, {1, 6, 5, 1}, {1, 21, 50, 0}, {2, 6, 10, 1}}, 0, 1,
         {night(0, 0x1537, 0x1E05, 490, 0), night(1, 0x1532, 0x1E0A, 500, 0)}},
        {"a count that starts on the morning after a night", {0, 1}, {kNight, kNight},
         {{0, 21, 55, 0}, {1, 6, 5, 1}, {1, 21, 58, 0}, {2, 6, 2, 1}}, 1, 1, {night(1, 0x153A, 0x1E02, 484, 0)}},
        {"the default fourth segment 23:00-25:00", {0, 1}, {kFour},
         {{0, 8, 55, 0}, {0, 12, 1, 1}, {0, 13, 58, 0}, {0, 18, 2, 1}, {0, 19, 58, 0}, {0, 22, 1, 1}, {0, 22, 58, 0},
          {1, 1, 3, 1}}, 0, 0,
         {Segment(1, first, 0x0900, 0x0C00, 0x0837, 0x0C01, 186, 0), Segment(1, first, 0x0E00, 0x1200, 0x0D3A, 0x1202, 244, 0),
          Segment(1, first, 0x1400, 0x1600, 0x133A, 0x1601, 123, 0), Segment(1, first, 0x1700, 0x1900, 0x163A, 0x1903, 125, 0)}},
        {"an early departure in the morning", {0, 1}, {kNight}, {{0, 22, 0, 0}, {1, 5, 30, 1}}, 0, 0,
         {early(night(0, 0x1600, 0x1D1E, 450, 0), 1, 30)}},
        {"a night, then a day shift", {0, 1}, {kNight, kDay},
         [&] {
             std::vector<Punched> p{{0, 21, 55, 0}, {1, 6, 5, 1}};
             p.insert(p.end(), dayPunches.begin(), dayPunches.end());
             return p;
         }(),
         0, 1, nightThenDay},
        {"an absent night leaves the next morning to the day shift", {0, 1}, {kNight, kDay}, dayPunches, 0, 1,
         absentThenDay},
        {"a night without its departure leaves the next evening's arrival to the next night", {0, 1},
         {kNightWindow, kNightWindow}, {{0, 21, 55, 0}, {1, 21, 52, 0}, {2, 6, 0, 1}}, 0, 1,
         {Segment(1, day(0), 0x1600, 0x1E00, 0x1537, -1, 0, 480), Segment(1, day(1), 0x1600, 0x1E00, 0x1534, 0x1E00, 488, 0)}},
        {"a whole-day leave over the night", {0, 1}, {kNight}, {{0, 21, 55, 0}, {1, 6, 5, 1}}, 0, 0,
         {withLeave(night(0, 0x1537, 0x1E05, 490, 0), 1)}, wholeDay},
        {"a leave over the night's last hours", {1}, {kNight}, {{0, 21, 55, 0}, {1, 2, 3, 1}}, 0, 0,
         {withLeave(Segment(1, first, 0x1600, 0x1A00, 0x1537, 0x1A03, 248, 0), 5)}, morningOff},
        {"rest-day overtime into the next morning", {1}, {kNone}, {{0, 22, 0, 0}, {1, 2, 0, 1}}, 0, 0,
         {restDayOvertime}},
    };
    for (const Case& c : cases) {
        for (const int mode : c.modes) {
            GlobalRegularCache::Instance().Reset();
            Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = ?, RestDayOTFlag = 1"), {mode});
            // The cases share one database, so plans, punches, leaves and results of the run
            // before are cleared. The rules stay, since they are the same for all cases.
            for (const char* table : {"AttShift", "EventRecord", "AttLeave", "AttResult"})
                Run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            // Only the days listed in the case get a rule. The days before the first one have a
            // negative index and, like those after the list, are planned as free, so they add no
            // rows.
            Plan(1, 2026, 3, [&](const QDate& day) {
                const qint64 index = first.daysTo(day);
                return index >= 0 && index < qint64(c.rules.size()) ? c.rules[size_t(index)] : -1;
            });
            // The added 20 seconds check that minutes are taken without them: 21:55:20 to 06:05:20
            // still reads as 21:55 to 30:05.
            for (const Punched& p : c.punches)
                Event(1, QDateTime(day(p.day), QTime(p.hour, p.minute, 20)), p.reader);
            if (c.leave.EmployeeID == 1) {
                CLeave1 leave = c.leave;
                ASSERT_GE(CAtServer().LeaveAdd(leave), 0) << c.what;
            }
            ASSERT_GE(RunCount(1, {}, day(c.from), day(c.to)), 0) << c.what;
            EXPECT_EQ(Results(1), c.expected) << c.what << ", mode " << mode;
        }
    }
}

// Punches can carry an employee id that is not in the Employee table. They must be passed over,
// both ahead of the first known employee and between two of them, or the punches of employees 5
// and 9 would be missed and their days come out absent.
TEST_P(CountTest, PunchesOfUnknownEmployeesDoNotHoldBackTheNextOnes)
{
    AddEmployees({5, 9});
    const QDate day(2026, 3, 2);
    PlanWeekdays(5, 2026, 3);
    PlanWeekdays(9, 2026, 3);
    Event(3, QDateTime(day, QTime(8, 0)), 0);  // nobody's: sorts before employee 5
    Event(7, QDateTime(day, QTime(8, 0)), 0);  // nobody's: sorts between 5 and 9
    RegularDay(5, day);
    RegularDay(9, day);
    ASSERT_GE(RunCount(1, {}, day, day), 0);
    for (int employee : {5, 9}) {
        const auto rows = Results(employee);
        ASSERT_EQ(rows.size(), 2u) << employee;
        EXPECT_EQ(rows[0].FactOnDuty, 0x083A) << employee;
        EXPECT_EQ(rows[1].FactOffDuty, 0x1202) << employee;
    }
}

TEST_P(CountTest, DepartmentsPlansAcrossMonthsAndRegisteredOvertime)
{
    AddEmployees({1}, 1);
    AddEmployees({2}, 2);
    AddEmployees({3});
    // February has no plan row; March has.
    PlanWeekdays(1, 2026, 3);
    PlanWeekdays(2, 2026, 3);
    // A Friday and the Monday after it, in different months. The plan is stored per month and only
    // March has one, so the February punches lead to no rows, while the overtime registered for
    // that Friday is counted without a plan.
    const QDate feb(2026, 2, 27), mar(2026, 3, 2);
    for (int employee : {1, 2}) {
        RegularDay(employee, feb);
        RegularDay(employee, mar);
    }
    COvertime night;
    night.EmployeeID = 1;
    night.ODateStart = QDateTime(feb, QTime(22, 0));
    night.ODateEnd = QDateTime(feb.addDays(1), QTime(2, 0));
    night.OMinutes = 240;
    night.OTRate = 25;
    ASSERT_GE(CAtServer().OvertimeAdd(night), 0);
    Run(QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID, FactTimes) VALUES ('2026-03-02 00:00:00', 2, 999)"));

    ASSERT_GE(RunCount(0, {1}, feb, mar), 0);
    // Three rows: the overtime of 27 February first, then the two segments of 2 March. The
    // overtime ends at 02:00 of the next day, stored as 0x1A00, and has no RegularType because no
    // rule stands behind it.
    const auto rows = Results(1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].OTType, 4);
    EXPECT_EQ(rows[0].FactOnDuty, 0x1600);
    EXPECT_EQ(rows[0].FactOffDuty, 0x1A00);
    EXPECT_EQ(rows[0].OTTimes, 240);
    EXPECT_EQ(rows[0].OTRate, 25);
    EXPECT_FALSE(rows[0].RegularType.has_value());
    ASSERT_GE(db.Query(QStringLiteral("SELECT CauseDate FROM AttResult WHERE OTType = 4")), 0);
    EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("2026-02-27 22:00:00")) << "the row is dated by its start";
    EXPECT_EQ(rows[1].CauseDate, mar);
    EXPECT_EQ(rows[1].FactTimes, 183);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE EmployeeID = 2")), 1) << "not counted, not deleted";

    // Several departments, marked in the Department table.
    std::vector<std::pair<int, int>> progress;
    // Now both departments are counted, but only for 2 March. Employee 2's old row is replaced by
    // his two segments, and employee 3, who was added without a department, gets none.
    ASSERT_GE(RunCount(0, {1, 2}, mar, mar, &progress), 0);
    EXPECT_EQ(Results(2).size(), 2u);
    EXPECT_EQ(Results(3).size(), 0u);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 50}, {1, 100}, {2, 0}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Department WHERE Selected <> 0")), 2);
}

TEST_P(CountTest, ProgressStopAndEmptySelections)
{
    struct Case { int employees; std::vector<std::pair<int, int>> reports; };
    // With 5 employees each one finished is a step of 20 percent. With 20 each is only 5 percent,
    // and as the clock stands still just the steps that reach another tenth are reported, so every
    // second one.
    const Case cases[] = {
        {5, {{1, 20}, {1, 40}, {1, 60}, {1, 80}, {1, 100}, {2, 0}}},
        {20, {{1, 10}, {1, 20}, {1, 30}, {1, 40}, {1, 50}, {1, 60}, {1, 70}, {1, 80}, {1, 90}, {1, 100}, {2, 0}}},
    };
    const QDate day(2026, 3, 2);
    for (const auto& c : cases) {
        Run(QStringLiteral("DELETE FROM Employee"));
        for (int id = 1; id <= c.employees; ++id)
            AddEmployees({id}, 1);
        std::vector<std::pair<int, int>> progress;
        ASSERT_GE(RunCount(1, {}, day, day, &progress), 0);
        EXPECT_EQ(progress, c.reports) << c.employees;
    }

    // A department whose employee gets no rows (he has no plan): its old rows of the range go, the
    // one after the range and another department's stay. Without employees: nothing is reported.
    // (Results go with their employee, so a selection without employees has none left.)
    Run(QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID) VALUES ('2026-03-02 00:00:00', 1), "
                       "('2026-03-03 00:00:00', 1), ('2026-03-02 00:00:00', 2)"));
    Run(QStringLiteral("UPDATE Employee SET DepartmentID = 2 WHERE EmployeeID = 1"));
    std::vector<std::pair<int, int>> progress;
    EXPECT_EQ(RunCount(0, {2}, day, day, &progress), 0);
    // Dates are stored as text with a time, so the row of 3 March, '2026-03-03 00:00:00', sorts
    // after the shorter '2026-03-03' and is not matched. Only the row of the counted day is looked
    // for.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE EmployeeID = 1 AND CauseDate < '2026-03-03'")),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), 2);
    Run(QStringLiteral("DELETE FROM Employee WHERE DepartmentID = 2"));
    // RunCount appends to the vector, so the reports of the previous count have to go before an
    // empty list can be expected. Without employees even the closing report of code 2 is left out.
    progress.clear();
    EXPECT_EQ(RunCount(0, {2}, day, day, &progress), 0);
    EXPECT_TRUE(progress.empty());

    // A count stopped before its first employee-day returns -53; one stopped after the first
    // employee keeps the rows written for him.
    Run(QStringLiteral("DELETE FROM Employee"));
    AddEmployees({1, 2}, 1);
    PlanWeekdays(1, 2026, 3);
    PlanWeekdays(2, 2026, 3);
    RegularDay(1, day);
    RegularDay(2, day);
    std::atomic<int> stop = 1;
    EXPECT_EQ(RunCount(1, {}, day, day, nullptr, &stop), AtError::Stopped);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), 0);
    stop = 0;
    CAtServer server(&stop);
    server.SetCountWorkers(GetParam());
    // RunCount's callback only collects, so the server is called directly with a callback that
    // sets the flag. The flag is both what the server watches and the user pointer, and a report
    // of code 1 raises it.
    const int stopped = server.CountResult(
        [](void* user, int code, int) {
            if (code == 1)
                static_cast<std::atomic<int>*>(user)->store(1); // the operator presses Stop
            return 0;
        },
        &stop, 1, {}, day, day);
    EXPECT_EQ(stopped, AtError::Stopped);
    // The order of storing decides here, not the order of computing: with four workers the second
    // employee's day may already be worked out when the flag is raised, and still none of his rows
    // may appear.
    EXPECT_EQ(Results(1).size(), 2u) << "the first employee's rows stay";
    EXPECT_TRUE(Results(2).empty());
}

TEST_P(CountTest, EmployeesOfDepartmentsInOrder)
{
    AddEmployees({4, 2, 3}, 1);
    AddEmployees({1});
    AddEmployees({6, 5}, 2);
    // The 99 shows that the list is appended to and not cleared first. The employees come
    // department by department, and within one by id, whatever order they were added in.
    QVector<int> ids{99};
    ASSERT_GE(CAtServer().GetEmpCountResult({1, 2}, ids), 0);
    EXPECT_EQ(ids, (QVector<int>{99, 2, 3, 4, 5, 6}));

    // A database that cannot read employee 3's row: the move to it fails. That department's list
    // ends there, the next one is still read, and the failure is the result.
    Run(QStringLiteral("ALTER TABLE Employee RENAME TO EmployeeRows"));
    // SQLite's abs() raises an overflow error for the smallest 64-bit integer. The OR reaches it
    // only for employee 3, so the other rows can be read and the query fails exactly on moving to
    // his. Department 1 therefore yields 2 but not 4, and department 2 is complete.
    Run(QStringLiteral("CREATE VIEW Employee AS SELECT * FROM EmployeeRows "
                       "WHERE EmployeeID <> 3 OR abs(-9223372036854775808) > 0"));
    ids.clear();
    EXPECT_LT(CAtServer().GetEmpCountResult({1, 2}, ids), 0);
    EXPECT_EQ(ids, (QVector<int>{2, 5, 6}));
}

TEST_P(CountTest, AGlobalRuleThatCannotBeReadEndsTheCount)
{
    AddEmployees({1});
    PlanWeekdays(1, 2026, 3);
    const QDate day(2026, 3, 2);
    RegularDay(1, day);
    // A database that refuses to read the rule's row (a missing row would count in basic mode).
    Run(QStringLiteral("ALTER TABLE AttGlobalRegular RENAME TO AttGlobalRegularRows"));
    // Here the failing abs() stands alone, so reading any row of the view is an error. The count
    // has to pass that error on and not take it for a missing rule, hence the check against
    // RuleMissing below.
    Run(QStringLiteral("CREATE VIEW AttGlobalRegular AS SELECT * FROM AttGlobalRegularRows "
                       "WHERE abs(-9223372036854775808) > 0"));
    const int rc = RunCount(1, {}, day, day);
    EXPECT_LT(rc, 0);
    EXPECT_NE(rc, AtError::RuleMissing);
    EXPECT_TRUE(Results(1).empty());

    Run(QStringLiteral("DROP VIEW AttGlobalRegular"));
    // No row of the view matches now, so the query succeeds but finds nothing. In that case the
    // count goes ahead and stores the day's two segments.
    Run(QStringLiteral("CREATE VIEW AttGlobalRegular AS SELECT * FROM AttGlobalRegularRows WHERE GRegularID = 0"));
    EXPECT_GE(RunCount(1, {}, day, day), 0) << "a missing rule counts in basic mode";
    EXPECT_EQ(Results(1).size(), 2u);
}

// A month of many employees made by the database: plans with a day rule, a night rule, free days
// and a rule that does not exist; punches with gaps, jitter, doubles, a reader that does not count
// and punches of nobody; manual signs, leaves of both kinds, a holiday and registered overtime.
// 200 employees, or KORVEL_COUNT_EMPLOYEES (a multiple of 10; scripts/count-compare.sh).
class GeneratedMonthCount : public AtDatabaseTest {
protected:
    // The number is rounded down to a multiple of ten, so that a tenth of the employees is a whole
    // number for the stop test: 257 becomes 250. An unset, unreadable or smaller value than 100
    // gives 200.
    const int m_employees = [] {
        const int employees = qEnvironmentVariableIntValue("KORVEL_COUNT_EMPLOYEES");
        return employees >= 100 ? employees / 10 * 10 : 200;
    }();
    const QDate kFirst{2026, 3, 1};
    const QDate kLast{2026, 3, 31};

    void SetUp() override
    {
        AtDatabaseTest::SetUp();
        // Numbers run three past the last employee. Inserts that should fit real employees limit i
        // themselves; the punches do not, and so include some of nobody. The day offsets go from 0
        // to 31, which reaches 1 April, the morning after the last night.
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                                               "d(e) AS (SELECT 0 UNION ALL SELECT e + 1 FROM d WHERE e < 31) ")
                                    .arg(m_employees + 3);
        QStringList days, rules;
        for (int day = 1; day <= 31; ++day) {
            days << QStringLiteral("D%1").arg(day);
            // The first matching arm wins: two free days in seven, shifted by employee, then the
            // night rule, then rule 9, which does not exist. Employee 34 gets rule 9 on day 10,
            // since 44 % 7 is 2 and 340 % 13 is 2. The space after each modulo sign matters: arg()
            // would take a percent sign followed directly by a digit for a place marker.
            rules << QStringLiteral("CASE WHEN (i + %1) % 7 IN (5, 6) THEN -1 WHEN (i * %1) % 13 = 0 THEN 2 "
                                    "WHEN i % 17 = 0 AND %1 = 10 THEN 9 ELSE 1 END")
                         .arg(day);
        }
        // h: a spread of numbers per employee, day and punch; a punch with h % 10 = 0 is missing.
        const QString punches =
            QStringLiteral(", p(k, base) AS (VALUES (0, 530), (1, 720), (2, 830), (3, 1080), (4, 1310), (5, 1800)), "
                           "t AS (SELECT i, e, k, (i * 7919 + e * 104729 + k * 1299709) % 1000 AS h, base FROM n, d, p "
                           "WHERE k < 4 OR (i * (e + 1)) % 13 = 0), "
                           "r AS (SELECT i, e, h, CASE k WHEN 4 THEN 0 WHEN 5 THEN 1 ELSE k END AS reader, "
                           "CASE WHEN h % 23 = 0 THEN 2 ELSE 1 END AS ctrl, "
                           "datetime('2026-03-01', '+' || e || ' days', '+' || (base + h % 41 - 20) || ' minutes', "
                           "'+' || (h % 60) || ' seconds') AS at FROM t WHERE h % 10 <> 0) ");
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'A'), (2, 'B'), (3, 'C')"),
                 QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153), (2, 'Store', 0)"),
                 QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"),
                 QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount, OnDuty1, OffDuty1) "
                                "VALUES (2, 'Night', 1, %1, %2)")
                     .arg(MakeClock(22, 0))
                     .arg(MakeClock(30, 0)),
                 numbers + QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) SELECT i, "
                                          "'E' || i, 'E' || i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 3 + 1 END FROM n "
                                          "WHERE i <= %1")
                               .arg(m_employees),
                 numbers + QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) SELECT i, '2026-03-01 00:00:00', "
                                          "%2 FROM n WHERE i <= %3 AND i % 11 <> 0")
                               .arg(days.join(u','), rules.join(u','))
                               .arg(m_employees),
                 numbers + punches
                     + QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                      "SELECT 0, i, ctrl, at, reader FROM r UNION ALL SELECT 0, i, ctrl, at, reader FROM r "
                                      "WHERE h % 19 = 0"),
                 numbers + QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) SELECT i, "
                                          "datetime('2026-03-01 09:00:00', '+' || e || ' days'), 0 FROM n, d "
                                          "WHERE i <= %1 AND (i + e) % 29 = 0")
                               .arg(m_employees),
                 numbers + QStringLiteral("INSERT INTO AttLeave (EmployeeID, LeaveType, LDateStart, LDateEnd, TimeStart, TimeEnd) "
                                          "SELECT i, 0, '2026-03-10 00:00:00', '2026-03-12 00:00:00', 0, 0 FROM n "
                                          "WHERE i <= %1 AND i % 37 = 0 UNION ALL SELECT i, 1, '2026-03-20 00:00:00', "
                                          "'2026-03-20 00:00:00', %2, %3 FROM n WHERE i <= %1 AND i % 43 = 0")
                               .arg(m_employees)
                               .arg(MakeClock(14, 0))
                               .arg(MakeClock(18, 0)),
                 QStringLiteral("INSERT INTO AttHoliday (HolidayName, HolidayStart, HolidayEnd) "
                                "VALUES ('Spring', '2026-03-13 00:00:00', '2026-03-13 00:00:00')"),
                 numbers + QStringLiteral("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, OTRate) "
                                          "SELECT i, '2026-03-05 19:00:00', '2026-03-05 21:00:00', 120, 15 FROM n "
                                          "WHERE i <= %1 AND i % 41 = 0")
                               .arg(m_employees),
             })
            ASSERT_GE(db.Excute(sql), 0) << sql.toStdString();
    }

    // The stored results in the order they were written: (employee, every column of the row).
    std::vector<std::pair<int, QString>> Stored()
    {
        // Each row becomes one JSON text, so comparing two strings compares all columns, with null
        // distinct from 0. Ordering by rowid makes the order of writing part of the comparison;
        // the rowid itself is not selected.
        std::vector<std::pair<int, QString>> rows;
        for (int rc = db.Query(QStringLiteral("SELECT EmployeeID, json_array(CauseDate, EmployeeID, RegularType, OnDuty, "
                                              "OffDuty, FactOnDuty, FactOffDuty, FactTimes, LateType, LateTimes, "
                                              "LeaveEarType, LeaveEarTimes, AbsentTimes, OTType, OTTimes, OTRate, "
                                              "LeaveType) FROM AttResult ORDER BY rowid"));
             rc >= 0 && db.HasData(); rc = db.MoveNext())
            rows.emplace_back(db.GetField(0).toInt(), db.GetField(1).toString());
        return rows;
    }

    struct Outcome {
        int rc;
        std::vector<std::pair<int, int>> reports;
        std::vector<std::pair<int, QString>> rows;
    };
    // A count of the month, from an empty result table unless `fromEmpty` is false. `onReport` may
    // set the stop flag it is given.
    Outcome CountMonth(int workers, int all, const QVector<int>& departments,
                       std::function<int64_t()> clock = [] { return int64_t(0); },
                       std::function<void(std::atomic<int>&)> onReport = {}, bool fromEmpty = true)
    {
        if (fromEmpty) {
            // EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot
            // stand in a function that returns an Outcome.
            EXPECT_GE(db.Excute(QStringLiteral("DELETE FROM AttResult")), 0);
        }
        struct Context {
            std::vector<std::pair<int, int>> reports;
            std::atomic<int> stop{0};
            std::function<void(std::atomic<int>&)> onReport;
        } context;
        // The context is declared before the server and so outlives it; the server holds the
        // address of its stop flag and hands the context back to the callback as the user pointer.
        context.onReport = std::move(onReport);
        CAtServer server(&context.stop);
        server.SetCountWorkers(workers);
        server.SetCountClock(std::move(clock));
        const int rc = server.CountResult(
            [](void* user, int code, int value) {
                auto* c = static_cast<Context*>(user);
                c->reports.emplace_back(code, value);
                if (c->onReport)
                    c->onReport(c->stop);
                return 0;
            },
            &context, all, departments, kFirst, kLast);
        return {rc, context.reports, Stored()};
    }
};

TEST_F(GeneratedMonthCount, SeveralWorkersStoreTheRowsOfOne)
{
    for (const int mode : {0, 1}) {
        GlobalRegularCache::Instance().Reset();
        Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = ?, ShiftDayOTFlag = ?"), {mode, mode});
        for (const QVector<int>& departments : {QVector<int>{}, QVector<int>{1, 3}}) {
            const int all = departments.isEmpty() ? 1 : 0;
            // The count with one worker is the reference. The lower limit of ten rows per employee
            // guards against a comparison of empty or nearly empty tables, which would pass
            // whatever the workers do.
            const Outcome one = CountMonth(1, all, departments);
            ASSERT_GE(one.rc, 0);
            ASSERT_GT(one.rows.size(), size_t(m_employees) * 10) << "mode " << mode;
            for (const int workers : {3, 8}) {
                const Outcome several = CountMonth(workers, all, departments);
                EXPECT_EQ(several.rc, one.rc);
                EXPECT_EQ(several.reports, one.reports) << "mode " << mode << ", " << workers << " workers";
                ASSERT_EQ(several.rows.size(), one.rows.size()) << "mode " << mode << ", " << workers << " workers";
                for (size_t i = 0; i < one.rows.size(); ++i)
                    ASSERT_EQ(several.rows[i], one.rows[i])
                        << "row " << i << ", mode " << mode << ", " << workers << " workers";
            }
        }
    }
}

TEST_F(GeneratedMonthCount, AStopOrAFailedWriteKeepsTheRowsBeforeIt)
{
    const Outcome whole = CountMonth(1, 1, {});
    ASSERT_GE(whole.rc, 0);
    // The rows of the employees up to `last`, as the whole count wrote them.
    auto upTo = [&whole](int last) {
        std::vector<std::pair<int, QString>> rows;
        for (const auto& row : whole.rows) {
            if (row.first > last)
                break;
            rows.push_back(row);
        }
        return rows;
    };

    // Stop at the first report, 10 %: the first tenth of the employees is written, each of them whole.
    const Outcome stopped = CountMonth(8, 1, {}, [] { return int64_t(0); }, [](std::atomic<int>& stop) { stop = 1; });
    EXPECT_EQ(stopped.rc, AtError::Stopped);
    EXPECT_EQ(stopped.reports, (std::vector<std::pair<int, int>>{{1, 10}}));
    EXPECT_EQ(stopped.rows, upTo(m_employees / 10));

    // A write refused for one employee ends the count with the failure; nothing of him or of those
    // after him is stored, what was stored before him stays.
    const int refused = m_employees * 3 / 4;
    // The trigger fires for inserts only, so the deletion at the start of CountMonth still works.
    // ABORT undoes the statement that failed and leaves the earlier ones in place. With 200
    // employees the refused one is number 150.
    Run(QStringLiteral("CREATE TRIGGER Refuse BEFORE INSERT ON AttResult WHEN NEW.EmployeeID = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(refused));
    const Outcome failed = CountMonth(8, 1, {});
    EXPECT_LT(failed.rc, 0);
    EXPECT_NE(failed.rc, AtError::Stopped);
    const auto before = upTo(refused - 1);
    ASSERT_FALSE(failed.rows.empty());
    // The three-iterator form of std::equal reads as many rows from the second list as the first
    // one has, so this size check has to come before it.
    ASSERT_LE(failed.rows.size(), before.size());
    EXPECT_TRUE(std::equal(failed.rows.begin(), failed.rows.end(), before.begin()));
    // Rows of the employees just before him can be lost with the refused statement, so a small gap
    // is allowed: for number 150, the last stored row must belong to 147 or later.
    EXPECT_GE(failed.rows.back().first, refused - 3) << "stored up to the statement before his";
}

TEST_F(GeneratedMonthCount, AReportComesAtLeastOnceASecondOfTheCountsClock)
{
    // Every look at the clock finds a second gone: every employee finished is reported, and while
    // the old results of the month go, 0 % after every day.
    int64_t now = 0;
    // The lambda refers to now, so copies of it share one running time. It moves on by 1000
    // milliseconds at each call, which makes a report due whenever the count looks.
    const auto ticking = [&now] { return now += 1000; };
    // The second pass starts with the rows the first one left, so a full month of old results has
    // to be deleted before the new ones are written.
    for (const bool fromEmpty : {true, false}) {
        const Outcome outcome = CountMonth(4, 1, {}, ticking, {}, fromEmpty);
        ASSERT_GE(outcome.rc, 0);
        ASSERT_GE(outcome.reports.size(), size_t(m_employees + 1));
        const auto zeros = std::count(outcome.reports.begin(), outcome.reports.end(), std::pair<int, int>{1, 0});
        // March has 31 days: daysTo() gives 30, and the 1 adds the first day. It is a lower limit
        // because a finished employee can also be reported at 0 percent while less than one
        // percent is done.
        EXPECT_GE(zeros, kFirst.daysTo(kLast) + 1) << "from empty: " << fromEmpty;
        EXPECT_EQ(outcome.reports.back(), (std::pair<int, int>{2, 0}));
        int last = 0;
        // The closing report of code 2 is left out of the loop. All those before it must have code
        // 1 and a percentage that never falls, ending at 100.
        for (size_t i = 0; i + 1 < outcome.reports.size(); ++i) {
            EXPECT_EQ(outcome.reports[i].first, 1);
            EXPECT_GE(outcome.reports[i].second, last) << "report " << i;
            last = outcome.reports[i].second;
        }
        EXPECT_EQ(last, 100);
        if (!fromEmpty) {
            EXPECT_EQ(outcome.rows, CountMonth(1, 1, {}).rows) << "the old results went, the new ones are whole";
        }
    }
}

// Each CountTest case runs twice, and the generator puts the number of workers at the end of the
// test's name, so a failure shows which of the two runs it was.
INSTANTIATE_TEST_SUITE_P(Workers, CountTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
