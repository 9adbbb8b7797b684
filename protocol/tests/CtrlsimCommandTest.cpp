// The ctrlsim command driven through its options: a scripted card presentation, read back by the
// realtime monitor.
#include "MonitorRecorder.h"
#include "TestSupport.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/RecordFormats.h"
#include "protocol/TamritController.h"
#include "protocol/TamritModels.h"
#include "protocol/include/Pellogen.h"
#include "tools/ctrlsim/controller/tests/CtrlsimProcess.h"
#include "tests/support/HangLimit.h"

#include <arpa/inet.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace pellogen::test {
namespace {

constexpr int kWaitMs = korvtest::kHangMs;

// The command as the build made it.
struct CtrlsimProcess : ctrlsim::test::CtrlsimProcess {
    explicit CtrlsimProcess(const std::vector<std::string>& options)
        : ctrlsim::test::CtrlsimProcess(CTRLSIM_COMMAND, options)
    {
    }
};

// A QN-610 of the library at a port of the command, open.
std::unique_ptr<CTamritController> OpenQn610(uint32_t port, int address = 0, int password = 0,
                                             const MonitorTimings* timings = nullptr)
{
    CController* object = nullptr;
    if (CtrlTypeRegistry::Instance().Create(kTypeQN610, &object) != 0)
        return nullptr;
    std::unique_ptr<CTamritController> c(static_cast<CTamritController*>(object));
    c->busAddress = address;
    c->password = password;
    if (timings)
        c->SetMonitorTimings(*timings);
    const CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, port};
    return c->Open(params) == 0 ? std::move(c) : nullptr;
}

TEST(CtrlsimCommand, AScriptedCardPresentationIsReadBackAsAnEvent)
{
    const std::string script = testing::TempDir() + "/ctrlsim-script.txt";
    std::ofstream(script) << "# seconds, what, address, reader, card\n0.1 card 1 2 4711\n";
    CtrlsimProcess sim({"--tcp", "127.0.0.1:0", "--addr", "1", "--model", "QN-610", "--password", "4660",
                        "--keep-alive", "500", "--script", script});
    const uint32_t port = sim.TcpPort();
    ASSERT_NE(port, 0u);

    // The simulator forgets a record once sent: a poll reply given up on under load would lose it.
    MonitorTimings timings;
    timings.pollIntervalMs = 100;
    timings.tcpReplyMs = 2000;
    const std::unique_ptr<CTamritController> c = OpenQn610(port, 1, 4660, &timings);
    ASSERT_NE(c, nullptr);

    Recorder recorder;
    ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), 0);
    recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 1, kWaitMs);
    ASSERT_EQ(c->StopMonitorEx(), 0);
    const std::vector<CtrlEventRecord> events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cardLow, 4711u);
    EXPECT_EQ(events[0].index, 1) << "reader 2";
}

// A door opened by command is said as it happens, one line an opening, so that a person trying
// the program sees what reached the controller.
TEST(CtrlsimCommand, SaysEachDoorOpenedByCommand)
{
    CtrlsimProcess sim({"--tcp", "127.0.0.1:0", "--model", "QN-610", "--say-openings"});
    const uint32_t port = sim.TcpPort();
    ASSERT_NE(port, 0u);
    const std::unique_ptr<CTamritController> c = OpenQn610(port);
    ASSERT_NE(c, nullptr);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(c->OpenDoor(1u << 1), 0);
    EXPECT_EQ(sim.ReadLine(), "opened " + where + " addr 0 door 2 (1 in all)");
    ASSERT_EQ(c->OpenDoor(1u << 0 | 1u << 1), 0);
    const std::string first = sim.ReadLine(), second = sim.ReadLine();
    EXPECT_EQ(first, "opened " + where + " addr 0 door 1 (1 in all)");
    EXPECT_EQ(second, "opened " + where + " addr 0 door 2 (2 in all)");
}

TEST(CtrlsimCommand, RefusesAScriptItCannotFollow)
{
    const std::string script = testing::TempDir() + "/ctrlsim-bad-script.txt";
    std::ofstream(script) << "0.1 card 9 1 5\n";   // no controller at address 9
    CtrlsimProcess sim({"--tcp", "127.0.0.1:0", "--addr", "1", "--script", script});
    EXPECT_EQ(sim.TcpPort(), 0u) << "ends before it listens";
}

}  // namespace
}  // namespace pellogen::test
