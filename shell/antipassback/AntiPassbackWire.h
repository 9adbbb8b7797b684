#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The datagrams controllers exchange with the anti-passback service.
//
// Request (19 to 26 bytes; bytes past 18 are ignored):
//   0      0xEA
//   1..2   not interpreted (covered by the checksum)
//   3..6   requester key, little-endian, only used to key the reply cache
//   7..11  card number: byte 7 the high 8 bits, bytes 8..11 the low 32 bits, most significant first
//   12     bit 0: direction of the passage
//   13     anti-passback group id
//   14     8-bit sum of bytes 1..13
//   15..18 request tag, little-endian; byte 15 is ignored, bytes 16..18 identify the request
// Reply (16 bytes): the request's bytes 0..2 and 7..13, bytes 3..6 the sender's IPv4 address in
// network order, byte 14 the answer (1 allow, 0 deny), byte 15 the 8-bit sum of bytes 1..14.
namespace AntiPassbackWire {

constexpr uint8_t kRequestMark = 0xEA;
constexpr std::size_t kMinRequestSize = 19;
constexpr std::size_t kMaxRequestSize = 26; // a longer datagram is dropped
constexpr std::size_t kReplySize = 16;
constexpr uint32_t kTagMask = 0xFFFFFF00u; // the tag bits that identify a request

struct Request {
    uint32_t requesterKey = 0;
    uint8_t cardHigh = 0;
    int32_t cardLow = 0; // stored signed, as table Card keeps it
    int direction = 0;   // 0 or 1
    int groupId = 0;
    uint32_t tagBits = 0; // the tag with its lowest byte cleared
};

using Reply = std::array<uint8_t, kReplySize>;

// The 8-bit sum of bytes.
uint8_t Sum8(std::span<const uint8_t> bytes);

// False for a datagram that gets no reply: wrong mark, too short or too long, bad checksum.
bool ParseRequest(std::span<const uint8_t> datagram, Request& request);

// The reply to a request that ParseRequest accepted; senderAddress is the IPv4 address with its
// first octet in the lowest byte (as it sits in a socket address).
Reply MakeReply(std::span<const uint8_t> datagram, uint32_t senderAddress, bool allow);

} // namespace AntiPassbackWire
