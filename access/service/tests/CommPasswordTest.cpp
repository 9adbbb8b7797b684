// The communication password change against simulated controllers: one controller, every
// controller with one of them offline, and the codes that report each.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"

namespace access_test {
namespace {

// One call of the progress callback, copied into own strings so that it can be checked after the
// change has ended.
struct PasswordReport {
    int code;
    QString name;
    int error;
};

// The first text is the controller's name and may be null, which becomes an empty name. The second
// carries the error and is turned back into a number by ProgressErrorCode.
int Collect(void* context, int code, const char16_t* first, const char16_t* second)
{
    static_cast<std::vector<PasswordReport>*>(context)->push_back(
        {code, first ? QString::fromUtf16(first) : QString(), ProgressErrorCode(second)});
    return 0;
}

// The simulator and the service face each other over real loopback sockets. endpoints and records
// grow together, so the same index means the same controller in both.
class CommPassword : public ServiceDatabase {
protected:
    // Controllers on loopback ports, each at bus address 1 with the password in force.
    void AddControllers(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int endpoint = sim.AddTcpEndpoint();
            ctrlsim::SimController c;
            c.password = GetCommPassword();
            c.model = *ctrlsim::FindModel("QN-610");
            sim.AddController(endpoint, c);
            endpoints.push_back(endpoint);
            CControllerData record = TcpController(QStringLiteral("Controller %1").arg(i + 1), sim.Port(endpoint));
            // A failed ASSERT in a helper leaves only the helper; the test itself would go on with
            // fewer records.
            ASSERT_EQ(server.CtrlAdd(record), 0);
            records.push_back(record);
        }
    }
    uint16_t PasswordOf(int i) const { return sim.Controller(endpoints[size_t(i)], 1).password; }

    ctrlsim::ControllerSim sim;
    std::vector<int> endpoints;
    std::vector<CControllerData> records;
    CAcServer server;
};

TEST_F(CommPassword, OneControllerTakesTheNewPassword)
{
    AddControllers(1);
    const quint16 current = GetCommPassword();
    // The cast wraps at 65536, and adding 0x1234 can never come back to the same value, so the new
    // password differs from the current one.
    const quint16 next = quint16(current + 0x1234);
    ASSERT_GE(server.ChangeCtrlCommPassword(records[0], next), 0);
    EXPECT_EQ(PasswordOf(0), next);
    EXPECT_EQ(GetCommPassword(), current) << "the service stores no password";

    // The controller now refuses the password in force: the refusal comes back.
    EXPECT_LT(server.ChangeCtrlCommPassword(records[0], current), 0);
    EXPECT_EQ(PasswordOf(0), next);
}

TEST_F(CommPassword, EveryControllerIsTriedAndEachIsReportedInRowOrder)
{
    AddControllers(3);
    // The middle controller is made unreachable, so the last one shows that a failure does not end
    // the round.
    sim.SetAcceptMode(endpoints[1], ctrlsim::AcceptMode::Refuse);
    // Any value but the default, because the default password is reported with its own pair of
    // codes.
    const quint16 next = quint16(GetDefaultCommPassword() + 7);
    std::vector<PasswordReport> reports;
    EXPECT_EQ(server.ChangeAllCommPassword(next, Collect, &reports), 2) << "1 + one failure";
    ASSERT_EQ(reports.size(), 3u);
    const int codes[] = {CommPasswordNewSet, CommPasswordNewFailed, CommPasswordNewSet};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].code, codes[i]) << i;
        EXPECT_EQ(reports[i].name, records[i].CtrlName) << i;
        // Only the controller in the middle may carry a negative error.
        EXPECT_EQ(reports[i].error < 0, i == 1) << i;
    }
    EXPECT_EQ(PasswordOf(0), next);
    EXPECT_EQ(PasswordOf(1), GetCommPassword());
    EXPECT_EQ(PasswordOf(2), next);

    // Back to the default password: code 0 for success, 2 for a failure.
    for (int i : {0, 2})
        sim.Update(endpoints[size_t(i)], 1, [](ctrlsim::SimController& c) { c.password = GetCommPassword(); });
    // Collect appends, so the three earlier reports have to go first.
    reports.clear();
    EXPECT_EQ(server.ChangeAllCommPassword(GetDefaultCommPassword(), Collect, &reports), 2);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].code, CommPasswordDefaultSet);
    EXPECT_EQ(reports[1].code, CommPasswordDefaultFailed);
}

TEST_F(CommPassword, NoControllersNoReports)
{
    std::vector<PasswordReport> reports;
    // With no controller the result is 0, which differs from the 1 plus failures returned once
    // there is something to change.
    EXPECT_EQ(server.ChangeAllCommPassword(0x4321, Collect, &reports), 0);
    EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace access_test
