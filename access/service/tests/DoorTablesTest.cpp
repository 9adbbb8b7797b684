// After a download the doors hold what the database says (week and holiday tables, groups, card
// records with their validity, door times) and decide cards from it as a controller does; a card
// of a departed holder or a lost card is refused at the door once the change was downloaded.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "access/service/ServiceCards.h"
#include "tools/ctrlsim/controller/SimAccess.h"
#include "tools/ctrlsim/controller/SimDump.h"

#include <QDateTime>

namespace access_test::door_tables {
namespace {

constexpr quint32 kTypeVN630 = 0x10244; // D family, TCP, 4 doors of one reader
constexpr qint64 kUnknownCard = 0x99999;

// Packs a number from 0 to 99 into one byte, tens in the high half: 45 gives 4 * 16 + 5 = 0x45.
uint8_t Bcd(int value) { return uint8_t(value / 10 * 16 + value % 10); }

struct Family {
    const char* model;
    quint32 type;
};

class DoorTables : public ServiceDatabase, public ::testing::WithParamInterface<Family> {
protected:
    // The order matters: adding the controller creates the readers whose IDs the right needs, and
    // the week and holiday tables must have their IDs before the right refers to them.
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
        endpoint = sim.AddTcpEndpoint();
        AddSimulated(sim, endpoint, GetParam().model);
        record = TcpController(QString::fromLatin1(GetParam().model), sim.Port(endpoint), 1, GetParam().type, 4);
        ASSERT_EQ(server.CtrlAdd(record), 0);
        readers = Ints(QStringLiteral("SELECT ReaderID FROM Reader WHERE DoorID IN (SELECT DoorID FROM Door WHERE "
                                      "CtrlID = ?) ORDER BY Ordinal"),
                       {record.CtrlID});
        ASSERT_EQ(readers.size(), 4u);

        // Office hours every day, a feast on 25 December, and a group that may use the first reader.
        week.WeekName = QStringLiteral("Office hours");
        for (int day = 0; day < 7; ++day) {
            // Each day takes six values, start and end of three segments, with Sunday as day 0. A
            // time is minute * 256 + hour: 8 is 8:00, and 30 * 256 + 17 = 7697 is 17:30.
            week.Times[6 * day] = 8;
            week.Times[6 * day + 1] = 30 * 256 + 17;
        }
        week.Times[6 * 6 + 2] = 12; // Saturday, a second segment 12:00-13:45
        week.Times[6 * 6 + 3] = 45 * 256 + 13;
        ASSERT_EQ(server.WeekScheduleAdd(week), 0);
        holidays.HolidayName = QStringLiteral("Feasts");
        // 0xFFFF marks an unused date. A used one is day * 256 + month, so 25 December is 25 * 256
        // + 12 = 6412.
        std::fill(std::begin(holidays.Dates), std::end(holidays.Dates), 0xFFFF);
        holidays.Dates[0] = 25 * 256 + 12;
        ASSERT_EQ(server.HolidayScheduleAdd(holidays), 0);
        // The right names no group: it is handed over between EmployeesInitReader and
        // EmployeesAdd, and the add stores it with the new group.
        ASSERT_EQ(server.EmployeesInitReader(-1), 0);
        CEmployeesReaderData right;
        right.ReaderID = int(readers[0]);
        right.WeekID = week.WeekID;
        right.HolidayID = holidays.HolidayID;
        ASSERT_EQ(server.EmployeesAddReader(right), 0);
        group.EmployeesName = QStringLiteral("Staff");
        group.ChangeMask = GroupChange::Name | GroupChange::Rights;
        ASSERT_EQ(server.EmployeesAdd(group), 0);
    }

    // Returns the new employee's ID. The check inside is an EXPECT because ASSERT needs a function
    // returning void, so after a failure the test goes on. An invalid validUntil, the default,
    // means no expiry.
    int AddHolder(const QString& name, qint64 card, const QDateTime& validUntil = {})
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.EmployeesID = group.EmployeesID;
        e.CardNumber = card;
        if (validUntil.isValid()) {
            e.Flag = EmployeeFlag::Expires;
            e.ValidDate = validUntil;
        }
        EXPECT_EQ(server.EmployeeAdd(e), 0) << name.toStdString();
        return e.EmployeeID;
    }

    // A result of 0 is not enough: failures reported through the progress callback are gathered
    // too. The lambda captures nothing so that it can be passed as a plain function pointer; the
    // vector travels through context.
    void Download()
    {
        std::vector<int> failures;
        ASSERT_EQ(server.SmartDownload(
                      [](void* context, int code, const char16_t*, const char16_t*) {
                          if (IsProgressFailure(code))
                              static_cast<std::vector<int>*>(context)->push_back(code);
                          return 0;
                      },
                      &failures),
                  0);
        ASSERT_TRUE(failures.empty());
    }

    // The controller's clock set as the operator's Adjust Time does: Wednesday 16 December 2026.
    void SetClock(int hour, int minute)
    {
        // The fields run year, month, weekday, day, hour, minute, so 3 is Wednesday and 16 the day
        // of the month.
        ASSERT_EQ(server.AdjustCtrlTime(record, SystemTime{2026, 12, 3, 16, uint16_t(hour), uint16_t(minute), 0, 0}), 0);
    }

    // Presents the card at the simulated door, where the decision comes from the controller's own
    // tables and not from the database. Readers count from 1 here.
    bool Passes(qint64 card, int reader = 1)
    {
        const ctrlsim::CardDecision d = ctrlsim::PresentDecidedCard(sim, endpoint, 1, reader, quint64(card));
        return d.passed;
    }
    std::string Dump() { return ctrlsim::DumpController(record.CtrlName.toStdString(), sim.Controller(endpoint, 1)); }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    CControllerData record;
    CAcServer server;
    std::vector<qint64> readers;
    CWeekData week;
    CHolidayData holidays;
    CEmployeesData group;
};

TEST_P(DoorTables, TheDoorsHoldWhatTheDatabaseSaysAndDecideCardsFromIt)
{
    // The three holders cover no expiry, an expiry at 9:00 on the day the clock is set to 10:00,
    // and a later expiry with a card number above 32 bits.
    const int staff = AddHolder(QStringLiteral("Staff member"), 0x10001);
    const int ended = AddHolder(QStringLiteral("Ended visitor"), 0x10002, QDateTime({2026, 12, 16}, {9, 0}));
    const int visitor = AddHolder(QStringLiteral("Visitor"), 0x12'0001'0003ll, QDateTime({2027, 1, 1}, {10, 0}));
    Download();
    SetClock(10, 0);
    const ctrlsim::SimController held = sim.Controller(endpoint, 1);
    SCOPED_TRACE(Dump());

    // The week table in the device's order (Monday first), each segment as BCD hours and minutes.
    std::vector<uint8_t> weekBytes;
    for (int deviceDay = 0; deviceDay < 7; ++deviceDay) {
        // The device starts the week on Monday and the database on Sunday: device day 0 reads day
        // 1, and device day 6 reads (6 + 1) % 7 = 0.
        const int day = (deviceDay + 1) % 7;
        for (int segment = 0; segment < 3; ++segment) {
            const int start = Int(QStringLiteral("SELECT W%1Seg%2 FROM WeekSchedule WHERE WeekID = ?").arg(day).arg(segment + 1),
                                  {week.WeekID});
            // One column holds both ends, the start in the low 16 bits. 8:00-17:30 is 0x1E110008:
            // from is 0x0008, to is 0x1E11, giving the bytes 08 00 17 30. Equal ends mean an
            // unused segment, which the device holds as four bytes of 0xFF.
            const int from = start & 0xFFFF, to = (start >> 16) & 0xFFFF;
            if (from == to)
                weekBytes.insert(weekBytes.end(), 4, 0xFF);
            else
                weekBytes.insert(weekBytes.end(), {Bcd(from & 0xFF), Bcd(from >> 8), Bcd(to & 0xFF), Bcd(to >> 8)});
        }
    }
    ASSERT_TRUE(held.weekTables.count(week.WeekID));
    EXPECT_EQ(held.weekTables.at(week.WeekID), weekBytes);
    ASSERT_TRUE(held.holidayTables.count(holidays.HolidayID));
    // Two bytes a date, month before day, unused ones 0xFF. The stored 6412 is 0x190C, so the
    // table starts with 0x12 0x25.
    std::vector<uint8_t> feasts(64, 0xFF);
    const qint64 firstDates = Int(QStringLiteral("SELECT Date1 FROM HolidaySchedule WHERE HolidayID = ?"), {holidays.HolidayID});
    feasts[0] = Bcd(int(firstDates & 0xFF));
    feasts[1] = Bcd(int((firstDates >> 8) & 0xFF));
    EXPECT_EQ(held.holidayTables.at(holidays.HolidayID), feasts);

    ASSERT_TRUE(held.groups.count(group.EmployeesID));
    const ctrlsim::SimGroup& g = held.groups.at(group.EmployeesID);
    EXPECT_EQ(g.rights, 0x10) << "the first reader only";
    EXPECT_EQ(g.weekTables[0], week.WeekID);
    EXPECT_EQ(g.holidayTables[0], holidays.HolidayID);

    // Each holder's card record: his card, his group, and his validity end where it is in force.
    for (int id : {staff, ended, visitor}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(held.cards.count(uint32_t(id)));
        const ctrlsim::SimCard& card = held.cards.at(uint32_t(id));
        const auto fields = ctrlsim::ReadCardFields(held, card);
        ASSERT_TRUE(fields.has_value());
        // The mask drops the sign extension if CardLow reads as negative. For the visitor, 0x12 *
        // 4294967296 + 0x00010003 gives back 0x1200010003.
        EXPECT_EQ(qint64(card.card), Int(QStringLiteral("SELECT CardHigh * 4294967296 + (CardLow & 4294967295) FROM Card "
                                                         "WHERE EmployeeID = ?"),
                                           {id}));
        EXPECT_EQ(fields->group, group.EmployeesID);
        const bool expires = Int(QStringLiteral("SELECT Flag FROM Employee WHERE EmployeeID = ?"), {id}) & EmployeeFlag::Expires;
        EXPECT_EQ(fields->expires, expires);
        if (expires) {
            CDataBase q = Fresh();
            ASSERT_GE(q.Query(QStringLiteral("SELECT ValidDate FROM Employee WHERE EmployeeID = ?"), {id}), 0);
            ASSERT_TRUE(q.HasData());
            const QDateTime until = q.GetField(0).toDateTime();
            ASSERT_TRUE(until.isValid()) << q.GetField(0).toString().toStdString();
            // Only the hour is compared, with the minutes taken as 0, which fits because both
            // validity ends lie on a full hour.
            EXPECT_EQ(QDateTime(QDate(fields->validYear, fields->validMonth, fields->validDay), QTime(fields->validHour, 0)),
                      until);
        }
    }
    // Door times.
    CDataBase doors = Fresh();
    for (int r = doors.Query(QStringLiteral("SELECT Ordinal, LockDelay, LockRelay FROM Door WHERE CtrlID = ?"), {record.CtrlID});
         r >= 0 && doors.HasData(); r = doors.MoveNext()) {
        const ctrlsim::SimDoor& door = held.doors[doors.GetField(0).toInt()];
        EXPECT_EQ(door.lockDelay, doors.GetField(1).toInt());
        // The database has the relay's number, the door a bit mask: relay 2 would be 1 << 2 = 4.
        EXPECT_EQ(door.lockRelayMask, 1 << doors.GetField(2).toInt());
    }

    // The doors decide from what they hold.
    EXPECT_TRUE(Passes(0x10001));
    EXPECT_FALSE(Passes(0x10001, 2)) << "a reader the group may not use";
    EXPECT_FALSE(Passes(0x10002)) << "a validity that ended at 9:00";
    EXPECT_TRUE(Passes(0x12'0001'0003ll));
    EXPECT_FALSE(Passes(kUnknownCard));
    SetClock(18, 0);
    EXPECT_FALSE(Passes(0x10001)) << "after office hours";
    // Friday 25 December at 10:00 lies within office hours, so only the holiday table can refuse
    // the card.
    ASSERT_EQ(server.AdjustCtrlTime(record, SystemTime{2026, 12, 5, 25, 10, 0, 0, 0}), 0);
    EXPECT_FALSE(Passes(0x10001)) << "on a feast";
}

TEST_P(DoorTables, ACardOfADepartedHolderOrALostCardIsRefusedAtTheDoor)
{
    const int leaving = AddHolder(QStringLiteral("Leaving"), 0x20001);
    AddHolder(QStringLiteral("Losing"), 0x20002);
    AddHolder(QStringLiteral("Staying"), 0x20003);
    Download();
    SetClock(10, 0);
    // Both cards must pass first, otherwise the refusals below would prove nothing about the
    // second download.
    ASSERT_TRUE(Passes(0x20001));
    ASSERT_TRUE(Passes(0x20002));

    ASSERT_GE(server.EmployeeLeft(leaving), 0);
    ASSERT_GE(server.CardSetLost(0x20002), 0);
    Download();
    SCOPED_TRACE(Dump());
    EXPECT_FALSE(Passes(0x20001)) << "the holder left";
    EXPECT_FALSE(Passes(0x20002)) << "the card was reported lost";
    EXPECT_TRUE(Passes(0x20003));
}

INSTANTIATE_TEST_SUITE_P(Families, DoorTables, ::testing::Values(Family{"QN-630", kTypeQN630}, Family{"VN-630", kTypeVN630}),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // so the model name with its hyphen cannot be used.
                             return info.param.model[0] == 'Q' ? std::string("M") : std::string("D");
                         });

} // namespace
} // namespace access_test::door_tables
