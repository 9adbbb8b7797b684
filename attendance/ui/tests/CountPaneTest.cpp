// The count pane's rules and its count on a fixture database with the real engine: the default
// range, the date rule, the progress and end lines with their colours, the operator log, and the
// incomplete-range line of a stopped count.
#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/CountJob.h"
#include "attendance/ui/CountRules.h"

#include "communication/tests/CommTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"
#include "ui/UiServices.h"

#include <gtest/gtest.h>

using namespace count_pane;

// Checks the count pane's rules as plain functions first, then a whole count on a database that
// the fixture fills for each test. The rule test compares tables of inputs and expected ranges.
// The count tests call RunCount with a request, a stop flag and a callback that collects the
// report lines, then compare those lines, the AttResult rows and the Log rows. They share
// process-wide state, the current user and the regular cache, which the fixture sets up before a
// test and puts back or resets afterwards.
TEST(CountRules, TheDefaultRangeIsThePreviousMonthAndStaysOrdered)
{
    struct Month {
        QDate today;
        DateRange range;
    };
    // Each row covers a different month end: 28 days, 29 in a leap year, a January that goes back
    // to December of the year before, and 31 May, whose day number does not exist in April.
    const Month months[] = {
        {QDate(2026, 3, 14), {QDate(2026, 2, 1), QDate(2026, 2, 28)}},
        {QDate(2028, 3, 31), {QDate(2028, 2, 1), QDate(2028, 2, 29)}},
        {QDate(2027, 1, 1), {QDate(2026, 12, 1), QDate(2026, 12, 31)}},
        {QDate(2026, 5, 31), {QDate(2026, 4, 1), QDate(2026, 4, 30)}},
    };
    for (const Month& m : months) {
        EXPECT_EQ(PreviousMonth(m.today), m.range) << m.today.toString(Qt::ISODate).toStdString();
    }
    struct Change {
        DateRange before;
        int row;
        DateRange after;
    };
    const QDate a(2026, 2, 10);
    const QDate b(2026, 2, 20);
    // The first two rows hold a reversed pair, and the row just edited wins: with start 20 and end
    // 10 February, editing the start gives 20 to 20, editing the end gives 10 to 10. The last two
    // are already in order, one of them a single day, and must come back unchanged.
    const Change changes[] = {
        {{b, a}, kStartDateRow, {b, b}},  // start set after the end: the end follows
        {{b, a}, kEndDateRow, {a, a}},    // end set before the start: the start follows
        {{a, b}, kStartDateRow, {a, b}},
        {{a, a}, kEndDateRow, {a, a}},
    };
    for (const Change& c : changes) {
        EXPECT_EQ(KeepOrdered(c.before, c.row), c.after);
    }
}

namespace {

constexpr int kEmployees = 3;
const QDate kFirst(2026, 2, 1);
const QDate kLast(2026, 2, 28);

// Three employees of department 1 planned on rule 1 every day of February, four punches a day.
class CountJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache outlives a single test, so it is emptied before this database is opened;
        // otherwise rules kept from another database could be used.
        GlobalRegularCache::Instance().Reset();
        m_savedUser = g_user;
        g_user.m_nUserID = 1;
        // A fatal failure here leaves SetUp at once, and the test body is then skipped.
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works')"));
        Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
        QStringList columns;
        for (int d = 1; d <= 31; ++d)
            columns << QStringLiteral("D%1").arg(d);
        // The four times form two pairs, 8:55 to 12:02 and 13:57 to 18:03, which is where the two
        // segments a day come from. The first test expects no absence or lateness from them.
        const QTime times[] = {QTime(8, 55), QTime(12, 2), QTime(13, 57), QTime(18, 3)};
        for (int id = 1; id <= kEmployees; ++id) {
            Run(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID) VALUES (?, ?, 1)"),
                {id, QStringLiteral("Employee %1").arg(id)});
            // The values are bound by position: employee, first day of the month, then 31 rule
            // numbers. That makes 33 values for the two fixed placeholders and the 31 repeated
            // ones.
            QVariantList plan{id, DbDateText(QDateTime(kFirst, QTime()))};
            // All 31 day columns are filled although February 2026 has 28 days; the count's range
            // ends at day 28.
            for (int d = 0; d < 31; ++d)
                plan << 1;
            Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES (?, ?%2)")
                    .arg(columns.join(u','), QStringLiteral(", ?").repeated(31)),
                plan);
            for (QDate day = kFirst; day <= kLast; day = day.addDays(1))
                for (int p = 0; p < 4; ++p)
                    Run(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                       "VALUES (0, ?, 1, ?, ?)"),
                        {id, DbDateText(QDateTime(day, times[p])), p});
        }
    }
    void TearDown() override
    {
        db.Close();
        g_user = m_savedUser;
        GlobalRegularCache::Instance().Reset();
    }
    void Run(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT leaves only this helper, so a failed insert marks the test as failed while SetUp
        // goes on with the next statement.
        ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString();
    }
    int Count(const QString& sql)
    {
        // EXPECT is used because ASSERT needs a function returning void. Without a row the result
        // is -1, which no row count can equal.
        EXPECT_GE(db.Query(sql), 0);
        return db.HasData() ? db.GetField(0).toInt() : -1;
    }
    static QString Text(unsigned id) { return LangText(1, kTexts, id); }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the database object and outlasts it.
    commtest::ProgramEnvironment environment;
    CDataBase db;
    CUser m_savedUser;
};

} // namespace

TEST_F(CountJobTest, ACountReportsItsProgressSucceedsAndIsLogged)
{
    std::vector<ReportLine> lines;
    const CountRequest request{false, {1}, {kFirst, kLast}};
    std::atomic<int> stop{0};
    const int result = RunCount(request, &stop, [&lines](const ReportLine& line) { lines.push_back(line); });
    ASSERT_GE(result, 0);
    // Two segments a day for each employee of the department.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), kEmployees * 28 * 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult WHERE AbsentTimes > 0 OR LateTimes > 0")), 0);

    // Start line, at least one progress line, evaluated line and success line make four. The size
    // also keeps the index size() - 2 and the iterators below within the vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), (ReportLine{Text(kStarted), kBlack}));
    EXPECT_EQ(lines.back(), (ReportLine{Text(kSucceeded), kGreen}));
    EXPECT_EQ(lines[lines.size() - 2], (ReportLine{Text(kEvaluated), kBlack}));
    std::vector<ReportLine> progress(lines.begin() + 1, lines.end() - 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (ReportLine{Fmt(Text(kProgress), 100), kGreen}));
    for (const ReportLine& line : progress)
        EXPECT_EQ(line.colour, kGreen);

    // Newest row first, so the first record read is the one this count wrote.
    ASSERT_EQ(db.Query(QStringLiteral("SELECT LogContent, UserID FROM Log ORDER BY rowid DESC")), 0);
    ASSERT_TRUE(db.HasData());
    EXPECT_EQ(db.GetField(0).toString(), LangText(0, kLogSection, kLogCounted));
    // The user number is the one SetUp gave g_user.
    EXPECT_EQ(db.GetField(1).toInt(), 1);
}

TEST_F(CountJobTest, AStoppedOrFailedCountSaysItsRangeIsIncompleteAndLogsNothing)
{
    // The rows are counted before the run, so the check below holds whatever the Log table
    // contains at the start.
    const int logRows = Count(QStringLiteral("SELECT count(*) FROM Log"));
    std::vector<ReportLine> lines;
    // The flag is already set when RunCount starts, so the result is the stop code -53 and not a
    // success.
    std::atomic<int> stop{1};
    const CountRequest request{true, {}, {kFirst, kLast}};
    const int result = RunCount(request, &stop, [&lines](const ReportLine& line) { lines.push_back(line); });
    EXPECT_EQ(result, -53);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], (ReportLine{HarbixGetErrorMessage(-53, 0), kRed}));
    EXPECT_EQ(lines.back(), (ReportLine{Fmt(Text(kIncomplete), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-28")),
                                        kRed}));
    // The comparison above builds its expected text with the same Fmt call and would also pass if
    // the text had no place for the dates; this shows that the start date really appears.
    EXPECT_TRUE(lines.back().text.contains(QStringLiteral("2026-02-01")));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Log")), logRows);

    // A failure other than the stop ends the same way.
    const std::vector<ReportLine> failed = EndLines(-3001, {kFirst, kLast});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], (ReportLine{HarbixGetErrorMessage(-3001, 0), kRed}));
    EXPECT_EQ(failed[1].colour, kRed);
    // Progress codes other than 1 to 3 report nothing.
    EXPECT_FALSE(ProgressLine(0, 5).has_value());
    EXPECT_FALSE(ProgressLine(4, 5).has_value());
    // Comparing an optional with a value fails when the optional is empty, so no has_value check
    // is needed first.
    EXPECT_EQ(ProgressLine(3, 0), (ReportLine{Text(kFinished), kBlack}));
}
