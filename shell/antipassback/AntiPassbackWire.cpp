/*
 * Turns a controller's datagram into a Request and builds the 16-byte answer from the same bytes.
 * ParseRequest does the size, mark and checksum tests; MakeReply copies without checking, so it
 * must only get a datagram that passed them.
 */
#include "shell/antipassback/AntiPassbackWire.h"

#include <cstring>

namespace AntiPassbackWire {

namespace {
constexpr std::size_t kChecksumByte = 14;
constexpr std::size_t kAnswerByte = 14;

uint32_t LittleEndian32(std::span<const uint8_t> bytes, std::size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
         | uint32_t(bytes[at + 3]) << 24;
}
} // namespace

uint8_t Sum8(std::span<const uint8_t> bytes)
{
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = uint8_t(sum + b);
    return sum;
}

bool ParseRequest(std::span<const uint8_t> datagram, Request& request)
{
    // The size test comes first because the reads below reach byte 18.
    if (datagram.size() < kMinRequestSize || datagram.size() > kMaxRequestSize)
        return false;
    if (datagram[0] != kRequestMark || datagram[kChecksumByte] != Sum8(datagram.subspan(1, 13)))
        return false;
    request.requesterKey = LittleEndian32(datagram, 3);
    request.cardHigh = datagram[7];
    // Assembled unsigned, so shifting the top byte cannot overflow a signed int; bytes F0 00 00 01
    // become -268435455.
    request.cardLow = int32_t(uint32_t(datagram[8]) << 24 | uint32_t(datagram[9]) << 16 | uint32_t(datagram[10]) << 8
                              | uint32_t(datagram[11]));
    request.direction = datagram[12] & 1;
    request.groupId = datagram[13];
    request.tagBits = LittleEndian32(datagram, 15) & kTagMask;
    return true;
}

Reply MakeReply(std::span<const uint8_t> datagram, uint32_t senderAddress, bool allow)
{
    Reply reply{};
    std::memcpy(reply.data(), datagram.data(), kAnswerByte);
    // The address keeps its in-memory order, which is network order.
    std::memcpy(reply.data() + 3, &senderAddress, 4);
    reply[kAnswerByte] = allow ? 1 : 0;
    // Summed last, since it covers the address and the answer byte written above.
    reply[15] = Sum8(std::span<const uint8_t>(reply).subspan(1, 14));
    return reply;
}

} // namespace AntiPassbackWire
