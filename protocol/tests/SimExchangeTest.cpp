// Exchanges with the simulator over a pseudo-terminal and over loopback TCP.
#include "SimSupport.h"

#include "protocol/Event.h"
#include "protocol/Ipv4Communicator.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace pellogen::test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;
// The link is declared before the session, so it is built first and torn down last: the session
// does not outlive the simulator it talks to. A failed attach is a fatal failure in SetUp, so the
// test body is then skipped.
class SimExchange : public ::testing::TestWithParam<Link> {
protected:
    SimLink link{GetParam()};
    FrameSession session;
    void SetUp() override { ASSERT_EQ(session.AttachSharedChannel(link.params), 0); }
};

TEST_P(SimExchange, ReadsAndWritesTheController)
{
    // SimLink puts a VN-610 at address 1 and a VN-630 at address 2, so the model byte, 140 or 141,
    // shows which of the two answered.
    ASSERT_EQ(Identify(session, 1), 0);
    EXPECT_EQ(Payload(session).at(0), 140) << "VN-610's model byte";
    ASSERT_EQ(Identify(session, 2), 0);
    EXPECT_EQ(Payload(session).at(0), 141) << "only address 2 answered";

    // Set the clock (password first), then read it back to the second.
    link.sim.Update(link.endpoint, 1, [](ctrlsim::SimController& c) { c.stillClock = true; });
    // The first two bytes are the password 0x1234, low byte first. The other seven are the clock
    // fields in the order in which the read below returns them; the still clock keeps them equal.
    const Bytes setClock = {0x34, 0x12, 0x56, 0x34, 0x12, 0x29, 0x02, 0x04, 0x24};
    ASSERT_EQ(Transact(session, 1, false, ctrlsim::kCmdSetClock, setClock), 0);
    ASSERT_EQ(Transact(session, 1, true, ctrlsim::kCmdGetClock, {}), 0);
    EXPECT_EQ(Hex(Payload(session)), "56 34 12 29 02 04 24");
    EXPECT_EQ(link.sim.Controller(link.endpoint, 2).clock.year, 2024) << "the other controller's clock is untouched";
}

TEST_P(SimExchange, NobodyAtTheAddressTimesOut)
{
    // No controller has address 9. The attempts are limited to two, so exactly two requests must
    // be logged, and no reply from anyone.
    EXPECT_EQ(Transact(session, 9, true, ctrlsim::kCmdIdentify, {}, 2), kErrNoAnswer);
    EXPECT_EQ(link.Entries(Kind::Request, 9).size(), 2u);
    EXPECT_TRUE(link.Entries(Kind::Reply).empty());
}

TEST_P(SimExchange, WrongPasswordIsARefusal)
{
    // The data starts with 00 00 where the password bytes 34 12 belong. The controller's status is
    // subtracted from the refusal base, so the result tells the reason.
    EXPECT_EQ(Transact(session, 1, false, ctrlsim::kCmdSetClock, {0x00, 0x00, 0, 0, 0, 1, 1, 1, 0x24}),
              kErrRefusedBase - ctrlsim::kStatusWrongPassword);
    EXPECT_EQ(link.Entries(Kind::Request, 1).size(), 3u) << "a refusal is tried again";
}

TEST_P(SimExchange, SurvivesFaultsOnTheLine)
{
    using F = ctrlsim::Faults;
    // Planned faults are used up one per request, and the steady fault applies once they are gone.
    // One planned fault therefore spoils the first attempt and leaves the second clean: two
    // requests, result 0.
    struct Case {
        const char* name;
        std::vector<F> planned;
        F steady;
        bool write;
        // Zero or a positive value means that an answer was taken. Surplus bytes on each attempt
        // end in 2, not in an error, and the payload must still be right; a refusal with status 7
        // ends in -607.
        int result;
        size_t requests;
    };
    const Case cases[] = {
        {"noise before the reply", {}, F{.noise = {0x11, 0xA6, 0x22, 0xA6}}, false, 0, 1},
        // Gaps well inside the follow-up read, so that a loaded machine stretching them stays inside too.
        {"reply in pieces with gaps", {}, F{.splitBytes = 2, .gapMs = 2}, false, 0, 1},
        {"surplus once, then a clean answer", {F{.surplus = {0x99, 0xA6}}}, {}, false, 0, 2},
        {"surplus every time", {}, F{.surplus = {0x99, 0x98}}, false, 2, 3},
        {"wrong sum once", {F{.wrongSum = true}}, {}, false, 0, 2},
        {"wrong echoed sum in an ack once", {F{.wrongSum = true}}, {}, true, 0, 2},
        {"refused once", {F{.refuseStatus = 7}}, {}, true, 0, 2},
        {"refused every time", {}, F{.refuseStatus = 7}, true, -607, 3},
        {"silent", {}, F{.silent = true}, false, kErrNoAnswer, 3},
    };
    for (const auto& c : cases) {
        // Both kinds of fault are replaced and the log is cleared, so an unused fault or an old
        // request cannot count towards the next case. The session stays the same, so it has to
        // recover from one case before the next.
        link.sim.Update(link.endpoint, 1, [&](ctrlsim::SimController& s) {
            s.plannedFaults.assign(c.planned.begin(), c.planned.end());
            s.steadyFaults = c.steady;
        });
        link.sim.ClearLog();
        int r = c.write ? Transact(session, 1, false, ctrlsim::kCmdSetClock, {0x34, 0x12, 0, 0, 0, 1, 1, 1, 0x24})
                        : Identify(session, 1);
        EXPECT_EQ(r, c.result) << c.name;
        if (r >= 0 && !c.write) {
            EXPECT_EQ(Payload(session).at(0), 140) << c.name;
        }
        EXPECT_EQ(link.Entries(Kind::Request, 1).size(), c.requests) << c.name;
    }
}

TEST_P(SimExchange, CancelEndsAWait)
{
    struct Case {
        const char* name;
        int how;           // 0 flag, 1 cancel event, 2 stop event
        long long withinMs;
    };
    // A flag is seen at the next slice; an event ends the wait before a slice is over. Both end it
    // long before the time-out. Counted from the cancel, so that a loaded machine's slow send and
    // slow look at the log do not count.
    constexpr int kLongTimeoutMs = 60000;
    const Case cases[] = {{"cancel flag", 0, kLongTimeoutMs / 2}, {"cancel event", 1, kWaitSliceMs}, {"stop event", 2, kWaitSliceMs}};
    link.sim.Update(link.endpoint, 1, [](ctrlsim::SimController& s) { s.steadyFaults.silent = true; });
    for (const auto& c : cases) {
        int flag = 0;
        Event event;
        // Only one way of cancelling is armed in a round. The flag and the event live for that
        // round alone, so the session must let go of the old pointer or descriptor before it is
        // used again.
        session.Abort() = {};
        if (c.how == 0)
            session.Abort().cancelFlag = &flag;
        else if (c.how == 1)
            session.Abort().cancelEvent = event.Fd();
        else
            session.Abort().stopEvent = event.Fd();

        ASSERT_GT(BuildShortFrame({session.Request(), FrameSession::kRequestSize}, 1, true, ctrlsim::kCmdIdentify, {}), 0);
        std::atomic<Clock::rep> cancelledAt{0};
        std::thread canceller([&] {
            // Once the request is out, the exchange waits for an answer that never comes.
            EXPECT_TRUE(link.sim.WaitForLog(
                [](const auto& log) {
                    for (const auto& e : log)
                        if (e.kind == Kind::Request)
                            return true;
                    return false;
                },
                kLongTimeoutMs))
                << c.name;
            // Taken before the cancel is raised, so the measured time leaves out no part of the
            // wait. If the request is not seen, this thread still cancels, and the exchange does
            // not sit out its 60 seconds.
            cancelledAt = Clock::now().time_since_epoch().count();
            if (c.how == 0)
                __atomic_store_n(&flag, 1, __ATOMIC_RELEASE);
            else
                event.Set();
        });
        int r = session.TransactShort(kDefaultAttempts, kLongTimeoutMs);
        const auto ended = Clock::now();
        canceller.join();
        const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   ended - Clock::time_point(Clock::duration(cancelledAt.load())))
                                   .count();
        EXPECT_EQ(r, kErrCancelled) << c.name;
        EXPECT_LT(took, c.withinMs) << c.name;
        EXPECT_EQ(link.Entries(Kind::Request, 1).size(), 1u) << c.name << ": a cancel is not retried";
        // Without this the next round's canceller would find this request in the log and cancel
        // before its own had gone out.
        link.sim.ClearLog();
    }
    session.Abort() = {};
}

TEST_P(SimExchange, TwoThreadsOnOneChannelNeverInterleave)
{
    // A small delay before each reply widens the window in which frames could cross.
    for (int address : {1, 2})
        link.sim.Update(link.endpoint, address, [](ctrlsim::SimController& s) { s.steadyFaults.lateMs = 2; });
    constexpr int kRounds = 25;
    // A wait long enough that a loaded machine never turns a slow answer into a retry: the log
    // below must hold each request once.
    constexpr int kPatientMs = 4000;
    std::atomic<int> failures{0};
    auto run = [&](int address) {
        // Each thread has a session of its own, attached with the same parameters, so the two
        // share one channel and have to take turns on it.
        FrameSession own;
        if (own.AttachSharedChannel(link.params) != 0) {
            ++failures;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            if (Transact(own, address, true, ctrlsim::kCmdIdentify, {}, kDefaultAttempts, kPatientMs) != 0 ||
                Payload(own).at(0) != (address == 1 ? 140 : 141))
                ++failures;
        }
    };
    std::thread a(run, 1), b(run, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);

    // On the wire every request is followed by the answer of its own controller before the next.
    int lastRequest = -1;
    int requests = 0;
    for (const auto& e : link.sim.Log()) {
        if (e.kind == Kind::Request) {
            // -1 means that no request is open. Request 1, reply 1, request 2 passes; request 1,
            // request 2 fails here, and a reply from the other controller fails below.
            EXPECT_EQ(lastRequest, -1) << "request to " << e.address << " while " << lastRequest << " was unanswered";
            lastRequest = e.address;
            ++requests;
        } else if (e.kind == Kind::Reply) {
            EXPECT_EQ(e.address, lastRequest);
            lastRequest = -1;
        }
    }
    // 25 rounds in each of two threads make 50. A single retry would make it 51, even if both
    // threads got the right answers.
    EXPECT_EQ(requests, 2 * kRounds);
}

// Runs each test of the fixture once per link, under names such as
// Links/SimExchange.CancelEndsAWait/Serial.
INSTANTIATE_TEST_SUITE_P(Links, SimExchange, ::testing::Values(Link::Serial, Link::Tcp), LinkName);

TEST(SerialExchange, LateReplyToTheFirstAttemptCompletesTheSecond)
{
    SimLink link(Link::Serial);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    // The answer to the first request is held until the second request has reached the line, so
    // it comes during the second attempt whatever the load; the second request gets no answer.
    link.sim.Update(link.endpoint, 1, [](ctrlsim::SimController& s) {
        s.plannedFaults = {ctrlsim::Faults{.heldForNextRequest = true}, ctrlsim::Faults{.silent = true}};
    });
    // The second request gets no answer of its own, so the 0 comes from the held reply to the
    // first. It fits because both attempts ask the same of the same controller.
    EXPECT_EQ(Transact(session, 1, true, ctrlsim::kCmdIdentify, {}, kDefaultAttempts, 1000), 0);
    EXPECT_EQ(Payload(session).at(0), 140);
    std::vector<Kind> order;
    for (const auto& e : link.sim.Log())
        if (e.kind == Kind::Request || e.kind == Kind::Reply)
            order.push_back(e.kind);
    EXPECT_EQ(order, (std::vector<Kind>{Kind::Request, Kind::Request, Kind::Reply})) << "one answer, after the second request";
}

TEST(SerialExchange, PacedLineStillCompletes)
{
    SimLink link(Link::Serial);
    link.sim.SetPacing(link.endpoint, true);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    ASSERT_EQ(Identify(session, 1), 0);
    EXPECT_EQ(Payload(session).at(0), 140);
    EXPECT_EQ(link.sim.LineBaud(link.endpoint), 19200);
}

TEST(TcpExchange, ReadTimeOutDropsTheConnectionAndTheRetryReconnects)
{
    SimLink link(Link::Tcp);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    link.sim.Update(link.endpoint, 1, [](ctrlsim::SimController& s) { s.plannedFaults = {ctrlsim::Faults{.silent = true}}; });
    EXPECT_EQ(Identify(session, 1), 0);
    EXPECT_EQ(link.Entries(ctrlsim::LogEntry::Kind::Connected).size(), 2u);
    // The simulator may notice the close after Identify has returned, so this waits for the entry.
    // The second connection needs no such wait: the answer came over it.
    EXPECT_TRUE(link.sim.WaitForLog([](const auto& log) {
        for (const auto& e : log)
            if (e.kind == ctrlsim::LogEntry::Kind::Closed)
                return true;
        return false;
    }, 2000)) << "the first connection was closed";
}

TEST(TcpExchange, PeerClosingMidReplyIsRetriedOnANewConnection)
{
    SimLink link(Link::Tcp);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    link.sim.Update(link.endpoint, 1, [](ctrlsim::SimController& s) { s.plannedFaults = {ctrlsim::Faults{.closeMidReply = true}}; });
    EXPECT_EQ(Identify(session, 1), 0);
    // The part of the reply sent before the close must not be used; the model byte comes from the
    // complete answer on the second connection.
    EXPECT_EQ(Payload(session).at(0), 140);
    EXPECT_EQ(link.Entries(ctrlsim::LogEntry::Kind::Connected).size(), 2u);
}

TEST(TcpExchange, LongFramesAreAcknowledged)
{
    SimLink link(Link::Tcp);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    struct Case {
        Bytes data;
        int result;
        size_t requests;
    };
    const Case cases[] = {
        {{0x34, 0x12, 0x04}, 0, 1},
        {{0x00, 0x00, 0x04}, kErrRefusedBase - ctrlsim::kStatusWrongPassword, 3},
    };
    for (const auto& c : cases) {
        link.sim.ClearLog();
        // The data again starts with the password, low byte first. ExchangeLong is given no number
        // of attempts, yet a refused frame goes out three times, as a short one does.
        ASSERT_GT(BuildLongFrame({session.Request(), FrameSession::kRequestSize}, false, ctrlsim::kCmdFingerprintWrite, c.data), 0);
        EXPECT_EQ(session.ExchangeLong(kCommandTimeoutMs), c.result) << Hex(c.data);
        EXPECT_EQ(link.Entries(ctrlsim::LogEntry::Kind::Request).size(), c.requests) << Hex(c.data);
    }
}

}  // namespace
}  // namespace pellogen::test
