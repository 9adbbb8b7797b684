// The rules of the network device pages, as tables.
#include "communication/NetDeviceRules.h"

#include <gtest/gtest.h>

namespace {

// Checks the pure rules behind the network device pages with tables of inputs and results, without
// a window or a device. The rules cover merging a selection, working out each device's new
// addresses, the outcome of a save, parsing the search target and forming a web address. This
// helper builds the records that the first two tables use. Addresses are plain 32-bit numbers with
// the first octet in the highest byte, so 0x0A000001 is 10.0.0.1.
NetDeviceRecord Device(const char* mac, uint32_t ip, uint32_t mask, uint32_t gateway, const char* model = "",
                       const char* firmware = "")
{
    return {QString::fromLatin1(model), QString::fromLatin1(mac), ip, mask, gateway, QString::fromLatin1(firmware)};
}

TEST(NetDeviceRules, SelectionShowsTheLastDeviceAndMarksDifferingFields)
{
    // b differs from a in MAC, firmware and IP; c differs from a in model, MAC and mask. The
    // gateway is the same in all three, so it is not mixed in any case.
    const NetDeviceRecord a = Device("00 00 00 00 00 01", 0x0A000001, 0xFFFFFF00, 0x0A0000FE, "QN-610", "2.1");
    const NetDeviceRecord b = Device("00 00 00 00 00 02", 0x0A000002, 0xFFFFFF00, 0x0A0000FE, "QN-610", "2.3");
    const NetDeviceRecord c = Device("00 00 00 00 00 03", 0x0A000001, 0xFFFF0000, 0x0A0000FE, "QN-630", "2.1");

    const struct {
        QList<NetDeviceRecord> selected;
        int count;
        QString lastMac;
        std::array<bool, kNetFieldCount> mixed;  // model, MAC, firmware, IP, mask, gateway
    } cases[] = {
        {{}, 0, {}, {false, false, false, false, false, false}},
        {{a}, 1, a.mac, {false, false, false, false, false, false}},
        {{a, b}, 2, b.mac, {false, true, true, true, false, false}},
        {{a, c}, 2, c.mac, {true, true, false, false, true, false}},
        // a field counts as mixed when any later device differs from the first
        {{a, b, a}, 3, a.mac, {false, true, true, true, false, false}},
    };
    for (const auto& t : cases) {
        const NetSelection s = MergeSelection(t.selected);
        EXPECT_EQ(s.count, t.count);
        EXPECT_EQ(s.last.mac, t.lastMac);
        EXPECT_EQ(s.mixed, t.mixed) << "selection of " << t.count << " ending with " << t.lastMac.toStdString();
    }
}

TEST(NetDeviceRules, EachDeviceKeepsWhatTheOperatorDidNotChange)
{
    const NetDeviceRecord d = Device("00 00 00 00 00 01", 0x0A000001, 0xFFFFFF00, 0x0A0000FE);
    const struct {
        // The rows hold IP, mask and gateway, then one flag each for whether the operator changed
        // it. The values 1, 2 and 3 stand behind false flags and must not reach the result.
        NetAddressRows rows;
        uint32_t ip, mask, gateway;
        bool same;
    } cases[] = {
        {{1, 2, 3, false, false, false}, d.ip, d.mask, d.gateway, true},
        {{1, 0xFFFF0000, 3, false, true, false}, d.ip, 0xFFFF0000, d.gateway, false},
        {{0x0A000009, 2, 0x0A000001, true, false, true}, 0x0A000009, d.mask, 0x0A000001, false},
        // a row changed back to the device's own value sends nothing
        {{d.ip, d.mask, d.gateway, true, true, true}, d.ip, d.mask, d.gateway, true},
    };
    for (const auto& t : cases) {
        const NetDeviceRecord next = NewAddresses(d, t.rows);
        EXPECT_EQ(next.ip, t.ip);
        EXPECT_EQ(next.mask, t.mask);
        EXPECT_EQ(next.gateway, t.gateway);
        EXPECT_EQ(next.mac, d.mac);
        EXPECT_EQ(SameAddresses(next, d), t.same);
    }
}

TEST(NetDeviceRules, SaveCommitsOnlyWhenEveryDeviceTookItsSettings)
{
    // A stop outranks a failure: the stopped flag or a last result of -53 gives Stopped. Without a
    // stop, one earlier failure is enough for SomeFailed, even when the last device returned 0.
    const struct {
        bool anyFailure, stopped;
        int last;
        SaveEnd end;
    } cases[] = {
        {false, false, 0, SaveEnd::Committed},
        {true, false, -106, SaveEnd::SomeFailed},
        {true, false, 0, SaveEnd::SomeFailed},  // an earlier device failed, the last one took it
        {false, true, 0, SaveEnd::Stopped},
        {true, false, -53, SaveEnd::Stopped},
        {true, true, -603, SaveEnd::Stopped},
    };
    for (const auto& t : cases)
        EXPECT_EQ(SaveOutcome(t.anyFailure, t.stopped, t.last), t.end) << t.anyFailure << t.stopped << t.last;
    // -1 becomes -53, the code that the table above counts as a stop; the other two values pass
    // unchanged.
    EXPECT_EQ(StopAsStopCode(-1), -53);
    EXPECT_EQ(StopAsStopCode(-106), -106);
    EXPECT_EQ(StopAsStopCode(3), 3);
}

TEST(NetDeviceRules, TheSearchTargetSettingNamesAnAddressAndAPortOrNothing)
{
    struct Case { const char* text; bool taken; uint32_t address; uint16_t port; };
    // Spaces around the text are accepted. The address needs four numeric parts of at most 255,
    // and the port must be from 1 to 65535, so 0 and 65536 are both refused.
    const Case cases[] = {
        {"127.0.0.1:22520", true, 0x7F000001, 22520}, {" 192.168.1.255:5050 ", true, 0xC0A801FF, 5050},
        {"", false, 0, 0}, {"127.0.0.1", false, 0, 0}, {"127.0.0.1:0", false, 0, 0},
        {"127.0.0.1:65536", false, 0, 0}, {"127.0.0.256:5050", false, 0, 0}, {"127.0.1:5050", false, 0, 0},
        {"localhost:5050", false, 0, 0}, {"127.0.0.1:50:50", false, 0, 0}, {"127.0.0.-1:5050", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected result is 7, so it shows that a refused text leaves both outputs untouched.
        uint32_t address = 7;
        uint16_t port = 7;
        EXPECT_EQ(DiscoveryTargetOf(QString::fromLatin1(c.text), address, port), c.taken) << c.text;
        EXPECT_EQ(address, c.taken ? c.address : 7u) << c.text;
        EXPECT_EQ(port, c.taken ? c.port : 7u) << c.text;
    }
}

TEST(NetDeviceRules, WebAddressOfAConverter)
{
    // The octets are taken from the highest byte down: C0, A8, 01, 64 give 192.168.1.100.
    EXPECT_EQ(DeviceWebAddress(0xC0A80164), QStringLiteral("http://192.168.1.100"));
    EXPECT_EQ(DeviceWebAddress(0x0A000001), QStringLiteral("http://10.0.0.1"));
    EXPECT_EQ(DeviceWebAddress(0xFFFFFFFF), QStringLiteral("http://255.255.255.255"));
}

}  // namespace
