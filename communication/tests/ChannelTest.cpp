// The channel registry and serial channels, against the controller simulator on pseudo-terminals.
#include "communication/CommErrors.h"
#include "communication/Communicator.h"
#include "communication/SerialChannel.h"
#include "controller/HostName.h"
#include "tools/ctrlsim/controller/ControllerSim.h"
#include "tools/ctrlsim/controller/SimFrames.h"
#include "tests/support/HangLimit.h"

#include <QSysInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the channel registry and serial channels against a simulated controller on a
// pseudo-terminal. The fixture maps one COM index to that terminal, so opening, writing, reading
// and rate changes go through a real tty. Shared channels come from GetCommunicator and are
// counted, private ones from CreateOwnerCommunicator, and both end with Release. Device paths and
// rates live in process-wide tables, so the fixture sets them before a test and puts them back
// after it. The last test uses a factory and channel without a device to order two threads'
// releases exactly.
constexpr int kPort = 6;  // COM7
constexpr int kReplyWaitMs = korvtest::kHangMs;

// A simulated bus with one controller on COM index kPort.
struct SimLine : ::testing::Test {
    ctrlsim::ControllerSim sim;
    // The simulator's own line number, which PtyPath and LineBaud take; it is not the COM index.
    // It is -1 until SetUp has an endpoint.
    int line = -1;

    void SetUp() override
    {
        line = sim.AddPtyEndpoint();
        ASSERT_GE(line, 0);
        ctrlsim::SimController c;
        c.address = 1;
        c.model = *ctrlsim::FindModel("QB-610");
        sim.AddController(line, c);
        // The path must be in place before a test opens a channel, since opening looks the device
        // up by COM index.
        ASSERT_EQ(SetSerialDevicePath(kPort, QString::fromStdString(sim.PtyPath(line))), 0);
        GetSerialFactory()->SetRate(kPort, kCommDefaultRate);
    }
    void TearDown() override
    {
        // Rate and path outlive the fixture, so both go back for the next test. An empty path
        // returns the port to its default device.
        GetSerialFactory()->SetRate(kPort, kCommDefaultRate);
        SetSerialDevicePath(kPort, QString());
    }

    static tagCommCreateParam Serial(int port)
    {
        tagCommCreateParam p;
        p.type = kCommTypeSerial;
        p.port = port;
        return p;
    }
};

TEST_F(SimLine, SharedChannelIsCountedAndClosedWithTheLastRelease)
{
    tagCommCreateParam p = Serial(kPort);
    CCommunicator* first = nullptr;
    CCommunicator* second = nullptr;
    ASSERT_EQ(GetCommunicator(&p, &first, nullptr), 0);
    ASSERT_EQ(GetCommunicator(&p, &second, nullptr), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_EQ(first->IsOwned(), 0);

    // Private channels are the caller's own, each a new one.
    CCommunicator* own = nullptr;
    ASSERT_EQ(CreateOwnerCommunicator(&p, &own, nullptr), 0);
    EXPECT_NE(own, first);
    EXPECT_EQ(own->IsOwned(), 1);
    EXPECT_EQ(own->RefCount(), 1);
    // Drops the private channel's only reference. The shared count must stay at 2, although both
    // channels are on the same port.
    own->Release();
    EXPECT_EQ(first->RefCount(), 2);

    // first and second are one pointer with a count of 2. This release leaves 1, the next acquire
    // makes it 2 again, and the two releases after that reach 0, from where none of the old
    // pointers may be used.
    first->Release();
    CCommunicator* again = nullptr;
    ASSERT_EQ(GetCommunicator(&p, &again, nullptr), 0);
    EXPECT_EQ(again, second) << "one release left the channel open";
    EXPECT_EQ(again->RefCount(), 2);
    again->Release();
    second->Release();

    // The last release took the channel out of the map: the next caller gets a fresh one.
    ASSERT_EQ(GetCommunicator(&p, &again, nullptr), 0);
    EXPECT_EQ(again->RefCount(), 1);
    again->Release();
}

TEST_F(SimLine, WritesAFrameAndReadsTheAnswer)
{
    tagCommCreateParam p = Serial(kPort);
    CCommunicator* channel = nullptr;
    ASSERT_EQ(GetCommunicator(&p, &channel, nullptr), 0);
    const Bytes identify = ctrlsim::EncodeRequest(false, 1, true, ctrlsim::kCmdIdentify, {});
    EXPECT_EQ(channel->Purge(3), 1);
    EXPECT_EQ(channel->Write(identify.data(), int(identify.size()), 500), int(identify.size()));
    Bytes answer(64);
    // The buffer is larger than the answer, so the read has to return what came instead of waiting
    // for 64 bytes. The result is the byte count, or a negative code on failure.
    const int got = channel->Read(answer.data(), int(answer.size()), kReplyWaitMs);
    ASSERT_GT(got, 0);
    Bytes replied;
    // Keeps the last reply in the log, which belongs to the only request sent.
    for (const ctrlsim::LogEntry& e : sim.Log())
        if (e.kind == ctrlsim::LogEntry::Kind::Reply)
            replied = e.bytes;
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + got), replied) << "the whole answer in one read";

    // Nothing more comes: the read runs out of time.
    EXPECT_EQ(channel->Read(answer.data(), int(answer.size()), 30), CommError::ReadTimeout);
    // A read of nothing completes at once, with nothing.
    EXPECT_EQ(channel->Read(answer.data(), 0, 2500), 0);
    channel->Release();
}

TEST_F(SimLine, StopFlagEndsWaitsWithTheStopCode)
{
    // The channel keeps this address and looks at it during its waits, so the variable must
    // outlive the channel. It is already 1 here, so the first read ends with the stop code.
    int stop = 1;
    tagCommCreateParam p = Serial(kPort);
    CCommunicator* channel = nullptr;
    ASSERT_EQ(CreateOwnerCommunicator(&p, &channel, &stop), 0);
    Bytes buffer(8);
    EXPECT_EQ(channel->Read(buffer.data(), int(buffer.size()), 2500), CommError::Stopped) << "set before the wait";

    // Set by another thread while the read waits: seen between two slices of the wait.
    std::atomic_ref<int>(stop).store(0);
    // The 50 ms let the read get into its wait first. Its limit of 30000 ms is far longer, so a
    // read that ignored the flag would end with a timeout code and fail the check.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::atomic_ref<int>(stop).store(1);
    });
    EXPECT_EQ(channel->Read(buffer.data(), int(buffer.size()), 30000), CommError::Stopped);
    // Joined before the flag goes out of scope. A std::thread destroyed while still joinable would
    // end the program.
    stopper.join();
    channel->Release();
}

TEST_F(SimLine, RateChangesReachOnlyTheOpenSharedChannel)
{
    tagCommCreateParam p = Serial(kPort);
    CCommunicator* shared = nullptr;
    ASSERT_EQ(GetCommunicator(&p, &shared, nullptr), 0);
    auto* serial = dynamic_cast<CSerialCommunicator*>(shared);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(sim.LineBaud(line), 19200);

    GetSerialFactory()->SetRate(kPort, 19200);
    EXPECT_EQ(serial->IsRatePending(), 0) << "the same rate sets nothing pending";

    // SetRate changes the table and only marks the open shared channel; the line keeps 19200 until
    // ApplyRate, which also clears the mark.
    EXPECT_EQ(GetSerialFactory()->SetRate(kPort, 9600), 1);
    EXPECT_EQ(serial->IsRatePending(), 1);
    EXPECT_EQ(sim.LineBaud(line), 19200) << "not before ApplyRate";
    EXPECT_EQ(shared->ApplyRate(), 0);
    EXPECT_EQ(serial->IsRatePending(), 0);
    EXPECT_EQ(sim.LineBaud(line), 9600);
    shared->Release();

    // A new channel opens at the table's rate.
    GetSerialFactory()->SetRate(kPort, 19200);
    CCommunicator* own = nullptr;
    ASSERT_EQ(CreateOwnerCommunicator(&p, &own, nullptr), 0);
    EXPECT_EQ(sim.LineBaud(line), 19200);
    // The private channel is open at 19200 while the table moves to 9600, and it must not be
    // marked for the change.
    GetSerialFactory()->SetRate(kPort, 9600);
    EXPECT_EQ(dynamic_cast<CSerialCommunicator*>(own)->IsRatePending(), 0) << "private channels keep their rate";
    own->Release();
}

TEST(Channels, UnknownTypeMissingPortAndUnresolvableName)
{
    tagCommCreateParam p;
    p.type = 7;
    CCommunicator* channel = nullptr;
    CCommunicatorFactory* factory = nullptr;
    EXPECT_EQ(GetCommunication()->GetFactory(&p.type, &factory), CommError::NoFactory);
    EXPECT_EQ(GetCommunicator(&p, &channel, nullptr), CommError::NoFactory);
    EXPECT_EQ(CreateOwnerCommunicator(&p, &channel, nullptr), CommError::NoFactory);

    p.type = kCommTypeSerial;
    // With port -1 the name is resolved first. When that fails the result is HostName rather than
    // PortOpen, and the port stays -1.
    p.port = -1;
    const std::u16string name = u"no-such-host.invalid";
    // The copy writes no terminating zero, so the rest of the name must already be zero.
    std::copy(name.begin(), name.end(), p.name);
    EXPECT_EQ(CreateOwnerCommunicator(&p, &channel, nullptr), CommError::HostName);
    EXPECT_EQ(p.port, -1);
    // An empty name is the local host's: resolved, then its address is the port to open.
    std::fill(std::begin(p.name), std::end(p.name), char16_t(0));
    EXPECT_EQ(CreateOwnerCommunicator(&p, &channel, nullptr), CommError::PortOpen);
    // The resolved address is written back into the caller's port. As an int, an address with its
    // top bit set is negative, hence the unsigned comparison.
    EXPECT_EQ(uint32_t(p.port), ResolveHostIP(QSysInfo::machineHostName()));
    p.port = -1;

    ASSERT_EQ(SetSerialDevicePath(3, QStringLiteral("/nonexistent/tty")), 0);
    p.port = 3;
    EXPECT_EQ(GetCommunicator(&p, &channel, nullptr), CommError::PortOpen);
    EXPECT_EQ(CreateOwnerCommunicator(&p, &channel, nullptr), CommError::PortOpen);
    SetSerialDevicePath(3, QString());
    EXPECT_EQ(SerialDevicePath(3), QStringLiteral("/dev/ttyS3"));
    // Index 20 lies just past the 20 COM ports and is refused with a negative result.
    EXPECT_LT(SetSerialDevicePath(20, QStringLiteral("/dev/null")), 0);
}

// A channel of no device that counts the channels alive.
class CountedChannel : public CCommunicator {
public:
    CountedChannel(CCommunicatorFactory* owner, const tagCommCreateParam& param, std::atomic<int>& alive)
        : CCommunicator(owner), m_alive(alive)
    {
        m_params = param;
        // Raised here and lowered in the destructor, so the counter is above 0 after a leak and
        // below 0 after a second deletion.
        ++m_alive;
    }
    ~CountedChannel() override { --m_alive; }
    int ApplyRate() override { return 0; }
    int IsOpen() override { return 1; }
    int Purge(int) override { return 1; }
    int Write(const void*, int length, int) override { return length; }
    int Read(void*, int, int) override { return 0; }
    void Close() override {}

private:
    // Refers to the factory's counter, so the factory must outlive its channels.
    std::atomic<int>& m_alive;
};

class CountedFactory : public CCommunicatorFactory {
public:
    CountedFactory() : CCommunicatorFactory(QStringLiteral("Counted")) {}
    int Create(const tagCommCreateParam* param, CCommunicator** out, int* stop) override
    {
        auto* channel = new CountedChannel(this, *param, alive);
        // The new channel starts with the caller's reference; this is the count of 1 that the
        // first caller sees.
        channel->SetRefCount(1);
        channel->SetCancelFlag(stop);
        *out = channel;
        return 0;
    }
    int GetChannelType() const override { return 99; }

    std::atomic<int> alive{0};
};

// The scheduler state of a thread of this process ('R' running, 'S' sleeping, ...).
char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The thread name stands in parentheses and may itself contain a closing one, so the search
    // runs from the end. In "12 (a) b) S 1" the last one is followed by a space and then the
    // state, S.
    const size_t name = line.rfind(')');
    // An unreadable file, as for a thread that has ended, leaves the line empty and gives '?'.
    return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '?';
}

TEST(Channels, ALastReleaseRacingAnotherAcquireAndReleaseDeletesTheChannelOnce)
{
    CountedFactory factory;
    tagCommCreateParam p;
    p.type = factory.GetChannelType();
    p.port = 4;
    CCommunicator* first = nullptr;
    ASSERT_EQ(factory.GetCommunicator(&p, &first, nullptr), 0);

    // One thread lets its last reference go while the factory is busy with another caller ...
    factory.Lock();
    std::atomic<pid_t> releasing{0};
    std::thread last([&] {
        releasing = gettid();
        first->Release();
    });
    const auto deadline = std::chrono::steady_clock::now() + korvtest::kHang;
    // Once the thread has published its id, state 'S' is taken to mean that it is blocked inside
    // Release. The deadline turns a release that does not wait into a failure instead of a hang.
    while ((releasing == 0 || ThreadState(releasing) != 'S') && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(ThreadState(releasing), 'S') << "the releasing thread never waited for the factory";

    // ... who takes the shared channel and releases it again before the factory is free.
    CCommunicator* second = nullptr;
    ASSERT_EQ(factory.GetCommunicator(&p, &second, nullptr), 0);
    EXPECT_EQ(second, first);
    // If the waiting release had settled on deletion before it got the lock, this release would
    // delete the channel and the waiting one would delete it again. The decision has to be made
    // under the lock.
    second->Release();
    factory.Unlock();
    last.join();
    EXPECT_EQ(factory.alive, 0) << "the channel is closed and deleted exactly once";

    CCommunicator* fresh = nullptr;
    ASSERT_EQ(factory.GetCommunicator(&p, &fresh, nullptr), 0);
    EXPECT_EQ(fresh->RefCount(), 1) << "the next caller gets a channel of its own";
    fresh->Release();
    EXPECT_EQ(factory.alive, 0);
}

}  // namespace
