// The shift-plan calendar's workers on a fixture database: the plan load merges the selected
// employees' months, the plan save writes only what differs (creating and mending month rows),
// and the pattern save asks once about existing plans and writes by the answer.
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "access/personnel/frame/tests/RecordingSink.h"
#include "attendance/tests/AtTestSupport.h"
#include "attendance/ui/shift/ShiftRules.h"
#include "attendance/ui/shift/ShiftWalks.h"

#include <QRegularExpression>

#include <string>

using namespace shift_plan;
using record_frame::StatusLine;
using record_frame::TextRef;

namespace {

class ShiftLines : public RecordingSink {
public:
    // The lines' text ids, names and days, as "id:name:day" (day 0 when none).
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const StatusLine& l : lines)
            ids.push_back(std::to_string(l.text.stringId) + ":" + l.name.toStdString() + ":" + std::to_string(l.number));
        return ids;
    }
};

const QDate kApril(2026, 4, 1);

PlanDays NoRules()
{
    PlanDays days;
    days.fill(-1);
    return days;
}

class ShiftWalksTest : public AtDatabaseTest {
protected:
    void SetUp() override
    {
        AtDatabaseTest::SetUp();
        AddEmployees({1, 2, 3});
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (10, 'Early'), (20, 'Late'), "
                           "(30, 'Night')"));
    }
    void Plan(int employee, const QDate& month, const QString& days)
    {
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES (?, ?, %2)")
                .arg(days.section(u'=', 0, 0), days.section(u'=', 1)),
            {employee, DayStartText(month)});
    }
    PlanDays Stored(int employee, const QDate& month)
    {
        PlanDays days = NoRules();
        EXPECT_GE(db.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"),
                           {employee, DayStartText(month)}),
                  0);
        if (db.HasData())
            for (int d = 0; d < 31; ++d)
                days[size_t(d)] = db.GetField(QStringLiteral("D%1").arg(d + 1)).toInt();
        return days;
    }
    // Employee 1 alone has a plan: April 4th on rule 5.
    void OnlyEmployee1HasAPlan()
    {
        Run(QStringLiteral("DELETE FROM AttShift"));
        Plan(1, kApril, QStringLiteral("D4=5"));
    }
    static PlanEmployee Employee(int id, PlanDays cache = NoRules())
    {
        return {id, QStringLiteral("Employee %1").arg(id), cache};
    }
    static QString DayStartText(const QDate& month) { return month.toString(QStringLiteral("yyyy-MM-01 00:00:00")); }
};

TEST_F(ShiftWalksTest, LoadMarksTheDaysOnWhichTheSelectedEmployeesDiffer)
{
    Plan(1, kApril, QStringLiteral("D1, D5=10, 10"));
    Plan(2, kApril, QStringLiteral("D1, D5=10, 20"));
    ShiftLines sink;
    std::atomic<int> stop = 0;
    const PlanLoad load = RunPlanLoad({Employee(1), Employee(2), Employee(3)}, kApril, &stop, sink);
    EXPECT_EQ(load.error, 0);
    EXPECT_EQ(load.calendar[0].Differs, 1) << "employee 3 has no plan";
    EXPECT_EQ(load.calendar[4].Differs, 1);
    EXPECT_EQ(load.caches[0][4], 10);
    EXPECT_EQ(load.caches[1][4], 20);
    EXPECT_EQ(load.caches[2][4], -1);
    EXPECT_TRUE(sink.lines.empty());

    const PlanLoad two = RunPlanLoad({Employee(1), Employee(2)}, kApril, &stop, sink);
    EXPECT_EQ(two.calendar[0].Differs, 0);
    EXPECT_EQ(two.calendar[0].RegularName, QStringLiteral("Early"));
    EXPECT_EQ(two.calendar[4].Differs, 1);
    EXPECT_EQ(two.calendar[4].RegularName, QString());

    // A failed read says so in red and gives no calendar.
    Run(QStringLiteral("DROP TABLE AttShift"));
    const PlanLoad failed = RunPlanLoad({Employee(1)}, kApril, &stop, sink);
    EXPECT_LT(failed.error, 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].error, failed.error);
    EXPECT_EQ(sink.lines[0].colour, record_frame::kRed);

}

// A stop seen before an employee ends the load with what was merged so far and the stopped line;
// a stop that lands inside an employee's read gives no calendar and no line.
TEST_F(ShiftWalksTest, AStopBetweenReadsKeepsTheMergedDaysAndOneInsideAReadNone)
{
    Plan(1, kApril, QStringLiteral("D1, D5=10, 10"));
    Plan(2, kApril, QStringLiteral("D1, D5=10, 20"));
    struct Case {
        const char* name;
        int stopBefore;   // the employee before whose turn the stop is seen, 0: none
        int stopInside;   // the employee in whose read the stop lands, 0: none
        int error;
        int lines;
        int day5;         // the merged rule of day 5, -1: none merged
    } const cases[] = {
        {"no stop", 0, 0, 0, 0, -1},
        {"before the first", 1, 0, 0, 1, -1},
        {"before the second", 2, 0, 0, 1, 10},
        {"inside the first read", 0, 1, AtError::Stopped, 0, -1},
        {"inside the second read", 0, 2, AtError::Stopped, 0, -1},
    };
    for (const Case& c : cases) {
        std::atomic<int> stop = 0;
        CAtServer server(&stop);
        CDataBase session;
        ASSERT_GE(server.OpenShiftSession(session), 0);
        ShiftLines sink;
        std::vector<int> read;
        const auto month = [&](int id, int& first, std::array<CTeamRegularCalendar, 31>& calendar,
                               CTeamRegularData& data) {
            read.push_back(id);
            if (id == c.stopInside)
                stop = 1;
            const int rc = server.ShiftList(session, id, first, kApril, calendar, data);
            if (id + 1 == c.stopBefore)
                stop = 1;
            return rc;
        };
        if (c.stopBefore == 1)
            stop = 1;
        const PlanLoad load = MergePlans({Employee(1), Employee(2), Employee(3)}, &stop, sink, month);
        EXPECT_EQ(load.error, c.error) << c.name;
        EXPECT_EQ(int(sink.lines.size()), c.lines) << c.name;
        if (c.lines == 1) {
            EXPECT_EQ(sink.lines[0].text, record_frame::kStoppedText) << c.name;
        }
        if (c.day5 >= 0) {
            EXPECT_EQ(load.calendar[4].RegularID, c.day5) << c.name;
        }
        EXPECT_EQ(read.size(), size_t(c.stopBefore ? c.stopBefore - 1 : c.stopInside ? c.stopInside : 3)) << c.name;
    }
}

TEST_F(ShiftWalksTest, PlanSaveWritesOnlyWhereTheCachedRuleDiffers)
{
    Plan(1, kApril, QStringLiteral("D5=10"));
    Plan(2, kApril, QStringLiteral("D5=20"));
    std::atomic<int> stop = 0;
    ShiftLines loadLines;
    const PlanLoad load = RunPlanLoad({Employee(1), Employee(2)}, kApril, &stop, loadLines);
    ASSERT_TRUE(load.calendar[4].Differs);

    // Day 5 (multi) gets Late: only employee 1 differs from it.
    PlanDays values = NoRules();
    values[4] = 20;
    ShiftLines sink;
    const WalkEnd end = RunPlanSave({Employee(1, load.caches[0]), Employee(2, load.caches[1])}, kApril, values,
                                    FollowModified(0, 5, true), &stop, sink);
    EXPECT_TRUE(end.done);
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"58::0", "51:Employee 1:5", "57::0"}));
    EXPECT_EQ(Stored(1, kApril)[4], 20);
    EXPECT_EQ(end.caches[0][4], 20);
    EXPECT_EQ(end.caches[1][4], 20);
}

TEST_F(ShiftWalksTest, PlanSaveCreatesAMissingMonthAndMergesRepeatedRows)
{
    // An older database without the key may hold two rows for one month.
    ASSERT_GE(db.Query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'AttShift'")), 0);
    ASSERT_TRUE(db.HasData());
    QString create = db.GetField(0).toString();
    create.replace(QRegularExpression(QStringLiteral(",\\s*PRIMARY KEY \\(EmployeeID, SessionDate\\)")), QString());
    ASSERT_FALSE(create.contains(QStringLiteral("PRIMARY KEY")));
    db.Close();  // no statement may be pending while the table is dropped
    ASSERT_EQ(OpenSystem(db), 0);
    Run(QStringLiteral("DROP TABLE AttShift"));
    Run(create);
    Plan(2, kApril, QStringLiteral("D1, D2=10, -1"));
    Plan(2, kApril, QStringLiteral("D1, D2, D3=20, 20, 30"));

    PlanDays values = NoRules();
    values[6] = 30;
    std::atomic<int> stop = 0;
    ShiftLines sink;
    const WalkEnd end =
        RunPlanSave({Employee(1), Employee(2)}, kApril, values, FollowModified(0, 7, true), &stop, sink);
    EXPECT_TRUE(end.done);
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"58::0", "52:Employee 1:0", "51:Employee 1:7", "53:Employee 2:0",
                                                    "51:Employee 2:7", "57::0"}));
    PlanDays created = NoRules();
    created[6] = 30;
    EXPECT_EQ(Stored(1, kApril), created);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE EmployeeID = 2")), 1);
    PlanDays merged = NoRules();
    merged[0] = 10;   // the first row's rule
    merged[1] = 20;   // the first row had none
    merged[2] = 30;
    merged[6] = 30;   // and the day is written
    EXPECT_EQ(Stored(2, kApril), merged);
    EXPECT_EQ(end.caches[1][6], 30);
}

TEST_F(ShiftWalksTest, PlanSaveWithoutEmployeesOrWithAFailureKeepsTheMarks)
{
    std::atomic<int> stop = 0;
    PlanDays values = NoRules();
    values[0] = 10;
    {
        ShiftLines sink;
        const WalkEnd end = RunPlanSave({}, kApril, values, FollowModified(0, 1, true), &stop, sink);
        EXPECT_FALSE(end.done);
        ASSERT_EQ(sink.lines.size(), 2u);
        EXPECT_EQ(sink.lines[1].text, (TextRef{1, 0xD0000002u, 101}));
        EXPECT_EQ(sink.lines[1].colour, record_frame::kRed);
    }
    {
        // Employee 9 does not exist: his write fails, the others go on.
        ShiftLines sink;
        const WalkEnd end =
            RunPlanSave({Employee(9), Employee(1)}, kApril, values, FollowModified(0, 1, true), &stop, sink);
        EXPECT_FALSE(end.done);
        EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"58::0", "54:Employee 9:0", "52:Employee 1:0", "51:Employee 1:1",
                                                        "55::0"}));
        EXPECT_NE(sink.lines[1].error, 0);
        EXPECT_EQ(end.caches[0][0], -1) << "no write, no cache change";
        EXPECT_EQ(end.caches[1][0], 10);
    }
    {
        ShiftLines sink;
        stop = 1;
        const WalkEnd end = RunPlanSave({Employee(2)}, kApril, values, FollowModified(0, 1, true), &stop, sink);
        EXPECT_FALSE(end.done);
        EXPECT_EQ(sink.lines.back().text, record_frame::kStoppedText);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE EmployeeID = 2")), 0);
    }
}

TEST_F(ShiftWalksTest, PatternSaveAsksOnceAboutExistingPlans)
{
    // A week of Early, Late, Night, then four days without a rule, from April 4th to May 31st.
    const CTeamRegularType type{1, QDateTime(QDate(2026, 4, 4), QTime()), QDateTime(QDate(2026, 5, 31), QTime()), 7};
    TeamPattern pattern = EmptyPattern(type);
    pattern[1] = CTeamRegular{10, -1, QStringLiteral("Early")};
    pattern[2] = CTeamRegular{20, -1, QStringLiteral("Late")};
    pattern[3] = CTeamRegular{30, -1, QStringLiteral("Night")};

    struct Case {
        const char* name;
        Answer answer;
        int employee1Day4;  // employee 1 had 5 on April 4th and nothing on the 5th
        int employee1Day5;
        bool written;
    };
    const Case cases[] = {
        {"No fills only the days without a rule", Answer::No, 5, 20, true},
        {"Yes overwrites", Answer::Yes, 10, 20, true},
        {"Cancel writes nothing", Answer::Cancel, 5, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlyEmployee1HasAPlan();
        int asked = 0;
        std::atomic<int> stop = 0;
        ShiftLines sink;
        const WalkEnd end = RunPatternSave({Employee(1), Employee(2), Employee(3)}, type, pattern, &stop, sink, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(end.done, c.written);
        const PlanDays april = Stored(1, kApril);
        EXPECT_EQ(april[3], c.employee1Day4);
        EXPECT_EQ(april[4], c.employee1Day5);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), c.written ? 6 : 1);
        if (!c.written)
            continue;
        EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"58::0", "59:Employee 1:0", "59:Employee 2:0",
                                                        "59:Employee 3:0", "57::0"}));
        EXPECT_EQ(sink.logs.size(), 3u);
        // Every 7th day repeats, into the next month: May 2nd is position 29 = 4 weeks + 1.
        const PlanDays may = Stored(2, QDate(2026, 5, 1));
        for (int d = 2; d <= 31; d += 7)
            EXPECT_EQ(may[size_t(d - 1)], 10) << "May " << d;
        EXPECT_EQ(may[2], 20);
        EXPECT_EQ(may[5], -1);
        EXPECT_EQ(Stored(2, kApril)[2], -1) << "before the start";
    }
}

// The overwrite question found the worker held by its Stop question and was not shown: the walk
// waits for that answer at its gate, then asks again, or ends at a stop given meanwhile.
TEST_F(ShiftWalksTest, APatternSaveAsksAgainOnceItsStopQuestionWasAnswered)
{
    const CTeamRegularType type = DefaultPattern(kApril);
    TeamPattern pattern = EmptyPattern(type);
    pattern[1] = CTeamRegular{10, -1, QStringLiteral("Early")};
    struct Case {
        const char* name;
        bool stopMeanwhile;
        int asked;
        bool written;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Cancel to the Stop question", false, 2, true, {"58::0", "59:Employee 1:0", "59:Employee 2:0", "57::0"}},
        {"OK to the Stop question", true, 1, false, {"58::0", "50::0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlyEmployee1HasAPlan();
        int asked = 0;
        std::atomic<int> stop = 0;
        ShiftLines sink;
        const WalkEnd end = RunPatternSave({Employee(1), Employee(2)}, type, pattern, &stop, sink, [&] {
            if (++asked > 1)
                return Answer::Yes;
            if (c.stopMeanwhile)
                stop = 1;
            return Answer::Held;
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(end.done, c.written);
        EXPECT_EQ(sink.Ids(), c.lines);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), c.written ? 2 : 1);
    }
}

TEST_F(ShiftWalksTest, PatternSaveWithoutEmployeesEndsWell)
{
    const CTeamRegularType type = DefaultPattern(kApril);
    std::atomic<int> stop = 0;
    ShiftLines sink;
    const WalkEnd end = RunPatternSave({}, type, EmptyPattern(type), &stop, sink, [] { return Answer::Yes; });
    EXPECT_TRUE(end.done);
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"58::0", "57::0"}));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttShift")), 0);
}

} // namespace
