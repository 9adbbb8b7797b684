// The ctrlsim command driven through its options: a scripted card presentation, read back with the
// event read.
#include "TestSupport.h"

#include "protocol/RecordFormats.h"
#include "protocol/TamritModels.h"
#include "protocol/include/Pellogen.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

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
    CtrlHandle h = nullptr;
    ASSERT_EQ(QV_CT_OpenController(kTypeQN610, &params, 1, 4660, nullptr, &h), 0);
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    int r = kErrNoRecord;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((r = QV_CT_GetEventRecord(h, batch)) == kErrNoRecord && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QV_CT_CloseController(h);
    ASSERT_GE(r, 0);
    ASSERT_EQ(batch->kind, PELLOGEN_BATCH_EVENTS);
    ASSERT_EQ(batch->count, 1);
    EXPECT_EQ(BatchEvents(batch)[0].cardLow, 4711u);
    EXPECT_EQ(BatchEvents(batch)[0].index, 1) << "reader 2";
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
