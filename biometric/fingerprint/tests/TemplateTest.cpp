/*
 * Tests the checksums of full and compact templates, the reduction of one to the other, and the
 * threshold for each security level. The full checksum sums bytes 0 to 567 and sits in bytes 568
 * and 569, low byte first; the compact form keeps its own sum at 496 and 497.
 */
#include "Templates.h"

#include <gtest/gtest.h>

#include <array>

namespace kr9100 {
namespace {

// The checksum is stored last because it covers the bytes filled before it.
std::array<uint8_t, kTemplateSize> SampleTemplate()
{
    std::array<uint8_t, kTemplateSize> t{};
    for (size_t i = 0; i < kTemplateChecksumOffset; ++i)
        t[i] = uint8_t(i * 7 + 3);
    StoreTemplateChecksum(t.data());
    return t;
}

TEST(TemplateChecksum, SumsBytesModulo65536LittleEndian)
{
    struct Case {
        size_t filled;   // bytes 0..filled-1 set to value, the rest zero
        uint8_t value;
        uint8_t low, high;
    };
    const Case cases[] = {
        {0, 0, 0x00, 0x00},
        {1, 0x01, 0x01, 0x00},
        {2, 0xFF, 0xFE, 0x01},      // 510
        {568, 0xFF, 0xC8, 0x35},    // 144840 mod 65536 = 13768: wraps
        {300, 0x80, 0x00, 0x96},    // 38400
    };
    for (const Case& c : cases) {
        std::array<uint8_t, kTemplateSize> t{};
        std::fill_n(t.begin(), c.filled, c.value);
        StoreTemplateChecksum(t.data());
        EXPECT_EQ(t[568], c.low) << c.filled;
        EXPECT_EQ(t[569], c.high) << c.filled;
        EXPECT_TRUE(IsValidTemplate(t.data()));
    }
}

TEST(TemplateChecksum, AnyChangedByteInvalidatesTheTemplate)
{
    // Samples both sides of offset 450, the last summed byte and both checksum bytes.
    for (size_t at : {size_t(0), size_t(100), size_t(449), size_t(450), size_t(567), size_t(568), size_t(569)}) {
        auto t = SampleTemplate();
        // Flipping one bit shifts the sum by 16, or the stored value by 16 or 4096, so it cannot
        // wrap round to a match.
        t[at] ^= 0x10;
        EXPECT_FALSE(IsValidTemplate(t.data())) << at;
    }
}

TEST(CompactTemplate, KeepsTheCoreZeroPadsAndSumsItsOwnBytes)
{
    const auto t = SampleTemplate();
    std::array<uint8_t, kCompactTemplateSize> compact;
    // A non-zero fill shows that the padding is really written as zeros.
    compact.fill(0xEE);
    ToCompactTemplate(t.data(), compact.data());
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + kCoreSize, compact.begin()));
    EXPECT_TRUE(std::all_of(compact.begin() + kCoreSize, compact.begin() + 496, [](uint8_t b) { return b == 0; }));
    const uint16_t sum = ByteSum(t.data(), kCoreSize);
    EXPECT_EQ(compact[496], sum & 0xFF);
    EXPECT_EQ(compact[497], sum >> 8);
    EXPECT_TRUE(IsValidCompactTemplate(compact.data()));
    // Byte 470 is padding, yet the sum covers it too.
    compact[470] = 1;
    EXPECT_FALSE(IsValidCompactTemplate(compact.data()));
}

TEST(MatchThresholds, OnePerSecurityLevel)
{
    // Levels outside 1 to 5 give -1.
    const int expected[][2] = {{0, -1}, {1, 230}, {2, 260}, {3, 280}, {4, 310}, {5, 350}, {6, -1}, {-1, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(MatchThreshold(e[0]), e[1]) << "level " << e[0];
}

} // namespace
} // namespace kr9100
