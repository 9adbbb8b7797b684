// The attendance reports without their widgets: the cells of a row (clock forms, markers, tenths,
// card formats, empty cells) and the statements over a fixture database (overlap rules, whole days,
// the type conditions, the totals, one row per employee whatever his cards, literal wildcards).
#include "attendance/ui/report/ReportColumns.h"
#include "attendance/ui/report/ReportForms.h"
#include "attendance/ui/report/ReportQuery.h"
#include "attendance/ui/report/RowFormatter.h"

#include "communication/tests/CommTestSupport.h"

#include "core/Language.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <gtest/gtest.h>

using namespace at_report;

namespace {

// The expected texts come from the same language table the formatter uses, so a case below names a
// text by its id. A reworded text does not break the cases, but a cell that picks another id does.
QString Duty(unsigned id)
{
    return LangText(1, kDutyTexts, id);
}

} // namespace

// Each case changes one or more fields of a plain row and looks at a single cell, so a failure
// points to one formatting rule. Cells that are not named by a case are not compared.
TEST(ReportCells, DailyResultCells)
{
    commtest::ProgramEnvironment environment;
    DutyRow base;
    base.employee = {QStringLiteral("Works"), QStringLiteral("E1"), QStringLiteral("Ann"), 4711};
    // A valid date with a null QTime gives midnight in Qt, so the row holds the plain date as a
    // whole-day value.
    base.causeDate = QDateTime(QDate(2026, 3, 5), QTime());
    base.regularType = 1;
    // Columns counted as in the report: 1 department ... 20 overtime rate.
    struct Case {
        // Printed with each failure, since the loop would otherwise not tell which case went
        // wrong.
        const char* name;
        // Runs on a copy of the base row, so a case lists only what differs from it.
        std::function<void(DutyRow&)> change;
        // Counted from 1, because the report's column 0 is not among the cells DutyCells returns.
        // The loop subtracts 1 to index the list.
        int column;
        QString cell;
    };
    // A clock is stored with the hour in the high byte and the minute in the low one: 0x120A is 18
    // and 10, so 18:10. Hours from 24 on belong to the next day and get a T: 0x1E0A is 30 and 10,
    // so T06:10. On a free day the same field is a plain number, and 0x1E0A shows as 30 * 256 + 10
    // = 7690. Negative values are markers, and 0xFFFF in the leave punch reads like -1.
    const Case cases[] = {
        {"next-day punch", [](DutyRow& r) { r.factOffDuty = 0x1E0A; }, 11, QStringLiteral("T06:10")},
        {"same-day punch", [](DutyRow& r) { r.factOffDuty = 0x120A; }, 11, QStringLiteral("18:10")},
        {"free day's off duty is minutes", [](DutyRow& r) { r.regularType = 0; r.offDuty = 0x1E0A; }, 9,
         QStringLiteral("7690")},
        {"segment's off duty is a clock", [](DutyRow& r) { r.offDuty = 0x1E0A; }, 9, QStringLiteral("T06:10")},
        {"no off duty", [](DutyRow& r) { r.offDuty = -1; }, 9, QString()},
        {"on duty", [](DutyRow& r) { r.onDuty = 0x0905; }, 8, QStringLiteral("09:05")},
        {"missing arrival", [](DutyRow& r) { r.factOnDuty = -1; }, 10, Duty(45)},
        {"second marker", [](DutyRow& r) { r.factOnDuty = -2; }, 10, Duty(47)},
        {"no pair", [](DutyRow& r) { r.factOnDuty = -3; }, 10, QString()},
        {"missing leave", [](DutyRow& r) { r.factOffDuty = 0xFFFF; }, 11, Duty(45)},
        {"rate 1.5", [](DutyRow& r) { r.otType = 1; r.otTimes = 60; r.otRate = 15; }, 20, QStringLiteral("1.5")},
        {"rate 2.0", [](DutyRow& r) { r.otType = 4; r.otRate = 20; }, 20, QStringLiteral("2.0")},
        {"overtime minutes", [](DutyRow& r) { r.otType = 2; r.otTimes = 60; }, 19, QStringLiteral("60")},
        {"no overtime type, no rate", [](DutyRow& r) { r.otType = 0; r.otTimes = 60; r.otRate = 15; }, 20,
         QString()},
        {"late grade 2", [](DutyRow& r) { r.lateType = 2; r.lateTimes = 40; }, 13, Duty(50)},
        {"late minutes", [](DutyRow& r) { r.lateType = 1; r.lateTimes = 7; }, 14, QStringLiteral("7")},
        {"no late, no minutes", [](DutyRow& r) { r.lateType = 0; r.lateTimes = 7; }, 14, QString()},
        {"early grade 1", [](DutyRow& r) { r.leaveEarType = 1; r.leaveEarTimes = 3; }, 15, Duty(43)},
        {"absent", [](DutyRow& r) { r.absentTimes = 480; }, 17, QStringLiteral("480")},
        {"worked 0 is empty", [](DutyRow& r) { r.factTimes = 0; }, 12, QString()},
        {"leave kind 5", [](DutyRow& r) { r.leaveType = 5; }, 7, Duty(74)},
        {"leave kind 0 is empty", [](DutyRow& r) { r.leaveType = 0; }, 7, QString()},
        {"date", [](DutyRow&) {}, 5, QStringLiteral("2026-03-05")},
        {"rule type", [](DutyRow&) {}, 6, LangText(1, kRuleTexts, 11)},
        {"overtime of a day without a rule or of a holiday", [](DutyRow& r) { r.regularType = 2; }, 6,
         QStringLiteral("Rest day")},
        {"NULL rule type", [](DutyRow& r) { r.regularType.reset(); }, 6, QString()},
        {"no card", [](DutyRow& r) { r.employee.card.reset(); }, 4, QString()},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the change of one case out of the next.
        DutyRow row = base;
        c.change(row);
        const QStringList cells = DutyCells(row, 0);
        // Fatal, because the next line indexes the list and a shorter one would be read past its
        // end.
        ASSERT_EQ(cells.size(), 20) << c.name;
        EXPECT_EQ(cells[c.column - 1], c.cell) << c.name;
    }
    // One more than the 20 cells of a row: the leading column has a title of its own, but
    // DutyCells does not fill it.
    EXPECT_EQ(DutyColumns().Count(), 21);
    EXPECT_EQ(DutyColumns().Info()->columns[0].title, LangText(0, 0, 16));
}

TEST(ReportCells, CardsRegistrationsAndTotals)
{
    commtest::ProgramEnvironment environment;
    // Both card formats, with a card of 2^31 and more.
    const quint64 big = (quint64(0x12) << 32) + 0x80000005u;
    // Format 0 is the whole number in decimal, here one that needs more than 32 bits.
    EXPECT_EQ(CardText(big, 0), QString::number(big));
    // Format 1 splits the number at bit 16. For this card the upper part is 0x128000, which is
    // 1212416, and the lower 16 bits are 5, padded to five digits, so the cell reads "1212416
    // 00005". The 3 is only a minimum width, and a longer upper part is not cut.
    EXPECT_EQ(CardText(big, 1), QStringLiteral("%1 %2").arg(big >> 16, 3, 10, QLatin1Char('0')).arg(5, 5, 10, QLatin1Char('0')));
    // 2^31 is the first value that would turn negative if it passed through a signed 32-bit number
    // on its way to the cell.
    EXPECT_EQ(CardText(quint64(0x80000000u), 0), QStringLiteral("2147483648"));
    EXPECT_EQ(CardText(std::nullopt, 0), QString());

    // Leave: the end of a part-day leave on its start date, as stored (26:00 is 02:00 next day).
    at_report::LeaveRow partDay;
    partDay.leaveType = 1;
    partDay.start = QDateTime(QDate(2026, 3, 5), QTime());
    // 0x16 is 22 and 0x1A is 26, so the leave runs from 22:00 to 26:00. Unlike the clocks of the
    // daily results, the end is not folded into the next day with a T.
    partDay.timeStart = 0x1600;
    partDay.timeEnd = 0x1A00;
    QStringList cells = LeaveCells(partDay, 0);
    ASSERT_EQ(cells.size(), 10);
    EXPECT_EQ(cells[4], QStringLiteral("2026-03-05 22:00"));
    EXPECT_EQ(cells[5], QStringLiteral("2026-03-05 26:00"));
    EXPECT_EQ(cells[6], QString()) << "an arrival limit only for the day settings";
    // Copied from the part-day leave, so the times 22:00 and 26:00 are still set. The cells below
    // show that kind 2 ignores them: its start is a bare date and its end is empty.
    at_report::LeaveRow settings = partDay;
    settings.leaveType = 2;
    settings.arriveLimitFlag = 1;
    // The bytes are binary and not decimal digits: 0x30 is 48, so this limit shows as 09:48 and
    // not as 09:30.
    settings.arriveLimit = 0x0930;
    // With the flag at 0 the 300 minutes set next must not show. The flag decides and not the
    // value, so the cell stays empty.
    settings.workTimesFlag = 0;
    settings.workTimes = 300;
    cells = LeaveCells(settings, 0);
    EXPECT_EQ(cells[4], QStringLiteral("2026-03-05"));
    EXPECT_EQ(cells[5], QString());
    EXPECT_EQ(cells[6], QStringLiteral("09:48"));
    EXPECT_EQ(cells[7], QString());

    OtNoteRow ot;
    ot.start = QDateTime(QDate(2026, 3, 31), QTime(23, 0));
    ot.end = QDateTime(QDate(2026, 4, 1), QTime(2, 0));
    ot.minutes = 180;
    ot.rate = 20;
    // Only the four cells from index 3 on are compared: start, end, minutes and the rate, which is
    // stored in tenths (20 is "2.0"). The row's employee is left unset and its cells are not
    // looked at.
    EXPECT_EQ(OtNoteCells(ot, 0).mid(3, 4),
              (QStringList{"2026-03-31 23:00", "2026-04-01 02:00", "180", "2.0"}));

    SignRow sign;
    sign.time = QDateTime(QDate(2026, 3, 31), QTime(23, 59));
    sign.ordinal = 1;
    // The last argument is the mode. The same row, with ordinal 1, shows its role text in mode 1
    // and an empty cell in mode 0.
    EXPECT_EQ(SignCells(sign, 0, 1)[4], LangText(0, 0, 9));
    EXPECT_EQ(SignCells(sign, 0, 0)[4], QString()) << "no role in the basic mode";

    // Totals: a sum of 0 leaves its cell empty; the weighted overtime rounds half to even.
    WorkTotals t;
    t.factTime = 480;
    t.otTime = 90;
    t.otTime2 = 150.0;
    t.late = 3;
    t.lateTime = 35;
    cells = WorkTotalsCells(t, 0);
    ASSERT_EQ(cells.size(), 19);
    // The second value is derived and not a field of its own: 480 worked minutes less 90 of
    // overtime leave 390. The weighted overtime of 150.0 shows as a whole number.
    EXPECT_EQ(cells.mid(4, 6), (QStringList{"480", "390", "90", "150", "3", "35"}));
    EXPECT_EQ(cells[10], QString());
    EXPECT_EQ(cells[18], QString());
    // 2.5 and 3.5 both lie halfway and go to the even neighbour, 2 and 4. 0.4 rounds to 0, and its
    // cell is then empty like that of a true 0, so the test for zero comes after the rounding.
    for (const auto& [weighted, shown] : std::vector<std::pair<double, QString>>{{2.5, "2"}, {3.5, "4"}, {0.4, ""}}) {
        t.otTime2 = weighted;
        EXPECT_EQ(WorkTotalsCells(t, 0)[7], shown) << weighted;
    }
    t = WorkTotals();
    EXPECT_EQ(WorkTotalsCells(t, 0).join(QString()), QString()) << "nothing but empty cells";
}

namespace {

// The number of parts a listing's rows are counted in, for the life of the object.
struct KeyCountPartsSet {
    // The setting is made through a free function and would outlive the test. Undoing it in the
    // destructor also covers a failed ASSERT, which returns from the test early.
    explicit KeyCountPartsSet(int parts) { SetKeyCountParts(parts); }
    ~KeyCountPartsSet() { SetKeyCountParts(0); }
};

// A fixture database: three employees, Ann with two cards, and the rows each case adds.
class ReportQueryTest : public ::testing::Test {
protected:
    // Keeps what a run hands over: the last page info, and the rows in the order they arrive.
    // Report makes a new one for each call, so rows of two runs do not mix.
    struct Sink : QuerySink {
        void OnPage(const QueryPageInfo& i) override { info = i; }
        void OnRow(const QStringList& cells) override { rows << cells; }
        QueryPageInfo info;
        QList<QStringList> rows;
    };

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a
        // database that did not open.
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        Run("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works'), (2, 'Office')");
        // 'a%b_' and 'axbyz' belong together: if the first were used as an unescaped pattern in a
        // "contains" search it would match the second as well. Both are in Office, which sorts
        // before Works, so they come before Ann and Bob although their ids are higher.
        Run("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES "
            "(1, 'Ann', 'E1', 1), (2, 'Bob', 'E2', 1), (3, 'a%b_', 'E3', 2), (4, 'axbyz', 'E4', 2)");
        // Ann's cards: 2^31 + 1 (stored negative) and 7; the lower one is shown.
        Run("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, 0, 1), (7, 0, 1)",
            {qint32(quint32(0x80000001u))});
    }
    void TearDown() override { db.Close(); }
    void Run(const char* sql, const QVariantList& params = {})
    {
        // A failed ASSERT leaves only this helper and not the test that called it. The test goes
        // on, and later failures may merely follow from this one, so read the first message first.
        ASSERT_GE(db.Excute(QLatin1String(sql), params), 0) << sql;
    }
    // The year is fixed at 2026. The result is the database's text form of a time, and the tests
    // use it both as a bound value and as the expected cell of a date column.
    static QString Day(int month, int day, int hour = 0, int minute = 0)
    {
        return DbDateText(QDateTime(QDate(2026, month, day), QTime(hour, minute)));
    }
    // The rows of page 1 (500 a page): the cells after the running number, from the named columns.
    Sink Report(const QueryStatement& statement, const QStringList& columns, int page = 1, int pageSize = 500,
                PageMarks* marks = nullptr)
    {
        Sink sink;
        // Reads the named columns raw, without the formatting of the report's own row readers. The
        // running number is put in front of these values, so in a sink's row index 0 is that
        // number and the first named column is index 1.
        const QueryRowCells cells = [columns](CDataBase& row) {
            QStringList values;
            for (const QString& c : columns)
                values << FieldText(row, c);
            return values;
        };
        // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void.
        // After a failure the caller still gets the sink, perhaps empty.
        EXPECT_GE(RunQueryPage(db, statement, cells, page, pageSize, nullptr, sink, marks), 0);
        return sink;
    }
    // The whole of March with no other condition set. The tests start from it and add one filter
    // at a time, and both end days belong to the range.
    static ReportFilter March()
    {
        ReportFilter f;
        f.start = QDate(2026, 3, 1);
        f.end = QDate(2026, 3, 31);
        return f;
    }
    // Removes employees the way a file of an older engine could have: their records stay.
    void DeleteKeepingRecords(std::initializer_list<int> employees)
    {
        Run("PRAGMA foreign_keys = OFF");
        for (const int employee : employees)
            Run("DELETE FROM Employee WHERE EmployeeID = ?", {employee});
        // Must be turned on again, since the setting holds for the connection and later statements
        // of the same test rely on it.
        Run("PRAGMA foreign_keys = ON");
    }
    // Adds one daily result in March. The list of values must be as long as the list of columns:
    // the employee and the date are bound first, then one ", ?" is added per value. One column
    // gives "VALUES (?, ?, ?)".
    void AddResult(int employee, int day, const QString& columns, const QVariantList& values)
    {
        QVariantList all{employee, Day(3, day)};
        all << values;
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO AttResult (EmployeeID, CauseDate, %1) VALUES (?, ?%2)")
                                .arg(columns, QStringLiteral(", ?").repeated(values.size())),
                            all),
                  0);
    }

    // Declared before the database, so it is built first and destroyed last, and the database
    // lives wholly within it.
    commtest::ProgramEnvironment environment;
    CDataBase db;
};

// Expects the employee's name to be the first column asked for, which stands at index 1 after the
// running number. value() gives an empty text for a shorter row instead of reading past its end.
QStringList Names(const QList<QStringList>& rows)
{
    QStringList names;
    for (const QStringList& r : rows)
        names << r.value(1);
    return names;
}

} // namespace

TEST_F(ReportQueryTest, RegistrationsAreListedByTheirOverlapWithTheRange)
{
    // In order: Ann from 28 February to 3 March, Bob on 28 February only, Ann on 31 March only,
    // and Bob from 1 to 2 April. Only Ann's two touch March. The first begins before the range, so
    // testing the start date alone would lose it.
    Run("INSERT INTO AttLeave (EmployeeID, LeaveType, LDateStart, LDateEnd) VALUES (1, 0, ?, ?), (2, 1, ?, ?), "
        "(1, 1, ?, ?), (2, 0, ?, ?)",
        {Day(2, 28), Day(3, 3), Day(2, 28), Day(2, 28), Day(3, 31), Day(3, 31), Day(4, 1), Day(4, 2)});
    Sink leave = Report(LeaveStatement(March()), {"LeaveType", "LDateStart", "EmployeeName"});
    EXPECT_EQ(leave.info.total, 2);
    ASSERT_EQ(leave.rows.size(), 2);
    EXPECT_EQ(leave.rows[0].mid(1), (QStringList{"0", Day(2, 28), "Ann"})) << "the whole-day leave over the 1st";
    EXPECT_EQ(leave.rows[1].mid(1), (QStringList{"1", Day(3, 31), "Ann"})) << "a part-day leave on the last day";
    ReportFilter partDays = March();
    partDays.type = 2;  // option 2: kind 1
    EXPECT_EQ(Report(LeaveStatement(partDays), {"LeaveType"}).info.total, 1);

    // Ann's note begins on the last day and ends after the range. Bob's notes lie just outside:
    // one ends on 28 February, and the other begins at 00:00 on 1 April, the very moment the range
    // is over.
    Run("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, OTRate) VALUES "
        "(1, ?, ?, 180, 15), (2, ?, ?, 60, 20), (2, ?, ?, 60, 20)",
        {Day(3, 31, 23), Day(4, 1, 2), Day(2, 28, 20), Day(2, 28, 21), Day(4, 1, 0), Day(4, 1, 1)});
    Sink ot = Report(OtNoteStatement(March()), {"EmployeeName", "OMinutes"});
    ASSERT_EQ(ot.rows.size(), 1);
    EXPECT_EQ(ot.rows[0].mid(1), (QStringList{"Ann", "180"})) << "23:00 of the last day to 02:00";

    // The range takes in 00:00 of its first day and ends before 00:00 of the day after its last:
    // Bob's sign of 1 March counts and his sign of 1 April does not. The rows come back by time
    // and not in the order they were inserted.
    Run("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (1, ?, 0), (2, ?, 1), (2, ?, 1)",
        {Day(3, 31, 23, 59), Day(4, 1), Day(3, 1)});
    Sink signs = Report(SignStatement(March()), {"AriseTime", "EmployeeName"});
    ASSERT_EQ(signs.rows.size(), 2);
    EXPECT_EQ(signs.rows[0].mid(1), (QStringList{Day(3, 1), "Bob"}));
    EXPECT_EQ(signs.rows[1].mid(1), (QStringList{Day(3, 31, 23, 59), "Ann"})) << "23:59 of the end day, not 00:00 after";
}

TEST_F(ReportQueryTest, RecordsOfEmployeesNoLongerThereAreListedWithEmptyEmployeeColumns)
{
    // Gone leaves his card, leave, an overtime note, a manual sign and two daily results behind.
    Run("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES (6, 'Gone', 'E6', 1)");
    Run("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (66, 0, 6)");
    // Ann gets her records on the 2nd, the other employee on the 5th. The different days make the
    // order by date visible in the listings of registrations.
    for (const int employee : {1, 6}) {
        const int day = employee == 1 ? 2 : 5;
        Run("INSERT INTO AttLeave (EmployeeID, LeaveType, LDateStart, LDateEnd) VALUES (?, 0, ?, ?)",
            {employee, Day(3, day), Day(3, day)});
        Run("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes) VALUES (?, ?, ?, 60)",
            {employee, Day(3, day, 18), Day(3, day, 19)});
        Run("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (?, ?, 0)", {employee, Day(3, day, 8)});
        AddResult(employee, day, QStringLiteral("FactTimes"), {480});
    }
    AddResult(6, 6, QStringLiteral("FactTimes"), {480});
    // Runs after the inserts, so that the records are added while their employee still exists and
    // the foreign keys hold.
    DeleteKeepingRecords({6});

    struct Case {
        const char* name;
        // The five statement functions share one signature, so a plain function pointer is enough
        // to run them all through the same checks.
        QueryStatement (*statement)(const ReportFilter&);
        QStringList listed;  // name, code and card of each row
    };
    const QString ann = QStringLiteral("Ann/E1/7");
    // Three empty cells joined by slashes. The card 66 is still stored, yet its column is empty
    // too, because the employee it belongs to is gone.
    const QString gone = QStringLiteral("//");
    // The registrations are ordered by date, so Ann's 2nd comes before the 5th. The daily results
    // and the totals are ordered by employee first, and a row without one sorts ahead of her. He
    // has two daily results, hence two rows there and a single one in the totals.
    const Case cases[] = {
        {"leave", LeaveStatement, {ann, gone}},
        {"overtime notes", OtNoteStatement, {ann, gone}},
        {"manual signs", SignStatement, {ann, gone}},
        {"daily results", DutyStatement, {gone, gone, ann}},
        {"totals", WorkResultStatement, {gone, ann}},
    };
    ReportFilter named = March();
    named.name = QStringLiteral("Ann");
    for (const Case& c : cases) {
        // Run without and with a name. A record whose employee is gone has no name to match, so
        // the name filter drops it and only Ann stays.
        for (const ReportFilter& filter : {March(), named}) {
            const Sink sink = Report(c.statement(filter), {"EmployeeName", "Code", "CardNumber"});
            QStringList listed;
            for (const QStringList& row : sink.rows)
                listed << row.mid(1).join(QLatin1Char('/'));
            const QStringList expected = filter.name.isEmpty() ? c.listed : QStringList{ann};
            EXPECT_EQ(listed, expected) << c.name << ", name " << filter.name.toStdString();
            EXPECT_EQ(sink.info.total, expected.size()) << c.name << ", name " << filter.name.toStdString();
        }
    }
}

TEST_F(ReportQueryTest, DailyResultTypesSelectTheirRows)
{
    // One row per kind of day, on days 1..8 of Bob's March.
    const QString columns = QStringLiteral("LateType, LeaveEarType, AbsentTimes, FactOnDuty, FactOffDuty, OTTimes, LeaveType");
    // The values stand in the order of the column list above. 0x0900 and 0x1200 are the punches
    // 09:00 and 18:00, so a plain day meets none of the type conditions.
    const QVariantList plain{0, 0, 0, 0x0900, 0x1200, 0, 0};
    struct Kind {
        int day;
        // An index into that column list: 0 is LateType, 3 is FactOnDuty and 6 is LeaveType. {5,
        // 3, -1} therefore is the 5th with a missing arrival.
        int column;  // the value that differs from a plain day (-1 none)
        QVariant value;
    };
    const Kind days[] = {{1, -1, {}}, {2, 0, 1}, {3, 1, 2}, {4, 2, 30}, {5, 3, -1}, {6, 4, -1}, {7, 5, 60}, {8, 6, 1}};
    for (const Kind& d : days) {
        QVariantList values = plain;
        if (d.column >= 0)
            values[d.column] = d.value;
        AddResult(2, d.day, columns, values);
    }
    // type: the days listed
    const std::vector<std::vector<QString>> expected = {
        {"01", "02", "03", "04", "05", "06", "07", "08"},  // 0 all
        {"02"},                                            // 1 late
        {"03"},                                            // 2 early leave
        {"04"},                                            // 3 absent
        {"05", "06"},                                      // 4 missing punch
        {"02", "03", "04", "05", "06"},                    // 5 any exception
        {"07"},                                            // 6 overtime
        {"08"},                                            // 7 leave
    };
    // The type is also the index into the expected lists. Type 5 joins types 1 to 4 and leaves out
    // overtime and leave, so the 7th and the 8th are not in it.
    for (int type = 0; type <= 7; ++type) {
        ReportFilter f = March();
        f.type = type;
        const Sink sink = Report(DutyStatement(f), {"CauseDate"});
        QStringList listed;
        // Characters 8 and 9 of the date text are the day: "2026-03-05" gives "05".
        for (const QStringList& r : sink.rows)
            listed << r[1].mid(8, 2);
        EXPECT_EQ(listed, QStringList(expected[type].begin(), expected[type].end())) << "type " << type;
        EXPECT_EQ(sink.info.total, listed.size()) << "type " << type;
    }
}

TEST_F(ReportQueryTest, EmployeeFiltersAndOneRowPerEmployeeWhateverHisCards)
{
    for (int employee = 1; employee <= 4; ++employee)
        AddResult(employee, 2, QStringLiteral("FactTimes"), {480});
    const QStringList columns{"EmployeeName", "CardNumber"};
    const Sink all = Report(DutyStatement(March()), columns);
    EXPECT_EQ(all.info.total, 4) << "Ann's two cards do not double her row";
    EXPECT_EQ(Names(all.rows), (QStringList{"a%b_", "axbyz", "Ann", "Bob"}));
    // Her other card is stored as -2147483647, so a signed minimum would pick that one. Showing 7
    // means the cards are compared as unsigned numbers.
    EXPECT_EQ(all.rows[2][2], "7") << "her lowest card";
    EXPECT_EQ(all.rows[3][2], QString()) << "Bob has no card";

    struct Case {
        const char* name;
        std::function<void(ReportFilter&)> set;
        QStringList names;
    };
    // The card cases find Ann by either of her cards, although the report shows only the 7. A name
    // without nameContains must match as a whole, so "An" finds nobody.
    const Case cases[] = {
        {"name equal", [](ReportFilter& f) { f.name = "Ann"; }, {"Ann"}},
        {"name equal is whole", [](ReportFilter& f) { f.name = "An"; }, {}},
        {"contains", [](ReportFilter& f) { f.name = "n"; f.nameContains = true; }, {"Ann"}},
        {"wildcards match themselves", [](ReportFilter& f) { f.name = "a%b_"; f.nameContains = true; }, {"a%b_"}},
        {"quotes are values", [](ReportFilter& f) { f.name = "x' OR '1'='1"; }, {}},
        {"her second card", [](ReportFilter& f) { f.card = 0x80000001u; }, {"Ann"}},
        {"her first card", [](ReportFilter& f) { f.card = 7; }, {"Ann"}},
        {"a card of nobody", [](ReportFilter& f) { f.card = 8; }, {}},
        {"department", [](ReportFilter& f) { f.department = 2; }, {"a%b_", "axbyz"}},
    };
    for (const Case& c : cases) {
        ReportFilter f = March();
        c.set(f);
        const Sink sink = Report(DutyStatement(f), columns);
        EXPECT_EQ(Names(sink.rows), c.names) << c.name;
        EXPECT_EQ(sink.info.total, c.names.size()) << c.name;
        // Each employee has exactly one daily result, so the totals must count as many rows as the
        // daily listing under the same filter.
        EXPECT_EQ(Report(WorkResultStatement(f), columns).info.total, c.names.size()) << c.name << " (totals)";
    }
}

TEST_F(ReportQueryTest, WorkResultTotalsSumEachEmployeeOnce)
{
    const QString columns = QStringLiteral("RegularType, LateType, LateTimes, OTTimes, OTRate, FactOnDuty, FactOffDuty, FactTimes");
    // Ann: three late arrivals of grade 1, one of grade 2, overtime 60 at 1.5 and 30 at 2.0, both
    // punches missing on one free day.
    AddResult(1, 2, columns, {1, 1, 10, 0, 0, 0x0900, 0x1200, 480});
    // 60 minutes at 1.5 weigh 90, and the next day's 30 minutes at 2.0 weigh 60, which gives the
    // 150 of weighted overtime expected below next to the plain sum of 90.
    AddResult(1, 3, columns, {1, 1, 5, 60, 15, 0x0900, 0x1300, 540});
    AddResult(1, 4, columns, {1, 1, 20, 30, 20, 0x0900, 0x1230, 510});
    AddResult(1, 5, columns, {1, 2, 40, 0, 0, 0x0900, 0x1200, 480});
    AddResult(1, 6, columns, {0, 0, 0, 0, 0, -1, -1, 0});
    // Bob: one plain day, an early leave of grade 2, an absence, and a late kind that is neither grade.
    AddResult(2, 2, columns, {1, 0, 0, 0, 0, 0x0900, 0x1200, 480});
    // This row and the next leave the punches unset. Type 4 still lists only Ann below, so a punch
    // that is not set does not count as a missing one.
    AddResult(2, 3, QStringLiteral("RegularType, LeaveEarType, LeaveEarTimes, FactTimes"), {1, 2, 15, 465});
    AddResult(2, 4, QStringLiteral("RegularType, AbsentTimes, FactTimes"), {1, 480, 0});
    // Late kind 3 is neither grade, and type 1 below must not list Bob for it, though its 480
    // minutes count in his worked time: 480 + 465 + 0 + 480 = 1425.
    AddResult(2, 5, QStringLiteral("RegularType, LateType, LateTimes, FactTimes"), {1, 3, 5, 480});
    const QStringList sums{"EmployeeName", "Late", "LateTime", "Late2", "LateTime2", "OTTime", "OTTime2", "Lost", "FactTime"};

    const Sink all = Report(WorkResultStatement(March()), sums);
    EXPECT_EQ(all.info.total, 2);
    ASSERT_EQ(all.rows.size(), 2);
    // Late of grade 1 is 3 times with 10 + 5 + 20 = 35 minutes, and grade 2 is once with 40. The
    // day without punches counts 2 under Lost, one for each punch. Worked time is 480 + 540 + 510
    // + 480 + 0 = 2010.
    EXPECT_EQ(all.rows[0].mid(1), (QStringList{"Ann", "3", "35", "1", "40", "90", "150", "2", "2010"}));

    struct Case {
        int dayKind;
        int type;
        QStringList names;
        QString factTime;  // the first employee's
    };
    // The type chooses employees and does not narrow the sums: Ann's only missing punches are on
    // the 6th, a day with 0 worked minutes, yet type 4 shows her full 2010. The kind of day does
    // narrow them, so kind 3 sums only her free day and gives 0.
    const Case cases[] = {
        {0, 4, {"Ann"}, "2010"},        // a missing punch
        {0, 1, {"Ann"}, "2010"},        // late
        {0, 6, {"Ann"}, "2010"},        // overtime
        {0, 2, {"Bob"}, "1425"},        // early leave
        {0, 3, {"Bob"}, "1425"},        // absent
        {0, 5, {"Ann", "Bob"}, "2010"}, // any of these
        {0, 0, {"Ann", "Bob"}, "2010"}, // every employee with a result row
        {3, 0, {"Ann"}, "0"},           // free days only
        {1, 0, {"Ann"}, "0"},           // every day without fixed segments
        {4, 0, {"Ann", "Bob"}, "2010"}, // fixed segments only
    };
    for (const Case& c : cases) {
        ReportFilter f = March();
        f.dayKind = c.dayKind;
        f.type = c.type;
        const Sink sink = Report(WorkResultStatement(f), sums);
        EXPECT_EQ(Names(sink.rows), c.names) << c.dayKind << "/" << c.type;
        EXPECT_EQ(sink.info.total, c.names.size()) << c.dayKind << "/" << c.type;
        // A listing without rows has no first row to read; the checks above have already compared
        // its names and count.
        if (!sink.rows.isEmpty()) {
            EXPECT_EQ(sink.rows[0].last(), c.factTime) << c.dayKind << "/" << c.type;
        }
    }
    // Paging: one employee a page, the second page is Bob.
    const Sink second = Report(WorkResultStatement(March()), sums, 2, 1);
    EXPECT_EQ(second.info.pages, 2);
    EXPECT_EQ(Names(second.rows), (QStringList{"Bob"}));
}

TEST_F(ReportQueryTest, OvertimeTotalsListTheEmployeesWhoseOvertimeDoesNotSumToZero)
{
    const QString columns = QStringLiteral("RegularType, OTType, OTTimes, OTRate");
    // Ann's overtime is taken back later, part of Bob's; axbyz has overtime only, a%b_ none.
    AddResult(1, 2, columns, {1, 1, 60, 15});
    AddResult(1, 5, columns, {1, 1, -60, 15});
    AddResult(2, 3, columns, {1, 1, 30, 10});
    AddResult(2, 4, columns, {1, 1, -10, 10});
    AddResult(4, 2, columns, {1, 1, 45, 10});
    AddResult(3, 2, columns, {1, 0, 0, 0});
    struct Case {
        int from, to;
        QStringList names;
    };
    // The sum over the chosen range decides, not the single rows. Over the month Ann has 60 - 60 =
    // 0 and is left out, while Bob keeps 30 - 10 = 20. From the 4th to the 5th the sums are -60
    // and -10, and a negative sum is listed too.
    const Case cases[] = {
        {1, 31, {"axbyz", "Bob"}},        // Ann's minutes add up to none
        {2, 3, {"axbyz", "Ann", "Bob"}},  // no minutes taken back in the range
        {4, 5, {"Ann", "Bob"}},           // only minutes taken back
        {6, 31, {}},
    };
    for (const Case& c : cases) {
        ReportFilter f = March();
        f.start = QDate(2026, 3, c.from);
        f.end = QDate(2026, 3, c.to);
        f.type = 6;
        const Sink sink = Report(WorkResultStatement(f), {"EmployeeName", "OTTime"});
        EXPECT_EQ(Names(sink.rows), c.names) << c.from << "-" << c.to;
        EXPECT_EQ(sink.info.total, c.names.size()) << c.from << "-" << c.to;
    }
}

TEST_F(ReportQueryTest, PagesFoundByKeyAreTheRowsOfTheWholeListing)
{
    // Names that sort apart from their ids, two equal to another in the same department (or in
    // none) but for their letter case (their days interleave), and two employees no longer there
    // (first); days with two rows, a missing punch (NULL) and two rows alike but for their row
    // ids. Dan, no longer there either, has rows only outside the range, Eve none, and Bob and Zoe
    // some outside it besides theirs.
    Run("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (3, 'archive')");
    Run("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES "
        "(5, 'bob', 'E5', 1), (6, 'Zoe', 'E6', 3), (7, 'Carl', 'E7', NULL), (8, 'Abe', 'E8', 3), (9, 'ann', 'E9', 2), "
        "(10, 'Dan', 'E10', 1), (11, 'Eve', 'E11', 2), (12, 'Gus', 'E12', 1), (13, 'Hal', 'E13', NULL), "
        "(14, 'carl', 'E14', NULL)");
    // 2048 is 0x0800, an arrival at 08:00. The times lie right at the edges of March, 23:59 the
    // evening before and 00:00 the day after, so a bound that is off by a minute brings these rows
    // in.
    for (const int employee : {2, 6, 10}) {
        for (const QString& day : {Day(2, 28, 23, 59), Day(4, 1), Day(4, 2)})
            Run("INSERT INTO AttResult (EmployeeID, CauseDate, FactOnDuty, LateType, FactTimes) VALUES (?, ?, 2048, 1, 480)",
                {employee, day});
    }
    // Both the employees and the days are added in descending order, so the order of insertion
    // cannot pass for the right one. FactTimes holds the employee's id, which is the only way to
    // tell these rows apart once the names are gone.
    for (const int employee : {13, 12})
        for (const int day : {2, 1})
            AddResult(employee, day, QStringLiteral("FactOnDuty, FactTimes"), {0x0800, employee});
    DeleteKeepingRecords({10, 12, 13});
    // Matches Carl's rows of the 1st and the 3rd in date and arrival, with a name equal but for
    // its case, so only the employee's id can put one before the other.
    for (const int day : {3, 1})
        AddResult(14, day, QStringLiteral("FactOnDuty, FactTimes"), {0x0800 + day, 480});
    const QString columns = QStringLiteral("FactOnDuty, LateType, FactTimes");
    for (int employee = 1; employee <= 9; ++employee) {
        // Gives each employee 2 to 5 days: employee 4 gets 4 % 4 + 2 = 2 and employee 7 gets 5.
        // The listings thus change employee at uneven places, in the middle of pages as well as at
        // their ends.
        for (int day = 1; day <= employee % 4 + 2; ++day) {
            AddResult(employee, day, columns, {0x0800 + day, employee % 3 == 0 ? 1 : 0, 480});
            if (day == 2)
                AddResult(employee, day, columns, {QVariant(), 0, 60});
            if (day == 3 && employee % 2 == 1) {
                AddResult(employee, day, columns, {0x0700, 2, 30});
                AddResult(employee, day, columns, {0x0700, 2, 30});
            }
        }
    }
    const QStringList shown{"EmployeeName", "CauseDate", "FactOnDuty", "FactTimes"};
    // A page size of 0 puts the whole listing on one page. That listing is the reference the
    // single pages are cut from, so its own order is checked first.
    const Sink all = Report(DutyStatement(March()), shown, 1, 0);
    ASSERT_EQ(all.rows.size(), all.info.total);
    QStringList order;
    // Neighbouring rows with the same name are drawn together. A name turns up again only when
    // rows of another spelling stand between.
    for (const QStringList& row : all.rows)
        if (order.isEmpty() || order.last() != row[1])
            order << row[1];
    // Rows without an employee come first, then those without a department, then the departments
    // by name whatever the case: "archive" before Office before Works. Names are compared the same
    // way, so Bob and bob count as one name and their rows mix by date, then arrival, then id.
    EXPECT_EQ(order, (QStringList{"", "Carl", "carl", "Carl", "carl", "Carl", "Abe", "Zoe", "a%b_", "ann", "axbyz", "Ann",
                                  "Bob", "bob", "Bob", "bob", "Bob", "bob", "Bob", "bob", "Bob"}));
    QStringList gone;
    for (const QStringList& row : all.rows.mid(0, 4))
        gone << row[4];
    EXPECT_EQ(gone, (QStringList{"12", "13", "12", "13"})) << "by day, then by id";
    EXPECT_EQ(all.rows[4].mid(1, 3), (QStringList{"Carl", Day(3, 1), "2049"}));
    EXPECT_EQ(all.rows[5].mid(1, 3), (QStringList{"carl", Day(3, 1), "2049"})) << "alike but for the id: the id decides";
    EXPECT_EQ(all.rows[6].mid(2, 3), (QStringList{Day(3, 2), "", "60"})) << "the missing punch first on its day";

    ReportFilter works = March();
    works.department = 1;
    ReportFilter late = March();
    late.type = 1;
    ReportFilter named = March();
    named.name = "b";
    named.nameContains = true;
    struct Case {
        const char* name;
        QueryStatement statement;
        QStringList columns;
        int pageSize;
    };
    const Case cases[] = {
        {"daily results", DutyStatement(March()), shown, 4},
        {"daily results, a row a page", DutyStatement(March()), shown, 1},
        {"one department", DutyStatement(works), shown, 3},
        {"late days", DutyStatement(late), shown, 2},
        {"names containing b", DutyStatement(named), shown, 5},
        {"totals", WorkResultStatement(March()), {"EmployeeName", "FactTime", "Late", "Late2"}, 2},
        {"totals of late employees", WorkResultStatement(late), {"EmployeeName", "FactTime"}, 1},
    };
    // Next, back, the last, jumps both ways, beyond the last, the first again; counted in one walk
    // and in parts side by side (more parts than some listings have employees).
    const int visits[] = {1, 2, 3, -1, 11, 10, 5, 9, 4, 30, 8, 2, 1, 7, 6, 12, 3};
    for (const int parts : {1, 4})
    for (const Case& c : cases) {
        // Lives for one pass of the loop body, so each case sets its own number of parts and it is
        // undone before the next.
        const KeyCountPartsSet counting(parts);
        const Sink whole = Report(c.statement, c.columns, 1, 0);
        ASSERT_EQ(whole.rows.size(), whole.info.total) << c.name;
        // Guarantees at least three pages, so that the visits include a page that is neither the
        // first nor the last.
        ASSERT_GT(whole.info.total, 2 * c.pageSize) << c.name;
        // Rounds up: the 56 daily results at 4 a page give (56 + 3) / 4 = 14 pages.
        const int pages = (whole.info.total + c.pageSize - 1) / c.pageSize;
        PageMarks kept;
        // The same visits run once with kept keys and once without, and both must give the same
        // pages. The cast is needed because a bare nullptr has another type than &kept and the
        // list would have no single element type.
        for (PageMarks* marks : {&kept, static_cast<PageMarks*>(nullptr)}) {
            for (const int asked : visits) {
                const Sink sink = Report(c.statement, c.columns, asked, c.pageSize, marks);
                // A page below 1 or beyond the last is answered with the last one, and the page
                // info must report that number and not the one asked for.
                const int page = asked >= 1 && asked <= pages ? asked : pages;
                ASSERT_EQ(sink.info.page, page) << c.name << " page " << asked << ", " << parts << " parts";
                EXPECT_EQ(sink.info.total, whole.info.total) << c.name << ", " << parts << " parts";
                EXPECT_EQ(sink.rows, whole.rows.mid((page - 1) * c.pageSize, c.pageSize))
                    << c.name << " page " << asked << ", " << parts << " parts";
            }
        }
        // The slices would also match if no keys were ever kept, so this makes sure that the first
        // pass really stored some.
        EXPECT_GT(kept.Count(), 1) << c.name << ": the pages left their keys";
    }

    // Another name with as many rows: the kept keys belong to the first one's listing.
    ReportFilter abe = March();
    abe.name = "Abe";
    ReportFilter other = March();
    other.name = "axbyz";
    const Sink otherAll = Report(DutyStatement(other), shown, 1, 0);
    // Abe and axbyz have 3 rows each. With equal counts the total cannot give away that the kept
    // keys come from another listing, so the filter's values have to.
    ASSERT_EQ(Report(DutyStatement(abe), shown, 1, 0).info.total, otherAll.info.total)
        << "the names below list as many rows";
    PageMarks kept;
    for (const int page : {1, 2, 3})
        Report(DutyStatement(abe), shown, page, 1, &kept);
    EXPECT_EQ(Report(DutyStatement(other), shown, 2, 1, &kept).rows, otherAll.rows.mid(1, 1));
}

TEST_F(ReportQueryTest, ACommitBeforeThePartsBeginLeavesThePageOnTheRowsTheListingReads)
{
    // Another connection commits a row of a new employee, listed first, once the listing's own
    // transaction has read and before the parts that count with it begin: the page and its count
    // stay those of the rows the listing reads, as without parts.
    for (int employee = 1; employee <= 4; ++employee)
        for (const int day : {1, 2, 3})
            AddResult(employee, day, QStringLiteral("FactTimes"), {480});
    const QStringList shown{"EmployeeName", "CauseDate"};
    const KeyCountPartsSet counting(4);
    for (const int page : {1, 2}) {
        // Read anew in each round, because the row committed in the round before is by then part
        // of the listing.
        const Sink before = Report(DutyStatement(March()), shown, 1, 0);
        ASSERT_GE(before.info.total, 12);
        bool committed = false;
        // Runs in the middle of Report, through a connection of its own. An ASSERT in here leaves
        // only the lambda, so the flag set at its end tells the test whether the commit went
        // through. The new employee has no department and sorts first, so reading him would shift
        // each page by one row.
        SetBeforeKeyCountParts([&] {
            CDataBase other;
            ASSERT_EQ(other.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
            ASSERT_GE(other.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) "
                                                  "VALUES (?, 'Aaa', 'E')"),
                                   {20 + page}),
                      0);
            ASSERT_GE(other.Excute(QStringLiteral("INSERT INTO AttResult (EmployeeID, CauseDate, FactTimes) "
                                                  "VALUES (?, ?, 480)"),
                                   {20 + page, Day(3, 1)}),
                      0);
            committed = true;
        });
        const Sink sink = Report(DutyStatement(March()), shown, page, 5);
        // Cleared before the next Report, which would otherwise insert the same id a second time,
        // and before the locals the lambda refers to go out of scope.
        SetBeforeKeyCountParts({});
        ASSERT_TRUE(committed);
        // Shows that the commit was real and visible to a later run, so that the unchanged count
        // below is not merely due to a row that was never stored.
        EXPECT_EQ(Report(DutyStatement(March()), shown, 1, 0).info.total, before.info.total + 1) << "the row is stored";
        EXPECT_EQ(sink.info.total, before.info.total) << "page " << page;
        EXPECT_EQ(sink.rows, before.rows.mid((page - 1) * 5, 5)) << "page " << page;
    }
}

TEST_F(ReportQueryTest, AStopWhileThePartsCountEndsThePageStoppedWithNothingListed)
{
    for (int employee = 1; employee <= 4; ++employee)
        AddResult(employee, 1, QStringLiteral("FactTimes"), {480});
    const KeyCountPartsSet counting(4);
    // Set before the call, so the run meets the stop at its first look at the flag. It is atomic
    // because the parts may read it while they count side by side.
    std::atomic<int> stop{1};
    int headers = 0;
    int rows = 0;
    // Called directly and not through Report, because the result code itself is checked. Both
    // callbacks count their calls and return 0 through the comma operator, so neither of them ends
    // the run by itself.
    const int result = ListPagedRows(
        db, DutyStatement(March()).Paged(), 1, 2, &stop, [&](const QueryPage&) { return ++headers, 0; },
        [&](CDataBase&) { return ++rows, 0; });
    EXPECT_EQ(result, ServiceError::Stopped);
    EXPECT_EQ(headers + rows, 0);
}

TEST_F(ReportQueryTest, EachRunListsTheEmployeesAndRowsAsTheyAreThen)
{
    // Between runs, changes that move employees in the order or rows between them. Each run lists
    // the order anew, whatever form the department names take, and pages turned with the keys kept
    // from the runs before are the slices of the new listing.
    for (int employee = 1; employee <= 4; ++employee)
        for (const int day : {1, 2})
            AddResult(employee, day, QStringLiteral("FactTimes"), {480 + employee});
    struct Step {
        const char* change;
        std::vector<const char*> statements;
        QStringList order;
    };
    // The changes add up, and each order builds on all the steps before it. Once Office is renamed
    // 'works' the two departments sort as one and axbyz falls behind Ann. With the name of
    // department 1 NULL, its people rank with Zed, who has none, and come before axbyz.
    const Step steps[] = {
        {"as made", {}, {"a%b_", "axbyz", "Ann", "Bob"}},
        {"a rename", {"UPDATE Employee SET EmployeeName = 'Aaron' WHERE EmployeeID = 2"}, {"a%b_", "axbyz", "Aaron", "Ann"}},
        {"a department move", {"UPDATE Employee SET DepartmentID = 1 WHERE EmployeeID = 3"}, {"axbyz", "a%b_", "Aaron", "Ann"}},
        {"a new employee without a department",
         {"INSERT INTO Employee (EmployeeID, EmployeeName, Code) VALUES (5, 'Zed', 'E5')",
          "INSERT INTO AttResult (EmployeeID, CauseDate, FactTimes) SELECT 5, CauseDate, 485 FROM AttResult WHERE EmployeeID = 1"},
         {"Zed", "axbyz", "a%b_", "Aaron", "Ann"}},
        {"department names equal but for case", {"UPDATE Department SET DepartmentName = 'works' WHERE DepartmentID = 2"},
         {"Zed", "a%b_", "Aaron", "Ann", "axbyz"}},
        {"a department without a name", {"UPDATE Department SET DepartmentName = NULL WHERE DepartmentID = 1"},
         {"a%b_", "Aaron", "Ann", "Zed", "axbyz"}},
        {"a department gone",
         {"UPDATE Department SET DepartmentName = 'Works' WHERE DepartmentID = 1", "DELETE FROM Department WHERE DepartmentID = 2"},
         {"axbyz", "Zed", "a%b_", "Aaron", "Ann"}},
        {"a result moved to another employee",
         {"UPDATE AttResult SET EmployeeID = 4 WHERE rowid = (SELECT max(rowid) FROM AttResult WHERE EmployeeID = 3)"},
         {"axbyz", "Zed", "a%b_", "Aaron", "Ann"}},
        {"an employee deleted", {"DELETE FROM Employee WHERE EmployeeID = 1"}, {"axbyz", "Zed", "a%b_", "Aaron"}},
        {"every department gone", {"DELETE FROM Department"}, {"a%b_", "Aaron", "axbyz", "Zed"}},
    };
    struct Listing {
        const char* name;
        std::function<QueryStatement(const ReportFilter&)> statement;
        QStringList columns;
        int pageSize;
        // Kept over all the steps, so from the second step on the pages are asked for with keys
        // that were taken from an older state of the data.
        PageMarks kept;
    };
    Listing listings[] = {
        {"daily results", DutyStatement, {"EmployeeName", "CauseDate", "FactTimes"}, 3, {}},
        {"totals", WorkResultStatement, {"EmployeeName", "FactTime"}, 1, {}},
    };
    for (const Step& step : steps) {
        for (const char* sql : step.statements)
            Run(sql);
        // By reference, since a copy would lose the kept keys at the end of each step and nothing
        // stale would ever be tried.
        for (Listing& listing : listings) {
            const QueryStatement statement = listing.statement(March());
            const Sink whole = Report(statement, listing.columns, 1, 0);
            QStringList order;
            for (const QStringList& row : whole.rows)
                if (order.isEmpty() || order.last() != row[1])
                    order << row[1];
            EXPECT_EQ(order, step.order) << step.change << ", " << listing.name;
            const int pages = (whole.info.total + listing.pageSize - 1) / listing.pageSize;
            // Includes pages that may not exist: 8 daily results at 3 a page make 3 pages, so 4
            // and -1 both give the third.
            for (const int asked : {2, 3, 1, -1, 4, 2}) {
                const Sink sink = Report(statement, listing.columns, asked, listing.pageSize, &listing.kept);
                const int page = asked >= 1 && asked <= pages ? asked : pages;
                EXPECT_EQ(sink.rows, whole.rows.mid((page - 1) * listing.pageSize, listing.pageSize))
                    << step.change << ", " << listing.name << " page " << asked;
            }
        }
    }
}

TEST_F(ReportQueryTest, StoredTimesShowAsStoredWhereTheLocalClockSkipsAnHour)
{
    // 02:30 on the day clocks move forward in Berlin is no local time, yet a stored one.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed variable; setting it alone need not affect times that
    // are converted later.
    tzset();
    // Bound as plain text and not through Day(), which builds a local QDateTime and could not hold
    // the skipped 02:30.
    Run("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (1, ?, 0), (1, ?, 0)",
        {QStringLiteral("2026-03-29 02:30:00"), QStringLiteral("2026-03-29 03:30:00")});
    Run("INSERT INTO AttLeave (EmployeeID, LeaveType, LDateStart, LDateEnd, TimeStart, TimeEnd) VALUES (1, 0, ?, ?, 0, 0)",
        {QStringLiteral("2026-03-29 00:00:00"), QStringLiteral("2026-03-29 00:00:00")});
    Sink signs;
    // Uses the report's own row reader, so the time passes through the same conversion and
    // formatting as in the listing. Only EXPECT is used until the zone is restored, because a
    // failed ASSERT would return early and leave the other tests in the Berlin zone.
    EXPECT_GE(RunQueryPage(db, SignStatement(March()), SignRowReader(0, 0), 1, 500, nullptr, signs), 0);
    Sink leave;
    EXPECT_GE(RunQueryPage(db, LeaveStatement(March()), LeaveRowReader(0, 0), 1, 500, nullptr, leave), 0);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    ASSERT_EQ(signs.rows.size(), 2);
    // Index 4 here is cell 3 of the row, since the running number stands in front. Converting
    // through local time would move 02:30 by an hour or lose it.
    EXPECT_EQ(signs.rows[0].value(4), QStringLiteral("2026-03-29 02:30"));
    EXPECT_EQ(signs.rows[1].value(4), QStringLiteral("2026-03-29 03:30"));
    ASSERT_EQ(leave.rows.size(), 1);
    EXPECT_EQ(leave.rows[0].value(5), QStringLiteral("2026-03-29"));
}
