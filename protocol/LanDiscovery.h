#pragma once

// Discovery and IP change of network controllers and serial-to-Ethernet converters by UDP
// datagrams to a broadcast target, without a TCP connection and without knowing the device's
// current address. Controllers speak short frames; converters their maker's own messages.

#include "protocol/AbortContext.h"
#include "protocol/include/Pellogen.h"

#include <array>
#include <cstdint>
#include <span>

namespace pellogen {

constexpr uint32_t kDefaultDiscoveryAddress = 0xFFFFFFFFu;   // 255.255.255.255
constexpr uint16_t kDefaultDiscoveryPort = 5050;

// A wait for answers ends after this many consecutive rounds in which nothing arrived.
constexpr int kIdleRoundMs = 50;
constexpr int kIdleRounds = 11;

constexpr uint8_t kCmdLanDiscover = 0xDF;
constexpr uint8_t kCmdLanChangeIp = 0xCB;

constexpr int kLanProbeSize = 8;
constexpr int kLanReplySize = 26;          // a short data reply with L = 21
constexpr int kLanChangeIpSize = 28;
constexpr int kLanChangeIpAckSize = 7;

// Converter messages: a 16-byte magic with its terminating zero, then a 32-bit kind.
constexpr char kConverterMagic[16] = "CHIYU TECH INC.";
constexpr int kConverterProbeSize = 20;
constexpr int kConverterReplySize = 512;
constexpr int kConverterChangeIpSize = 38;
constexpr uint32_t kConverterProbe = 0;
constexpr uint32_t kConverterProbeReply = 1;
constexpr uint32_t kConverterChangeIp = 2;
constexpr uint32_t kConverterChangeIpReply = 3;
// Offsets in a converter discovery reply.
constexpr int kConverterReplyIp = 84;
constexpr int kConverterReplyMask = 88;
constexpr int kConverterReplyGateway = 92;
constexpr int kConverterReplyMac = 96;

using MacAddress = std::array<uint8_t, 6>;

// Where probes and requests go (process-wide, host byte order).
struct DiscoveryTarget {
    uint32_t address = kDefaultDiscoveryAddress;
    uint16_t port = kDefaultDiscoveryPort;
};
void SetDiscoveryTarget(DiscoveryTarget target);
DiscoveryTarget CurrentDiscoveryTarget();

// The type code of a model byte, or -1 when unknown.
using ModelTypeLookup = int (*)(uint8_t modelByte);

// Discovery: the number of devices reported, or -1, -2, -101, -102, -103.
int FindLocalNetController(PellogenDeviceCallback callback, void* user, const AbortContext& ctx,
                           ModelTypeLookup lookup);
int FindLocalNetConvertor(PellogenDeviceCallback callback, void* user, const AbortContext& ctx);

// IP change: 0, or -1, -2, -101, -102, -103, -106, -600 - N.
int ChangeLocalNetControllerIP(const char16_t* macText, uint32_t ip, uint32_t mask, uint32_t gateway,
                               uint16_t password, const AbortContext& ctx);
int ChangeLocalNetConvertorIP(const char16_t* macText, uint32_t ip, uint32_t mask, uint32_t gateway,
                              const AbortContext& ctx);

// The messages, for the functions above and their tests. Addresses in host byte order.
std::array<uint8_t, kLanProbeSize> BuildControllerProbe();
std::array<uint8_t, kLanChangeIpSize> BuildControllerChangeIp(const MacAddress& mac, uint32_t ip, uint32_t mask,
                                                              uint32_t gateway, uint16_t password);
std::array<uint8_t, kConverterProbeSize> BuildConverterProbe();
std::array<uint8_t, kConverterChangeIpSize> BuildConverterChangeIp(const MacAddress& mac, uint32_t ip, uint32_t mask,
                                                                   uint32_t gateway);
bool IsControllerReply(std::span<const uint8_t> datagram);
// A controller's or a converter's discovery reply as the callback gets it; false for any other
// datagram (nothing is written then).
bool DescribeDiscoveryReply(std::span<const uint8_t> datagram, tagDeviceItem& item, char16_t (&macText)[18],
                            char16_t (&versionText)[8], ModelTypeLookup lookup);
bool IsControllerChangeIpAck(std::span<const uint8_t> datagram);
bool IsConverterMessage(std::span<const uint8_t> datagram, uint32_t kind);

}  // namespace pellogen
