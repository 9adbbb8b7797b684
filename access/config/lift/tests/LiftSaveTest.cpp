// The lift floor page's save over a fresh database: edited rows only, the rows without edits
// kept, nothing written without edits, and the employee marked for the download.
#include "access/config/alarm/tests/StoredController.h"
#include "access/config/lift/LiftSave.h"

#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "communication/tests/CommTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kLiftSaveType = 0x10216;

class LiftSaveTest : public ::testing::Test {
protected:
    // Each test starts with two stored controllers, no Lift rows and one employee whose download
    // mark is 0.
    void SetUp() override
    {
        for (const char* name : {"East", "West"})
            lifts.push_back(StoreController(QString::fromLatin1(name), kLiftSaveType).CtrlID);
        employee.EmployeeName = QStringLiteral("Ada");
        employee.CardNumber = -1;
        ASSERT_EQ(server.EmployeeAdd(employee), 0);
        // Cleared after the add, so that a "1" read later by Mark() can only come from the save
        // under test.
        ExecSystem(QStringLiteral("UPDATE Employee SET ModifyFlag = 0"));
    }
    // "ctrl:lvl1:lvl2:lvl3" (unsigned hex) of the employee's Lift rows.
    QStringList Floors()
    {
        QStringList rows;
        // The lambda captures nothing; the list to fill travels through the context pointer that
        // EmployeeLiftList is given below.
        RecordCallback<CEmployeeLiftData> take = [](void* context, CEmployeeLiftData& f) {
            static_cast<QStringList*>(context)->append(
                QStringLiteral("%1:%2:%3:%4").arg(f.CtrlID).arg(f.LiftLvl1, 0, 16).arg(f.LiftLvl2, 0, 16).arg(f.LiftLvl3, 0, 16));
            return 0;
        };
        EXPECT_GE(server.EmployeeLiftList(employee.EmployeeID, take, &rows), 0);
        return rows;
    }
    QString Mark()
    {
        return SystemColumn(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {employee.EmployeeID})
            .value(0);
    }
    // Runs the save for the fixture's employee with a stop flag that stays 0; each employee the
    // save hands back is copied into `saved`, in call order.
    int Save(const std::vector<lift_save::FloorRow>& rows, ctrl_test::RecordingSink& sink)
    {
        return lift_save::RunLiftSave(employee, rows, &stop, sink, [this](const CEmployeeData& e) { saved.push_back(e); });
    }

    commtest::ProgramEnvironment environment;
    CAcServer server;
    std::vector<int> lifts;
    CEmployeeData employee;
    std::vector<CEmployeeData> saved;
    std::atomic<int> stop{0};
};

TEST_F(LiftSaveTest, OnlyEditedRowsAreWrittenAndASaveWithoutEditsWritesNothing)
{
    ctrl_test::RecordingSink none;
    EXPECT_EQ(Save({}, none), 0);
    EXPECT_TRUE(Floors().isEmpty());
    EXPECT_EQ(Mark(), QStringLiteral("0"));
    // Without edits the save still logs and ends on the green line, but black 32 and black 33,
    // which appear when rows are written, are absent.
    EXPECT_EQ(none.events, (std::vector<std::string>{"top", "black 10", "log 138", "green 11 Ada"}));

    // All Level Disable on a row that had no Lift row creates one.
    FloorMask disabled;
    // Clears 32 + 32 + 5 = 69 floor bits: the first two masks become 0 and the third keeps its
    // upper 27 bits, hence ffffffe0 below.
    disabled.SetAll(false);
    ctrl_test::RecordingSink first;
    EXPECT_EQ(Save({{lifts[1], disabled}}, first), 0);
    EXPECT_EQ(Floors(), QStringList{QStringLiteral("%1:0:0:ffffffe0").arg(lifts[1])});
    EXPECT_EQ(Mark(), QStringLiteral("1"));
    EXPECT_EQ(first.events, (std::vector<std::string>{"top", "black 32", "black 33", "black 10", "log 138",
                                                      "green 11 Ada"}));
    // Two entries, because the save without edits also handed back the employee; the last one
    // belongs to this save.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back().ChangeMask & LiftChange::Floors, LiftChange::Floors);

    // Floor 33 denied on the other controller; the first row stays as it was.
    FloorMask floor33;
    // Floor numbers count from 1, so floor 33 is bit (33 - 1) % 32 = 0 of the second mask:
    // fffffffe. The untouched masks stay all ones.
    floor33.Set(33, false);
    ctrl_test::RecordingSink second;
    EXPECT_EQ(Save({{lifts[0], floor33}}, second), 0);
    EXPECT_EQ(Floors(), (QStringList{QStringLiteral("%1:ffffffff:fffffffe:ffffffff").arg(lifts[0]),
                                     QStringLiteral("%1:0:0:ffffffe0").arg(lifts[1])}));
}

TEST_F(LiftSaveTest, AFailingScratchTableLeavesTheStoredRowsAlone)
{
    FloorMask disabled;
    disabled.SetAll(false);
    // Without the scratch table the save fails after black 32, so neither the employee's rows nor
    // the mark may change and the callback must not run.
    ExecSystem(QStringLiteral("DROP TABLE LiftTemp"));
    ctrl_test::RecordingSink sink;
    EXPECT_LT(Save({{lifts[0], disabled}}, sink), 0);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"top", "black 32", "red 34 ----"}));
    EXPECT_TRUE(Floors().isEmpty());
    EXPECT_EQ(Mark(), QStringLiteral("0"));
    EXPECT_TRUE(saved.empty());
}

} // namespace
