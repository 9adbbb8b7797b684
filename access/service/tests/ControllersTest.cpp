// Controllers: the rows a controller gets, validation, change marks, rebuild and delete, the
// listing, and the one-shot commands against the simulator over loopback TCP and a pty bus.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/ControllerRules.h"
#include "controller/ControllerFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace access_test {
namespace {

using Controllers = ServiceDatabase;

// Adds two controllers that take the two paths of the setup: one with fewer doors than its type
// allows and one with all of them. The rows made for each are then read straight from the tables.
TEST_F(Controllers, AddedControllerGetsItsDoorsReadersAlarmRowAndGroupOneRights)
{
    CAcServer server;
    CControllerData c = SerialController(QStringLiteral("Lobby"), 1, kTypeQB610, 1);
    ASSERT_EQ(server.CtrlAdd(c), 0);
    EXPECT_EQ(c.CtrlID, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = 1")), 2) << "sent in full";

    // One door of a two-door type: one door with an In and an Out reader.
    EXPECT_EQ(Ints(QStringLiteral("SELECT Ordinal FROM Door WHERE CtrlID = 1")), std::vector<qint64>{0});
    // Doors are named by their number counted from 1, while Ordinal counts from 0.
    EXPECT_EQ(Text(QStringLiteral("SELECT DoorName FROM Door WHERE CtrlID = 1")), QStringLiteral("1"));
    EXPECT_EQ(Int(QStringLiteral("SELECT ReaderNum FROM Door WHERE CtrlID = 1")), 2);
    EXPECT_EQ(Ints(QStringLiteral("SELECT r.Ordinal FROM Reader r JOIN Door d ON d.DoorID = r.DoorID ORDER BY r.Ordinal")),
              (std::vector<qint64>{0, 1}));
    EXPECT_EQ(Ints(QStringLiteral("SELECT AuthMode FROM Reader")), (std::vector<qint64>{66, 66}));
    // Packs three columns into one number: group 1, week 0 and holiday schedule 0 give 1 * 1000 +
    // 0 * 100 + 0 = 1000. One entry for each of the two readers.
    EXPECT_EQ(Ints(QStringLiteral("SELECT EmployeesID * 1000 + WeekID * 100 + HolidayID FROM EmployeesReader "
                                  "ORDER BY ReaderID")),
              (std::vector<qint64>{1000, 1000}))
        << "group 1 with week 0 and holiday schedule 0 on every reader";

    // The expected links are taken from the type's own table, so the test follows that table and
    // does not repeat its values.
    _tagCtrlTypeInfo type{};
    GetControllerTypeInfo(kTypeQB610, type, 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT NameIn3 FROM Alarm WHERE CtrlID = 1")), QStringLiteral("Input 3"));
    EXPECT_EQ(Text(QStringLiteral("SELECT NameOut8 FROM Alarm WHERE CtrlID = 1")), QStringLiteral("Output 8"));
    EXPECT_EQ(Text(QStringLiteral("SELECT NameOutEx4 FROM Alarm WHERE CtrlID = 1")), QStringLiteral("Extended output 4"));
    // With fewer doors than the type has, the links come from outInOther. Columns count from 1 and
    // the array from 0, so OutIn5 is element 4.
    EXPECT_EQ(Int(QStringLiteral("SELECT OutIn5 FROM Alarm WHERE CtrlID = 1")), type.outInOther[4]);

    // The full door count: one reader per door, the full link table, running reader ordinals.
    CControllerData second = TcpController(QStringLiteral("Garage"), 5005, 1, kTypeQN630, 4);
    ASSERT_EQ(server.CtrlAdd(second), 0);
    EXPECT_EQ(second.CtrlID, 2);
    // Each door has a single reader here, and the ordinals run on through the doors as 0 to 3;
    // they do not start again at each door.
    EXPECT_EQ(Ints(QStringLiteral("SELECT r.Ordinal FROM Reader r JOIN Door d ON d.DoorID = r.DoorID WHERE d.CtrlID = 2 "
                                  "ORDER BY d.Ordinal")),
              (std::vector<qint64>{0, 1, 2, 3}));
    // The lock relay is twice the door's ordinal.
    EXPECT_EQ(Ints(QStringLiteral("SELECT LockRelay FROM Door WHERE CtrlID = 2 ORDER BY Ordinal")),
              (std::vector<qint64>{0, 2, 4, 6}));
    // Fills type again for the second controller, whose links are compared with outInFull because
    // all its doors are in use.
    GetControllerTypeInfo(kTypeQN630, type, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT OutIn8 FROM Alarm WHERE CtrlID = 2")), type.outInFull[7]);
    // Two readers of the first controller and four of the second, each with its entry for group 1.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE EmployeesID = 1")), 6);
}

TEST_F(Controllers, ValidationMasks)
{
    CAcServer server;
    // The stored name, port and bus address that the TCP cases below collide with; the serial
    // controller after it does the same for the bus case.
    CControllerData first = TcpController(QStringLiteral("Main gate"), 5005, 1);
    ASSERT_EQ(server.CtrlAdd(first), 0);
    CControllerData bus = SerialController(QStringLiteral("Bus"), 3);
    ASSERT_EQ(server.CtrlAdd(bus), 0);

    struct Case {
        const char* name;
        CControllerData record;
        quint32 flags;
    };
    // Both texts hold only spaces, which count as empty.
    CControllerData emptyBoth = TcpController(QStringLiteral("  "), 5006);
    emptyBoth.CommString = QStringLiteral(" ");
    // The flags are compared exactly, so a case also fails if an extra bit is set. Two mistakes in
    // one record must both be reported, not just the first found.
    const Case cases[] = {
        {"empty name", TcpController(QStringLiteral(" "), 5006), kCtrlErrEmptyName},
        {"empty name and IP text", emptyBoth, kCtrlErrEmptyName | kCtrlErrEmptyIpAddress},
        {"duplicate name, any case", TcpController(QStringLiteral("MAIN GATE"), 5006), kCtrlErrDuplicateName},
        {"duplicate TCP address", TcpController(QStringLiteral("Other"), 5005, 1), kCtrlErrDuplicateAddress},
        {"duplicate name and address", TcpController(QStringLiteral("Main gate"), 5005, 1),
         kCtrlErrDuplicateName | kCtrlErrDuplicateAddress},
        {"duplicate bus address", SerialController(QStringLiteral("Bus 2"), 3), kCtrlErrDuplicateAddress},
    };
    for (const Case& c : cases) {
        // CtrlAdd writes into the record it is given, and the cases are const, so each attempt
        // works on a copy.
        CControllerData record = c.record;
        // A stale bit from before the call: it has to be gone afterwards, which shows that the
        // flags are replaced and not added to.
        record.ErrorFlags = 0x8000;
        EXPECT_EQ(server.CtrlAdd(record), ServiceError::InvalidFields) << c.name;
        EXPECT_EQ(record.ErrorFlags, c.flags) << c.name;
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Controller")), 2) << "nothing added";

    // Another port, another bus address, a quote in the name: all accepted.
    const CControllerData accepted[] = {TcpController(QStringLiteral("Main gate's twin"), 5006, 1),
                                        SerialController(QStringLiteral("Bus 2"), 4)};
    // Takes each record by value because CtrlAdd changes it.
    for (CControllerData record : accepted)
        EXPECT_EQ(server.CtrlAdd(record), 0) << record.CtrlName.toStdString();
    // The quote comes back as typed, so it neither ended the SQL text nor was doubled.
    EXPECT_EQ(Text(QStringLiteral("SELECT CtrlName FROM Controller WHERE CtrlID = 3")), QStringLiteral("Main gate's twin"));

    // An update checks only what its change bits name: a rename alone skips the address check.
    Exec(QStringLiteral("UPDATE Controller SET CommData2 = 5005 WHERE CtrlID = 3"));
    // After the UPDATE above, controller 3 has the same port and bus address as the first one. The
    // record repeats that clash, and only the change mask decides whether it is noticed.
    CControllerData twin = TcpController(QStringLiteral("Renamed twin"), 5005, 1);
    twin.CtrlID = 3;
    twin.ChangeMask = CtrlChange::Name;
    EXPECT_EQ(server.CtrlUpdate(twin), 0);
    // The same record again, now naming the port as changed, so the address is checked and the
    // clash refused.
    twin.ChangeMask = CtrlChange::CommData2;
    EXPECT_EQ(server.CtrlUpdate(twin), ServiceError::InvalidFields);
    EXPECT_EQ(twin.ErrorFlags, kCtrlErrDuplicateAddress);
}

// The mark ends as the higher of the stored one and what the change needs: nothing for a rename or
// the alarm switch, 1 for parameters, 2 for a change of the link.
TEST_F(Controllers, UpdateRaisesTheMarkAsFarAsTheChangeNeeds)
{
    CAcServer server;
    CControllerData c = TcpController(QStringLiteral("Door A"), 5005);
    ASSERT_EQ(server.CtrlAdd(c), 0);

    struct Case {
        const char* name;
        int before;
        quint32 changes;
        int after;
    };
    // The fourth case starts at 2 and changes only parameters, which need 1; lowering the mark
    // would lose a full download still due.
    const Case cases[] = {
        {"rename keeps 0", 0, CtrlChange::Name, 0},
        {"alarm switch keeps 0", 0, CtrlChange::AlarmCtrl, 0},
        {"parameters raise 0 to 1", 0, CtrlChange::Parameters, 1},
        {"parameters never lower 2", 2, CtrlChange::Parameters, 2},
        {"link change raises to 2", 1, CtrlChange::CommData2, 2},
    };
    for (const Case& k : cases) {
        // The starting mark is written directly, so no case depends on what the one before it
        // left.
        Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = ? WHERE CtrlID = ?"), {k.before, c.CtrlID});
        c.ChangeMask = k.changes;
        // The case name goes into a column that no change bit here mentions. Finding it in the row
        // below proves that the row was written even where the mark stays the same.
        c.LED = QString::fromLatin1(k.name);
        ASSERT_EQ(server.CtrlUpdate(c), 0) << k.name;
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), k.after) << k.name;
        EXPECT_EQ(Text(QStringLiteral("SELECT LED FROM Controller")), QString::fromLatin1(k.name)) << "row written";
    }
}

// A new type or door count replaces the controller's rows instead of editing them, and gives the
// new row the old id.
TEST_F(Controllers, TypeChangeRebuildsTheRowsUnderTheSameId)
{
    CAcServer server;
    CControllerData c = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN610, 2);
    ASSERT_EQ(server.CtrlAdd(c), 0);
    // A changed name in the alarm row, which must be lost, because the inputs of another type
    // start with default names.
    Exec(QStringLiteral("UPDATE Alarm SET NameIn1 = 'Renamed'"));
    // Records that point to the controller. They outlive the rebuild but end with a null
    // controller, even though the same id is in use again afterwards.
    Exec(QStringLiteral("INSERT INTO EventRecord (EventType, CtrlID, AriseTime) VALUES (1, ?, '2026-01-02 03:04:05')"),
         {c.CtrlID});
    Exec(QStringLiteral("INSERT INTO AlarmRecordRT (AlarmType, CtrlID, AriseTime) VALUES (1, ?, '2026-01-02 03:04:05')"),
         {c.CtrlID});

    c.CtrlType = kTypeQN630;
    c.DoorNum = 4;
    // Both bits are set because both values differ; the mask, not a comparison with the stored
    // row, tells the service what changed.
    c.ChangeMask = CtrlChange::Type | CtrlChange::DoorNum;
    ASSERT_EQ(server.CtrlUpdate(c), 0);
    EXPECT_EQ(c.CtrlID, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT CtrlType FROM Controller WHERE CtrlID = 1")), kTypeQN630);
    EXPECT_EQ(Ints(QStringLiteral("SELECT Ordinal FROM Door WHERE CtrlID = 1 ORDER BY Ordinal")),
              (std::vector<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(Text(QStringLiteral("SELECT NameIn1 FROM Alarm")), QStringLiteral("Input 1")) << "default names again";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Reader")), 4) << "the old readers are gone";
    // The group rights are made anew for the four new readers, and those for the old readers are
    // gone with them.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE EmployeesID = 1")), 4);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CtrlID IS NULL")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecordRT WHERE CtrlID IS NULL")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);
}

TEST_F(Controllers, FailedRebuildOrAddLeavesNothingHalfDone)
{
    CAcServer server;
    CControllerData c = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN610, 2);
    ASSERT_EQ(server.CtrlAdd(c), 0);
    // The door ids are kept, not just their count, so that doors deleted and made again under
    // other ids would be noticed.
    const std::vector<qint64> doors = Ints(QStringLiteral("SELECT DoorID FROM Door ORDER BY DoorID"));
    // Makes every insert of a reader fail. A reader refers to its door, so by then the doors have
    // been written and there is something to roll back.
    Exec(QStringLiteral("CREATE TRIGGER FailReader BEFORE INSERT ON Reader BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    c.DoorNum = 1;
    c.ChangeMask = CtrlChange::DoorNum;
    EXPECT_LT(server.CtrlUpdate(c), 0);
    // The rebuild had already begun when the trigger refused it; the old doors, the old door count
    // and both old readers must all be there again.
    EXPECT_EQ(Ints(QStringLiteral("SELECT DoorID FROM Door ORDER BY DoorID")), doors);
    EXPECT_EQ(Int(QStringLiteral("SELECT DoorNum FROM Controller WHERE CtrlID = 1")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Reader")), 2);

    CControllerData added = TcpController(QStringLiteral("Other"), 5006);
    EXPECT_LT(server.CtrlAdd(added), 0);
    // The caller's record must not keep the id of a row that was rolled back.
    EXPECT_EQ(added.CtrlID, -1);
    // The counts are those of the first controller alone: one row, one alarm row, two doors.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Controller")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Alarm")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Door")), 2);
}

// The records keep a null controller; the points on the maps go with it (the next controller may
// take its id and would show them as its own).
TEST_F(Controllers, DeleteKeepsTheRecordsWithoutAControllerAndTakesItsMapPoints)
{
    CAcServer server;
    CControllerData c = TcpController(QStringLiteral("Hall"), 5005);
    ASSERT_EQ(server.CtrlAdd(c), 0);
    Exec(QStringLiteral("INSERT INTO EventRecordRT (EventType, CtrlID, AriseTime) VALUES (1, 1, '2026-01-02 03:04:05')"));
    Exec(QStringLiteral("INSERT INTO Map (MapID, MapName) VALUES (1, 'Floor')"));
    // A point on the map that belongs to the controller; the map itself does not, and has to stay.
    Exec(QStringLiteral("INSERT INTO MapElement (MapID, CtrlID, AlarmSource, Type, RelPos) VALUES (1, 1, 0, 1, 0)"));
    ASSERT_EQ(server.CtrlDel(c.CtrlID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM MapElement")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Map")), 1);
    EXPECT_EQ(server.CtrlCount(), 0);
    // A count is never negative, so a sum of 0 means that each of the four tables is empty.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Door")) + Int(QStringLiteral("SELECT COUNT(*) FROM Reader"))
                  + Int(QStringLiteral("SELECT COUNT(*) FROM Alarm"))
                  + Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader")),
              0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT WHERE CtrlID IS NULL")), 1);
}

TEST_F(Controllers, ListFillsTheRecordAndStops)
{
    CAcServer server;
    CControllerData c = TcpController(QStringLiteral("Hall"), 5005);
    c.LED = QStringLiteral("Welcome");
    // The top bit is set, so the value does not fit a signed 32-bit number and has to come back
    // unchanged as an unsigned one.
    c.MonPltIP = 0xC0A80001;
    ASSERT_EQ(server.CtrlAdd(c), 0);
    CControllerData bus = SerialController(QStringLiteral("Bus"), 3);
    ASSERT_EQ(server.CtrlAdd(bus), 0);
    // Null columns have to be listed as the default address and port, not as 0.
    Exec(QStringLiteral("UPDATE Controller SET MonPltIP = NULL, MonPltPort = NULL WHERE CtrlID = 2"));

    std::vector<CControllerData> rows;
    auto collect = CollectInto<CControllerData>;
    ASSERT_GE(server.CtrlList(collect, &rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by id so that the checks below do not depend on the order of the listing.
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.CtrlID < b.CtrlID; });
    EXPECT_EQ(rows[0].CtrlName, QStringLiteral("Hall"));
    EXPECT_EQ(rows[0].CommData1, -1) << "TCP controllers carry no COM index";
    EXPECT_EQ(rows[0].CommString, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows[0].LED, QStringLiteral("Welcome"));
    EXPECT_EQ(rows[0].MonPltIP, 0xC0A80001u);
    EXPECT_EQ(rows[1].CommData1, int(kTestComIndex));
    EXPECT_EQ(rows[1].MonPltIP, kDefaultMonPltIP) << "a null platform address";
    EXPECT_EQ(rows[1].MonPltPort, kDefaultMonPltPort);

    // A callback's nonzero return value becomes the result of the listing, so a caller can end it
    // with a code of its own.
    EXPECT_EQ(server.CtrlList([](void*, CControllerData&) { return -9; }, nullptr), -9);
    std::atomic<int> stop = 1;
    // The flag is set before the call, and the listing reports Stopped and not a plain success.
    CAcServer stopped(&stop);
    EXPECT_EQ(stopped.CtrlList(collect, &rows), ServiceError::Stopped);
}

// The attendance build neither reads nor shows the access-only columns (LED, program card, alarm
// controller, arm schedules, monitor platform): its update leaves them as stored, and its rebuild
// (a new type or door count) brings them back with the row, as it does the fingerprint reader use
// of a fingerprint controller (which no page reads) in both builds.
TEST_F(Controllers, AttendanceFlavourLeavesTheAccessColumnsAlone)
{
    CDataService attendance(nullptr, ServiceFlavour::Attendance);
    CControllerData c = TcpController(QStringLiteral("Clock"), 5005);
    // Both values are outside what this build writes, so the stored row must show the column
    // defaults instead.
    c.ArmSchedule = 0;
    c.MonPltID = QStringLiteral("999");
    ASSERT_EQ(attendance.CtrlAdd(c), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ArmSchedule FROM Controller")), 1) << "the column default";
    EXPECT_EQ(Text(QStringLiteral("SELECT MonPltID FROM Controller")), QStringLiteral("000000000001"));

    // Joins the eight access-only columns into one text, so a single comparison covers them. In
    // SQL a null in any of them would make the whole text null.
    const QString accessSide = QStringLiteral("SELECT LED || '|' || ProgCard || '|' || IsAlarmCtrl || '|' || ArmSchedule "
                                              "|| '|' || ArmHSchedule || '|' || MonPltIP || '|' || MonPltPort || '|' "
                                              "|| MonPltID FROM Controller");
    // Sets values that differ from the defaults; otherwise a reset to the defaults could pass for
    // columns left alone.
    Exec(QStringLiteral("UPDATE Controller SET LED = 'Welcome', ProgCard = 1, IsAlarmCtrl = 1, ArmSchedule = 0, "
                        "MonPltIP = 3232235777, MonPltPort = 6000, MonPltID = '42'"));
    const QString stored = Text(accessSide);

    CControllerData listed;
    // A lambda without captures converts to the plain callback type; the record to fill travels
    // through context.
    ASSERT_GE(attendance.CtrlList(
                  [](void* context, CControllerData& row) {
                      *static_cast<CControllerData*>(context) = row;
                      return 0;
                  },
                  &listed),
              0);
    EXPECT_EQ(listed.CtrlName, QStringLiteral("Clock"));
    EXPECT_EQ(listed.LED, QString()) << "not read: the value of the listing's fresh record";
    EXPECT_EQ(listed.ProgCard, 0);

    // The record still holds the empty LED from the listing. An update that wrote every column
    // would wipe the stored text with it.
    listed.ChangeMask = CtrlChange::Name;
    listed.CtrlName = QStringLiteral("Clock 2");
    ASSERT_EQ(attendance.CtrlUpdate(listed), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT CtrlName FROM Controller")), QStringLiteral("Clock 2"));
    EXPECT_EQ(Text(accessSide), stored) << "a rename writes back nothing it did not read";

    // This forces a rebuild, where the old row is gone and leaving columns alone is not enough:
    // their values have to be carried over to the new row.
    listed.ChangeMask = CtrlChange::DoorNum;
    listed.DoorNum = 1;
    ASSERT_EQ(attendance.CtrlUpdate(listed), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Door")), 1) << "rebuilt";
    EXPECT_EQ(Text(accessSide), stored) << "the rebuilt row keeps them";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2) << "a rebuilt controller is sent in full";

    // The fingerprint reader use: kept while the type stays a fingerprint controller.
    CAcServer access;
    // Two types that both count as fingerprint controllers, so that a change between them is a
    // change of type within the kind.
    constexpr quint32 kFingerprintTypes[] = {0x10260, 0x10262};
    CControllerData reader = TcpController(QStringLiteral("Finger"), 5006, 1, kFingerprintTypes[0], 1);
    ASSERT_EQ(access.CtrlAdd(reader), 0);
    // Set directly in the table, because the records passed to the service do not bring this value
    // along.
    Exec(QStringLiteral("UPDATE Controller SET UseType = 1 WHERE CtrlID = ?"), {reader.CtrlID});
    reader.ChangeMask = CtrlChange::Type;
    // The first change stays among the fingerprint types and keeps the 1. The second goes to
    // another kind of controller, where the old use means nothing and the value becomes 2.
    reader.CtrlType = kFingerprintTypes[1];
    ASSERT_EQ(access.CtrlUpdate(reader), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT UseType FROM Controller WHERE CtrlID = ?"), {reader.CtrlID}), 1);
    reader.ChangeMask = CtrlChange::Type | CtrlChange::DoorNum;
    reader.CtrlType = kTypeQN630;
    reader.DoorNum = 4;
    ASSERT_EQ(access.CtrlUpdate(reader), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT UseType FROM Controller WHERE CtrlID = ?"), {reader.CtrlID}), 2)
        << "no longer a fingerprint controller";
}

// Each test runs once for each link, with a simulated controller of its own. GetParam is already
// usable when the member is built, as gtest sets the parameter before it creates the fixture.
class ControllerCommands : public ServiceDatabase, public ::testing::WithParamInterface<Link> {
protected:
    SimulatedController device{GetParam()};
};

TEST_P(ControllerCommands, ClockReadAndSet)
{
    CAcServer server;
    // The third value is the day of the week: 15 July 2031 is a Tuesday, so 2, followed by the
    // day, hour, minute and second.
    const SystemTime set{2031, 7, 2, 15, 13, 45, 30, 0};
    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) { c.stillClock = true; });   // read back to the second
    ASSERT_EQ(server.AdjustCtrlTime(device.record, set), 0);
    EXPECT_EQ(device.State().clock.year, 2031);
    EXPECT_EQ(device.State().clock.minute, 45);

    SystemTime got{};
    ASSERT_EQ(server.GetCtrlTime(device.record, got), 0);
    EXPECT_EQ(got.year, 2031);
    EXPECT_EQ(got.month, 7);
    EXPECT_EQ(got.day, 15);
    EXPECT_EQ(got.hour, 13);
    EXPECT_EQ(got.second, 30);

    // A year the controller keeps in two digits cannot hold is never sent as another one.
    for (const uint16_t year : {uint16_t(1999), uint16_t(2100)}) {
        // The two years lie just outside 2000 to 2099. The log is emptied first, or the
        // connections of the calls above would count against this one.
        device.sim.ClearLog();
        EXPECT_EQ(server.AdjustCtrlTime(device.record, SystemTime{year, 1, 5, 1, 0, 0, 0, 0}), ServiceError::ClockNotHeld)
            << year;
        // The close of the last connection may still come in; nothing new is opened or asked.
        const auto log = device.sim.Log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const ctrlsim::LogEntry& e) {
            return e.kind == ctrlsim::LogEntry::Kind::Connected || e.kind == ctrlsim::LogEntry::Kind::Request;
        })) << year << ": no link was opened";
        // The clock still shows the year set earlier, so the refused call changed nothing on the
        // controller.
        EXPECT_EQ(device.State().clock.year, 2031) << year;
    }
}

TEST_P(ControllerCommands, DetectFindsTheModel)
{
    CAcServer server;
    // The caller supplies the space for the type's name, and info points into it, so it must live
    // as long as info is used.
    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    ASSERT_EQ(server.CtrlDetect(device.record, &info), 0);
    EXPECT_EQ(quint32(info.type), device.record.CtrlType);

    struct Found {
        std::vector<int> addresses;
    } found;
    // Looks at bus addresses 1 and 2. The callback keeps only addresses with a result that is no
    // error, and just address 1 has a controller behind it.
    ASSERT_EQ(server.CtrlsFind(device.record, 1, 2,
                               [](int result, tagCtrlTypeInfo*, void* context, int address) {
                                   if (result >= 0)
                                       static_cast<Found*>(context)->addresses.push_back(address);
                               },
                               &found),
              0);
    EXPECT_EQ(found.addresses, std::vector<int>{1});
}

TEST_P(ControllerCommands, InitMarksTheControllerForAFullDownload)
{
    CAcServer server;
    ASSERT_EQ(server.CtrlAdd(device.record), 0);
    // Adding leaves the mark at 2, so it is set back to 0 before each part; otherwise the check
    // for 2 would pass even if InitCtrl did nothing.
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
    EXPECT_EQ(server.InitCtrl(device.record), 0);
    EXPECT_EQ(device.State().initCount, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);

    // A refused command still marks it; a controller that cannot be reached is left alone.
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.refuseStatus = 2; });
    EXPECT_EQ(server.InitCtrl(device.record), -602);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);

    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
    // A copy, so that the device's own record keeps its right address for the part that follows.
    CControllerData absent = device.record;
    absent.CommAddress = 200; // beyond the bus: the open refuses it
    EXPECT_LT(server.InitCtrl(absent), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);

    // Stop while the controller carries the command out (its answer comes late): marked all the same.
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
    // Ends the refusal set above and delays the answer by 300 ms, which leaves time for the stop
    // to arrive between the command and its answer.
    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) {
        c.steadyFaults.refuseStatus = 0;
        c.steadyFaults.lateMs = 300;
    });
    // The controller has already counted earlier commands, so the thread waits for a change from
    // this value and not for a fixed number.
    const int initsBefore = device.State().initCount;
    std::atomic<int> stop{0};
    std::thread operatorSide([&] {
        // The count rises once the controller carries out the command. Setting the flag earlier
        // could stop the call before anything was sent, which is a different case.
        while (device.State().initCount == initsBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop = 1;
    });
    CAcServer stoppable(&stop);
    // Its result is not checked, as it depends on whether the stop or the answer is seen first;
    // the mark must be set either way.
    stoppable.InitCtrl(device.record);
    operatorSide.join();
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2) << "the controller forgot everything";
}

// Runs every ControllerCommands test over TCP and over the serial bus, with LinkName making the
// suffix that tells them apart in the output.
INSTANTIATE_TEST_SUITE_P(Links, ControllerCommands, ::testing::Values(Link::Tcp, Link::Serial), LinkName);

} // namespace
} // namespace access_test
