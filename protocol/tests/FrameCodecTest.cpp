/*
 * Pins the byte layout of short and long request frames, and the limits of the time and MAC text
 * checks. Frames are built into a caller's buffer and compared as hex text, so a mismatch shows
 * the bytes. The size functions then read the length back out of the frame just built, which ties
 * the length field to the builder's return value. The time and MAC checks are plain functions
 * driven from tables.
 */
#include "protocol/FrameCodec.h"

#include "TestSupport.h"

namespace pellogen::test {
namespace {

TEST(FrameCodec, BuildsShortFrames)
{
    struct Case {
        const char* name;
        int address;
        bool wantsData;
        uint8_t command;
        Bytes data;
        Bytes expected;
    };
    // Byte 2 is the address shifted left once, with wantsData in bit 0: address 1 with data wanted
    // gives 0x03. LEN counts command, data and checksum. The checksum is the low byte of command
    // plus data: 0xC1 + 0x34 + 0x12 = 0x107, sent as 0x07.
    const Case cases[] = {
        {"identify at 1", 1, true, 0xD1, {}, {0x53, 0x0D, 0x03, 0x02, 0xD1, 0xD1, 0x45, 0x0D}},
        {"write with password at 0", 0, false, 0xC1, {0x34, 0x12}, {0x53, 0x0D, 0x00, 0x04, 0xC1, 0x34, 0x12, 0x07, 0x45, 0x0D}},
        {"address 127, sum wraps", 127, false, 0xFF, {0xFF, 0x03}, {0x53, 0x0D, 0xFE, 0x04, 0xFF, 0xFF, 0x03, 0x01, 0x45, 0x0D}},
        {"discovery probe", 0, true, 0xDF, {}, {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDF, 0x45, 0x0D}},
    };
    for (const auto& c : cases) {
        uint8_t out[64];
        int n = BuildShortFrame(out, c.address, c.wantsData, c.command, c.data);
        ASSERT_GT(n, 0) << c.name;
        EXPECT_EQ(Hex(out, n), Hex(c.expected)) << c.name;
        EXPECT_EQ(ShortFrameSize(out), n) << c.name;
    }
}

TEST(FrameCodec, RejectsShortFramesThatCannotBeSent)
{
    uint8_t out[FrameSession::kRequestSize];
    // LEN is one byte and counts two bytes besides the data, so 253 data bytes give 255 and 254
    // would overflow it.
    const Bytes fits(253, 0), tooLong(254, 0);
    EXPECT_EQ(BuildShortFrame(out, 128, false, 0xB0, {}), kErrInvalidArgument);
    EXPECT_EQ(BuildShortFrame(out, -1, false, 0xB0, {}), kErrInvalidArgument);
    EXPECT_EQ(BuildShortFrame(out, 1, false, 0xB0, fits), 261);  // LEN 255, the largest
    EXPECT_EQ(BuildShortFrame(out, 1, false, 0xB0, tooLong), kErrInvalidArgument);
    // A frame without data takes 8 bytes, so a 7-byte buffer is one too small.
    EXPECT_EQ(BuildShortFrame(std::span(out, 7), 1, true, 0xD1, {}), kErrInvalidArgument);
}

TEST(FrameCodec, BuildsLongFrames)
{
    uint8_t out[FrameSession::kRequestSize];
    // A small write: L = 6, byte 2 holds only R.
    const Bytes small = {0x53, 0x0D, 0x00, 0x06, 0xEE, 0x34, 0x12, 0x04, 0x38, 0x01, 0x45, 0x0D};
    int n = BuildLongFrame(out, false, 0xEE, Bytes{0x34, 0x12, 0x04});
    EXPECT_EQ(Hex(out, n), Hex(small));

    // 300 data bytes: L = 303 = 0x12F puts 1 into bits 1..7 of byte 2.
    const Bytes data(300, 0x01);
    n = BuildLongFrame(out, true, 0xEF, data);
    ASSERT_EQ(n, 309);
    EXPECT_EQ(Hex(out, 5), "53 0D 03 2F EF");
    EXPECT_EQ(Hex(out + 305, 4), "1B 02 45 0D");  // 0xEF + 300 = 0x21B, low byte first
    EXPECT_EQ(LongFrameLength(out), 303);
    EXPECT_EQ(LongFrameSize(out), 309);

    // The data alone fills the buffer, leaving no room for the 9 bytes of framing.
    EXPECT_EQ(BuildLongFrame(out, false, 0xEE, Bytes(FrameSession::kRequestSize, 0)), kErrInvalidArgument);
}

TEST(FrameCodec, ValidatesSystemTimes)
{
    struct Case {
        uint16_t year, month, day, hour, minute, second;
        int valid;
    };
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, 1},   {2000, 2, 29, 23, 59, 59, 1}, {2100, 2, 29, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0},   {2024, 4, 31, 0, 0, 0, 0},    {2024, 12, 31, 0, 0, 0, 1},
        {2024, 13, 1, 0, 0, 0, 0},   {2024, 0, 1, 0, 0, 0, 0},     {2024, 1, 0, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0},   {2024, 1, 1, 0, 60, 0, 0},    {2024, 1, 1, 0, 0, 60, 0},
        {1601, 1, 1, 0, 0, 0, 0},    {1602, 1, 1, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // The 9 between month and day is the same in every row, so the rows expected to pass show
        // that it does not make a time invalid.
        SystemTime t{c.year, c.month, 9, c.day, c.hour, c.minute, c.second, 999};
        EXPECT_EQ(IsValidSystemTime(t), c.valid)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(FrameCodec, ParsesMacTexts)
{
    struct Case {
        const char16_t* text;
        int parsed;
        Bytes mac;
    };
    // A valid text is six pairs of hex digits in either case with single spaces between. "001A 2B
    // 3C 4D FF " also has 17 characters, so checking the length is not enough.
    const Case cases[] = {
        {u"00 1a 2B 3c 4D ff", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
        {u"AB CD EF 01 23 45", 1, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45}},
        {u"00:1A:2B:3C:4D:FF", 0, {}},
        {u"00 1A 2B 3C 4D F", 0, {}},
        {u"00 1A 2B 3C 4D FF ", 0, {}},
        {u"00 1A 2B 3C 4D FG", 0, {}},
        {u"001A 2B 3C 4D FF ", 0, {}},
        {u"", 0, {}},
    };
    for (const auto& c : cases) {
        uint8_t mac[6] = {0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
        EXPECT_EQ(ParseMacText(c.text, mac), c.parsed);
        const std::string expected = c.parsed ? Hex(c.mac) : "77 77 77 77 77 77";  // a rejected text writes nothing
        EXPECT_EQ(Hex(mac, 6), expected);
    }
    EXPECT_EQ(ParseMacText(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace pellogen::test
