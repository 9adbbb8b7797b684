#pragma once

#include "protocol/include/Pellogen.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pellogen {

// Bytes that frame requests and replies.
constexpr uint8_t kRequestStart0 = 0x53;  // 'S'
constexpr uint8_t kRequestStart1 = 0x0D;
constexpr uint8_t kReplyStart0 = 0xA6;
constexpr uint8_t kReplyStart1 = 0xF0;
constexpr uint8_t kFrameEnd0 = 0x45;      // 'E'
constexpr uint8_t kFrameEnd1 = 0x0D;

constexpr int kMaxBusAddress = 127;
constexpr int kShortAckSize = 7;
constexpr int kLongAckSize = 8;
constexpr int kShortPayloadOffset = 3;    // payload of a short data reply
constexpr int kLongPayloadOffset = 4;     // payload of a long data reply
constexpr int kMaxLongLength = 0x7FFF;    // a long frame's length has 15 bits

uint8_t Sum8(std::span<const uint8_t> bytes);
uint16_t Sum16(std::span<const uint8_t> bytes);

// A short request: S 0D, address x 2 + R, LEN, command, data, SUM8, E 0D; LEN counts the command,
// the data and the sum. Returns the frame size, or -2 when the address is above 127, the data do
// not fit LEN or the frame does not fit `out`.
int BuildShortFrame(std::span<uint8_t> out, int busAddress, bool wantsData, uint8_t command,
                    std::span<const uint8_t> data);

// A long request: S 0D, (L >> 8) x 2 + R, L & FF, command, data, SUM16 (low byte first), E 0D;
// L counts the command, the data and the sum and has 15 bits. Returns the size or -2.
int BuildLongFrame(std::span<uint8_t> out, bool wantsData, uint8_t command, std::span<const uint8_t> data);

// The whole size of a request already in a buffer.
inline int ShortFrameSize(const uint8_t* request) { return request[3] + 6; }
inline int LongFrameLength(const uint8_t* request) { return ((request[2] >> 1) << 8) | request[3]; }
inline int LongFrameSize(const uint8_t* request) { return LongFrameLength(request) + 6; }

// 1 when the date and time exist (year above 1601, the Gregorian leap rule, hour 0..23, minute
// and second 0..59), else 0. The day of week and the milliseconds are not tested.
int IsValidSystemTime(const SystemTime& time);

// Reads "AA BB CC DD EE FF" (exactly 17 characters, hexadecimal in any case, single spaces) into
// six bytes: 1 when parsed, else 0.
int ParseMacText(const char16_t* text, uint8_t mac[6]);

}  // namespace pellogen
