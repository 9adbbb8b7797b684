// Doors, readers and alarm points: edits, lists, and the live commands against the simulator.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "core/User.h"
#include "tests/support/HangLimit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace access_test {
namespace {

// Hall has one door and Lift four, so gates[0] is Hall's door and gates[1] to gates[4] are Lift's,
// with ordinals 0 to 3. The tests pick doors by these positions.
class Doors : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        CControllerData hall = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQB610, 1); // one door, two readers
        ASSERT_EQ(server.CtrlAdd(hall), 0);
        CControllerData lift = TcpController(QStringLiteral("Lift"), 5006, 1, 0x10216, 4);
        ASSERT_EQ(server.CtrlAdd(lift), 0);
        // The marks are set to 0 so that a raised one can only come from the test itself. The
        // doors are listed after this, so gates matches the stored rows.
        Exec(QStringLiteral("UPDATE Door SET ModifyFlag = 0"));
        Exec(QStringLiteral("UPDATE Reader SET ModifyFlag = 0"));
        Exec(QStringLiteral("UPDATE Alarm SET ModifyFlag = 0"));
        ASSERT_GE(server.GateList(
                      CollectInto<CGateData>,
                      &gates),
                  0);
    }
    // ORDER BY 1 sorts by the flag itself, so the result tells how many rows are raised, not which
    // ones. The table name is put into the text because SQL cannot bind a name as a parameter.
    std::vector<qint64> Marks(const char* table)
    {
        return Ints(QStringLiteral("SELECT ModifyFlag FROM %1 ORDER BY 1").arg(QLatin1String(table)));
    }

    CAcServer server;
    std::vector<CGateData> gates;
};

TEST_F(Doors, ListGivesEachDoorWithItsReaders)
{
    ASSERT_EQ(gates.size(), 5u);
    const CGateData& hall = gates[0];
    EXPECT_EQ(hall.CtrlName, QStringLiteral("Hall"));
    EXPECT_EQ(hall.CtrlType, kTypeQB610);
    EXPECT_EQ(hall.ReaderNum, 2);
    EXPECT_EQ(hall.ReaderName[0], QStringLiteral("Sign in"));
    EXPECT_EQ(hall.ReaderName[1], QStringLiteral("Sign out"));
    EXPECT_EQ(hall.ReaderOrdinal[1], 1);
    // Ordinals count from 0 but the default door names from 1, so the fourth door has ordinal 3
    // and the name "4".
    EXPECT_EQ(gates[4].Ordinal, 3);
    EXPECT_EQ(gates[4].DoorName, QStringLiteral("4"));
}

// Values and marks are separate: GateUpdate stores the door and both readers whatever ChangeMask
// says, and the mask only decides whose ModifyFlag goes up.
TEST_F(Doors, EditRaisesOnlyTheMarkedRowsAndWritesThemAll)
{
    CGateData hall = gates[0];
    // Index 1 is the second reader. The door's name and delay and the first reader's name change
    // too, yet their rows stay at 0.
    hall.ChangeMask = GateChangedReader(1);
    hall.DoorName = QStringLiteral("Front's door");
    hall.LockDelay = 9;
    hall.ReaderName[0] = QStringLiteral("Entry");
    hall.UrgencyCode[1] = QStringLiteral("123456");
    ASSERT_EQ(server.GateUpdate(hall), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT DoorName FROM Door WHERE DoorID = ?"), {hall.DoorID}), QStringLiteral("Front's door"));
    EXPECT_EQ(Int(QStringLiteral("SELECT LockDelay FROM Door WHERE DoorID = ?"), {hall.DoorID}), 9);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Door WHERE DoorID = ?"), {hall.DoorID}), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT ReaderName FROM Reader WHERE ReaderID = ?"), {hall.ReaderID[0]}),
              QStringLiteral("Entry"));
    EXPECT_EQ(Ints(QStringLiteral("SELECT ModifyFlag FROM Reader WHERE DoorID = ? ORDER BY Ordinal"), {hall.DoorID}),
              (std::vector<qint64>{0, 1}));
    EXPECT_EQ(Text(QStringLiteral("SELECT UrgencyCode FROM Reader WHERE ReaderID = ?"), {hall.ReaderID[1]}),
              QStringLiteral("123456"));

    // A later edit without marks never lowers them.
    hall.ChangeMask = kGateChangedDoor;
    ASSERT_EQ(server.GateUpdate(hall), 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT ModifyFlag FROM Reader WHERE DoorID = ? ORDER BY Ordinal"), {hall.DoorID}),
              (std::vector<qint64>{0, 1}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Door WHERE DoorID = ?"), {hall.DoorID}), 1);
}

TEST_F(Doors, DoorNamesAreUniquePerController)
{
    struct Case {
        const char* name;
        size_t gate;
        QString doorName;
        int result;
        quint32 flags;
    };
    // gates[1] is Lift's door "1", and "2" belongs to its neighbour gates[2]. The same "2" is
    // accepted for gates[0], since Hall is another controller.
    const Case cases[] = {
        {"empty", 1, QStringLiteral("  "), -3502, kGateErrEmptyName},
        {"another door of the controller", 1, QStringLiteral("2"), -3502, kGateErrDuplicateName},
        {"same name on another controller", 0, QStringLiteral("2"), 0, 0},
        {"its own name", 1, QStringLiteral("1"), 0, 0},
    };
    for (const Case& c : cases) {
        CGateData g = gates[c.gate];
        g.DoorName = c.doorName;
        g.ErrorFlags = 0x8000;
        EXPECT_EQ(server.GateUpdate(g), c.result) << c.name;
        EXPECT_EQ(g.ErrorFlags, c.flags) << c.name;
    }
}

TEST_F(Doors, AlarmPointsLeaveLiftControllersOut)
{
    std::vector<CAlarmData> alarms;
    auto collect = CollectInto<CAlarmData>;
    ASSERT_GE(server.AlarmList(collect, &alarms), 0);
    // Lift has an Alarm row too, as the two marks at the end show, but the list passes over it.
    ASSERT_EQ(alarms.size(), 1u);
    CAlarmData a = alarms[0];
    EXPECT_EQ(a.CtrlName, QStringLiteral("Hall"));
    EXPECT_EQ(a.NameOut[7], QStringLiteral("Output 8"));

    a.NameIn[0] = QStringLiteral("Smoke 'A'");
    a.OutDelayEx[3] = 7;
    // The top bit is set, so the value does not fit a signed 32-bit integer and must still come
    // back unchanged.
    a.OutInMode = 0x80010002;
    a.ChangeMask = 1;
    ASSERT_EQ(server.AlarmUpdate(a), 0);
    a.ChangeMask = 0;
    ASSERT_EQ(server.AlarmUpdate(a), 0);
    alarms.clear();
    ASSERT_GE(server.AlarmList(collect, &alarms), 0);
    EXPECT_EQ(alarms[0].NameIn[0], QStringLiteral("Smoke 'A'"));
    EXPECT_EQ(alarms[0].OutDelayEx[3], 7);
    EXPECT_EQ(alarms[0].OutInMode, 0x80010002u);
    EXPECT_EQ(Marks("Alarm"), (std::vector<qint64>{0, 1})) << "raised to the record's level and kept";
}

// Door commands against a four-door controller on the simulator.
class DoorCommands : public ServiceDatabase, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        ASSERT_EQ(server.CtrlAdd(device.record), 0);
        g_user.m_nUserID = 1; // the log records operator actions only while someone is logged in
    }
    // g_user is global and outlives the fixture, so the login is taken back here, or later tests
    // in this process would still count as logged in.
    void TearDown() override
    {
        g_user.m_nUserID = 0;
        ServiceDatabase::TearDown();
    }
    // Rows come in the order they were stored, so comparing the whole vector checks the order of
    // the lines as well.
    std::vector<QString> LogLines()
    {
        std::vector<QString> lines;
        CDataBase db = Fresh();
        for (int r = db.Query(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid")); r >= 0 && db.HasData();
             r = db.MoveNext())
            lines.push_back(db.GetField(0).toString());
        return lines;
    }
    // A controller nobody answers for, stored before the simulated one (so the reachable one
    // follows a failure).
    void AddUnreachableFirst()
    {
        const int closed = offline.AddTcpEndpoint();
        offline.SetAcceptMode(closed, ctrlsim::AcceptMode::Refuse);
        // The simulated controller is removed and added again to get an ID after the absent one.
        // Its record still holds the deleted ID, hence the reset to -1 before the second add.
        ASSERT_EQ(server.CtrlDel(device.record.CtrlID), 0);
        CControllerData absent = TcpController(QStringLiteral("Offline"), offline.Port(closed));
        ASSERT_EQ(server.CtrlAdd(absent), 0);
        device.record.CtrlID = -1;
        ASSERT_EQ(server.CtrlAdd(device.record), 0);
        ASSERT_GT(device.record.CtrlID, absent.CtrlID);
    }

    SimulatedController device{GetParam(), true};
    CAcServer server;
    // A simulator of its own, so that its links do not show up in the log of device.sim, which the
    // tests search and wait on.
    ctrlsim::ControllerSim offline;
};

TEST_P(DoorCommands, OneDoorCommandsReachTheirDoorAndAreLogged)
{
    const int id = device.record.CtrlID;
    // Doors count from 0 in the calls and from 1 in the log: door 3 is logged as "Door 4". The
    // last argument of ToggleGateState is 1 to keep the door open and 0 to keep it closed.
    ASSERT_EQ(server.OpenGate(id, 3), 0);
    ASSERT_EQ(server.ToggleGateState(id, 1, 1), 0);
    ASSERT_EQ(server.ToggleGateState(id, 2, 0), 0);
    auto state = device.State();
    EXPECT_EQ(state.doors[3].openCount, 1);
    EXPECT_EQ(state.doors[0].openCount + state.doors[1].openCount + state.doors[2].openCount, 0);
    EXPECT_EQ(state.doors[1].kept, ctrlsim::SimDoor::Open);
    EXPECT_EQ(state.doors[2].kept, ctrlsim::SimDoor::Closed);
    EXPECT_EQ(state.doors[0].kept, ctrlsim::SimDoor::None);

    ASSERT_EQ(server.CancelGateToggle(id, 1), 0);
    EXPECT_EQ(device.State().doors[1].kept, ctrlsim::SimDoor::None);
    EXPECT_EQ(device.State().doors[2].kept, ctrlsim::SimDoor::Closed);

    // The frames: open door (0xBF), keep state (0xC0) twice, end kept state (0xC2).
    EXPECT_EQ(device.Requests(0xBF).size(), 1u);
    EXPECT_EQ(device.Requests(0xC0).size(), 2u);
    EXPECT_EQ(device.Requests(0xC2).size(), 1u);

    EXPECT_EQ(LogLines(), (std::vector<QString>{QStringLiteral("Door 4 opened remotely"),
                                                 QStringLiteral("Door 2 kept open"),
                                                 QStringLiteral("Door 3 kept closed"),
                                                 QStringLiteral("Door 2 back to normal")}));

    // A door without a row: nothing sent, nothing logged. Each command closes its link, and the
    // simulator sees the last close after the command returned: the log is cleared only then.
    ASSERT_TRUE(device.sim.WaitForLog(
        [](const std::vector<ctrlsim::LogEntry>& log) {
            const auto count = [&log](ctrlsim::LogEntry::Kind kind) {
                return std::count_if(log.begin(), log.end(), [kind](const auto& e) { return e.kind == kind; });
            };
            return count(ctrlsim::LogEntry::Kind::Closed) == count(ctrlsim::LogEntry::Kind::Connected);
        },
        20000))
        << "the simulator saw every link of the commands closed";
    device.sim.ClearLog();
    // The controller has four doors, so door 7 has no row, and id + 1 is no stored controller.
    // Both calls return 0: a missing target is not an error.
    EXPECT_EQ(server.OpenGate(id, 7), 0);
    EXPECT_EQ(server.ToggleGateState(id + 1, 0, 1), 0);
    EXPECT_TRUE(device.sim.Log().empty());
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_P(DoorCommands, AlarmCommandsReachTheController)
{
    ASSERT_EQ(server.AlarmGuard(device.record.CtrlID, 1), 0);
    EXPECT_TRUE(device.State().guardArmed);
    ASSERT_EQ(server.AlarmGuard(device.record.CtrlID, 0), 0);
    EXPECT_FALSE(device.State().guardArmed);
    ASSERT_EQ(server.AlarmClear(device.record.CtrlID), 0);
    EXPECT_EQ(device.State().alarmsDismissed, 1);
    EXPECT_EQ(server.AlarmClear(device.record.CtrlID + 5), 0) << "no such controller";
    // Someone is logged in, so the empty log shows that the alarm commands write no lines.
    EXPECT_TRUE(LogLines().empty());
}

TEST_P(DoorCommands, AllDoorCommandsPassOverAnUnreachableController)
{
    AddUnreachableFirst();

    // The caller hears of each controller passed over, with its error.
    std::vector<std::pair<QString, int>> passedOver;
    // A controller that cannot be reached does not fail the command: the result stays 0 and the
    // error goes to the callback.
    ASSERT_EQ(server.OpenAllGate([&](const CControllerData& c, int result) { passedOver.emplace_back(c.CtrlName, result); }),
              0);
    ASSERT_EQ(passedOver.size(), 1u);
    EXPECT_EQ(passedOver.front().first, QStringLiteral("Offline"));
    EXPECT_LT(passedOver.front().second, 0);
    for (const auto& door : device.State().doors)
        EXPECT_EQ(door.openCount, 1);
    ASSERT_EQ(server.ToggleAllGateState(1), 0);
    for (const auto& door : device.State().doors)
        EXPECT_EQ(door.kept, ctrlsim::SimDoor::Open);
    ASSERT_EQ(server.CancelAllGateToggle(), 0);
    for (const auto& door : device.State().doors)
        EXPECT_EQ(door.kept, ctrlsim::SimDoor::None);
    EXPECT_EQ(LogLines(), (std::vector<QString>{QStringLiteral("All doors opened remotely"),
                                                 QStringLiteral("All doors kept open"),
                                                 QStringLiteral("All doors back to normal")}));
}

// A stop that comes during an all-doors command ends it: nothing more is sent and no line says
// the doors were opened.
TEST_P(DoorCommands, AStopDuringAnAllDoorCommandSendsNothingMoreAndLogsNothing)
{
    // The absent controller comes first, so its failure runs the callback before the simulated one
    // has been sent anything.
    AddUnreachableFirst();
    std::atomic<int> stop{0};
    CAcServer stoppable(&stop);
    int passedOver = 0;
    EXPECT_EQ(stoppable.OpenAllGate([&](const CControllerData&, int) {
        ++passedOver;
        stop = 1;
    }),
              -53);
    EXPECT_EQ(passedOver, 1) << "the unreachable controller, then the stop";
    for (const auto& door : device.State().doors)
        EXPECT_EQ(door.openCount, 0);
    EXPECT_TRUE(LogLines().empty());
}

// The operator leaves (a stop) once the first controller has opened its doors: while its answer is
// still on its way (it comes in two pieces), or while the next controller is being reached. The
// walk ends there, and the line says the doors were opened.
TEST_P(DoorCommands, AStopAfterAControllerObeyedStillLogsTheCommand)
{
    struct Case {
        const char* name;
        bool answerInPieces;
        ctrlsim::LogEntry::Kind stopAt;   // of the open door frame at the first controller
    };
    const Case cases[] = {
        {"while the answer is on its way", true, ctrlsim::LogEntry::Kind::Request},
        {"while the next controller is reached", false, ctrlsim::LogEntry::Kind::Reply},
    };
    const int hanging = offline.AddTcpEndpoint();
    // Stall rather than Refuse: reaching this controller has to take time, or the stop of the
    // second case could come after the walk was over. Its ID is higher, so the walk gets to it
    // second.
    offline.SetAcceptMode(hanging, ctrlsim::AcceptMode::Stall);
    CControllerData far = TcpController(QStringLiteral("Far"), offline.Port(hanging));
    ASSERT_EQ(server.CtrlAdd(far), 0);
    ASSERT_GT(far.CtrlID, device.record.CtrlID);
    // The library waits this long for the answer; one that a loaded machine makes later than that
    // is no answer (the walk rightly writes nothing), so the case is run again.
    constexpr auto kAnswerWait = std::chrono::milliseconds(1000);
    // One limit for both cases, worked out before the loop, so that the repeats cannot go on for
    // ever.
    const auto lastTry = std::chrono::steady_clock::now() + korvtest::kHang;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (;;) {
            Exec(QStringLiteral("DELETE FROM Log"));
            // The thread below looks for the frame in this log, so an entry from an earlier try
            // would raise the stop at once.
            device.sim.ClearLog();
            device.sim.Update(device.endpoint, 1, [&](ctrlsim::SimController& s) {
                // Pieces of 3 bytes with 80 ms between them keep the answer on its way after the
                // request has been logged. The second case needs the plain Faults{} to undo this.
                s.steadyFaults = c.answerInPieces ? ctrlsim::Faults{.splitBytes = 3, .gapMs = 80} : ctrlsim::Faults{};
            });
            // The simulated doors keep counting over tries and cases, so the check below compares
            // with this count plus one.
            const auto before = device.State();
            std::atomic<int> stop{0};
            // OpenAllGate blocks this thread, so another one watches for the frame. It sets the
            // stop even when the wait runs out, so the command is told to end in either case.
            std::thread leave([&] {
                device.sim.WaitForLog(
                    [&](const std::vector<ctrlsim::LogEntry>& log) {
                        return std::any_of(log.begin(), log.end(),
                                           [&](const auto& e) { return e.kind == c.stopAt && e.command == 0xBF; });
                    },
                    korvtest::kHangMs);
                stop = 1;
            });
            CAcServer stoppable(&stop);
            const int result = stoppable.OpenAllGate();
            // The thread must be joined before the ASSERTs below: leaving the scope while it is
            // still joinable would end the program, and it refers to the local stop.
            leave.join();
            const auto log = device.sim.Log();
            // Gives the time of the first open door entry of that kind, or an empty optional if
            // there is none; the ASSERT below guards the dereferences.
            const auto at = [&](ctrlsim::LogEntry::Kind kind) {
                const auto e = std::find_if(log.begin(), log.end(),
                                            [&](const auto& e) { return e.kind == kind && e.command == 0xBF; });
                return e == log.end() ? std::optional<std::chrono::steady_clock::time_point>() : e->at;
            };
            const auto asked = at(ctrlsim::LogEntry::Kind::Request), answered = at(ctrlsim::LogEntry::Kind::Reply);
            ASSERT_TRUE(asked && answered) << "the first controller was asked and answered";
            // An answer after 1200 ms, for example, is later than the 1000 ms wait: such a try
            // proves nothing, so its result and log line are not checked.
            if (*answered - *asked > kAnswerWait) {
                ASSERT_LT(std::chrono::steady_clock::now(), lastTry) << "every answer came too late";
                continue;
            }
            EXPECT_EQ(result, -53);
            const auto after = device.State();
            for (int d = 0; d < ctrlsim::kSimDoors; ++d)
                EXPECT_EQ(after.doors[d].openCount, before.doors[d].openCount + 1) << "door " << d + 1;
            // The call returned -53, yet exactly one line is there, because the doors did open.
            EXPECT_EQ(LogLines(), std::vector<QString>{QStringLiteral("All doors opened remotely")});
            break;
        }
    }
}

// Each DoorCommands test runs once over TCP and once over the serial link.
INSTANTIATE_TEST_SUITE_P(Links, DoorCommands, ::testing::Values(Link::Tcp, Link::Serial), LinkName);

} // namespace
} // namespace access_test
