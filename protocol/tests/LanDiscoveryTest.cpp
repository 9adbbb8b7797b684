// Discovery and IP change of controllers and converters against the simulator on loopback.
#include "TestSupport.h"

#include "protocol/Event.h"
#include "protocol/LanDiscovery.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "tests/support/HangLimit.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pellogen::test {
namespace {

// Keeps the low byte of each character, which is enough for the ASCII texts compared here. Null
// gives an empty string, so a null MAC can go into a failure message.
std::string Narrow(const char16_t* text)
{
    std::string s;
    for (; text && *text; ++text)
        s += static_cast<char>(*text);
    return s;
}

// A copy of one reported device. The texts become strings of their own, so the checks after the
// search do not depend on the item's pointers.
struct Found {
    int type;
    std::string mac;
    uint32_t ip, mask, gateway;
    std::string firmware;
    // Tells a null firmware text from an empty one, since Narrow turns both into an empty string.
    bool hasFirmware;
};

struct Collector {
    std::vector<Found> found;
    int answer = 0;   // what the callback returns

    // The search hands back the user pointer it was given, which is how a static function reaches
    // its Collector. The item is stored before the answer is returned, so a device whose callback
    // stops the search is still counted.
    static int Callback(tagDeviceItem* item, void* user)
    {
        auto* self = static_cast<Collector*>(user);
        self->found.push_back({item->type, Narrow(item->macText), item->ipAddress, item->subnetMask, item->gateway,
                               Narrow(item->firmwareText), item->firmwareText != nullptr});
        return self->answer;
    }
};

// Addresses are held with the first octet in the highest byte, so 0xC0A80164 goes out as C0 A8 01
// 64.
constexpr uint32_t kIp = 0xC0A80164;        // 192.168.1.100
constexpr uint32_t kMask = 0xFFFFFF00;
constexpr uint32_t kGateway = 0xC0A80101;
const ctrlsim::Mac kMacA = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const ctrlsim::Mac kMacB = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xAF};
constexpr uint16_t kDiscoveryPassword = 0x1234;

class LanDiscovery : public ::testing::Test {
protected:
    // The target must point at the simulator before a search starts, otherwise the probe would go
    // elsewhere. Controllers and converters share the same two MACs but have different IPs, so a
    // mix-up between the two kinds shows in the address checks.
    void SetUp() override
    {
        ASSERT_NE(sim.Port(), 0);
        ASSERT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, sim.Port()), 0);
        sim.AddController({kMacA, kIp, kMask, kGateway, 140, 0x21, kDiscoveryPassword, 0});
        sim.AddController({kMacB, kIp + 1, kMask, kGateway, 200, 0x1F, kDiscoveryPassword, 0});
        sim.AddConverter({kMacA, kIp + 10, kMask, kGateway});
        sim.AddConverter({kMacB, kIp + 11, kMask, kGateway});
    }
    // The target is kept outside the fixture and would carry over into later tests. Two zeros
    // restore the default.
    void TearDown() override { Pellogen_SetDiscoveryTarget(0, 0); }

    ctrlsim::DiscoverySim sim;
    Collector collector;
};

TEST(LanMessages, AreLaidOutByteForByte)
{
    const auto controllerProbe = BuildControllerProbe();
    EXPECT_EQ(Hex(Bytes(controllerProbe.begin(), controllerProbe.end())), "53 0D 01 02 DF DF 45 0D");
    // The password goes low byte first, the addresses high byte first, and the gateway comes
    // before the mask although the parameters have them the other way round. LEN 0x16 = 22 covers
    // the command, 20 data bytes and the checksum; the sum is 0x871, sent as 0x71.
    const auto change = BuildControllerChangeIp({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, kIp, kMask, kGateway, 0x1234);
    EXPECT_EQ(Hex(Bytes(change.begin(), change.end())),
              "53 0D 00 16 CB 34 12 00 1A 2B 3C 4D 5E C0 A8 01 64 C0 A8 01 01 FF FF FF 00 71 45 0D");
    const auto probe = BuildConverterProbe();
    EXPECT_EQ(Hex(Bytes(probe.begin(), probe.end())),
              "43 48 49 59 55 20 54 45 43 48 20 49 4E 43 2E 00 00 00 00 00");
    const auto convChange = BuildConverterChangeIp({1, 2, 3, 4, 5, 6}, kIp, kMask, kGateway);
    // Compared from byte 16, after the fixed header. Here the mask comes before the gateway,
    // unlike in the controller's message.
    EXPECT_EQ(Hex(Bytes(convChange.begin() + 16, convChange.end())),
              "02 00 00 00 01 02 03 04 05 06 C0 A8 01 64 FF FF FF 00 C0 A8 01 01");
}

TEST(LanMessages, DefaultTargetIsTheBroadcastPort)
{
    Pellogen_SetDiscoveryTarget(0, 0);
    EXPECT_EQ(CurrentDiscoveryTarget().address, 0xFFFFFFFFu);
    EXPECT_EQ(CurrentDiscoveryTarget().port, 5050);
    // 0x10000 is one above the largest port and must be refused, not cut down to 0. Port 0 is
    // refused too when it comes with a real address; it is accepted together with address 0, as
    // the reset.
    EXPECT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, 0x10000), kErrInvalidArgument);
    EXPECT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, 0), kErrInvalidArgument);
}

TEST_F(LanDiscovery, ReportsEveryControllerAndIgnoresMalformedReplies)
{
    // The two spoiled copies carry kMacA with IP 1, so taking one of them for the real controller
    // would fail the address checks below.
    Bytes noEnd = ctrlsim::EncodeLanControllerReply({kMacA, 1, 2, 3, 140, 0x10, 0, 0});
    noEnd[25] = 0x00;
    Bytes tooLong = ctrlsim::EncodeLanControllerReply({kMacA, 1, 2, 3, 140, 0x10, 0, 0});
    tooLong.push_back(0);
    sim.SetExtraDatagrams({noEnd, tooLong, {0xA6, 0xF0, 0x00, 0x00, 0x00, 0x45, 0x0D}});

    const auto start = Clock::now();
    EXPECT_EQ(QV_CT_FindLocalNetController(Collector::Callback, &collector, nullptr), 2);
    EXPECT_GE(MsSince(start), kIdleRounds * kIdleRoundMs) << "discovery waits for late answers";

    ASSERT_EQ(collector.found.size(), 2u);
    // Checking by index relies on the replies arriving in the order in which SetUp added the
    // controllers.
    const Found& a = collector.found[0];
    EXPECT_EQ(a.type, 0x10222) << "model byte 140 is a VN-610";
    EXPECT_EQ(a.mac, "00 1A 2B 3C 4D 5E");
    EXPECT_EQ(a.ip, kIp);
    EXPECT_EQ(a.mask, kMask);
    EXPECT_EQ(a.gateway, kGateway);
    // The firmware byte holds the major number in its high four bits and the minor in its low
    // four, each printed in decimal: 0x21 is "2.1" and 0x1F is "1.15".
    EXPECT_EQ(a.firmware, "2.1");
    const Found& b = collector.found[1];
    EXPECT_EQ(b.type, -1) << "an unknown model is still reported";
    EXPECT_EQ(b.mac, "00 1A 2B 3C 4D AF");
    EXPECT_EQ(b.firmware, "1.15");
}

TEST_F(LanDiscovery, NobodyAnsweringEndsAfterTheIdleRounds)
{
    sim.SetSilent(true);
    const auto start = Clock::now();
    // Finding nothing is a count of 0, not an error. A missing callback, below, is an error.
    EXPECT_EQ(QV_CT_FindLocalNetController(Collector::Callback, &collector, nullptr), 0);
    EXPECT_GE(MsSince(start), kIdleRounds * kIdleRoundMs);
    EXPECT_TRUE(collector.found.empty());
    EXPECT_EQ(QV_CT_FindLocalNetConvertor(nullptr, nullptr, nullptr), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_FindLocalNetControllerEvt(nullptr, nullptr, -1), kErrInvalidArgument);
}

TEST_F(LanDiscovery, CallbackCanStopTheSearch)
{
    collector.answer = -1;
    EXPECT_EQ(QV_CT_FindLocalNetController(Collector::Callback, &collector, nullptr), kErrCancelled);
    EXPECT_EQ(collector.found.size(), 1u);
    // An event descriptor of -1 means no event, so the cancellation here comes from the callback.
    // The collector is not emptied in between, hence two entries: one from each search.
    EXPECT_EQ(QV_CT_FindLocalNetConvertorEvt(Collector::Callback, &collector, -1), kErrCancelled);
    EXPECT_EQ(collector.found.size(), 2u);
}

TEST_F(LanDiscovery, CancelFlagOrEventEndsTheWait)
{
    sim.SetSilent(true);
    std::atomic<int> flag{0};
    Event event;
    ASSERT_TRUE(event.IsValid());
    // Each cancellation waits until the simulator has received a request, so it strikes while the
    // library is waiting for replies and not before the call has begun. The second wait counts the
    // requests of both calls together.
    std::thread canceller([&] {
        sim.WaitForReceived(1, korvtest::kHangMs);
        flag = 1;
        sim.WaitForReceived(2, korvtest::kHangMs);
        event.Set();
    });
    // An atomic<int> has the layout of an int: the library only reads it.
    EXPECT_EQ(QV_CT_FindLocalNetController(Collector::Callback, &collector, reinterpret_cast<const int*>(&flag)),
              kErrCancelled);
    // Started after the first call, so that the limit applies to the second one alone.
    const auto start = Clock::now();
    EXPECT_EQ(QV_CT_ChangeLocalNetConvertorIPEvt(u"00 1A 2B 3C 4D 00", kIp, kMask, kGateway, event.Fd()), kErrCancelled);
    EXPECT_LT(MsSince(start), kIdleRounds * kIdleRoundMs) << "the event cuts the wait short";
    // The thread uses flag and event by reference and must end before they go out of scope.
    canceller.join();
}

TEST_F(LanDiscovery, ReportsEveryConverterAndIgnoresMalformedReplies)
{
    // Each reply is spoiled in one place: the last byte is missing, byte 15 is changed, or the
    // kind is 3 instead of the 1 used for the other two.
    Bytes shortReply = ctrlsim::EncodeConverterReply({kMacA, 1, 2, 3}, 1);
    shortReply.pop_back();
    Bytes wrongMagic = ctrlsim::EncodeConverterReply({kMacA, 1, 2, 3}, 1);
    wrongMagic[15] = '.';
    Bytes wrongKind = ctrlsim::EncodeConverterReply({kMacA, 1, 2, 3}, 3);
    sim.SetExtraDatagrams({shortReply, wrongMagic, wrongKind});

    EXPECT_EQ(QV_CT_FindLocalNetConvertor(Collector::Callback, &collector, nullptr), 2);
    ASSERT_EQ(collector.found.size(), 2u);
    EXPECT_EQ(collector.found[0].type, 0);
    EXPECT_EQ(collector.found[0].mac, "00 1A 2B 3C 4D 5E");
    EXPECT_EQ(collector.found[0].ip, kIp + 10);
    EXPECT_EQ(collector.found[0].mask, kMask);
    EXPECT_EQ(collector.found[0].gateway, kGateway);
    // Converters report a null firmware text, and their type is 0.
    EXPECT_FALSE(collector.found[0].hasFirmware);
    EXPECT_EQ(collector.found[1].mac, "00 1A 2B 3C 4D AF");
}

TEST_F(LanDiscovery, ChangesAControllersAddress)
{
    // The last value is the status this controller answers a change with; 3 makes it refuse even
    // though the password is right.
    sim.AddController({{0, 0, 0, 0, 0, 0x33}, kIp + 2, kMask, kGateway, 140, 0x21, kDiscoveryPassword, 3});
    constexpr uint32_t kNewIp = 0x0A000005, kNewMask = 0xFFFF0000, kNewGateway = 0x0A000001;
    struct Case {
        const char16_t* mac;
        uint32_t password;
        int result;
    };
    // A refusal is returned as kErrRefusedBase minus the status in the reply, so status 1 and
    // status 3 remain distinct, and both differ from no answer at all.
    const Case cases[] = {
        {u"00 1a 2b 3c 4d 5e", kDiscoveryPassword, kOk},
        {u"00 1A 2B 3C 4D AF", kDiscoveryPassword + 1, kErrRefusedBase - 1},   // wrong password
        {u"00 00 00 00 00 33", kDiscoveryPassword, kErrRefusedBase - 3},       // the controller refuses
        {u"00 00 00 00 00 44", kDiscoveryPassword, kErrNoAnswer},              // nobody has that MAC
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV_CT_ChangeLocalNetControllerIP(c.mac, kNewIp, kNewMask, kNewGateway, c.password, nullptr), c.result)
            << Narrow(c.mac);

    const auto controllers = sim.Controllers();
    EXPECT_EQ(controllers[0].ip, kNewIp);
    EXPECT_EQ(controllers[0].mask, kNewMask);
    EXPECT_EQ(controllers[0].gateway, kNewGateway);
    EXPECT_EQ(controllers[1].ip, kIp + 1) << "a refused change leaves the address";
    // One request for each of the four cases: the change is not sent again, even when nobody
    // answers.
    EXPECT_EQ(sim.Received().size(), 4u);
}

TEST_F(LanDiscovery, ChangesAConvertersAddress)
{
    EXPECT_EQ(QV_CT_ChangeLocalNetConvertorIP(u"00 1A 2B 3C 4D AF", 0x0A000009, kMask, 0x0A000001, nullptr), kOk);
    EXPECT_EQ(sim.Converters()[1].ip, 0x0A000009u);
    EXPECT_EQ(sim.Converters()[1].gateway, 0x0A000001u);
    // The other converter keeps its address, so the MAC in the request decides which one changes.
    EXPECT_EQ(sim.Converters()[0].ip, kIp + 10);
    EXPECT_EQ(QV_CT_ChangeLocalNetConvertorIP(u"00 00 00 00 00 44", 0x0A000009, kMask, 0x0A000001, nullptr),
              kErrNoAnswer);
}

TEST_F(LanDiscovery, MalformedMacTextSendsNothing)
{
    // The text is checked before anything is sent: null, empty, five pairs, dashes for spaces, a
    // digit that is not hex, and a trailing space.
    const char16_t* texts[] = {nullptr, u"", u"00 1A 2B 3C 4D", u"00-1A-2B-3C-4D-5E", u"00 1A 2B 3C 4D 5G",
                               u"00 1A 2B 3C 4D 5E "};
    for (const char16_t* mac : texts) {
        EXPECT_EQ(QV_CT_ChangeLocalNetControllerIP(mac, kIp, kMask, kGateway, kDiscoveryPassword, nullptr), kErrInvalidArgument)
            << Narrow(mac);
        EXPECT_EQ(QV_CT_ChangeLocalNetConvertorIPEvt(mac, kIp, kMask, kGateway, -1), kErrInvalidArgument) << Narrow(mac);
    }
    EXPECT_TRUE(sim.Received().empty());
}

}  // namespace
}  // namespace pellogen::test
