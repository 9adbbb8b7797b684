// Fingerprints: templates per finger as hex text, the change marks and log lines they leave, the
// choice of the enrolment controller, the list, and reading a template at a simulated controller.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/HostAddress.h"
#include "core/User.h"

namespace access_test {
namespace {

constexpr quint32 kTypeVR650 = 0x10264; // fingerprint model, one door
constexpr quint32 kTypeVR620 = 0x10260;

// Each seed gives a repeatable pattern: seed 5 yields 5, 12, 19 and so on, wrapping to 1 at index
// 36 because 5 + 252 is 257. Two different seeds below 256 differ at every position, so a template
// stored for the wrong finger or employee can't compare equal by chance.
std::vector<uint8_t> Template(uint8_t seed)
{
    std::vector<uint8_t> bytes(PELLOGEN_FINGERPRINT_BYTES);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// Each test starts with the department Sales and the employees Ann and Bob, neither of whom has a
// fingerprint row. The tests act through the server and then read the tables with plain SQL, so a
// wrong value can't be hidden by the server's own reading code.
class Fingerprints : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        g_user.m_nUserID = 1; // the log records operator actions only while someone is logged in
        CDepartmentData sales;
        sales.DepartmentName = QStringLiteral("Sales");
        // The add has to write the new key back into the record, since DepartmentID is read from
        // it for both employees below.
        ASSERT_EQ(server.DepartmentAdd(sales), 0);
        for (const char* name : {"Ann", "Bob"}) {
            CEmployeeData e;
            e.EmployeeName = QString::fromLatin1(name);
            e.DepartmentID = sales.DepartmentID;
            ASSERT_EQ(server.EmployeeAdd(e), 0);
            ids.push_back(e.EmployeeID);
        }
    }
    void TearDown() override
    {
        // The user is a global that outlives the fixture, so it is reset here; otherwise later
        // tests in the same process would run as logged in.
        g_user.m_nUserID = 0;
        ServiceDatabase::TearDown();
    }
    // A column name can't be a bound parameter, so it is put into the SQL text, while the employee
    // number is bound. Pass only fixed column names.
    QString Column(const QString& column, int employeeId)
    {
        return Text(QStringLiteral("SELECT %1 FROM Fingerprint WHERE EmpID = ?").arg(column), {employeeId});
    }
    qint64 Mark(int employeeId) { return Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {employeeId}); }
    // Lines come back in the order they were written. A negative result ends the loop, so a failed
    // query gives an empty or shortened list, not an error.
    std::vector<QString> LogLines()
    {
        std::vector<QString> lines;
        CDataBase q = Fresh();
        for (int r = q.Query(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid")); r >= 0 && q.HasData(); r = q.MoveNext())
            lines.push_back(q.GetField(0).toString());
        return lines;
    }

    CAcServer server;
    // Filled in creation order: ids[0] is Ann and ids[1] is Bob.
    std::vector<int> ids;
};

TEST_F(Fingerprints, TemplatesAreStoredAsUpperCaseHexInTheFingersColumn)
{
    const uint8_t head[] = {0x0A, 0xF0, 0x00, 0xFF};
    EXPECT_EQ(BytesToHexString(head, 4), QStringLiteral("0AF000FF"));

    struct Case {
        int finger;
        const char* column;
    };
    // Fingers 0, 1 and 2 each have their own column. Numbers outside that range, here 3 and -1,
    // fall back to the first column, Template.
    const Case cases[] = {{0, "Template"}, {1, "Template1"}, {2, "Template2"}, {3, "Template"}, {-1, "Template"}};
    const int ann = ids[0];
    for (const Case& c : cases) {
        // Fingers 0, 3 and -1 share one column, so without emptying the table a value left from an
        // earlier round could satisfy the checks.
        Exec(QStringLiteral("DELETE FROM Fingerprint"));
        std::vector<uint8_t> tpl = Template(uint8_t(c.finger + 10));
        // These two bytes test the digits: 0x0A must keep its leading zero and 0xF0 its trailing
        // one, and both contain a letter that shows the case.
        tpl[0] = 0x0A;
        tpl[1] = 0xF0;
        ASSERT_EQ(server.FingerprintAdd(ann, c.finger, tpl.data(), QStringLiteral("Ann")), 0) << c.finger;
        const QString stored = Column(QString::fromLatin1(c.column), ann);
        // Two digits per byte, so 1140 characters stand for a template of 570 bytes.
        EXPECT_EQ(stored.size(), 1140) << c.finger;
        EXPECT_TRUE(stored.startsWith(QStringLiteral("0AF0"))) << c.finger;
        EXPECT_EQ(stored, stored.toUpper()) << c.finger;
        std::vector<uint8_t> back(PELLOGEN_FINGERPRINT_BYTES);
        ASSERT_EQ(HexStringToBytes(stored, int(back.size()), back.data()), int(back.size()));
        EXPECT_EQ(back, tpl) << c.finger;
        // This counts rows, not filled columns: the store must have made exactly one row holding a
        // template.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint WHERE Template IS NOT NULL OR Template1 IS NOT NULL "
                                     "OR Template2 IS NOT NULL")),
                  1);
    }
}

TEST_F(Fingerprints, FingersOfOneEmployeeShareARowWhicheverOperationStoresThem)
{
    const int ann = ids[0];
    const auto first = Template(1), second = Template(2), third = Template(3);
    ASSERT_EQ(server.FingerprintAdd(ann, 0, first.data(), QStringLiteral("Ann")), 0);
    // Adding a second finger keeps the first; updating a finger of an employee without a row
    // stores it rather than reporting success for nothing.
    ASSERT_EQ(server.FingerprintAdd(ann, 1, second.data(), QStringLiteral("Ann")), 0);
    ASSERT_EQ(server.FingerprintUpdate(ids[1], 2, third.data(), QStringLiteral("Bob")), 0);
    EXPECT_EQ(Column(QStringLiteral("Template"), ann), BytesToHexString(first.data(), int(first.size())));
    EXPECT_EQ(Column(QStringLiteral("Template1"), ann), BytesToHexString(second.data(), int(second.size())));
    EXPECT_EQ(Column(QStringLiteral("Template2"), ids[1]), BytesToHexString(third.data(), int(third.size())));
    // One matching row shows both that the second add reused Ann's row and that her third finger
    // stayed empty.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint WHERE Template2 IS NULL AND EmpID = ?"), {ann}), 1);

    // Every finger goes, whatever finger number the deletion names.
    ASSERT_EQ(server.FingerprintDel(ann, 2, QStringLiteral("Ann")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint WHERE EmpID = ?"), {ann}), 0);
    // An update logs the same text as an add, and a deletion writes one line for the employee
    // however many fingers were stored.
    EXPECT_EQ(LogLines(), (std::vector<QString>{QStringLiteral("Fingerprint of Ann stored"),
                                                QStringLiteral("Fingerprint of Ann stored"),
                                                QStringLiteral("Fingerprint of Bob stored"),
                                                QStringLiteral("Fingerprints of Ann deleted")}));

    // A failing store (no such employee) is returned and not logged.
    EXPECT_LT(server.FingerprintAdd(99999, 0, first.data(), QStringLiteral("Nobody")), 0);
    EXPECT_EQ(server.FingerprintAdd(ann, 0, nullptr, QStringLiteral("Ann")), ServiceError::InvalidFields);
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(Fingerprints, ChangesMarkTheEmployeeUnlessHeHasLeft)
{
    struct Case {
        int before, after;
    };
    // Marks 0, 1 and 3 all end as 3, while 2 and 4 must survive both a store and a deletion.
    const Case cases[] = {{0, 3}, {1, 3}, {3, 3}, {2, 2}, {4, 4}};
    const auto tpl = Template(5);
    const int ann = ids[0];
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"), {c.before, ann});
        ASSERT_EQ(server.FingerprintAdd(ann, 0, tpl.data(), QStringLiteral("Ann")), 0);
        EXPECT_EQ(Mark(ann), c.after) << "store from " << c.before;
        // The store may have moved the mark already, for example from 1 to 3, so the starting
        // value is set again to test the deletion by itself.
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"), {c.before, ann});
        ASSERT_EQ(server.FingerprintDel(ann, 0, QStringLiteral("Ann")), 0);
        EXPECT_EQ(Mark(ann), c.after) << "delete from " << c.before;
    }
}

TEST_F(Fingerprints, OneEnrolmentControllerAmongTheFingerprintControllers)
{
    CControllerData a = TcpController(QStringLiteral("Reader A"), 5001, 1, kTypeVR650, 1);
    CControllerData b = TcpController(QStringLiteral("Reader B"), 5002, 1, kTypeVR620, 1);
    CControllerData plain = TcpController(QStringLiteral("Plain"), 5003);
    // Pointers are used so that the add works on the originals: a.CtrlID is needed further down,
    // and a loop over copies would lose it.
    for (CControllerData* c : {&a, &b, &plain})
        ASSERT_EQ(server.CtrlAdd(*c), 0);

    // UseType 0 and 1 both mark an enrolment controller, and 2 means ordinary use. B is chosen
    // first, then A, so choosing A must put B back to 2 without B being updated itself.
    b.UseType = 1;
    ASSERT_EQ(server.FingerprintReaderUpdate(b), 0);
    a.UseType = 0;
    ASSERT_EQ(server.FingerprintReaderUpdate(a), 0);
    std::vector<CControllerData> listed;
    ASSERT_GE(server.FingerprintReaderList(CollectInto<CControllerData>, &listed), 0);
    ASSERT_EQ(listed.size(), 2u) << "the ordinary controller is not listed";
    EXPECT_EQ(listed[0].CtrlName, QStringLiteral("Reader A"));
    EXPECT_EQ(listed[0].UseType, 0);
    EXPECT_EQ(listed[1].UseType, 2);
    // Read from the table itself, this also covers the ordinary controller, which the list leaves
    // out.
    EXPECT_EQ(Ints(QStringLiteral("SELECT CtrlID FROM Controller WHERE UseType <> 2")), (std::vector<qint64>{a.CtrlID}));

    // Back to ordinary use: no enrolment controller is left.
    a.UseType = 2;
    ASSERT_EQ(server.FingerprintReaderUpdate(a), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Controller WHERE UseType <> 2")), 0);
}

TEST_F(Fingerprints, ListCarriesTheEnrolmentMarksAndDepartment)
{
    const auto tpl = Template(7);
    // Fingers 2 and 0 are stored and finger 1 is skipped, so Bob's marks must read 1, 0, 1. That
    // shows they follow finger numbers and not the order of storing.
    ASSERT_EQ(server.FingerprintAdd(ids[1], 2, tpl.data(), QStringLiteral("Bob")), 0);
    ASSERT_EQ(server.FingerprintAdd(ids[1], 0, tpl.data(), QStringLiteral("Bob")), 0);
    std::vector<CEmployeeData> rows;
    ASSERT_GE(server.FingerprintList(1, 0, CollectInto<CEmployeeData>, &rows), 0);
    // One header row plus the two employees. Ann is listed although she has no fingerprint row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].EmployeeID, -1) << "header first";
    EXPECT_EQ(rows[1].EmployeeName, QStringLiteral("Ann"));
    EXPECT_EQ(rows[1].DepartmentName, QStringLiteral("Sales"));
    EXPECT_EQ(std::vector<int>(rows[1].FingerEnrolled, rows[1].FingerEnrolled + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(rows[2].FingerEnrolled, rows[2].FingerEnrolled + 3), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(rows[2].CardNumber, -1);

    CEmployeeFilter onlyBob;
    // The text sits inside "Bob" and not at its start, so the filter must match anywhere in the
    // name. The header row is still delivered, hence two rows below.
    onlyBob.Name = QStringLiteral("ob");
    rows.clear();
    ASSERT_GE(server.FingerprintList(1, 0, CollectInto<CEmployeeData>, &rows, &onlyBob), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].EmployeeName, QStringLiteral("Bob"));
}

// A fingerprint controller of the simulator on loopback TCP.
class FingerprintReading : public Fingerprints {
protected:
    void SetUp() override
    {
        Fingerprints::SetUp();
        endpoint = sim.AddTcpEndpoint();
        ctrlsim::SimController c;
        c.address = 1;
        c.password = GetCommPassword();
        c.model = *ctrlsim::FindModel("VR-650");
        sim.AddController(endpoint, c);
        // The port is asked from the simulator, so the endpoint has to be added before this record
        // is built.
        record = TcpController(QStringLiteral("Enrolment"), sim.Port(endpoint), 1, kTypeVR650, 1);
        ASSERT_EQ(server.CtrlAdd(record), 0);
    }
    // The controller answers the read with the template right away.
    void OfferTemplate(const std::vector<uint8_t>& tpl)
    {
        // One extra byte at the front holds the status, making 571 bytes for a 570-byte template.
        std::vector<uint8_t> reply(tpl.size() + 1);
        reply[0] = 1; // a template follows
        std::copy(tpl.begin(), tpl.end(), reply.begin() + 1);
        // Two replies are set in order: a single byte 0x02, then the status byte with the
        // template.
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& s) { s.captureReplies = {{0x02}, reply}; });
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    CControllerData record;
};

TEST_F(FingerprintReading, TemplateReadAtTheEnrolmentControllerIsStored)
{
    const auto tpl = Template(9);
    OfferTemplate(tpl);
    EXPECT_EQ(server.FingerprintRead(ids[0], 1, QStringLiteral("Ann"), 0), -1) << "no enrolment controller yet";
    // The empty log shows that the call gave up before contacting the controller.
    EXPECT_TRUE(sim.Log().empty());

    record.UseType = 1;
    ASSERT_EQ(server.FingerprintReaderUpdate(record), 0);
    ASSERT_EQ(server.FingerprintRead(ids[0], 1, QStringLiteral("Ann"), 0), 0);
    EXPECT_EQ(Column(QStringLiteral("Template1"), ids[0]), BytesToHexString(tpl.data(), int(tpl.size())));
    EXPECT_EQ(Mark(ids[0]), 3);

    // A new seed makes the second reading differ from the first, so the check below passes only if
    // the stored template was replaced.
    const auto again = Template(11);
    OfferTemplate(again);
    ASSERT_EQ(server.FingerprintRead(ids[0], 1, QStringLiteral("Ann"), 1), 0);
    EXPECT_EQ(Column(QStringLiteral("Template1"), ids[0]), BytesToHexString(again.data(), int(again.size())));

    // A controller that cannot be reached: its error comes back unchanged and nothing is stored.
    sim.SetAcceptMode(endpoint, ctrlsim::AcceptMode::Refuse);
    const int r = server.FingerprintRead(ids[1], 0, QStringLiteral("Bob"), 0);
    EXPECT_LT(r, 0);
    // The value -1 is what the read returned when no enrolment controller was chosen, so a failed
    // connection must give a different negative code.
    EXPECT_NE(r, -1);
    // Bob had no row before, so a count of zero shows the failed read didn't leave an empty one
    // behind.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint WHERE EmpID = ?"), {ids[1]}), 0);
}

} // namespace
} // namespace access_test
