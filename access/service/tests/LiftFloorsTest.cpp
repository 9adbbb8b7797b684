// Lift floors: the edit through the scratch table, copying, the marks they leave; and the list
// monitor's controllers with the counts of their types.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "controller/ControllerFactory.h"
#include "controller/CtrlTypeInfo.h"

namespace access_test {
namespace {

// Follows an employee's lift floors from the scratch table into the Lift rows, with the change
// mark this leaves on the employee, and then checks the lists of lift and monitor controllers. An
// edit has a fixed order: EmployeeInitLift fills or empties the scratch table, EmployeeUpdateLift
// sets one lift's floors in it, and LiftUpdate saves the whole table for the employee it is given.
// Because the employee is named only at the save, an edit begun with -1 can be saved for anyone.
// The fixture supplies two lifts, one other controller and two employees at mark 0.
constexpr quint32 kTypeLift = 0x10216;

class LiftFloors : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        north = TcpController(QStringLiteral("North lift"), 5001, 1, kTypeLift, 4);
        south = TcpController(QStringLiteral("South lift"), 5002, 1, kTypeLift, 4);
        CControllerData hall = TcpController(QStringLiteral("Hall"), 5003);
        // Goes through pointers so that CtrlAdd works on the members themselves. The tests later
        // compare rows with north.CtrlID and south.CtrlID, and a list of values would hand over
        // copies.
        for (CControllerData* c : {&north, &south, &hall})
            ASSERT_EQ(server.CtrlAdd(*c), 0);
        for (const char* name : {"Ann", "Bob"}) {
            CEmployeeData e;
            e.EmployeeName = QString::fromLatin1(name);
            ASSERT_EQ(server.EmployeeAdd(e), 0);
            // Stored after EmployeeAdd, so that the copy kept here has the id the tests use.
            employees.push_back(e);
        }
        // Clears whatever marks adding the employees left, so that a mark seen later comes from
        // the lift calls.
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 0"));
    }
    CEmployeeLiftData Floors(const CControllerData& lift, quint32 a, quint32 b, quint32 c)
    {
        CEmployeeLiftData f;
        f.CtrlID = lift.CtrlID;
        f.LiftLvl1 = a;
        f.LiftLvl2 = b;
        f.LiftLvl3 = c;
        return f;
    }
    std::vector<CEmployeeLiftData> Listed(int employeeId)
    {
        std::vector<CEmployeeLiftData> rows;
        EXPECT_GE(server.EmployeeLiftList(employeeId, CollectInto<CEmployeeLiftData>, &rows), 0);
        return rows;
    }
    // Sets the mask on every call, since the same employee record is saved several times with
    // different masks.
    int Save(CEmployeeData& e, quint32 change = LiftChange::Floors)
    {
        e.ChangeMask = change;
        return server.LiftUpdate(e);
    }
    qint64 Mark(const CEmployeeData& e)
    {
        return Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {e.EmployeeID});
    }

    CAcServer server;
    CControllerData north, south;
    std::vector<CEmployeeData> employees;
};

TEST_F(LiftFloors, AnEditIsSavedWholeAndMarksTheEmployee)
{
    CEmployeeData& ann = employees[0];
    ASSERT_EQ(server.EmployeeInitLift(ann.EmployeeID), 0);
    // Two edits of the north lift and one of the south: the second north edit has to replace the
    // first, not add to it or make another row.
    auto first = Floors(north, 0x1, 0x2, 0x4);
    auto last = Floors(north, 0x80000001u, 0xFFFFFFFFu, 0);
    auto other = Floors(south, 0x10, 0, 0);
    for (auto* f : {&first, &last, &other})
        ASSERT_EQ(server.EmployeeUpdateLift(*f), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM LiftTemp")), 2) << "one scratch row per lift";
    EXPECT_TRUE(Listed(ann.EmployeeID).empty()) << "nothing saved before LiftUpdate";

    // The save reports success although it stores nothing, and the mark stays 0 as well.
    ASSERT_EQ(Save(ann, 0), 0);
    EXPECT_TRUE(Listed(ann.EmployeeID).empty()) << "without the change bit nothing is saved";
    EXPECT_EQ(Mark(ann), 0);

    ASSERT_EQ(Save(ann), 0);
    const auto rows = Listed(ann.EmployeeID);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].CtrlName, QStringLiteral("North lift"));
    // The value has both the top and the lowest bit set, so a signed or shortened conversion on
    // the way would show. The first edit's 0x1 is gone.
    EXPECT_EQ(rows[0].LiftLvl1, 0x80000001u) << "the last edit of a lift holds, all 32 bits";
    EXPECT_EQ(rows[0].LiftLvl2, 0xFFFFFFFFu);
    EXPECT_EQ(rows[0].LiftLvl3, 0u);
    EXPECT_EQ(rows[1].LiftLvl1, 0x10u);
    EXPECT_EQ(Mark(ann), 1);
    // The column holds the mask as a signed 32-bit number: 0xFFFFFFFF is stored as -1, and the
    // list turns it back into the unsigned value checked above.
    EXPECT_EQ(Int(QStringLiteral("SELECT LiftLvl2 FROM Lift WHERE CtrlID = ?"), {north.CtrlID}), -1)
        << "stored as the downloads read it";

    // A fresh edit of the same employee starts from his floors; one that starts empty removes them.
    ASSERT_EQ(server.EmployeeInitLift(ann.EmployeeID), 0);
    // Two rows again, loaded from the saved floors, as no EmployeeUpdateLift came before.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM LiftTemp")), 2);
    ASSERT_EQ(server.EmployeeInitLift(-1), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM LiftTemp")), 0);
    // Saving replaces the employee's floors with the scratch table, so an empty table deletes both
    // of Ann's rows.
    ASSERT_EQ(Save(ann), 0);
    EXPECT_TRUE(Listed(ann.EmployeeID).empty());
}

TEST_F(LiftFloors, MarksRiseFromZeroOnlyAndCopiesReplaceTheTargetsFloors)
{
    CEmployeeData& ann = employees[0];
    CEmployeeData& bob = employees[1];
    struct Case {
        int before, after;
    };
    // Each round saves an empty edit, which is enough to raise mark 0 to 1. Marks 2, 3 and 4
    // already say more than 1 and must not be overwritten by it.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}}) {
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"), {c.before, ann.EmployeeID});
        ASSERT_EQ(server.EmployeeInitLift(-1), 0);
        ASSERT_EQ(Save(ann), 0);
        EXPECT_EQ(Mark(ann), c.after) << "from " << c.before;
    }

    // Ann gets only the north lift and Bob only the south, so the copy has one row to bring and
    // another to remove.
    ASSERT_EQ(server.EmployeeInitLift(-1), 0);
    auto annNorth = Floors(north, 0x3, 0, 0);
    ASSERT_EQ(server.EmployeeUpdateLift(annNorth), 0);
    ASSERT_EQ(Save(ann), 0);
    ASSERT_EQ(server.EmployeeInitLift(-1), 0);
    auto bobSouth = Floors(south, 0x8, 0, 0);
    ASSERT_EQ(server.EmployeeUpdateLift(bobSouth), 0);
    ASSERT_EQ(Save(bob), 0);
    // Both saves raised marks. With these back at 0, the checks below see the copy's effect alone.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 0"));

    ASSERT_EQ(server.LiftCopy(ann.EmployeeID, bob.EmployeeID), 0);
    auto rows = Listed(bob.EmployeeID);
    // One row, not two: Bob's south lift is gone, so the copy replaces his floors and doesn't
    // merge them.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].CtrlID, north.CtrlID);
    EXPECT_EQ(rows[0].LiftLvl1, 0x3u);
    EXPECT_EQ(Mark(bob), 1);
    // Only the target is marked, since the source's floors didn't change.
    EXPECT_EQ(Mark(ann), 0);
    // Copying an employee onto himself keeps his floors.
    ASSERT_EQ(server.LiftCopy(ann.EmployeeID, ann.EmployeeID), 0);
    // A copy replaces the target's rows, so clearing them first would lose the source's when both
    // are the same employee.
    EXPECT_EQ(Listed(ann.EmployeeID).size(), 1u);
}

TEST_F(LiftFloors, ListsGiveTheLiftControllersAndTheMonitorsCounts)
{
    std::vector<CControllerData> lifts;
    ASSERT_GE(server.LiftList(CollectInto<CControllerData>, &lifts), 0);
    // Three controllers exist, but "Hall" is not of the lift type and is left out.
    ASSERT_EQ(lifts.size(), 2u);
    EXPECT_EQ(lifts[0].CtrlName, QStringLiteral("North lift"));
    EXPECT_EQ(lifts[1].CtrlID, south.CtrlID);

    // A type the registry does not know has no points.
    Exec(QStringLiteral("UPDATE Controller SET CtrlType = ? WHERE CtrlID = ?"), {0x1FFFF, south.CtrlID});
    std::vector<CMonitorDevice> devices;
    ASSERT_GE(server.MonitorDeviceList(CollectInto<CMonitorDevice>, &devices), 0);
    // The monitor's list takes in all three, also the one whose type is now unknown.
    ASSERT_EQ(devices.size(), 3u);
    _tagCtrlTypeInfo info{};
    ASSERT_EQ(GetControllerTypeInfo(kTypeLift, info, 0), 1);
    const CMonitorDevice& n = devices[0];
    EXPECT_EQ(n.CtrlName, QStringLiteral("North lift"));
    EXPECT_EQ(n.CtrlType, int(kTypeLift));
    EXPECT_EQ(n.DoorNum, 4);
    // The expected counts come from the type registry rather than from literals, so the test holds
    // if the registry's figures for this type change.
    EXPECT_EQ(std::vector<int>({n.AlarmInputs, n.RelayOutputs, n.ExtInputs, n.ExtOutputs}),
              std::vector<int>({int(info.alarmInputs), int(info.relays), int(info.extInputs), int(info.extOutputs)}));
    // Keeps the comparison above from passing with nothing but zeros on both sides.
    EXPECT_GT(n.RelayOutputs, 0);
    const CMonitorDevice& s = devices[1];
    EXPECT_EQ(std::vector<int>({s.AlarmInputs, s.RelayOutputs, s.ExtInputs, s.ExtOutputs}), std::vector<int>(4, 0));

    // A negative callback result ends the list; the stop flag ends it with -53.
    EXPECT_EQ(server.MonitorDeviceList([](void*, CMonitorDevice&) { return -7; }, nullptr), -7);
    // The server is given the flag's address, so the flag is declared first and outlives it. It is
    // already set when the list starts.
    std::atomic<int> stop{1};
    CAcServer stopped(&stop);
    EXPECT_EQ(stopped.MonitorDeviceList(CollectInto<CMonitorDevice>, &devices), ServiceError::Stopped);
}

} // namespace
} // namespace access_test
