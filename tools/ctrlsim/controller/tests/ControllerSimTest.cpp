// The simulator seen from a raw client: only bytes on a pty line or a TCP connection.
#include "SimTestSupport.h"

#include "tools/ctrlsim/controller/ControllerSim.h"
#include "tools/ctrlsim/controller/SimFrames.h"
#include "tools/ctrlsim/controller/SimScript.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ctrlsim {
namespace {

using test::Bytes;
using test::Hex;
using Clock = std::chrono::steady_clock;

// Joins the parts in the order given; an empty part adds nothing. Expected byte sequences are
// built with it, such as noise + answer + surplus.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One end of a link, without the protocol library.
class RawClient {
public:
    // A failed connect is kept in `connected_` instead of failing the test, because the refusal
    // checks need a client that did not get through. The connect blocks, so this must not be used
    // on a stalled port, where it would sit waiting; the stall test opens its own non-blocking
    // socket.
    static RawClient Tcp(uint16_t port)
    {
        RawClient c;
        c.fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        c.connected_ = connect(c.fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        return c;
    }
    // The speed is a property of the terminal device, not of this descriptor. That is how the
    // pacing test reaches the simulator: opening the line at B1200 is what makes LineBaud report
    // 1200.
    static RawClient Pty(const std::string& path, speed_t speed = B19200)
    {
        RawClient c;
        // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
        c.fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        tcgetattr(c.fd_, &tio);
        // Raw mode switches off echo, line buffering and character translation. Without it the
        // terminal would hold bytes back until a newline, send replies back as echo, turn 0x0D
        // into 0x0A and take 0x11 as flow control instead of passing it on.
        cfmakeraw(&tio);
        cfsetspeed(&tio, speed);
        tcsetattr(c.fd_, TCSANOW, &tio);
        // For a line, connected means only that the device opened; there is no handshake that
        // would tell whether anybody listens.
        c.connected_ = c.fd_ >= 0;
        return c;
    }
    // The moved-from client gives up its descriptor, so one socket is closed once even when a
    // factory's result is moved and not built in place.
    RawClient(RawClient&& o) noexcept : fd_(o.fd_), connected_(o.connected_) { o.fd_ = -1; }
    ~RawClient()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    bool Connected() const { return connected_; }
    // The client goes away, as one that gave up on its answer.
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        // With -1 here the destructor does not close the number a second time; by then it could
        // belong to a descriptor opened by another thread.
        fd_ = -1;
    }
    // The ASSERT needs a void function and leaves only Send. After a failed or short write the
    // test itself goes on, and its next Receive shows the missing answer.
    void Send(const Bytes& b) { ASSERT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Bytes until `want` have come or `timeoutMs` has passed.
    Bytes Receive(size_t want, int timeoutMs)
    {
        Bytes got;
        // One deadline covers the whole answer. Pieces that trickle in do not extend it, as `left`
        // is worked out anew on each turn.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < want) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            // A read takes whatever is there, up to 512 bytes, so the result can be longer than
            // `want`: asking for 1 byte when a whole reply has arrived returns the whole reply.
            // Comparisons therefore also show surplus bytes that came along with the expected
            // ones.
            uint8_t buf[512];
            ssize_t n = read(fd_, buf, sizeof buf);
            // End of stream or an error ends the wait early and the bytes so far are returned. The
            // test of a reply cut off midway depends on this.
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

private:
    // Clients come only from Tcp and Pty, which set the descriptor and the connected flag
    // together.
    RawClient() = default;
    int fd_ = -1;
    bool connected_ = false;
};

// The three requests differ only in the address, the second argument.
const Bytes kIdentify1 = EncodeRequest(false, 1, true, kCmdIdentify, {});
const Bytes kIdentify2 = EncodeRequest(false, 2, true, kCmdIdentify, {});
// No test puts a controller at address 5, so this request has to stay unanswered.
const Bytes kIdentify5 = EncodeRequest(false, 5, true, kCmdIdentify, {});
// The limit for things that should happen: a passing test goes on as soon as the bytes are there
// and does not use it up.
constexpr int kWaitMs = korvtest::kHangMs;
// The time silence is watched for. It is waited out in full whenever nothing is expected, so it
// adds directly to the run time.
constexpr int kQuietMs = 200;

// The model name must be one that FindModel knows, as its result is dereferenced unchecked. The
// default password 0x1234 travels low byte first, which is why requests in these tests carry 0x34,
// 0x12.
SimController Make(int address, const char* model, uint16_t password = 0x1234)
{
    SimController c;
    c.address = address;
    c.model = *FindModel(model);
    c.password = password;
    return c;
}

// The expected answer to an identify request. Only the first byte depends on the model: 131 for
// QN-610, 141 for VN-630, 144 for VB-610 and so on. The other six are the same for each model
// tested here.
Bytes Identity(uint8_t modelByte) { return EncodeDataReply(false, Bytes{modelByte, 0x10, 0x21, 70, 0, 0, 0}); }

// Two controllers share one line, so both see each request; the model byte in the answer tells
// which of them replied.
TEST(ControllerSim, OnlyTheAddressedControllerAnswersOnABus)
{
    ControllerSim sim;
    const int line = sim.AddPtyEndpoint();
    ASSERT_GE(line, 0);
    sim.AddController(line, Make(1, "QB-610"));
    sim.AddController(line, Make(2, "VB-610"));
    RawClient client = RawClient::Pty(sim.PtyPath(line));
    ASSERT_TRUE(client.Connected());

    client.Send(kIdentify2);
    EXPECT_EQ(Hex(client.Receive(Identity(144).size(), kWaitMs)), Hex(Identity(144)));
    client.Send(kIdentify5);
    EXPECT_TRUE(client.Receive(1, kQuietMs).empty());

    // The request to address 5 is logged although nobody answers it. Comparing kinds and addresses
    // in order also shows that controller 1 sent nothing of its own.
    std::vector<std::pair<LogEntry::Kind, int>> seen;
    for (const auto& e : sim.Log())
        seen.emplace_back(e.kind, e.address);
    const std::vector<std::pair<LogEntry::Kind, int>> expected = {
        {LogEntry::Kind::Request, 2}, {LogEntry::Kind::Reply, 2}, {LogEntry::Kind::Request, 5}};
    EXPECT_EQ(seen, expected);
}

TEST(ControllerSim, ChecksTheWritePassword)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610", 0x1234));
    RawClient client = RawClient::Tcp(sim.Port(ep));
    ASSERT_TRUE(client.Connected());
    // The clock on the wire is BCD in the order second, minute, hour, day, month, weekday, year:
    // 56 34 12 29 02 04 24 is 12:34:56 on February 29th 2024, a Thursday, with Monday as 1.
    const Bytes clock = {0x56, 0x34, 0x12, 0x29, 0x02, 0x04, 0x24};

    SimRequest wrong, right;
    // The requests are parsed as the simulator would parse them, because EncodeAck builds its
    // answer from a SimRequest; `raw` then serves as the bytes to send.
    const CommandTable table = [] { CommandTable t; AddBasicCommands(t); return t; }();
    // Low byte first, 35 12 is 0x1235, one off the controller's 0x1234. The clock bytes are the
    // same in both requests, so the password alone decides the outcome.
    ParseRequest(EncodeRequest(false, 1, false, kCmdSetClock, Concat({{0x35, 0x12}, clock})), table, wrong);
    ParseRequest(EncodeRequest(false, 1, false, kCmdSetClock, Concat({{0x34, 0x12}, clock})), table, right);

    client.Send(wrong.raw);
    EXPECT_EQ(Hex(client.Receive(7, kWaitMs)), Hex(EncodeAck(wrong, kStatusWrongPassword)));
    EXPECT_EQ(sim.Controller(ep, 1).clock.year, 2024) << "a refused write changes nothing";
    // The day is the telling check: the refused request carried the 29th, while its year is the
    // same 2024 the clock already had.
    EXPECT_EQ(sim.Controller(ep, 1).clock.day, 1);

    client.Send(right.raw);
    EXPECT_EQ(Hex(client.Receive(7, kWaitMs)), Hex(EncodeAck(right, 0)));
    const SimClock t = sim.Controller(ep, 1).clock;
    EXPECT_EQ(t.second, 56);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.weekday, 4);
    EXPECT_EQ(t.year, 2024);
}

TEST(ControllerSim, TheClockRunsOnFromTheTimeSetUnlessKeptStill)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610"));
    SimController still = Make(2, "QN-610");
    // Both controllers are set to the same second; only this flag makes them differ afterwards.
    still.stillClock = true;
    sim.AddController(ep, still);
    RawClient client = RawClient::Tcp(sim.Port(ep));
    ASSERT_TRUE(client.Connected());
    const CommandTable table = [] { CommandTable t; AddBasicCommands(t); return t; }();
    // 2024-12-31 23:59:59, a Tuesday, on both.
    const Bytes lastSecond = {0x59, 0x59, 0x23, 0x31, 0x12, 0x02, 0x24};
    // Each acknowledgement is read before the next request goes out, so the two answers cannot be
    // mixed up on the shared connection.
    for (int address : {1, 2}) {
        SimRequest set;
        ParseRequest(EncodeRequest(false, address, false, kCmdSetClock, Concat({{0x34, 0x12}, lastSecond})), table, set);
        client.Send(set.raw);
        ASSERT_EQ(Hex(client.Receive(7, kWaitMs)), Hex(EncodeAck(set, 0)));
    }
    const auto read = [&](int address) {
        client.Send(EncodeRequest(false, address, true, kCmdGetClock, {}));
        // The reply's length is taken from encoding any seven clock bytes; the values do not
        // matter for it.
        const Bytes reply = client.Receive(EncodeDataReply(false, lastSecond).size(), kWaitMs);
        constexpr size_t kPayloadAt = 3;   // A6 F0 length, then the seven clock bytes
        // A reply that is too short becomes an empty result. That ends the loop below and fails
        // the size check, instead of reading past the end.
        return reply.size() >= kPayloadAt + 7 ? Bytes(reply.begin() + kPayloadAt, reply.begin() + kPayloadAt + 7)
                                               : Bytes{};
    };
    // The running clock reaches the new year (day, month, weekday and year) within seconds.
    Bytes shown;
    const auto deadline = Clock::now() + korvtest::kHang;
    // Only the bytes from index 3 on are compared (day, month, weekday, year). The seconds may
    // have moved on by the time of the read, so the full seven bytes could not be predicted.
    // 2025-01-01 is a Wednesday, hence 03.
    do
        shown = read(1);
    while (shown.size() == 7 && Bytes(shown.begin() + 3, shown.end()) != Bytes{0x01, 0x01, 0x03, 0x25} &&
           Clock::now() < deadline);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(Hex(Bytes(shown.begin() + 3, shown.end())), "01 01 03 25") << "the new year never came";
    // Read after the other clock has passed midnight, so the still one has had at least as long to
    // move and did not.
    EXPECT_EQ(Hex(read(2)), Hex(lastSecond)) << "the still clock";

    // Cards presented now carry what each clock shows.
    sim.PresentCardAt(ep, 2, 1, 4711, 2);
    EXPECT_EQ(Hex(sim.Controller(ep, 2).events.records.back()), Hex(MEventBytes(4711, 1, 2, 12, 31, 23, 59, 59)));
    sim.PresentCardAt(ep, 1, 1, 4711, 2);
    const Bytes record = sim.Controller(ep, 1).events.records.back();
    // The first five bytes are the card number, highest byte first: 4711 is 0x1267, so 00 00 00 12
    // 67. The comparison stops after nine bytes because this clock is running and its seconds are
    // not known.
    EXPECT_EQ(Hex(Bytes(record.begin(), record.begin() + 9)), Hex(Bytes{0, 0, 0, 0x12, 0x67, 0x11, 0x41, 0x00, 0x00}))
        << "January 1st, 00:00, reader 1, code 2";
}

TEST(ControllerSim, FaultsShapeTheBytesOnTheWire)
{
    const Bytes answer = Identity(131);
    Bytes badSum = answer;
    // The sum is expected wrong by exactly one, in the third byte from the end, with the rest of
    // the reply untouched.
    badSum[badSum.size() - 3] += 1;
    struct Case {
        const char* name;
        Faults faults;
        Bytes expected;
    };
    // The noise ends in 0xA6, the byte a reply itself begins with, so a reader sees what looks
    // like a start just before the real one. Splitting changes only the timing: the collected
    // bytes must equal the plain answer.
    const Case cases[] = {
        {"noise and surplus", Faults{.noise = {0x11, 0xA6}, .surplus = {0x22}}, Concat({{0x11, 0xA6}, answer, {0x22}})},
        {"wrong sum", Faults{.wrongSum = true}, badSum},
        {"in pieces", Faults{.splitBytes = 3, .gapMs = 10}, answer},
        {"silent", Faults{.silent = true}, {}},
    };
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610"));
    RawClient client = RawClient::Tcp(sim.Port(ep));
    for (const auto& c : cases) {
        // Assigning replaces the whole plan, so each case runs with its own fault and nothing left
        // from the case before.
        sim.Update(ep, 1, [&](SimController& s) { s.plannedFaults = {c.faults}; });
        client.Send(kIdentify1);
        // With nothing expected, one byte is asked for, so that any byte at all would show, and
        // only the short quiet time is spent. Otherwise the wait is for the full length, noise and
        // surplus included.
        Bytes got = client.Receive(c.expected.empty() ? 1 : c.expected.size(), c.expected.empty() ? kQuietMs : kWaitMs);
        EXPECT_EQ(Hex(got), Hex(c.expected)) << c.name;
    }

    // A refusal replaces the status of an acknowledgement.
    SimRequest write;
    const CommandTable table = [] { CommandTable t; AddBasicCommands(t); return t; }();
    // Password and date are both valid here, so the status 9 below can come only from the planned
    // fault.
    ParseRequest(EncodeRequest(false, 1, false, kCmdSetClock, Bytes{0x34, 0x12, 0, 0, 0, 1, 1, 1, 0x24}), table, write);
    sim.Update(ep, 1, [](SimController& s) { s.plannedFaults = {Faults{.refuseStatus = 9}}; });
    client.Send(write.raw);
    EXPECT_EQ(Hex(client.Receive(7, kWaitMs)), Hex(EncodeAck(write, 9)));
}

TEST(ControllerSim, LateAndPacedRepliesTakeTheirTime)
{
    ControllerSim sim;
    const int line = sim.AddPtyEndpoint();
    sim.AddController(line, Make(1, "QB-610"));
    const Bytes answer = Identity(3);

    RawClient fast = RawClient::Pty(sim.PtyPath(line));
    sim.Update(line, 1, [](SimController& s) { s.plannedFaults = {Faults{.lateMs = 150}}; });
    // The time is taken before sending, so the measured span contains the whole delay. Only a
    // lower bound is checked; a slow machine can make the answer later but cannot fail the test.
    auto start = Clock::now();
    fast.Send(kIdentify1);
    EXPECT_EQ(Hex(fast.Receive(answer.size(), kWaitMs)), Hex(answer));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));

    // At 1200 baud a byte takes 1/120 s: the request and the answer cross the line in turn.
    RawClient slow = RawClient::Pty(sim.PtyPath(line), B1200);
    sim.SetPacing(line, true);
    EXPECT_EQ(sim.LineBaud(line), 1200);
    start = Clock::now();
    slow.Send(kIdentify1);
    EXPECT_EQ(Hex(slow.Receive(answer.size(), kWaitMs)), Hex(answer));
    // (less a millisecond for the rounding of the pieces' times)
    const auto wire = std::chrono::milliseconds((kIdentify1.size() + answer.size()) * 10 * 1000 / 1200 - 1);
    EXPECT_GE(Clock::now() - start, wire);
}

TEST(ControllerSim, ServesSeveralConnectionsOnOnePort)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-630"));
    sim.AddController(ep, Make(2, "VN-630"));
    RawClient a = RawClient::Tcp(sim.Port(ep));
    RawClient b = RawClient::Tcp(sim.Port(ep));
    // Both requests are under way before either answer is read, and the answers are read in the
    // opposite order. Each must arrive on the connection that asked, whatever the other is doing.
    a.Send(kIdentify1);
    b.Send(kIdentify2);
    EXPECT_EQ(Hex(b.Receive(Identity(141).size(), kWaitMs)), Hex(Identity(141)));
    EXPECT_EQ(Hex(a.Receive(Identity(134).size(), kWaitMs)), Hex(Identity(134)));
}

TEST(ControllerSim, PeerClosesMidReply)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610"));
    sim.Update(ep, 1, [](SimController& s) { s.plannedFaults = {Faults{.closeMidReply = true}}; });
    RawClient client = RawClient::Tcp(sim.Port(ep));
    client.Send(kIdentify1);
    // 100 is more than the answer has, so Receive returns because the connection ends, not because
    // it has enough.
    const Bytes got = client.Receive(100, kWaitMs);
    const Bytes answer = Identity(131);
    // Half the length rounds down: 13 bytes would leave 6.
    EXPECT_EQ(Hex(got), Hex(Bytes(answer.begin(), answer.begin() + answer.size() / 2)));
}

TEST(ControllerSim, RefusesStallsAndAcceptsConnections)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    const uint16_t port = sim.Port(ep);

    sim.SetAcceptMode(ep, AcceptMode::Refuse);
    EXPECT_FALSE(RawClient::Tcp(port).Connected());

    sim.SetAcceptMode(ep, AcceptMode::Stall);
    // Non-blocking, as a blocking connect would hang here until the simulator accepts again, and
    // this same thread is the one that has to tell it to.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_NE(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(errno, EINPROGRESS);
    pollfd p{fd, POLLOUT, 0};
    // poll also reports errors and hang-ups that were not asked for, so 0 means the connect was
    // neither taken nor refused; it is still pending.
    EXPECT_EQ(poll(&p, 1, kQuietMs), 0) << "a stalled port takes nobody";

    // Taking connections again lets the waiting connect through (at the client's next SYN).
    sim.SetAcceptMode(ep, AcceptMode::Accept);
    ASSERT_EQ(poll(&p, 1, korvtest::kHangMs), 1);
    // A finished connect makes the socket writable whether it succeeded or not; SO_ERROR tells
    // which. Starting from -1 keeps a getsockopt that wrote nothing from looking like success.
    int error = -1;
    socklen_t len = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    EXPECT_EQ(error, 0);
    close(fd);
}

// Another socket trying for the port all the while never gets it: a switch never leaves the port
// free, where anyone (another program, or a client's own connect) could take it.
TEST(ControllerSim, SwitchingModesNeverLeavesThePortFree)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    const uint16_t port = sim.Port(ep);
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread other([&] {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!done) {
            // A fresh socket for each try, closed at once, so that a successful bind would be
            // counted without keeping the port. SO_REUSEADDR is not set, so the bind fails as long
            // as the simulator holds the port.
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                ++taken;
            close(fd);
        }
    });
    constexpr int kRounds = 100;
    // Repeated in a ring, this order takes each of the six changes between two different modes
    // once per round: Refuse to Accept, Accept to Stall, Stall to Refuse, Refuse to Stall, Stall
    // to Accept, and Accept back to Refuse.
    const AcceptMode cycle[] = {AcceptMode::Refuse, AcceptMode::Accept, AcceptMode::Stall, AcceptMode::Refuse,
                                AcceptMode::Stall, AcceptMode::Accept};
    // Failures are counted and checked after the join. An ASSERT inside the loop would leave the
    // function with the thread still running, and destroying a joinable std::thread ends the
    // program.
    int failed = 0;
    for (int round = 0; round < kRounds; ++round)
        for (AcceptMode mode : cycle)
            failed += !sim.SetAcceptMode(ep, mode);
    done = true;
    other.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(taken.load(), 0);

    // Each mode still does what it says at once.
    struct Case {
        AcceptMode mode;
        bool connects;
    };
    for (const Case& c : {Case{AcceptMode::Refuse, false}, Case{AcceptMode::Accept, true}, Case{AcceptMode::Refuse, false},
                          Case{AcceptMode::Stall, false}, Case{AcceptMode::Accept, true}}) {
        ASSERT_TRUE(sim.SetAcceptMode(ep, c.mode));
        // A stalled port is only switched to, not tried: RawClient::Tcp would block in its
        // connect. `connects` is therefore not looked at for Stall.
        if (c.mode != AcceptMode::Stall) {
            EXPECT_EQ(RawClient::Tcp(port).Connected(), c.connects) << int(c.mode);
        }
    }
    EXPECT_FALSE(sim.SetAcceptMode(sim.AddPtyEndpoint(), AcceptMode::Refuse)) << "a serial line has no port";
    ControllerSim second;
    // The first simulator is still alive and in Accept mode at this point, which is what makes the
    // port unavailable.
    EXPECT_EQ(second.AddTcpEndpoint("127.0.0.1", port), -1) << "a port that another simulator listens on";
}

TEST(ControllerSim, AHeldReplyGoesAheadOfTheNextAnswer)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610"));
    sim.AddController(ep, Make(2, "VN-630"));
    RawClient client = RawClient::Tcp(sim.Port(ep));
    // Holding is combined with splitting on purpose: the held reply still leaves in pieces of 3
    // bytes, and the next answer must not slip in between them.
    sim.Update(ep, 1, [](SimController& s) { s.plannedFaults = {Faults{.splitBytes = 3, .gapMs = 5, .heldForNextRequest = true}}; });
    client.Send(kIdentify1);
    EXPECT_EQ(Hex(client.Receive(1, kQuietMs)), "") << "held";
    client.Send(kIdentify2);
    // Controller 2's request releases controller 1's reply. Both are read as one run of bytes, so
    // their order is checked along with their content.
    EXPECT_EQ(Hex(client.Receive(Identity(131).size() + Identity(141).size(), kWaitMs)),
              Hex(Concat({Identity(131), Identity(141)})));
}

TEST(ControllerSim, WithoutALogRequestsAreStillAnswered)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "QN-610"));
    RawClient client = RawClient::Tcp(sim.Port(ep));
    ASSERT_TRUE(client.Connected());
    // No request has been sent yet, so the entry waited for comes from the connection itself. It
    // has to be in the log before the clearing; arriving later, it would upset the checks of an
    // empty log and of the first entry.
    ASSERT_TRUE(sim.WaitForLog([](const std::vector<LogEntry>& log) { return !log.empty(); }, kWaitMs));
    sim.ClearLog();

    sim.KeepLog(false);
    client.Send(kIdentify1);
    EXPECT_EQ(Hex(client.Receive(Identity(131).size(), kWaitMs)), Hex(Identity(131)));
    EXPECT_TRUE(sim.Log().empty());

    sim.KeepLog(true);
    client.Send(kIdentify1);
    EXPECT_EQ(Hex(client.Receive(Identity(131).size(), kWaitMs)), Hex(Identity(131)));
    // The client can have the reply in hand before the simulator has logged it, so the log is
    // waited for and not read straight away.
    ASSERT_TRUE(sim.WaitForLog([](const std::vector<LogEntry>& log) { return log.size() >= 2; }, kWaitMs));
    const std::vector<LogEntry> log = sim.Log();
    EXPECT_EQ(log[0].kind, LogEntry::Kind::Request);
    EXPECT_EQ(log[1].kind, LogEntry::Kind::Reply);
}

TEST(ControllerSim, CommandTableIsExtendable)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "VN-610"));
    constexpr uint8_t kCmdEcho = 0x42;
    // The handler puts the controller's address ahead of the arguments, so 07 08 sent to address 1
    // comes back as 01 07 08. This shows that it received both the right controller and the
    // request's payload.
    sim.AddCommand({kCmdEcho, false, false, [](SimController& c, const SimRequest&, std::span<const uint8_t> args) {
                        Bytes payload = {static_cast<uint8_t>(c.address)};
                        payload.insert(payload.end(), args.begin(), args.end());
                        return SimReply::Data(payload);
                    }});
    RawClient client = RawClient::Tcp(sim.Port(ep));
    client.Send(EncodeRequest(false, 1, true, kCmdEcho, Bytes{0x07, 0x08}));
    const Bytes expected = EncodeDataReply(false, Bytes{0x01, 0x07, 0x08});
    EXPECT_EQ(Hex(client.Receive(expected.size(), kWaitMs)), Hex(expected));
}

// A scripted card at a controller that reads cards is its card-reading report, not a passage;
// once reading stopped it is a passage again.
TEST(ControllerSim, AScriptedCardIsReadWhileTheControllerReadsCards)
{
    ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    sim.AddController(ep, Make(1, "VN-610"));
    RawClient client = RawClient::Tcp(sim.Port(ep));
    constexpr uint8_t kCmdStopReadCard = 0xD6;
    // Starting and stopping are both answered with a data reply holding a single zero byte.
    const Bytes done = EncodeDataReply(false, Bytes{0x00});
    client.Send(EncodeRequest(false, 1, true, kCmdStartReadCard, {}));
    ASSERT_EQ(Hex(client.Receive(done.size(), kWaitMs)), Hex(done));

    std::atomic<bool> stop{false};
    ScriptStep card;
    card.kind = ScriptStep::Kind::Card;
    card.address = 1;
    card.reader = 1;
    // Five different bytes make the order visible: the report must carry them highest first, 01 02
    // 03 04 05.
    card.card = 0x0102030405;
    RunScript(sim, {ep}, {card}, stop);
    const Bytes report = EncodeDataReply(false, Bytes{0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(Hex(client.Receive(report.size(), kWaitMs)), Hex(report));
    // RunScript has to have presented the card by the time it returns, since the records are
    // looked at without further waiting here and after the second run.
    EXPECT_TRUE(sim.Controller(ep, 1).events.records.empty()) << "no passage recorded";

    client.Send(EncodeRequest(false, 1, true, kCmdStopReadCard, {}));
    ASSERT_EQ(Hex(client.Receive(done.size(), kWaitMs)), Hex(done));
    RunScript(sim, {ep}, {card}, stop);
    EXPECT_EQ(sim.Controller(ep, 1).events.records.size(), 1u) << "a passage once reading stopped";
}

TEST(ControllerSim, ARecordReadOnANewConnectionStartsAgainFromTheOldestUnlessThePositionIsKept)
{
    constexpr uint8_t kReadEvents = 0xD3;
    constexpr int kFullBatch = 21;   // D events of 12 bytes in a short reply
    std::vector<Bytes> held;
    // 25 records, one full batch and four more. Card number and last field both follow `i`, so no
    // two records are equal and a batch that starts at the wrong place cannot match.
    for (int i = 0; i < kFullBatch + 4; ++i)
        held.push_back(DEventBytes(uint64_t(1000 + i), 1, 2, 0, 1, 5, 8, 0, i));
    // Builds the reply for `count` records from `first` on. The last batch ends with a record's
    // length of 0xFF: the four remaining events make 4 * 12 + 12 = 60 payload bytes, while the
    // full batch is 21 * 12 = 252 without a marker.
    const auto reply = [&](int first, int count, bool last) {
        Bytes payload;
        for (int i = first; i < first + count; ++i)
            payload.insert(payload.end(), held[size_t(i)].begin(), held[size_t(i)].end());
        if (last)
            payload.insert(payload.end(), held[0].size(), 0xFF);
        return EncodeDataReply(false, payload);
    };
    const Bytes read = EncodeRequest(false, 1, true, kReadEvents, Bytes{0x34, 0x12});
    const Bytes firstBatch = reply(0, kFullBatch, false);
    const Bytes rest = reply(kFullBatch, 4, true);
    struct Case {
        bool keep;
        Bytes onNewConnection;
    };
    for (const Case& c : {Case{false, firstBatch}, Case{true, rest}}) {
        SCOPED_TRACE(c.keep ? "kept position" : "new connection reads again");
        ControllerSim sim;
        const int ep = sim.AddTcpEndpoint();
        SimController controller = Make(1, "VN-610");
        controller.events.records = held;
        controller.keepReadPosition = c.keep;
        sim.AddController(ep, controller);
        {
            // This connection reads one batch and goes away without clearing anything. All 25
            // records stay in the controller, so the next connection can differ only in where it
            // starts reading.
            RawClient cut = RawClient::Tcp(sim.Port(ep));
            cut.Send(read);
            ASSERT_EQ(Hex(cut.Receive(firstBatch.size(), kWaitMs)), Hex(firstBatch));
        }
        RawClient next = RawClient::Tcp(sim.Port(ep));
        next.Send(read);
        EXPECT_EQ(Hex(next.Receive(c.onNewConnection.size(), kWaitMs)), Hex(c.onNewConnection));
        // The same connection goes on where it is.
        next.Send(read);
        // With the position kept, the new connection has already had the last four and gets the
        // single zero byte for nothing more. Otherwise it has just had the first 21 and now gets
        // the rest.
        const Bytes after = c.keep ? EncodeDataReply(false, Bytes{0x00}) : rest;
        EXPECT_EQ(Hex(next.Receive(after.size(), kWaitMs)), Hex(after));
    }
}

TEST(ControllerSim, AClearingReleasesTheRecordsHandedOutAndKeepsThoseTakenSince)
{
    constexpr uint8_t kReadEvents = 0xD3;
    constexpr uint8_t kClearEvents = 0xDD;
    const Bytes read = EncodeRequest(false, 1, true, kReadEvents, Bytes{0x34, 0x12});
    const Bytes clear = EncodeRequest(false, 1, true, kClearEvents, Bytes{});
    const Bytes done = EncodeDataReply(false, Bytes{0x00});
    struct Case {
        const char* name;
        bool keep;
        bool clearOnAnother;   // the clearing comes on a connection that read nothing
        size_t left;           // of the 3 read and the 1 taken after the read
    };
    // Four records exist when the clearing comes. A connection that read three releases those: 4 -
    // 3 = 1. One that read nothing releases nothing and leaves 4, unless the position is kept
    // across connections; then the three count as handed out to it too and 1 is left.
    for (const Case& c : {Case{"the reading connection clears", false, false, 1},
                          Case{"another connection clears", false, true, 4},
                          Case{"another connection clears, the position kept", true, true, 1}}) {
        SCOPED_TRACE(c.name);
        ControllerSim sim;
        const int ep = sim.AddTcpEndpoint();
        SimController controller = Make(1, "VN-610");
        Bytes batch;
        for (int i = 0; i < 3; ++i) {
            controller.events.records.push_back(DEventBytes(uint64_t(1000 + i), 1, 2, 0, 1, 5, 8, 0, i));
            batch.insert(batch.end(), controller.events.records.back().begin(), controller.events.records.back().end());
        }
        // Three records do not fill a batch, so the end marker, one record of 12 bytes, follows in
        // the same reply.
        batch.insert(batch.end(), 12, 0xFF);
        controller.keepReadPosition = c.keep;
        sim.AddController(ep, controller);
        RawClient reader = RawClient::Tcp(sim.Port(ep));
        reader.Send(read);
        const Bytes handedOut = EncodeDataReply(false, batch);
        ASSERT_EQ(Hex(reader.Receive(handedOut.size(), kWaitMs)), Hex(handedOut));
        // Presented only after the batch has arrived, so this record is certainly not among those
        // handed out.
        sim.PresentCardAt(ep, 1, 1, 4711, 2);
        const Bytes taken = sim.Controller(ep, 1).events.records.back();
        RawClient other = RawClient::Tcp(sim.Port(ep));
        RawClient& clearing = c.clearOnAnother ? other : reader;
        clearing.Send(clear);
        EXPECT_EQ(Hex(clearing.Receive(done.size(), kWaitMs)), Hex(done));
        const SimController after = sim.Controller(ep, 1);
        // The count must hold before `back()` is used below; no case expects it to be zero.
        ASSERT_EQ(after.events.records.size(), c.left);
        EXPECT_EQ(Hex(after.events.records.back()), Hex(taken)) << "the card taken after the read is kept";
    }
}


// The records of a live report of one kind as a monitor reply carries them: events with the flag
// byte, the last reply with the end marker.
Bytes LiveReport(uint8_t kind, const std::vector<Bytes>& records, bool flagged)
{
    // There must be at least one record: the length of the end marker is taken from the first one.
    Bytes payload = {kind};
    for (const Bytes& r : records) {
        payload.insert(payload.end(), r.begin(), r.end());
        if (flagged)
            payload.push_back(0x59);
    }
    // The marker is as long as one entry, flag byte included: a flagged 12-byte event is closed by
    // 13 bytes of 0xFF, an unflagged record by its own length.
    payload.insert(payload.end(), records.front().size() + (flagged ? 1 : 0), 0xFF);
    return EncodeDataReply(false, payload);
}

// The poll names no kind of record: each poll reports the kind of the oldest record waiting, so
// an alarm amid a steady flow of cards goes out with the second poll after it at the latest.
TEST(ControllerSim, APollReportsTheKindOfTheOldestRecordWaiting)
{
    constexpr uint8_t kEvents = 0xCA, kAlarms = 0xB1;
    const Bytes poll = EncodeRequest(false, 1, true, 0xD8, {});
    // The two models keep their records in different layouts, built by the M and D helpers, while
    // the order of reporting must be the same for both.
    for (const char* model : {"QN-610", "VN-610"}) {
        SCOPED_TRACE(model);
        const bool d = std::string(model) == "VN-610";
        const auto card = [d](uint64_t n) {
            return d ? DEventBytes(n, 1, 2, 0, 1, 5, 8, 0, 0) : MEventBytes(n, 1, 2, 1, 5, 8, 0, 0);
        };
        const Bytes alarm = d ? DAlarmBytes(1, 2, 1, 26, 1, 2, 3, 4, 5) : MAlarmBytes(1, 2, 26, 1, 2, 3, 4, 5);
        ControllerSim sim;
        const int ep = sim.AddTcpEndpoint();
        sim.AddController(ep, Make(1, model));
        RawClient client = RawClient::Tcp(sim.Port(ep));
        sim.InjectEvent(ep, 1, card(1));
        sim.InjectAlarm(ep, 1, alarm);
        sim.InjectEvent(ep, 1, card(2));
        // A card older than the alarm waits: the cards go first, those behind the alarm with them.
        Bytes want = LiveReport(kEvents, {card(1), card(2)}, true);
        client.Send(poll);
        EXPECT_EQ(Hex(client.Receive(want.size(), kWaitMs)), Hex(want));
        // The next card comes before the next poll: the alarm is the oldest now.
        sim.InjectEvent(ep, 1, card(3));
        want = LiveReport(kAlarms, {alarm}, false);
        client.Send(poll);
        EXPECT_EQ(Hex(client.Receive(want.size(), kWaitMs)), Hex(want));
        want = LiveReport(kEvents, {card(3)}, true);
        client.Send(poll);
        EXPECT_EQ(Hex(client.Receive(want.size(), kWaitMs)), Hex(want));
    }
}

// Holds the simulator's thread while the test acts, as a controller frozen for a moment: what
// arrives meanwhile is read together once it is let go.
class SimFreeze {
public:
    // Returns only once the callback is running inside Update, so whatever the test does next
    // meets a simulator that is already held. The endpoint needs a controller at address 1, the
    // one that Update is called for.
    explicit SimFreeze(ControllerSim& sim, int endpoint)
    {
        holder_ = std::thread([this, &sim, endpoint] {
            sim.Update(endpoint, 1, [this](SimController&) {
                std::unique_lock lock(mutex_);
                frozen_ = true;
                changed_.notify_all();
                // Waiting lets go of `mutex_`, so Thaw can set the flag, but it stays inside
                // Update and so keeps the simulator held. The predicate covers wake-ups without
                // cause and a Thaw that came before the wait.
                changed_.wait(lock, [this] { return thawed_; });
            });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return frozen_; });
    }
    ~SimFreeze() { Thaw(); }
    // May be called more than once: the flag stays set and a joined thread is not joined again.
    // The destructor relies on this after an explicit Thaw.
    void Thaw()
    {
        {
            std::lock_guard lock(mutex_);
            thawed_ = true;
        }
        changed_.notify_all();
        if (holder_.joinable())
            holder_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool frozen_ = false;
    bool thawed_ = false;
    std::thread holder_;
};

// A poll or push request whose client is gone before the answer leaves: the records it would
// have handed out are not lost on the dead connection but go to the next client that asks, once.
// Read after its client had closed (the controller frozen meanwhile), the request hands out
// nothing; answered late on a connection that then closes, the answer's records come back.
TEST(ControllerSim, RecordsOfAnAnswerWhoseClientIsGoneGoToTheNextClientOnce)
{
    const Bytes poll = EncodeRequest(false, 1, true, 0xD8, {});
    // Like a write, the push request carries the password, low byte first; the poll above has no
    // payload.
    const Bytes push = EncodeRequest(false, 1, false, 0xA2, Bytes{0x34, 0x12, 0x00});
    const Bytes greeting = EncodeRequest(false, 1, true, 0xD7, {});
    struct Case {
        const char* name;
        bool pushed;      // a push request (else a poll)
        bool frozen;      // the request is read only after its client closed
        int lateMs;       // the answer goes this late
    };
    const Case cases[] = {
        {"poll read after its client closed", false, true, 0},
        {"poll answered late, its client closed meanwhile", false, false, 300},
        {"push request read after its client closed", true, true, 0},
        {"push request answered late, its client closed meanwhile", true, false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSim sim;
        const int ep = sim.AddTcpEndpoint();
        SimController controller = Make(1, "VN-610");
        controller.live.keepAliveMs = 0;
        sim.AddController(ep, controller);
        const Bytes card = DEventBytes(4711, 1, 2, 0, 1, 5, 8, 0, 0);
        sim.InjectEvent(ep, 1, card);
        sim.Update(ep, 1, [&](SimController& s) { s.steadyFaults.lateMs = c.lateMs; });
        {
            RawClient gone = RawClient::Tcp(sim.Port(ep));
            // Declared after `gone`, so it is destroyed first at the end of the block, but only
            // after the explicit Close below. The simulator thus wakes to find the request and the
            // closed connection together.
            std::unique_ptr<SimFreeze> freeze = c.frozen ? std::make_unique<SimFreeze>(sim, ep) : nullptr;
            gone.Send(c.pushed ? push : poll);
            // Here the request must have been read before the client leaves, so that the closing
            // falls within the 300 ms the answer is delayed. In the frozen cases this wait would
            // fail, as the held simulator reads nothing.
            if (!c.frozen)
                ASSERT_TRUE(sim.WaitForLog(
                    [](const auto& log) {
                        return std::any_of(log.begin(), log.end(),
                                           [](const LogEntry& e) { return e.kind == LogEntry::Kind::Request; });
                    },
                    kWaitMs));
            gone.Close();
        }
        // The next client must not ask before the simulator has noticed the loss; until then the
        // record may still belong to the answer of the dead connection.
        ASSERT_TRUE(sim.WaitForLog(
            [](const auto& log) {
                return std::any_of(log.begin(), log.end(), [](const LogEntry& e) { return e.kind == LogEntry::Kind::Closed; });
            },
            kWaitMs));
        sim.Update(ep, 1, [](SimController& s) { s.steadyFaults.lateMs = 0; });
        RawClient next = RawClient::Tcp(sim.Port(ep));
        const Bytes report = LiveReport(0xCA, {card}, true);
        if (c.pushed) {
            next.Send(push);
            next.Send(greeting);
            // The acknowledgement and the greeting's answer come too: the report is among them.
            Bytes got;
            const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
            while (Hex(got).find(Hex(report)) == std::string::npos && Clock::now() < deadline) {
                // Asks for one byte but takes all that has arrived. The quiet time only limits
                // each turn, so the outer deadline is looked at regularly.
                const Bytes more = next.Receive(1, kQuietMs);
                got.insert(got.end(), more.begin(), more.end());
            }
            EXPECT_NE(Hex(got).find(Hex(report)), std::string::npos) << Hex(got);
        } else {
            next.Send(poll);
            EXPECT_EQ(Hex(next.Receive(report.size(), kWaitMs)), Hex(report));
        }
        // Handed out once: nothing waits any more.
        next.Send(poll);
        // The poll is still answered somehow, and in the push cases earlier answers may be left to
        // read. So the check is only that the report does not appear again, not that the line is
        // silent.
        const std::string rest = Hex(next.Receive(64, kQuietMs));
        EXPECT_EQ(rest.find(Hex(report)), std::string::npos) << rest;
    }
}

}  // namespace
}  // namespace ctrlsim
