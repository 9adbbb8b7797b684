/*
 * Checks and writes template checksums, cuts a full template down to its compact form and maps
 * security levels to thresholds. Both forms end in a 16-bit sum of the bytes before it. No length
 * is passed for templates, so the caller must supply buffers of the full size of each form.
 */
#include "Templates.h"

#include <cstring>

namespace kr9100 {
namespace {

constexpr int kThresholds[] = {230, 260, 280, 310, 350};

uint16_t StoredSum(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

void StoreSum(uint8_t* at, uint16_t sum)
{
    at[0] = uint8_t(sum & 0xFF);
    at[1] = uint8_t(sum >> 8);
}

} // namespace

uint16_t ByteSum(const uint8_t* bytes, size_t count)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return uint16_t(sum & 0xFFFF);
}

bool IsValidTemplate(const uint8_t* templ)
{
    return StoredSum(templ + kTemplateChecksumOffset) == ByteSum(templ, kTemplateChecksumOffset);
}

bool IsValidCompactTemplate(const uint8_t* compact)
{
    return StoredSum(compact + kCompactChecksumOffset) == ByteSum(compact, kCompactChecksumOffset);
}

void StoreTemplateChecksum(uint8_t* templ)
{
    StoreSum(templ + kTemplateChecksumOffset, ByteSum(templ, kTemplateChecksumOffset));
}

void ToCompactTemplate(const uint8_t* templ, uint8_t* compact)
{
    // Clears bytes 450 to 495, which the core does not fill, so that the sum covers known values.
    std::memset(compact, 0, kCompactTemplateSize);
    std::memcpy(compact, templ, kCoreSize);
    StoreSum(compact + kCompactChecksumOffset, ByteSum(compact, kCompactChecksumOffset));
}

int MatchThreshold(int securityLevel)
{
    if (securityLevel < 1 || securityLevel > 5)
        return -1;
    return kThresholds[securityLevel - 1];
}

} // namespace kr9100
