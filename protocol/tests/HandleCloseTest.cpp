// Closing a handle while other threads are inside calls on it, or wait for their turn.
#include "SimSupport.h"

#include "protocol/TamritModels.h"
#include "tests/support/HangLimit.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace pellogen::test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;
constexpr int kRounds = 100;
constexpr int kCloseWaitMs = korvtest::kHangMs;
constexpr uint8_t kClearEvents = 0xDD;   // retried for minutes against a silent controller

class HandleClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int address : {1, 2}) {
            ctrlsim::SimController c;
            c.address = address;
            c.password = kPassword;
            c.model = *ctrlsim::FindModel("QN-610");
            c.steadyFaults.silent = true;
            link.sim.AddController(link.endpoint, c);
        }
    }
    CtrlHandle Open(int address)
    {
        CtrlHandle h = nullptr;
        EXPECT_EQ(QV_CT_OpenController(kTypeQN610, &link.params, address, kPassword, nullptr, &h), 0);
        return h;
    }
    // Waits until the simulator has seen `n` requests of the command in all.
    bool Arrived(uint8_t command, size_t n)
    {
        return link.sim.WaitForLog(
            [&](const auto& log) {
                size_t seen = 0;
                for (const auto& e : log)
                    seen += e.kind == Kind::Request && e.command == command;
                return seen >= n;
            },
            kCloseWaitMs);
    }

    SimLink link{Link::Tcp};
};

TEST_F(HandleClose, CancelsTheCallInsideAndTheCallsWaitingForTheirTurn)
{
    for (int round = 1; round <= kRounds; ++round) {
        CtrlHandle h = Open(1);
        auto inside = std::async(std::launch::async, [h] { return QV_CT_ClearAllEventRecord(h); });
        ASSERT_TRUE(Arrived(kClearEvents, size_t(round))) << "round " << round;
        // Behind it, a second call on the handle waits for its turn.
        auto waiting = std::async(std::launch::async, [h] { return QV_CT_InitController(h); });
        QV_CT_CloseController(h);
        ASSERT_EQ(inside.wait_for(std::chrono::milliseconds(kCloseWaitMs)), std::future_status::ready);
        EXPECT_EQ(inside.get(), kErrCancelled) << "round " << round;
        ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(kCloseWaitMs)), std::future_status::ready);
        EXPECT_LT(waiting.get(), 0) << "round " << round;
        EXPECT_EQ(QV_CT_GetType(h), kErrInvalidArgument) << "a closed handle is refused";
        QV_CT_CloseController(h);   // twice: ignored
    }
}

TEST_F(HandleClose, CancelsACallWaitingForTheSharedChannel)
{
    // Another handle of the link holds the channel for its long exchange.
    CtrlHandle busy = Open(2);
    auto holder = std::async(std::launch::async, [busy] { return QV_CT_ClearAllEventRecord(busy); });
    ASSERT_TRUE(Arrived(kClearEvents, 1));
    for (int round = 0; round < kRounds / 10; ++round) {
        CtrlHandle h = Open(1);
        std::atomic<bool> entered{false};
        auto blocked = std::async(std::launch::async, [h, &entered] {
            entered = true;
            return QV_CT_GetTime(h, nullptr) == kErrInvalidArgument ? QV_CT_InitController(h) : -999;
        });
        while (!entered)
            std::this_thread::yield();
        QV_CT_CloseController(h);
        ASSERT_EQ(blocked.wait_for(std::chrono::milliseconds(kCloseWaitMs)), std::future_status::ready);
        EXPECT_LT(blocked.get(), 0);
    }
    QV_CT_CloseController(busy);
    EXPECT_EQ(holder.get(), kErrCancelled);
}

}  // namespace
}  // namespace pellogen::test
