/*
 * Tests the transport to the reader against fakes: one exchange with its command, status and
 * optional data phases, the search that picks the reader out of several devices, and the choice of
 * candidate nodes from a sysfs tree. The fake devices log each command block with its data length,
 * so the first two tests check the traffic as well as the results. The last test works on real
 * directories and symbolic links under /tmp, built by its fixture.
 */
#include "FakeReader.h"
#include "SgBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace kr9100 {
namespace {

using testing::FakeBus;
using testing::FakeChannel;
using testing::FakeDevice;

TEST(ReaderExchange, PhasesAndResults)
{
    struct Case {
        const char* name;
        uint32_t replySize;   // 0: the reader announces no reply data
        uint32_t room;
        // A non-zero error byte becomes the result itself, so 5 here gives result 5, and no data
        // phase follows.
        uint8_t errorByte;
        // 1 fails the command phase, 2 the status phase and 3 the data phase; 0 lets them all
        // pass.
        int failPhase;
        int result;
        // The length goes in as the room in the buffer and comes out as the size the reader
        // announced, not the size copied: 100 bytes into a room of 16 report 100. A failed
        // exchange reports 0.
        uint32_t reportedLength;
        // Counts attempts, so a data phase that fails still counts as 1.
        int dataPhases;
        uint32_t dataLength;  // of the data phase, when there is one
    };
    const Case cases[] = {
        {"reply fits", 10, 64, 0, 0, kExchangeOk, 10, 1, 10},
        {"reply larger than the buffer", 100, 16, 0, 0, kExchangeOk, 100, 1, 16},
        {"no reply data", 0, 64, 0, 0, kExchangeOk, 0, 0, 0},
        {"reader error byte", 10, 64, 5, 0, 5, 0, 0, 0},
        {"command phase fails", 10, 64, 0, 1, kExchangeRequestFailed, 0, 0, 0},
        {"status phase fails", 10, 64, 0, 2, kExchangeRequestFailed, 0, 0, 0},
        {"data phase fails", 10, 64, 0, 3, kExchangeRequestFailed, 0, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<FakeDevice>();
        std::vector<uint8_t> reply(c.replySize);
        // Bytes run 1, 2, 3 and so on, so the last byte copied equals the number copied: after 16
        // bytes, buffer[15] is 16.
        for (size_t i = 0; i < reply.size(); ++i)
            reply[i] = uint8_t(i + 1);
        if (c.replySize)
            device->SetReply(0x42, 7, reply);
        if (c.errorByte)
            device->errorBytes[0x42] = c.errorByte;
        device->failPhase = c.failPhase;
        FakeChannel channel(device);
        // 0xCC lies outside the reply values 1 to 100, so a byte that was never written cannot
        // pass for reply data.
        std::vector<uint8_t> buffer(c.room, 0xCC);
        uint32_t length = c.room;
        EXPECT_EQ(Exchange(&channel, 0x42, 7, buffer.data(), length), c.result);
        EXPECT_EQ(length, c.reportedLength);
        EXPECT_EQ(device->DataPhases(), c.dataPhases);
        if (c.dataPhases) {
            EXPECT_EQ(device->log.back().second, c.dataLength);
        }
        // front() on an empty log would be undefined, hence ASSERT rather than EXPECT.
        ASSERT_GE(device->log.size(), 1u);
        // The command block is logged even when its phase fails, so this check holds for each
        // case. The two arguments 0x42 and 7 land in bytes 2 and 3.
        const Cdb command = device->log.front().first;
        EXPECT_EQ(command, (Cdb{0xEF, 0x01, 0x42, 7, 0, 0, 0, 0, 0, 0}));
        if (c.result == kExchangeOk && c.dataPhases) {
            EXPECT_EQ(buffer[0], 1);
            EXPECT_EQ(buffer[c.dataLength - 1], uint8_t(c.dataLength));
        }
    }
    uint32_t length = 4;
    uint8_t buffer[4];
    EXPECT_EQ(Exchange(nullptr, 0x60, 0, buffer, length), kExchangeNoReader);
}

TEST(ReaderDiscovery, SkipsDisksThatCannotBeOpenedOrDoNotIdentify)
{
    auto ordinaryDisk = std::make_shared<FakeDevice>();
    ordinaryDisk->answersVendorCommands = false;
    auto otherProduct = std::make_shared<FakeDevice>();
    ReaderInfo wrong = testing::ReaderInfoOfKr9100();
    // One differing word is enough: this device answers the vendor commands but must still be
    // turned down by its identity.
    wrong.words[2] = 0x1234;
    otherProduct->SetInfo(wrong);
    auto reader = std::make_shared<FakeDevice>();
    reader->SetInfo(testing::ReaderInfoOfKr9100());

    FakeBus bus;
    // The reader comes last, so the search has to get past each kind of unsuitable device first.
    bus.slots = {{"/dev/sg0", nullptr}, {"/dev/sg1", ordinaryDisk}, {"/dev/sg2", otherProduct}, {"/dev/sg3", reader}};
    ::testing::internal::CaptureStdout();
    std::unique_ptr<ReaderChannel> found = FindReader(bus);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Attempting to open /dev/sg0\nFAILED to open /dev/sg0\nAttempting to open /dev/sg1\n"
              "Attempting to open /dev/sg2\nAttempting to open /dev/sg3\n")
        << "the listing opens are told on standard output, the probes are not";
    ASSERT_NE(found, nullptr);
    // Drops the traffic of the search itself; whatever is logged after this came through the
    // returned channel.
    reader->log.clear();
    ReaderInfo info;
    EXPECT_EQ(ReadReaderInfo(found.get(), info), kExchangeOk);
    EXPECT_FALSE(reader->log.empty()) << "the channel found is the reader's";
    // Each path is opened once to list it; only the openable ones are opened again to probe.
    EXPECT_EQ(bus.opened, (std::vector<std::string>{"/dev/sg0", "/dev/sg1", "/dev/sg2", "/dev/sg3", "/dev/sg1",
                                                    "/dev/sg2", "/dev/sg3"}));

    // With the reader gone, the three remaining slots are all rejected and the search yields null.
    bus.slots.pop_back();
    EXPECT_EQ(FindReader(bus), nullptr);
}

// Gives each test its own temporary root laid out like sysfs, and removes the whole tree
// afterwards.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a literal pointer.
        char pattern[] = "/tmp/kr9100-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // A SCSI generic node whose device sits below usbDevice ("" = not on USB).
    void AddSg(const std::string& name, const std::string& usbDevice, const char* vendor, const char* product)
    {
        namespace fs = std::filesystem;
        const fs::path parent = usbDevice.empty() ? root_ / "devices/pci0/ata1" : root_ / "devices/pci0" / usbDevice;
        // For a USB device the ID files end up four levels above this directory, so they are found
        // only by walking up from it. An empty path component adds no directory.
        const fs::path scsi = parent / (usbDevice.empty() ? "" : "1-1:1.0") / ("host" + name) / "target0:0:0/0:0:0:0";
        fs::create_directories(scsi);
        // Also keeps the null vendor and product of a non-USB node from being streamed.
        if (!usbDevice.empty()) {
            std::ofstream(parent / "idVendor") << vendor << "\n";
            std::ofstream(parent / "idProduct") << product << "\n";
        }
        const fs::path node = root_ / "class/scsi_generic" / name;
        fs::create_directories(node);
        // The class entry holds only a link, as in real sysfs; the ancestors with the IDs appear
        // once it is resolved.
        fs::create_directory_symlink(scsi, node / "device");
    }

    std::filesystem::path root_;
};

TEST_F(FakeSysfs, OnlyDevicesOfTheReaderAreCandidates)
{
    AddSg("sg0", "", nullptr, nullptr);          // a SATA disk
    AddSg("sg1", "usb1", "0781", "5581");        // a USB stick
    // Added before sg2 but expected after it: candidates are ordered by number, where plain text
    // order would put sg10 first.
    AddSg("sg10", "usb3", "2e3b", "9100");       // a second reader
    // Upper-case hex digits must match as well as the lower-case ones above.
    AddSg("sg2", "usb2", "2E3B", "9100");        // the reader
    std::filesystem::create_directories(root_ / "class/scsi_generic/sg3"); // no device link

    SgBus bus(root_.string(), "/devx");
    EXPECT_EQ(bus.Candidates(), (std::vector<std::string>{"/devx/sg2", "/devx/sg10"}));
    EXPECT_EQ(bus.Open((root_ / "missing").string()), nullptr);
}

} // namespace
} // namespace kr9100
