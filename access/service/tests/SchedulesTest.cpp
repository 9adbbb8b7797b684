// Week and holiday schedules: names, ids, packing, the marks of their users and deletes.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"

namespace access_test {
namespace {

using Schedules = ServiceDatabase;

// Builds a week whose Times alternate start and end, packed as minute * 256 + hour: 30 * 256 + 17
// = 7697 is 17:30. The default id of -1 asks WeekScheduleAdd for a new id, which it writes back
// into the struct.
CWeekData Week(const QString& name, int id = -1)
{
    CWeekData w;
    w.WeekName = name;
    w.WeekID = id;
    w.Times[0] = 8;                 // Sunday 08:00 ..
    w.Times[1] = 30 * 256 + 17;     // .. 17:30
    w.Times[41] = 59 * 256 + 23;    // Saturday's last segment ends 23:59
    return w;
}

// Builds a holiday schedule with two dates, packed as day * 256 + month, so 25 December is 25 *
// 256 + 12 = 6412. The day is in the high byte here, whereas a week's time has the minute there.
CHolidayData Holiday(const QString& name, int id = -1)
{
    CHolidayData h;
    h.HolidayName = name;
    h.HolidayID = id;
    // 0xFFFF marks a slot without a date. The fill has to come before the two real dates or it
    // would overwrite them.
    for (auto& d : h.Dates)
        d = 0xFFFF;
    h.Dates[0] = 25 * 256 + 12; // 25 December
    h.Dates[1] = 1 * 256 + 1;   // 1 January
    return h;
}

TEST_F(Schedules, NamesAreCheckedBeforeAnythingIsStored)
{
    CAcServer server;
    CWeekData office = Week(QStringLiteral("Office"));
    ASSERT_EQ(server.WeekScheduleAdd(office), 0);

    // Expected flags per refused name: 0x01 for a blank one, 0x02 for one in use. Spaces alone
    // count as blank, and the clash test ignores case and outer spaces, so " OFFICE " meets the
    // stored "Office".
    struct Case {
        const char* name;
        QString weekName;
        int flags;
    };
    const Case cases[] = {
        {"empty", QStringLiteral("   "), 0x01},
        {"week 0's text", QStringLiteral("always"), 0x02},
        {"week 1's text", QStringLiteral("NEVER"), 0x02},
        {"another week's name", QStringLiteral(" OFFICE "), 0x02},
    };
    for (const Case& c : cases) {
        CWeekData w = Week(c.weekName);
        // A stale bit is set beforehand. The exact comparison below then shows that the call
        // replaces old flags instead of adding to them.
        w.ErrorFlags = 0x80;
        EXPECT_EQ(server.WeekScheduleAdd(w), ServiceError::InvalidFields) << c.name;
        EXPECT_EQ(w.ErrorFlags, c.flags) << c.name;
    }
    // Weeks 0 and 1 plus "Office" make 3; the four refused names left no row behind.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WeekSchedule")), 3);

    // Its own name is no clash; a quote is stored as typed.
    office.WeekName = QStringLiteral("Office's");
    // Works on the row of the first add, because office.WeekID was filled in by that call.
    EXPECT_EQ(server.WeekScheduleUpdate(office), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT WeekName FROM WeekSchedule WHERE WeekID = ?"), {office.WeekID}),
              QStringLiteral("Office's"));

    // A holiday schedule is compared with week 0's text only.
    CHolidayData h = Holiday(QStringLiteral("Never"));
    // "Never" is refused for a week but accepted here, while "Always" is refused although the
    // built-in holiday row is listed as "No Holidays".
    EXPECT_EQ(server.HolidayScheduleAdd(h), 0);
    h = Holiday(QStringLiteral("Always"));
    EXPECT_EQ(server.HolidayScheduleAdd(h), ServiceError::InvalidFields);
    EXPECT_EQ(h.ErrorFlags, 0x02);
}

// An id of -1 takes the next low number: 2 for a week, since 0 and 1 are built in, and 1 for a
// holiday schedule, since only 0 is. An id of -2 starts at 1000, outside the low range.
TEST_F(Schedules, IdsComeFromTheControllerTablesOrFromAThousandUp)
{
    CAcServer server;
    CWeekData table = Week(QStringLiteral("Table"));
    ASSERT_EQ(server.WeekScheduleAdd(table), 0);
    EXPECT_EQ(table.WeekID, 2);
    CWeekData own = Week(QStringLiteral("Own"), -2);
    ASSERT_EQ(server.WeekScheduleAdd(own), 0);
    EXPECT_EQ(own.WeekID, 1000);
    CHolidayData h = Holiday(QStringLiteral("Feasts"));
    ASSERT_EQ(server.HolidayScheduleAdd(h), 0);
    EXPECT_EQ(h.HolidayID, 1);

    // Segments go to the columns with the start in the low half and come back unchanged.
    EXPECT_EQ(Int(QStringLiteral("SELECT W0Seg1 FROM WeekSchedule WHERE WeekID = 2")), (30 * 256 + 17) << 16 | 8);
    EXPECT_EQ(Int(QStringLiteral("SELECT Date1 FROM HolidaySchedule WHERE HolidayID = 1")), (1 * 256 + 1) << 16 | (25 * 256 + 12));

    std::vector<CWeekData> weeks;
    auto collect = CollectInto<CWeekData>;
    // The last argument selects the range: 0 leaves out ids from 1000 up, giving weeks 0, 1 and 2,
    // while 1 brings in week 1000 as the fourth.
    ASSERT_GE(server.WeekScheduleList(collect, &weeks, 0), 0);
    ASSERT_EQ(weeks.size(), 3u) << "below 1000 only";
    EXPECT_EQ(weeks[0].WeekName, QStringLiteral("Always"));
    EXPECT_EQ(weeks[1].WeekName, QStringLiteral("Never"));
    EXPECT_TRUE(std::equal(std::begin(weeks[2].Times), std::end(weeks[2].Times), std::begin(table.Times)));
    // Emptied so that the next size counts the rows of one call.
    weeks.clear();
    ASSERT_GE(server.WeekScheduleList(collect, &weeks, 1), 0);
    EXPECT_EQ(weeks.size(), 4u);

    std::vector<CHolidayData> holidays;
    ASSERT_GE(server.HolidayScheduleList(
                  CollectInto<CHolidayData>,
                  &holidays, 0),
              0);
    ASSERT_EQ(holidays.size(), 2u);
    EXPECT_EQ(holidays[0].HolidayName, QStringLiteral("No Holidays"));
    EXPECT_EQ(holidays[1].Dates[1], 1 * 256 + 1);
    // A pair of empty dates fills all 32 bits of its column, so this also checks that unpacking
    // gives back 0xFFFF and not a sign-extended value.
    EXPECT_EQ(holidays[1].Dates[31], 0xFFFF);
}

// A controller with two doors, its readers' rights in group 1, and a week and a holiday schedule.
class ScheduleUsers : public Schedules {
protected:
    // The base SetUp comes first, then the adds, because the updates below bind the ids those adds
    // write into week and holiday. Marks are cleared last, so that a later mark can be put down to
    // the call under test.
    void SetUp() override
    {
        Schedules::SetUp();
        CControllerData c = TcpController(QStringLiteral("Hall"), 5005);
        ASSERT_EQ(server.CtrlAdd(c), 0);
        ASSERT_EQ(server.WeekScheduleAdd(week), 0);
        ASSERT_EQ(server.HolidayScheduleAdd(holiday), 0);
        Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0, ArmSchedule = ?, ArmHSchedule = ?"),
             {week.WeekID, holiday.HolidayID});
        Exec(QStringLiteral("UPDATE Door SET OpenSchedule = ?, OpenHSchedule = ? WHERE Ordinal = 0"),
             {week.WeekID, holiday.HolidayID});
        // Door 1 uses the week for switching and has no link to the holiday schedule, which lets
        // the tests tell the two kinds of user apart.
        Exec(QStringLiteral("UPDATE Door SET SwitchSchedule = ? WHERE Ordinal = 1"), {week.WeekID});
        Exec(QStringLiteral("UPDATE EmployeesReader SET WeekID = ?, HolidayID = ?"), {week.WeekID, holiday.HolidayID});
        Exec(QStringLiteral("UPDATE WeekSchedule SET ModifyFlag = 0"));
    }
    std::vector<qint64> DoorMarks() { return Ints(QStringLiteral("SELECT ModifyFlag FROM Door ORDER BY Ordinal")); }

    // Constructed with the fixture, before SetUp runs, so calls on it have to wait until the base
    // SetUp is done.
    CAcServer server;
    CWeekData week = Week(QStringLiteral("Office"));
    CHolidayData holiday = Holiday(QStringLiteral("Feasts"));
};

TEST_F(ScheduleUsers, UpdateMarksTheDoorsAndControllersInStep)
{
    // A rename keeps the week's mark but still marks its users.
    week.ChangeMask = 0;
    week.WeekName = QStringLiteral("Office hours");
    ASSERT_EQ(server.WeekScheduleUpdate(week), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM WeekSchedule WHERE WeekID = ?"), {week.WeekID}), 0);
    EXPECT_EQ(DoorMarks(), (std::vector<qint64>{1, 1}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 1);

    // A changed segment raises the week; a controller waiting for a full download stays at 2.
    Exec(QStringLiteral("UPDATE Door SET ModifyFlag = 0"));
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 2"));
    week.ChangeMask = 1;
    // Times[2] is the start of the second segment. With its end still 0, the column W0Seg2 holds
    // plain 9.
    week.Times[2] = 9;
    ASSERT_EQ(server.WeekScheduleUpdate(week), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM WeekSchedule WHERE WeekID = ?"), {week.WeekID}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT W0Seg2 FROM WeekSchedule WHERE WeekID = ?"), {week.WeekID}), 9);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);
    // Users marked already are written all the same (their stamps move), so that a download that
    // read them before the change keeps their marks.
    const auto stamps = [this] {
        // UNION ALL keeps equal stamps as separate rows; a plain UNION would merge them and the
        // count of 3, two doors and a controller, could fail.
        return Ints(QStringLiteral("SELECT ModifyStamp FROM Door UNION ALL SELECT ModifyStamp FROM Controller"));
    };
    const std::vector<qint64> before = stamps();
    week.ChangeMask = 0;
    ASSERT_EQ(server.WeekScheduleUpdate(week), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM WeekSchedule WHERE WeekID = ?"), {week.WeekID}), 1)
        << "never lowered";
    const std::vector<qint64> after = stamps();
    // Both sizes are asserted before the loop indexes the two vectors together.
    ASSERT_EQ(after.size(), 3u);
    ASSERT_EQ(before.size(), 3u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_GT(after[i], before[i]) << i;
    EXPECT_EQ(DoorMarks(), (std::vector<qint64>{1, 1}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);

    // A holiday edit marks only the door that uses it for its open times.
    Exec(QStringLiteral("UPDATE Door SET ModifyFlag = 0"));
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
    holiday.ChangeMask = 1;
    ASSERT_EQ(server.HolidayScheduleUpdate(holiday), 0);
    // Door 0 has the schedule in OpenHSchedule and is marked; door 1 stays at 0. The controller is
    // marked too, having it in ArmHSchedule.
    EXPECT_EQ(DoorMarks(), (std::vector<qint64>{1, 0}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 1);
}

// Users of a deleted week fall back to week 1, "Never", and not to week 0, "Always". Users of a
// deleted holiday schedule fall back to 0, "No Holidays".
TEST_F(ScheduleUsers, DeleteRepointsEveryUserInOneStep)
{
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 2"));
    const std::vector<qint64> readers = Ints(QStringLiteral("SELECT ReaderID FROM EmployeesReader ORDER BY ReaderID"));
    ASSERT_EQ(readers.size(), 2u);
    // Gives one right the mark of an added one and leaves the other in step, so the delete meets
    // both cases.
    Exec(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 4 WHERE ReaderID = ?"), {readers[0]});

    ASSERT_EQ(server.WeekScheduleDel(week.WeekID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WeekSchedule WHERE WeekID = ?"), {week.WeekID}), 0);
    // Two columns are folded into one number: 1 * 10 + 1 = 11 means both schedules are week 1.
    // That includes the column of each door that never used the deleted week.
    EXPECT_EQ(Ints(QStringLiteral("SELECT OpenSchedule * 10 + SwitchSchedule FROM Door ORDER BY Ordinal")),
              (std::vector<qint64>{11, 11}));
    EXPECT_EQ(DoorMarks(), (std::vector<qint64>{1, 1}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ArmSchedule * 10 + ModifyFlag FROM Controller")), 12) << "week 1, still 2";
    // Tens are the week and units the mark: 14 is week 1 with mark 4, 13 is week 1 with mark 3.
    EXPECT_EQ(Ints(QStringLiteral("SELECT WeekID * 10 + ModifyFlag FROM EmployeesReader ORDER BY ReaderID")),
              (std::vector<qint64>{14, 13}))
        << "an added right keeps 4, one in step goes to 3";

    ASSERT_EQ(server.HolidayScheduleDel(holiday.HolidayID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT OpenHSchedule FROM Door WHERE Ordinal = 0")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE HolidayID = 0")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT ArmHSchedule FROM Controller")), 0);

    // Both fallback targets are refused, as is holiday schedule 0 below; deleting one would leave
    // repointed users without a row.
    for (int builtIn : {0, 1})
        EXPECT_EQ(server.WeekScheduleDel(builtIn), ServiceError::InvalidFields) << "week " << builtIn;
    EXPECT_EQ(server.HolidayScheduleDel(0), ServiceError::InvalidFields);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WeekSchedule WHERE WeekID < 2")), 2);
}

TEST_F(ScheduleUsers, FailedDeleteChangesNothing)
{
    // RAISE(ABORT) undoes just the failing DELETE statement in SQLite. Repoints and marks written
    // earlier in the same transaction disappear only if the server rolls it back, which the checks
    // below depend on.
    Exec(QStringLiteral("CREATE TRIGGER KeepWeeks BEFORE DELETE ON WeekSchedule BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_LT(server.WeekScheduleDel(week.WeekID), 0);
    // One door is expected, because door 0 alone opens by this week; door 1 has it in
    // SwitchSchedule.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Door WHERE OpenSchedule = ?"), {week.WeekID}), 1);
    EXPECT_EQ(DoorMarks(), (std::vector<qint64>{0, 0}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ArmSchedule FROM Controller")), week.WeekID);
}

} // namespace
} // namespace access_test
