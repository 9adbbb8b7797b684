#pragma once

#include <cstddef>
#include <cstdint>

namespace kr9100 {

constexpr size_t kTemplateSize = 570;
constexpr size_t kCompactTemplateSize = 498;
constexpr size_t kCoreSize = 450;
constexpr size_t kDerivedSize = 118;
constexpr size_t kTemplateChecksumOffset = kCoreSize + kDerivedSize;   // 568
constexpr size_t kCompactChecksumOffset = kCompactTemplateSize - 2;    // 496

// Sum of the bytes as unsigned values, modulo 65536.
uint16_t ByteSum(const uint8_t* bytes, size_t count);

bool IsValidTemplate(const uint8_t* templ);
bool IsValidCompactTemplate(const uint8_t* compact);

// Stores the checksum of bytes 0..567 in bytes 568..569, little-endian.
void StoreTemplateChecksum(uint8_t* templ);

// The core with zero padding and its own checksum.
void ToCompactTemplate(const uint8_t* templ, uint8_t* compact);

// The score threshold of security levels 1..5; -1 for any other level.
int MatchThreshold(int securityLevel);

} // namespace kr9100
