// Commands to a controller that answers later than the library waits: which of them go out again,
// and what the caller is told.
#include "CommandFixtures.h"

#include "protocol/TamritV.h"

#include <algorithm>

namespace pellogen::test {
namespace {

// Every reply comes later than all the tries of any of these commands (set clock waits 1.5 s a
// try), so that no late reply counts as the answer to a later try of its own command.
constexpr int kLateMs = 5000;

TEST(CommandResend, ACommandThatActsAgainGoesOutOnceAndOneThatChangesStateSaysItsOutcomeIsNotKnown)
{
    ControllerOnSim on(Link::Tcp, "VN-610");
    ASSERT_EQ(on.openResult, 0);
    on.Change([](ctrlsim::SimController& s) { s.steadyFaults.lateMs = kLateMs; });
    const SystemTime clock{2026, 3, 0, 15, 10, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<int(CTamritController&)> call;
        uint8_t code;
        size_t sent;
        int result;
    };
    const Case cases[] = {
        // A repeat acts again: one request, and no "failed" either.
        {"open door", [](auto& c) { return c.OpenDoor(1u << 1); }, 0xBF, 1, kErrOutcomeUnknown},
        {"dismiss alarm", [](auto& c) { return c.DismissAlarm(); }, 0xC1, 1, kErrOutcomeUnknown},
        // A repeat leaves the controller as one does (keeping doors, relays, the guard, the clock):
        // tried as often as ever.
        {"keep open", [](auto& c) { return c.ToggleDoorState(1, 1u); }, 0xC0, 3, kErrOutcomeUnknown},
        {"relay", [](auto& c) { return c.ToggleRelayOpen(1u); }, 0xE7, 3, kErrOutcomeUnknown},
        {"set clock", [&](auto& c) { return c.SetTime(&clock); }, 0xBE, 3, kErrOutcomeUnknown},
        // Reads as before.
        {"read clock", [](auto& c) {
             SystemTime t{};
             return c.GetTime(&t);
         }, 0xDB, 3, kErrNoAnswer},
        // Last: the controller may take the new password after the library gave up, and then
        // refuses the old one.
        {"password change", [](auto& c) { return c.ChangeCommPass(0x5678); }, 0xCE, 1, kErrOutcomeUnknown},
    };
    for (const Case& c : cases) {
        on.sim().ClearLog();
        EXPECT_EQ(c.call(*on.controller), c.result) << c.name;
        const auto sent = on.Sent();
        EXPECT_EQ(size_t(std::count_if(sent.begin(), sent.end(), [&](const SentFrame& f) { return f.command == c.code; })),
                  c.sent)
            << c.name;
    }
    EXPECT_EQ(on.controller->password, kPassword) << "the new password is taken only once confirmed";
    EXPECT_EQ(on.Model().doors[1].openCount, 1);
}

// A refusal is an answer: the controller did not act, and the command may go again.
TEST(CommandResend, ARefusedOpeningIsTriedAgainAndSaysSo)
{
    ControllerOnSim on(Link::Serial, "QB-610");
    ASSERT_EQ(on.openResult, 0);
    on.Change([](ctrlsim::SimController& s) { s.password = 0x1111; });
    EXPECT_EQ(on.controller->OpenDoor(1u), kErrRefusedBase - ctrlsim::kStatusWrongPassword);
    EXPECT_EQ(on.Sent().size(), 3u);
}

}  // namespace
}  // namespace pellogen::test
