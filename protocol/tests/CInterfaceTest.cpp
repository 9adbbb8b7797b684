// The library used from C: a C program drives a simulated controller through the exported functions.
#include "SimSupport.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace pellogen::test {
namespace {

// Runs the C client to its end; its exit status, or -1 when it could not run.
int RunClient(uint16_t port, int events)
{
    const std::string portText = std::to_string(port), eventsText = std::to_string(events);
    char* argv[] = {const_cast<char*>(PELLOGEN_C_CLIENT), const_cast<char*>(portText.c_str()),
                    const_cast<char*>(eventsText.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, PELLOGEN_C_CLIENT, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(CInterface, ACProgramDrivesAController)
{
    ctrlsim::ControllerSim sim;
    const int endpoint = sim.AddTcpEndpoint();
    ctrlsim::SimController c;
    c.address = 1;
    c.password = kPassword;
    c.model = *ctrlsim::FindModel("QN-610");
    for (int i = 1; i <= 3; ++i)
        c.events.records.push_back(ctrlsim::MEventBytes(1000 + i, 1, 1, 3, i, 8, 0, 0));
    sim.AddController(endpoint, c);

    ASSERT_EQ(RunClient(sim.Port(endpoint), 3), 0) << "the client names what failed on its error output";

    const ctrlsim::SimController after = sim.Controller(endpoint, 1);
    EXPECT_EQ(after.clock.year, 2030);
    ASSERT_EQ(after.weekTables.count(3), 1u);
    EXPECT_EQ(Hex(Bytes(after.weekTables.at(3).begin(), after.weekTables.at(3).begin() + 4)), "08 00 18 00")
        << "Monday's first segment comes first";
    ASSERT_EQ(after.cards.count(7), 1u);
    EXPECT_EQ(after.cards.at(7).card, 12345678u);
    EXPECT_TRUE(after.events.records.empty());
}

}  // namespace
}  // namespace pellogen::test
