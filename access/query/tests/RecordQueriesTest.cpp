// The card, controller, door, employee, pass and operator-log queries on a small fixture
// database: each query's rows and cells, its filters, and counts that agree with its pages.
#include "access/query/PassQueries.h"
#include "access/query/tests/QueryTestSupport.h"

#include "controller/ControllerFactory.h"

#include "core/db/DbDate.h"

using query_test::RunPage;

namespace {

// Shared by all cards, so the expected cell "2026-03-02 08:30:05 0000AB12" is fixed whatever the
// day of the run.
const QDateTime kAdded(QDate(2026, 3, 2), QTime(8, 30, 5));

// Two controllers with doors and readers, three employees in two access groups, their cards.
class RecordQueriesTest : public query_test::QueryDatabase {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it must be checked
    // here before inserting into a database that may not be ready.
    void SetUp() override
    {
        QueryDatabase::SetUp();
        if (HasFatalFailure())
            return;
        Exec("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (5, 'Staff'), (6, 'Guests')");
        Exec("INSERT INTO WeekSchedule (WeekID, WeekName) VALUES (7, 'Office hours')");
        // West claims four doors here but gets no Door rows, which shows that the door-count
        // filter reads DoorNum and does not count doors.
        Exec("INSERT INTO Controller (CtrlID, CtrlName, CtrlType, DoorNum, CommMode, CommData1, CommString, CommAddress)"
             " VALUES (1, 'North', 0, 2, 0, 0, '', 1), (2, 'South', 0, 1, 1, 0, '10.0.0.9', 2),"
             " (3, 'West', 0, 4, 1, 0, '10.0.0.5', 3)");
        // Only North gets an alarm row, so the relay cell can be tested both with a name and
        // without one.
        Exec("INSERT INTO Alarm (CtrlID, NameOut1, NameOut2) VALUES (1, 'Relay A', 'Relay B')");
        // LockRelay counts from 0: Main's 1 selects NameOut2, "Relay B", and Side's 0 selects
        // NameOut1, "Relay A". Schedules 0 and 1 show fixed texts; 7 is looked up in WeekSchedule
        // and shows "Office hours".
        Exec("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName, ReaderNum, LockRelay, OpenSchedule, SwitchType,"
             " SwitchSchedule, SensorType, LockDelay, OpenTimeout) VALUES"
             " (1, 1, 0, 'Main', 2, 1, 1, 0, 7, 1, 3, 10), (2, 1, 1, 'Side', 1, 0, 7, 1, 0, 0, 5, 0),"
             " (3, 2, 0, 'Gate', 1, 0, 0, 0, 1, 0, 3, 0)");
        Exec("INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) VALUES"
             " (1, 1, 0, 'Main in'), (2, 1, 1, 'Main out'), (3, 2, 2, 'Side in'), (4, 3, 0, 'Gate in')");
        // Staff pass both readers of Main and Side; guests pass Gate, and Main only until the
        // deletion of that right reaches the controller.
        Exec("INSERT INTO EmployeesReader (EmployeesID, ReaderID, ModifyFlag) VALUES"
             " (5, 1, 0), (5, 2, 0), (5, 3, 1), (6, 4, 0), (6, 1, 2)");
        // Ann and Cleo share the code A1, so a search by code must find two people. Cleo also
        // lacks a department, a birthday and a card, which exercises the empty cells and the age
        // condition.
        Exec("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID, Gender, Birthday, EmployeesID, Flag,"
             " ValidDate, ExtInfo2, ModifyFlag) VALUES"
             " (1, 'Ann', 'A1', 10, 1, '1990-05-01 00:00:00', 5, 9, '2027-01-31 18:00:00', 'Blue', 0),"
             " (2, 'Bob', 'B1', 11, 0, '1960-01-01 00:00:00', 6, 2, '2000-01-01 01:00:00', '', 2),"
             " (3, 'Cleo', 'A1', NULL, 1, NULL, 5, 0, '2000-01-01 01:00:00', 'Light blue', 0)");
        // Ann has two cards, one above 2^31 in its low word; two cards belong to nobody.
        AddCard(0x80000005ull, 1, 0);
        // This is 2949441, with 45 in the high 16 bits and 321 in the low 16 bits; card format 1
        // shows it as "045 00321".
        AddCard(45 * 65536 + 321, 1, 0);
        AddCard(600, 2, 0);
        AddCard(700, 0, 0);
        AddCard(800, 0, 1);
    }
    // Employee 0 is stored as NULL, meaning that the card has no owner. CardKeyValues must yield
    // the values for CardLow and CardHigh, in that order, because the other four are appended
    // behind them.
    void AddCard(quint64 card, int employee, int state)
    {
        Exec("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddTime, AddNum) VALUES (?, ?, ?, ?, ?, ?)",
             CardKeyValues(card) + QVariantList{employee ? QVariant(employee) : QVariant(), state, DbDateText(kAdded), 0xAB12});
    }
};

TEST_F(RecordQueriesTest, CardsAreListedInNumberOrderAndFiltered)
{
    const auto cards = [](const CardQueryFilter& filter, int cardFormat = 0) {
        return RunPage(CardQuery(filter), [cardFormat](CDataBase& db) { return CardRowCells(db, cardFormat); });
    };
    const auto all = cards({});
    // Read as a signed 32-bit number, 0x80000005 would be negative and come first; as unsigned it
    // is 2147483653 and comes last.
    EXPECT_EQ(all.Column(1), (QStringList{"600", "700", "800", "2949441", "2147483653"}))
        << "the low word sorts as an unsigned number";
    // The first cell is the row's number in the list, so the record's own cells start at index 1.
    // The last cell joins the time added with AddNum as eight hex digits.
    EXPECT_EQ(all.rows[0], (QStringList{"1", "600", "Bob", "B1", LangText(1, 0xD0000011, 12), "2026-03-02 08:30:05 0000AB12"}));
    EXPECT_EQ(all.rows[2].mid(2, 3), (QStringList{"", "", LangText(1, 0xD0000011, 14)}));
    EXPECT_EQ(cards({}, 1).rows[3][1], "045 00321");

    struct Case {
        const char* name;
        CardQueryFilter filter;
        QStringList numbers;
    };
    // The third field selects by state: 1 wants an owner, 2 no owner and CardState 0, 3 no owner
    // and CardState 1, while 0 leaves it open. "o" finds Bob's card alone, because Cleo's name
    // matches too but she holds no card.
    const Case cases[] = {
        {"issued", {card_number::kNoCard, {}, 1, false}, {"600", "2949441", "2147483653"}},
        {"unissued, usable", {card_number::kNoCard, {}, 2, false}, {"700"}},
        {"unissued, not usable", {card_number::kNoCard, {}, 3, false}, {"800"}},
        {"a number with its high low-word bit", {0x80000005ull, {}, 0, false}, {"2147483653"}},
        {"name exact", {card_number::kNoCard, "Ann", 0, false}, {"2949441", "2147483653"}},
        {"name contains", {card_number::kNoCard, "o", 0, true}, {"600"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cards(c.filter).Column(1), c.numbers) << c.name;
}

TEST_F(RecordQueriesTest, ControllersByLinkNameTypeAndDoors)
{
    const auto names = [](const ControllerQueryFilter& filter) {
        return RunPage(ControllerQuery(filter), ControllerRowCells).Column(1);
    };
    const auto all = RunPage(ControllerQuery({}), ControllerRowCells);
    // Serial ports are stored from 0 and shown from 1: North's CommData1 of 0 reads as port 1, and
    // the filter below also asks for port 1.
    EXPECT_EQ(all.rows[0], (QStringList{"1", "North", LangText(0, 0, 10) + " 1", "1", GetCtrlTypeName(0), "2"}));
    EXPECT_EQ(all.rows[1][2], "10.0.0.9");
    struct Case {
        const char* name;
        ControllerQueryFilter filter;
        QStringList names;
    };
    const Case cases[] = {
        {"serial port 1", {{1, {}}, {}, 0, 0, false}, {"North"}},
        {"serial port 2", {{2, {}}, {}, 0, 0, false}, {}},
        {"a TCP address by its text", {{21, "10.0.0.5"}, {}, 0, 0, false}, {"West"}},
        {"name exact", {{}, "South", 0, 0, false}, {"South"}},
        {"name contains", {{}, "th", 0, 0, true}, {"North", "South"}},
        {"door count", {{}, {}, 0, 4, false}, {"West"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.filter), c.names) << c.name;
}

TEST_F(RecordQueriesTest, DoorsShowTheirRelayAndSchedules)
{
    const auto doors = RunPage(DoorQuery({}), DoorRowCells);
    // Stops the test here if rows are missing, since the lines below index the list directly.
    ASSERT_EQ(doors.rows.size(), 3);
    EXPECT_EQ(doors.rows[0], (QStringList{"1", "Main", "North", "Relay B", LangText(1, 0xD0000005, 4), LangText(0, 0, 12), "Office hours",
                                          LangText(0, 0, 13), "10", "3", "2"}));
    EXPECT_EQ(doors.rows[1].mid(1, 6),
              (QStringList{"Side", "North", "Relay A", "Office hours", LangText(0, 0, 13), LangText(1, 0xD0000005, 3)}));
    EXPECT_EQ(doors.rows[2].mid(1, 4), (QStringList{"Gate", "South", "", LangText(1, 0xD0000005, 3)}))
        << "a controller without an alarm row names no relay";

    const auto names = [](const DoorQueryFilter& filter) { return RunPage(DoorQuery(filter), DoorRowCells).Column(1); };
    // A door is found through its controller's link: the address belongs to South, whose one door
    // is Gate.
    EXPECT_EQ(names({{21, "10.0.0.9"}, {}, {}, false}), QStringList{"Gate"});
    EXPECT_EQ(names({{}, "i", {}, true}), (QStringList{"Main", "Side"}));
    EXPECT_EQ(names({{}, {}, "North", false}), (QStringList{"Main", "Side"}));
}

TEST_F(RecordQueriesTest, EmployeesOncePerCardWithTheirCells)
{
    EmployeeQueryFilter everybody;
    // Ages are counted from this year, not from the clock, so Ann (1990) stays 36 and Bob (1960)
    // stays 66.
    everybody.currentYear = 2026;
    const auto all = RunPage(EmployeeQuery(everybody), [](CDataBase& db) { return EmployeeRowCells(db, 0); });
    EXPECT_EQ(all.Column(1), (QStringList{"Ann", "Ann", "Bob"})) << "one row per card; no birthday, no match";
    const QString yes = LangText(0, 0, 5), no = LangText(0, 0, 4);
    // Flag 9 gives yes and no in the two cells after the group, and Bob's Flag 2 gives no and yes.
    // The valid date is cut to the hour and the birthday to the day. ExtInfo2 lands in the second
    // of the last nine cells' final three, "Blue".
    EXPECT_EQ(all.rows[0], (QStringList{"1", "Ann", "A1", LangText(1, 0xD0000015, 25), "Sales", "2949441", "Staff", yes,
                                        no, "2027-01-31 18", LangText(0, 0, 15), "1990-05-01", "", "", "", "", "", "",
                                        "Blue", "", ""}));
    // Bob's ValidDate of 2000-01-01 01:00:00 shows as a fixed text in place of a date.
    EXPECT_EQ(all.rows[2].mid(3, 7), (QStringList{LangText(1, 0xD0000015, 26), "Works", "600", "Guests", no, yes,
                                                  LangText(1, 0xD0000020, 22)}));

    struct Case {
        const char* name;
        std::function<void(EmployeeQueryFilter&)> set;
        QStringList names;
    };
    // The first case gives the ends in reverse, 66 to 36, and still finds both people at the
    // limits. Cleo appears nowhere, even where her group or "Light blue" would match, because she
    // has no birthday. Gender option 1 finds the stored Gender 0, so options lie one above the
    // column's values. The card case returns one of Ann's two rows, since it filters rows by card
    // and not by person.
    const Case cases[] = {
        {"age range, both ends counted", [](EmployeeQueryFilter& f) { f.ageFrom = 66; f.ageTo = 36; }, {"Ann", "Ann", "Bob"}},
        {"age range", [](EmployeeQueryFilter& f) { f.ageFrom = 37; }, {"Bob"}},
        {"name exact", [](EmployeeQueryFilter& f) { f.name = "Bob"; }, {"Bob"}},
        {"code contains", [](EmployeeQueryFilter& f) { f.code = "1"; f.fuzzy = true; }, {"Ann", "Ann", "Bob"}},
        {"present", [](EmployeeQueryFilter& f) { f.status = 0; }, {"Ann", "Ann"}},
        {"left", [](EmployeeQueryFilter& f) { f.status = 1; }, {"Bob"}},
        {"extra field exact", [](EmployeeQueryFilter& f) { f.extra[1] = "Blue"; }, {"Ann", "Ann"}},
        {"extra field contains", [](EmployeeQueryFilter& f) { f.extra[1] = "lu"; f.fuzzy = true; }, {"Ann", "Ann"}},
        {"card", [](EmployeeQueryFilter& f) { f.card = 0x80000005ull; }, {"Ann"}},
        {"department", [](EmployeeQueryFilter& f) { f.departmentId = 11; }, {"Bob"}},
        {"access group", [](EmployeeQueryFilter& f) { f.groupId = 5; }, {"Ann", "Ann"}},
        {"gender", [](EmployeeQueryFilter& f) { f.genderOption = 1; }, {"Bob"}},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so one case's settings do not leak into the next.
        EmployeeQueryFilter filter = everybody;
        c.set(filter);
        EXPECT_EQ(RunPage(EmployeeQuery(filter), [](CDataBase& db) { return EmployeeRowCells(db, 0); }).Column(1), c.names)
            << c.name;
    }
}

// With the default page size everything fits on one page, so RunPage itself also compares the
// total with the number of rows listed.
TEST_F(RecordQueriesTest, WhoPassesWhereCountsWhatItLists)
{
    const auto doorsOf = [](const EmployeePassQueryFilter& filter) {
        QStringList doors;
        for (const QStringList& row : RunPage(EmployeePassQuery(filter), EmployeePassRowCells).rows)
            doors << row[1] + "@" + row[3];
        return doors;
    };
    // Ann's group has rights on three readers, two of them at Main, which must collapse into two
    // doors.
    EXPECT_EQ(doorsOf({"Ann", {}, false}), (QStringList{"Ann@Main", "Ann@Side"})) << "each door once, not per reader";
    EXPECT_EQ(doorsOf({"Bob", {}, false}), QStringList{"Bob@Gate"}) << "a right marked for deletion no longer counts";
    // Rows are grouped by door first and ordered by employee within a door.
    EXPECT_EQ(doorsOf({{}, "A1", false}), (QStringList{"Ann@Main", "Cleo@Main", "Ann@Side", "Cleo@Side"}));
    EXPECT_EQ(doorsOf({"b", {}, true}), QStringList{"Bob@Gate"});
    const auto row = RunPage(EmployeePassQuery({"Ann", {}, false}), EmployeePassRowCells).rows.first();
    EXPECT_EQ(row.mid(1, 4), (QStringList{"Ann", "A1", "Main", "North"}));
    EXPECT_EQ(row.size(), 13);
    // An empty filter is refused, while a code without a name is enough.
    EXPECT_EQ(CheckEmployeePass({}), QueryError::NoEmployeeGiven);
    EXPECT_EQ(CheckEmployeePass({{}, "A1", false}), 0);

    // Bob is listed at Main although his group's right there carries ModifyFlag 2, which the query
    // by employee leaves out. Cleo is listed without a card.
    const auto main = RunPage(DoorPassQuery(1), [](CDataBase& db) { return DoorPassRowCells(db, 0); });
    EXPECT_EQ(main.Column(1), (QStringList{"Ann", "Ann", "Bob", "Cleo"}))
        << "each employee and card once, however many of the door's readers his group has";
    EXPECT_EQ(main.rows[0].size(), 20);
    // Department and card sit at indexes 3 and 4 here but at 4 and 5 in the employee list, so
    // column numbers cannot be carried over.
    EXPECT_EQ(main.rows[0][3], "Sales") << "no status cell";
    EXPECT_EQ(CheckDoorPass(0), QueryError::NoDoorChosen);
    // Pages of two: the count is the number of rows listed, and every row comes once.
    QStringList paged;
    // Pages count from 1 here. Four rows exceed the page size of 2, so RunPage skips its own
    // comparison and the total is checked explicitly.
    for (int page = 1; page <= 2; ++page) {
        const auto sink = RunPage(DoorPassQuery(1), [](CDataBase& db) { return DoorPassRowCells(db, 0); }, page, 2);
        EXPECT_EQ(sink.info.total, 4);
        EXPECT_EQ(sink.info.pages, 2);
        paged << sink.Column(4);
    }
    // Ann's two cards come in number order, so the rows have a fixed sequence and none is repeated
    // or lost between pages.
    EXPECT_EQ(paged, (QStringList{"2949441", "2147483653", "600", ""}));
}

TEST_F(RecordQueriesTest, TheLogListsTheNewestFirst)
{
    // The table name is quoted because USER is a reserved word in SQL.
    Exec("INSERT INTO \"User\" (UserID, UserName) VALUES (21, 'warden'), (22, 'clerk')");
    const QDate day(2026, 3, 2);
    const auto log = [&](QVariant user, QTime time, const char* text) {
        Exec("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (?, ?, ?)",
             {user, DbDateText(QDateTime(day, time)), QString::fromLatin1(text)});
    };
    log(21, QTime(8, 0), "signed in");
    log(22, QTime(9, 0), "added a card");
    log(QVariant(), QTime(10, 0), "by a deleted operator");
    // Ties with the entry before it at 10:00:00 and is expected first, so insertion order must
    // decide between equal times.
    log(21, QTime(10, 0), "same second, written later");
    LogQueryFilter filter{0, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59))};
    const auto all = RunPage(LogQuery(filter), LogRowCells);
    EXPECT_EQ(all.Column(3), (QStringList{"same second, written later", "by a deleted operator", "added a card", "signed in"}));
    // An entry without a user keeps its row and shows an empty name; an inner join to the user
    // table would drop it.
    EXPECT_EQ(all.rows[1], (QStringList{"2", "2026-03-02 10:00:00", "", "by a deleted operator"}));
    filter.userId = 21;
    EXPECT_EQ(RunPage(LogQuery(filter), LogRowCells).Column(3), (QStringList{"same second, written later", "signed in"}));
    // The user filter is still set, so moving the end to 09:59 removes the warden's 10:00 entry
    // and leaves the one from 08:00.
    filter.to = QDateTime(day, QTime(9, 59));
    EXPECT_EQ(RunPage(LogQuery(filter), LogRowCells).Column(3), QStringList{"signed in"});
}

} // namespace
