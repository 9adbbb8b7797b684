// The ctrlsim command driven through its options: a scripted card presentation, read back by the
// realtime monitor.
#include "MonitorRecorder.h"
#include "TestSupport.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/RecordFormats.h"
#include "protocol/TamritController.h"
#include "protocol/TamritModels.h"
#include "protocol/include/Pellogen.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace pellogen::test {
namespace {

constexpr int kWaitMs = 10000;

// The ctrlsim command as a child process; its first line tells the port it listens on.
class CtrlsimProcess {
public:
    explicit CtrlsimProcess(const std::vector<std::string>& options)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(CTRLSIM_COMMAND)};
            for (const auto& o : options)
                argv.push_back(const_cast<char*>(o.c_str()));
            argv.push_back(nullptr);
            execv(CTRLSIM_COMMAND, argv.data());
            _exit(127);
        }
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~CtrlsimProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (output_)
            fclose(output_);
    }
    // "tcp 127.0.0.1:PORT" -> PORT, or 0.
    uint32_t TcpPort()
    {
        char line[256] = {};
        unsigned port = 0;
        if (output_ && fgets(line, sizeof line, output_))
            std::sscanf(line, "tcp 127.0.0.1:%u", &port);
        return port;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

TEST(CtrlsimCommand, AScriptedCardPresentationIsReadBackAsAnEvent)
{
    const std::string script = testing::TempDir() + "/ctrlsim-script.txt";
    std::ofstream(script) << "# seconds, what, address, reader, card\n0.1 card 1 2 4711\n";
    CtrlsimProcess sim({"--tcp", "127.0.0.1:0", "--addr", "1", "--model", "QN-610", "--password", "4660",
                        "--keep-alive", "500", "--script", script});
    const uint32_t port = sim.TcpPort();
    ASSERT_NE(port, 0u);

    const CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, port};
    CController* object = nullptr;
    ASSERT_EQ(CtrlTypeRegistry::Instance().Create(kTypeQN610, &object), 0);
    std::unique_ptr<CTamritController> c(static_cast<CTamritController*>(object));
    c->busAddress = 1;
    c->password = 4660;
    // The simulator forgets a record once sent: a poll reply given up on under load would lose it.
    MonitorTimings timings;
    timings.pollIntervalMs = 100;
    timings.tcpReplyMs = 2000;
    c->SetMonitorTimings(timings);
    ASSERT_EQ(c->Open(params), 0);

    Recorder recorder;
    ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), 0);
    recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 1, kWaitMs);
    ASSERT_EQ(c->StopMonitorEx(), 0);
    const std::vector<CtrlEventRecord> events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cardLow, 4711u);
    EXPECT_EQ(events[0].index, 1) << "reader 2";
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
