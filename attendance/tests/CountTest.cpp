#include "AtTestSupport.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/DayEvaluation.h"
#include "core/db/DbDate.h"

#include <vector>

void PrintTo(const AttResultRow& r, std::ostream* out);

namespace {

constexpr int kRule = 1;  // 09:00-12:00 and 14:00-18:00

class CountTest : public AtDatabaseTest {
protected:
    void SetUp() override
    {
        AtDatabaseTest::SetUp();
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works'), (2, 'Office')"));
        // Controller 1: readers 0 and 2 arrive, 1 and 3 leave. Controller 2: no attendance readers.
        Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153), (2, 'Store', 0)"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (?, 'Day')"), {kRule});
    }

    // Every day of the month on rule 1, except Saturdays and Sundays.
    void PlanWeekdays(int employeeId, int year, int month)
    {
        QVariantList values{employeeId, DayStartText(QDate(year, month, 1))};
        QStringList columns;
        for (int d = 1; d <= 31; ++d) {
            columns << QStringLiteral("D%1").arg(d);
            const QDate day(year, month, std::min(d, QDate(year, month, 1).daysInMonth()));
            values << (day.dayOfWeek() >= 6 ? -1 : kRule);
        }
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES (?, ?%2)")
                .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(31)),
            values);
    }
    void Event(int employeeId, const QDateTime& time, int reader, int ctrlId = 1)
    {
        Run(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) VALUES (0, ?, ?, ?, ?)"),
            {employeeId, ctrlId, DbDateText(time), reader});
    }
    void Sign(int employeeId, const QDateTime& time, int role)
    {
        Run(QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (?, ?, ?)"),
            {employeeId, MinuteStartText(time), role});
    }
    // A regular day: in 08:58, out 12:01, in 13:59, out 18:02.
    void RegularDay(int employeeId, const QDate& day)
    {
        Event(employeeId, QDateTime(day, QTime(8, 58, 12)), 0);
        Event(employeeId, QDateTime(day, QTime(12, 1, 40)), 1);
        Event(employeeId, QDateTime(day, QTime(13, 59)), 2);
        Event(employeeId, QDateTime(day, QTime(18, 2, 5)), 3);
    }

    // His rows up to the end of `last`, in date order.
    std::vector<AttResultRow> Results(int employeeId, const QDate& last = QDate(2100, 1, 1))
    {
        std::vector<AttResultRow> rows;
        auto opt = [this](int column) { return db.IsNullField(column) ? std::optional<int>() : db.GetField(column).toInt(); };
        for (int rc = db.Query(QStringLiteral("SELECT CauseDate, EmployeeID, RegularType, OnDuty, OffDuty, FactOnDuty, "
                                              "FactOffDuty, FactTimes, LateType, LateTimes, LeaveEarType, LeaveEarTimes, "
                                              "AbsentTimes, OTType, OTTimes, OTRate, LeaveType FROM AttResult "
                                              "WHERE EmployeeID = ? AND CauseDate <= ? ORDER BY CauseDate, rowid"),
                               {employeeId, DayEndText(last)});
             rc >= 0 && db.HasData(); rc = db.MoveNext()) {
            AttResultRow r;
            r.CauseDate = ParseDbDate(db.GetField(0).toString()).date();
            r.EmployeeID = db.GetField(1).toInt();
            std::optional<int>* fields[] = {&r.RegularType, &r.OnDuty, &r.OffDuty, &r.FactOnDuty, &r.FactOffDuty,
                                            &r.FactTimes, &r.LateType, &r.LateTimes, &r.LeaveEarType, &r.LeaveEarTimes,
                                            &r.AbsentTimes, &r.OTType, &r.OTTimes, &r.OTRate, &r.LeaveType};
            for (int i = 0; i < 15; ++i)
                *fields[i] = opt(i + 2);
            rows.push_back(r);
        }
        return rows;
    }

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
        r.LeaveEarType = r.LeaveEarTimes = 0;
        r.AbsentTimes = absent;
        r.OTType = r.OTTimes = r.OTRate = 0;
        r.LeaveType = leave;
        return r;
    }

    int RunCount(int all, const QVector<int>& departments, const QDate& from, const QDate& to, std::vector<std::pair<int, int>>* progress = nullptr,
              std::atomic<int>* stop = nullptr)
    {
        return CAtServer(stop).CountResult(
            [](void* user, int code, int value) {
                if (user)
                    static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(code, value);
                return 0;
            },
            progress, all, departments, from, to);
    }
};

TEST_F(CountTest, MonthInBasicModeGivesTheExpectedRows)
{
    AddEmployees({1}, 1);
    AddEmployees({2}, 2);
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    PlanWeekdays(1, 2026, 3);
    const QDate late(2026, 3, 10), absent(2026, 3, 11), leaveDay(2026, 3, 12), holiday(2026, 3, 13), signed_(2026, 3, 16);
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() >= 6 || day == absent || day == leaveDay || day == late || day == signed_)
            continue;
        RegularDay(1, day);
    }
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
    ASSERT_GE(RunCount(1, {}, first, last, &progress), 0);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 50}, {1, 100}, {2, 0}}));

    std::vector<AttResultRow> expected;
    const int on1 = 0x0900, off1 = 0x0C00, on2 = 0x0E00, off2 = 0x1200;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() >= 6 || day == holiday)
            continue;
        if (day == late) {
            expected.push_back(Segment(1, day, on1, off1, 0x0928, 0x0C00, 140, 0, 2, 40));
            expected.push_back(Segment(1, day, on2, off2, -1, 0x1200, 0, 240));
        } else if (day == absent) {
            expected.push_back(Segment(1, day, on1, off1, -1, -1, 0, 180));
            expected.push_back(Segment(1, day, on2, off2, -1, -1, 0, 240));
        } else if (day == leaveDay) {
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
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << expected[i].CauseDate.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(Results(2).empty()) << "an employee without a plan has no rule on any day";
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE FactTimes = 999")), 1);
}

TEST_F(CountTest, ExtendedModeReadsTheMorningAfterTheLastDay)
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
    EXPECT_EQ(Results(1), std::vector<AttResultRow>{Segment(1, day, 0x1600, 0x1E00, 0x1537, 0x1E05, 490, 0)});

    // Basic mode stops at the last day.
    GlobalRegularCache::Instance().Reset();
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 0"));
    ASSERT_GE(RunCount(1, {}, day, day), 0);
    EXPECT_EQ(Results(1), std::vector<AttResultRow>{Segment(1, day, 0x1600, 0x1E00, 0x1537, -1, 0, 480)});
}

TEST_F(CountTest, PunchesOfUnknownEmployeesDoNotHoldBackTheNextOnes)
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

TEST_F(CountTest, DepartmentsPlansAcrossMonthsAndRegisteredOvertime)
{
    AddEmployees({1}, 1);
    AddEmployees({2}, 2);
    AddEmployees({3});
    // February has no plan row; March has.
    PlanWeekdays(1, 2026, 3);
    PlanWeekdays(2, 2026, 3);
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
    ASSERT_GE(RunCount(0, {1, 2}, mar, mar, &progress), 0);
    EXPECT_EQ(Results(2).size(), 2u);
    EXPECT_EQ(Results(3).size(), 0u);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 50}, {1, 100}, {2, 0}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Department WHERE Selected <> 0")), 2);
}

TEST_F(CountTest, ProgressStopAndEmptySelections)
{
    struct Case { int employees; std::vector<std::pair<int, int>> reports; };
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
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE EmployeeID = 1 AND CauseDate < '2026-03-03'")),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), 2);
    Run(QStringLiteral("DELETE FROM Employee WHERE DepartmentID = 2"));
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
    const int stopped = CAtServer(&stop).CountResult(
        [](void* user, int code, int) {
            if (code == 1)
                static_cast<std::atomic<int>*>(user)->store(1); // the operator presses Stop
            return 0;
        },
        &stop, 1, {}, day, day);
    EXPECT_EQ(stopped, AtError::Stopped);
    EXPECT_EQ(Results(1).size(), 2u) << "the first employee's rows stay";
    EXPECT_TRUE(Results(2).empty());
}

TEST_F(CountTest, EmployeesOfDepartmentsInOrder)
{
    AddEmployees({4, 2, 3}, 1);
    AddEmployees({1});
    QVector<int> ids{99};
    ASSERT_GE(CAtServer().GetEmpCountResult({1, 2}, ids), 0);
    EXPECT_EQ(ids, (QVector<int>{99, 2, 3, 4}));
}

} // namespace
