// Channel factories, shared channels, the baud-rate change and link errors.
#include "SimSupport.h"

#include "protocol/ComCommunicator.h"
#include "protocol/Ipv4Communicator.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <climits>

namespace pellogen::test {
namespace {

// How many descriptors of this process refer to `path`.
int OpenDescriptorsOf(const std::string& path)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    // When opendir fails the loop ends at once and the count stays 0. The entries "." and ".." are
    // not links, so readlink fails on them and they drop out below.
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        char target[PATH_MAX];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink writes no terminating zero, so the length it returns bounds the string built
        // from the buffer.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n) == path)
            ++count;
    }
    if (dir)
        closedir(dir);
    return count;
}

// Both requests name the same link, so the factory must hand out one object and count a reference
// for each. The port is then watched through the process's descriptors until the last reference
// goes.
TEST(Channels, SerialChannelIsSharedPerComIndex)
{
    SimLink link(Link::Serial);
    const std::string path = link.sim.PtyPath(link.endpoint);
    // The simulator may hold the path open in this process too, so later counts are compared with
    // this baseline and not with 0.
    const int simulatorsOwn = OpenDescriptorsOf(path);
    CCommunicatorFactory* factory = nullptr;
    ASSERT_EQ(FindChannelFactory(PELLOGEN_LINK_SERIAL, &factory), 0);
    EXPECT_EQ(factory->GetLinkKind(), 1);

    CCommunicator* first = nullptr;
    CCommunicator* second = nullptr;
    ASSERT_EQ(factory->GetCommunicator(link.params, &first), 0);
    ASSERT_EQ(factory->GetCommunicator(link.params, &second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_TRUE(first->IsRegistered());
    EXPECT_EQ(OpenDescriptorsOf(path), simulatorsOwn + 1) << "one port for both handles";

    // Closing one handle leaves the other working.
    first->Release();
    FrameSession session;
    session.SetCommunicator(second);
    // The session took its own reference in SetCommunicator. The count has gone from 2 to 1, up to
    // 2 and now back to 1, which keeps the port open for Identify.
    second->Release();
    EXPECT_EQ(Identify(session, 1), 0);

    // Closing the last one closes the port.
    session.SetCommunicator(nullptr);
    EXPECT_EQ(OpenDescriptorsOf(path), simulatorsOwn);
    EXPECT_EQ(factory->OpenCount(), 0u);
}

TEST(Channels, UnregisteredChannelsAreNotShared)
{
    SimLink link(Link::Tcp);
    CCommunicatorFactory* factory = nullptr;
    ASSERT_EQ(FindChannelFactory(PELLOGEN_LINK_TCP, &factory), 0);
    CCommunicator* shared = nullptr;
    CCommunicator* own = nullptr;
    ASSERT_EQ(factory->GetCommunicator(link.params, &shared), 0);
    // Create with these arguments gives a channel outside the factory's count, so OpenCount stays
    // at 1 with two channels alive. The caller still owns the reference and has to release it.
    ASSERT_EQ(factory->Create(link.params, &own, 0), 0);
    EXPECT_NE(shared, own);
    EXPECT_FALSE(own->IsRegistered());
    EXPECT_EQ(factory->OpenCount(), 1u);
    own->Release();
    shared->Release();
    EXPECT_EQ(factory->OpenCount(), 0u);
}

TEST(Channels, RateChangeTakesEffectAtTheNextExchange)
{
    SimLink link(Link::Serial);
    FrameSession session;
    ASSERT_EQ(session.AttachSharedChannel(link.params), 0);
    CCommunicator* channel = session.Communicator();
    EXPECT_EQ(link.sim.LineBaud(link.endpoint), 19200);

    ASSERT_EQ(QV_CT_ChangeCOMRate(kTestComIndex, 19200), 0);
    EXPECT_TRUE(channel->IsOpen()) << "the rate the table already holds changes nothing";

    // The change only closes the channel. Identify below opens it again, and that is when 9600
    // reaches the line.
    ASSERT_EQ(QV_CT_ChangeCOMRate(kTestComIndex, 9600), 0);
    EXPECT_FALSE(channel->IsOpen());
    EXPECT_EQ(link.sim.LineBaud(link.endpoint), 19200) << "the open port keeps its rate until the next exchange";
    EXPECT_EQ(Identify(session, 1), 0);
    EXPECT_TRUE(channel->IsOpen());
    EXPECT_EQ(link.sim.LineBaud(link.endpoint), 9600);

    // A channel opened later takes the rate from the table.
    session.SetCommunicator(nullptr);
    FrameSession later;
    ASSERT_EQ(later.AttachSharedChannel(link.params), 0);
    EXPECT_EQ(static_cast<CCOMCommunicator*>(later.Communicator())->BaudRate(), 9600u);
    // The table outlives both sessions, so the rate goes back to the 19200 that this test starts
    // from.
    EXPECT_EQ(QV_CT_ChangeCOMRate(kTestComIndex, 19200), 0);
}

TEST(Channels, RejectsBadArguments)
{
    // 9600 is a rate accepted elsewhere, so this call can only fail on its index, 20.
    EXPECT_EQ(QV_CT_ChangeCOMRate(20, 9600), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_ChangeCOMRate(0, 4800), kErrInvalidArgument);
    EXPECT_EQ(Pellogen_SetComDevicePath(20, "/dev/null"), kErrInvalidArgument);
    EXPECT_EQ(ComDevicePath(4), "/dev/ttyS4");
    CCommunicatorFactory* factory = nullptr;
    EXPECT_EQ(FindChannelFactory(3, &factory), kErrNoFactory);
}

TEST(Channels, OpenErrors)
{
    ctrlsim::ControllerSim sim;
    const int refused = sim.AddTcpEndpoint();
    const int stalled = sim.AddTcpEndpoint();
    sim.SetAcceptMode(refused, ctrlsim::AcceptMode::Refuse);
    sim.SetAcceptMode(stalled, ctrlsim::AcceptMode::Stall);
    // Bounds the wait on the endpoint that stalls, which would otherwise last as long as the
    // channel's own time-out.
    constexpr int kShortConnectMs = 300;

    struct Case {
        const char* name;
        CommParams params;
        int result;
    };
    const uint32_t kMissingCom = 9;
    Pellogen_SetComDevicePath(kMissingCom, "/nonexistent/ttyX");
    const Case cases[] = {
        {"missing serial device", {PELLOGEN_LINK_SERIAL, kMissingCom, 0}, kErrPortOpen},
        {"refused connect", {PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(refused)}, kErrConnect},
        {"connect that is never accepted", {PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(stalled)}, kErrConnectTimeout},
    };
    for (const auto& c : cases) {
        CCommunicatorFactory* factory = nullptr;
        ASSERT_EQ(FindChannelFactory(c.params.linkKind, &factory), 0);
        CCommunicator* channel = nullptr;
        // An error may come from Create or from Open. r holds whichever came first, so the table
        // needs only one result column.
        int r = factory->Create(c.params, &channel, 0);
        if (r == 0) {
            // The cast gives null for the serial channel, which has no connect time-out to
            // shorten.
            if (auto* tcp = dynamic_cast<CIPV4Communicator*>(channel))
                tcp->SetConnectTimeoutMs(kShortConnectMs);
            r = channel->Open({});
            EXPECT_FALSE(channel->IsOpen()) << c.name;
            // A failed Open leaves the reference with the caller.
            channel->Release();
        }
        EXPECT_EQ(r, c.result) << c.name;
    }
    Pellogen_SetComDevicePath(kMissingCom, nullptr);
}

}  // namespace
}  // namespace pellogen::test
