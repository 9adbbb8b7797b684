// Departments: names, ids, deletion keeping the employees, the list and its stop flag.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"

namespace access_test {
namespace {

using Departments = ServiceDatabase;

// The steps share one database and build on each other: the first add must get ID 1, the table of
// cases then uses that ID, and the list at the end relies on the deletion.
TEST_F(Departments, NamesIdsAndDeletion)
{
    CAcServer server;
    CDepartmentData sales;
    sales.DepartmentName = QStringLiteral(" Sales ");
    ASSERT_EQ(server.DepartmentAdd(sales), 0);
    EXPECT_EQ(sales.DepartmentID, 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT DepartmentName FROM Department")), QStringLiteral("Sales"));

    struct Case {
        const char* name;
        int id;
        QString text;
        int result;
        quint32 flags;
    };
    // Names are compared without regard to case, so "SALES" collides with the stored "Sales",
    // while the row with ID 1 may keep its own name. Blanks alone count as empty.
    const Case cases[] = {
        {"empty", -1, QStringLiteral("  "), -3502, 0x01},
        {"another's name", -1, QStringLiteral("SALES"), -3502, 0x02},
        {"its own name", 1, QStringLiteral("Sales"), 0, 0},
        {"a quote", -1, QStringLiteral("O'Brien's"), 0, 0},
    };
    for (const Case& c : cases) {
        CDepartmentData d;
        d.DepartmentID = c.id;
        d.DepartmentName = c.text;
        // A flag left over from before the call: expecting 0 for the accepted names shows that the
        // call overwrites the field.
        d.ErrorFlags = 0x80;
        EXPECT_EQ(c.id == -1 ? server.DepartmentAdd(d) : server.DepartmentUpdate(d), c.result) << c.name;
        EXPECT_EQ(d.ErrorFlags, c.flags) << c.name;
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Department")), 2);

    // ModifyFlag starts at 0, so the count below also shows that the deletion does not raise it.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID, ModifyFlag) VALUES (3, 'Eve', 1, 0)"));
    ASSERT_EQ(server.DepartmentDel(1), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE DepartmentID IS NULL AND ModifyFlag = 0")), 1);

    std::vector<CDepartmentData> listed;
    ASSERT_GE(server.DepartmentList(CollectInto<CDepartmentData>, &listed), 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].DepartmentName, QStringLiteral("O'Brien's"));
    std::atomic<int> stop = 1;
    CAcServer stopped(&stop);
    EXPECT_EQ(stopped.DepartmentList(CollectInto<CDepartmentData>, &listed), ServiceError::Stopped);
}

} // namespace
} // namespace access_test
