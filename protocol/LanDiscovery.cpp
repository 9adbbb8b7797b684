/*
 * Finds controllers and converters on the local network and changes their IP settings, by
 * datagrams sent to one discovery target. A call builds its request, opens a socket of its own,
 * sends once and then collects datagrams until the network falls idle, the call is cancelled or
 * the wanted answer is in. Searches pass each recognised reply to the caller's callback, while
 * address changes turn the first matching answer into a result code. The discovery target is the
 * one state that calls share.
 */
#include "protocol/LanDiscovery.h"

#include "protocol/ErrorCodes.h"
#include "protocol/FrameCodec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pellogen {
namespace {

// Address and port share one atomic word, so a reader cannot see a new address with an old port.
// The port takes the low 16 bits: address 0x0A000001 with port 0x1234 is stored as 0x0A0000011234.
std::atomic<uint64_t> g_target{(uint64_t(kDefaultDiscoveryAddress) << 16) | kDefaultDiscoveryPort};

// Room for the largest datagram we accept; longer ones are skipped.
constexpr int kDatagramBuffer = 1024;

// IP addresses travel in this order in both device families: 0xC0A80101 is written as C0 A8 01 01.
void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t BigEndian32(const uint8_t* at)
{
    // Widened before shifting, since a byte of 0x80 or more moved up by 24 would not fit a signed
    // int.
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

// Used for the message kind of the converter frames, whose addresses are big-endian nonetheless.
void PutLittleEndian32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t LittleEndian32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// A UDP socket with the broadcast option, closed on every way out.
class BroadcastSocket {
public:
    BroadcastSocket() = default;
    ~BroadcastSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would own the same descriptor and close it a second time.
    BroadcastSocket(const BroadcastSocket&) = delete;
    BroadcastSocket& operator=(const BroadcastSocket&) = delete;

    // 0, -101 or -102.
    int Open()
    {
        // The socket is not bound here: the first send gives it a free local port, and replies
        // sent back to that port arrive on it. If a later step fails, the destructor closes it.
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return kErrSocketCreate;
        const int on = 1;
        // The system refuses to send to a broadcast address without this option.
        if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            return kErrSocketOption;
        return kOk;
    }

    // 0 when the whole datagram went to the target, else -103.
    int SendToTarget(std::span<const uint8_t> datagram)
    {
        // Read anew for each send, so a changed target applies from the next request and leaves a
        // search already sent alone.
        const DiscoveryTarget target = CurrentDiscoveryTarget();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(target.address);
        to.sin_port = htons(target.port);
        ssize_t n;
        do {
            n = sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(datagram.size()) ? kOk : kErrSend;
    }

    // Hands every datagram that arrives to `take` until it returns true (1), or nothing has
    // arrived for kIdleRounds rounds of kIdleRoundMs (0), or the call is cancelled (-1).
    template <class Take>
    int ReceiveUntilIdle(const AbortContext& ctx, Take take)
    {
        uint8_t buffer[kDatagramBuffer];
        int idle = 0;
        for (;;) {
            // Checked before each receive, so a cancel is noticed even while datagrams keep coming
            // in. Whatever the check reports becomes -1.
            if (AbortCheck(ctx, kErrReceive) != 0)
                return kErrCancelled;
            // MSG_TRUNC: the datagram's real length, so that an oversized one fails its size test.
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
            if (n >= 0) {
                // Foreign datagrams restart the idle count too, since it is reset before `take`
                // judges them. The wait is therefore measured from the last arrival, and steady
                // traffic prolongs it.
                idle = 0;
                // The length test must come first: for an oversized datagram n exceeds the buffer,
                // and a span of n bytes would reach past its end.
                if (size_t(n) <= sizeof buffer && take(std::span<const uint8_t>(buffer, size_t(n))))
                    return 1;
                continue;
            }
            if (errno == EINTR)
                continue;
            // Tested after a receive that found nothing, so a datagram arriving at the end of the
            // last round is still picked up.
            if (idle >= kIdleRounds)
                return 0;
            // A round is a wait of its own rather than a plain sleep, so that a datagram or the
            // cancel or stop event ends it early; a cancel flag is looked at between rounds.
            pollfd p[3] = {{fd_, POLLIN, 0}, {ctx.cancelEvent, POLLIN, 0}, {ctx.stopEvent, POLLIN, 0}};
            const int ready = poll(p, 3, kIdleRoundMs);   // poll leaves negative descriptors out
            if (ready < 0 && errno != EINTR)
                return kErrReceive;
            // Just a full round without an event counts as idle. A wake-up by a datagram or an
            // event goes back to the top, where the abort check and recv find out which it was.
            if (ready == 0)
                ++idle;
        }
    }

private:
    int fd_ = -1;
};

// "%02X %02X %02X %02X %02X %02X" as a wide text.
void FormatMac(const uint8_t* mac, char16_t (&out)[18])
{
    // Six pairs of digits and five spaces make 17 characters; the 18th is the terminating zero,
    // which the loop copies along.
    char text[18];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    for (int i = 0; i < 18; ++i)
        out[i] = static_cast<char16_t>(text[i]);
}

// The high four bits are the major number and the low four the minor: 0x53 gives "5.3". The
// longest text, "15.15", fits with its zero.
void FormatVersion(uint8_t version, char16_t (&out)[8])
{
    char text[8];
    std::snprintf(text, sizeof text, "%d.%d", version >> 4, version & 0x0F);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char16_t>(text[i]);
}

// A null text counts as unparsable, so callers need no check of their own.
bool ParseMac(const char16_t* macText, MacAddress& mac) { return macText && ParseMacText(macText, mac.data()) == 1; }

// The search shared by both device families: `isReply` picks the datagrams and `describe` reads
// their fields. `describe` indexes without length checks and relies on `isReply` having accepted
// the size. Replies are not compared with each other, so a device that answers twice is reported
// and counted twice.
int FindDevices(std::span<const uint8_t> probe, PellogenDeviceCallback callback, void* user, const AbortContext& ctx,
                bool (*isReply)(std::span<const uint8_t>), void (*describe)(std::span<const uint8_t>, tagDeviceItem&,
                                                                           char16_t (&)[18], char16_t (&)[8], ModelTypeLookup),
                ModelTypeLookup lookup)
{
    if (!callback)
        return kErrInvalidArgument;
    BroadcastSocket sock;
    int r = sock.Open();
    if (r < 0)
        return r;
    r = sock.SendToTarget(probe);
    if (r < 0)
        return r;
    int count = 0;
    bool stopped = false;
    r = sock.ReceiveUntilIdle(ctx, [&](std::span<const uint8_t> datagram) {
        if (!isReply(datagram))
            return false;
        tagDeviceItem item{};
        // The item points into these two buffers, which end with this datagram. A callback that
        // wants to keep the texts must copy them.
        char16_t macText[18];
        char16_t versionText[8];
        describe(datagram, item, macText, versionText, lookup);
        ++count;
        // A negative return from the callback ends the search.
        stopped = callback(&item, user) < 0;
        return stopped;
    });
    // A stop by the callback and a failed wait both come out as -1, and the count so far is lost.
    // A search nobody answers returns 0.
    if (r < 0 || stopped)
        return kErrCancelled;
    return count;
}

// Field offsets in the controller's reply: MAC at 3, IP at 9, gateway at 13, mask at 17, model
// byte at 21, version at 22. Without a lookup the type is -1.
void DescribeController(std::span<const uint8_t> d, tagDeviceItem& item, char16_t (&macText)[18],
                        char16_t (&versionText)[8], ModelTypeLookup lookup)
{
    FormatMac(&d[3], macText);
    FormatVersion(d[22], versionText);
    item.type = lookup ? lookup(d[21]) : -1;
    item.macText = macText;
    item.ipAddress = BigEndian32(&d[9]);
    item.gateway = BigEndian32(&d[13]);
    item.subnetMask = BigEndian32(&d[17]);
    item.firmwareText = versionText;
}

// Converters get type 0 and a null firmware text, which a callback shared with controllers must be
// ready for. The version buffer stays unwritten.
void DescribeConverter(std::span<const uint8_t> d, tagDeviceItem& item, char16_t (&macText)[18], char16_t (&)[8],
                       ModelTypeLookup)
{
    FormatMac(&d[kConverterReplyMac], macText);
    item.type = 0;
    item.macText = macText;
    item.ipAddress = BigEndian32(&d[kConverterReplyIp]);
    item.subnetMask = BigEndian32(&d[kConverterReplyMask]);
    item.gateway = BigEndian32(&d[kConverterReplyGateway]);
    item.firmwareText = nullptr;
}

bool IsConverterProbeReply(std::span<const uint8_t> d) { return IsConverterMessage(d, kConverterProbeReply); }

// Sends a request and waits for the answer `answer` recognises; its result, or -106 when none came.
template <class Answer>
int RequestAndAwait(std::span<const uint8_t> request, const AbortContext& ctx, Answer answer)
{
    BroadcastSocket sock;
    int r = sock.Open();
    if (r < 0)
        return r;
    r = sock.SendToTarget(request);
    if (r < 0)
        return r;
    // Stays in place when the network falls idle without a match. A negative result of the wait
    // replaces it, so a cancel is not taken for silence.
    int result = kErrNoAnswer;
    r = sock.ReceiveUntilIdle(ctx, [&](std::span<const uint8_t> datagram) { return answer(datagram, result); });
    if (r < 0)
        return r;
    return result;
}

}  // namespace

void SetDiscoveryTarget(DiscoveryTarget target)
{
    g_target.store((uint64_t(target.address) << 16) | target.port);
}

DiscoveryTarget CurrentDiscoveryTarget()
{
    // A single load, so both halves come from the same store.
    const uint64_t v = g_target.load();
    return {static_cast<uint32_t>(v >> 16), static_cast<uint16_t>(v & 0xFFFF)};
}

std::array<uint8_t, kLanProbeSize> BuildControllerProbe()
{
    std::array<uint8_t, kLanProbeSize> probe{};
    BuildShortFrame(probe, 0, true, kCmdLanDiscover, {});
    return probe;
}

std::array<uint8_t, kLanChangeIpSize> BuildControllerChangeIp(const MacAddress& mac, uint32_t ip, uint32_t mask,
                                                              uint32_t gateway, uint16_t password)
{
    // Payload layout: password at 0 with its low byte first (0x1234 becomes 34 12), MAC at 2, IP
    // at 8, gateway at 12, mask at 16. The gateway precedes the mask here, unlike in the parameter
    // list and the converter's request.
    uint8_t data[20];
    data[0] = static_cast<uint8_t>(password & 0xFF);
    data[1] = static_cast<uint8_t>(password >> 8);
    std::memcpy(data + 2, mac.data(), mac.size());
    PutBigEndian32(data + 8, ip);
    PutBigEndian32(data + 12, gateway);
    PutBigEndian32(data + 16, mask);
    std::array<uint8_t, kLanChangeIpSize> request{};
    BuildShortFrame(request, 0, false, kCmdLanChangeIp, data);
    return request;
}

std::array<uint8_t, kConverterProbeSize> BuildConverterProbe()
{
    std::array<uint8_t, kConverterProbeSize> probe{};
    std::memcpy(probe.data(), kConverterMagic, sizeof kConverterMagic);
    PutLittleEndian32(probe.data() + 16, kConverterProbe);
    return probe;
}

// Fixed offsets: kind at 16, MAC at 20, IP at 26, mask at 30, gateway at 34. Bytes not written
// stay zero from the initialiser.
std::array<uint8_t, kConverterChangeIpSize> BuildConverterChangeIp(const MacAddress& mac, uint32_t ip, uint32_t mask,
                                                                   uint32_t gateway)
{
    std::array<uint8_t, kConverterChangeIpSize> request{};
    std::memcpy(request.data(), kConverterMagic, sizeof kConverterMagic);
    PutLittleEndian32(request.data() + 16, kConverterChangeIp);
    std::memcpy(request.data() + 20, mac.data(), mac.size());
    PutBigEndian32(request.data() + 26, ip);
    PutBigEndian32(request.data() + 30, mask);
    PutBigEndian32(request.data() + 34, gateway);
    return request;
}

bool IsControllerReply(std::span<const uint8_t> d)
{
    // The size and the end bytes decide; the sum byte is not checked.
    return d.size() == kLanReplySize && d[24] == kFrameEnd0 && d[25] == kFrameEnd1;
}

bool IsControllerChangeIpAck(std::span<const uint8_t> d)
{
    // The size is compared first, which keeps the index reads inside the datagram.
    return d.size() == kLanChangeIpAckSize && d[5] == kFrameEnd0 && d[6] == kFrameEnd1;
}

bool IsConverterMessage(std::span<const uint8_t> d, uint32_t kind)
{
    // Size, then magic, then kind: the later reads depend on the size having matched. The kind
    // separates a probe reply from a change-IP reply, as both have the same size and magic.
    return d.size() == kConverterReplySize && std::memcmp(d.data(), kConverterMagic, sizeof kConverterMagic) == 0 &&
        LittleEndian32(d.data() + 16) == kind;
}

int FindLocalNetController(PellogenDeviceCallback callback, void* user, const AbortContext& ctx, ModelTypeLookup lookup)
{
    const auto probe = BuildControllerProbe();
    return FindDevices(probe, callback, user, ctx, IsControllerReply, DescribeController, lookup);
}

int FindLocalNetConvertor(PellogenDeviceCallback callback, void* user, const AbortContext& ctx)
{
    const auto probe = BuildConverterProbe();
    return FindDevices(probe, callback, user, ctx, IsConverterProbeReply, DescribeConverter, nullptr);
}

int ChangeLocalNetControllerIP(const char16_t* macText, uint32_t ip, uint32_t mask, uint32_t gateway,
                               uint16_t password, const AbortContext& ctx)
{
    // A MAC text that does not parse would send a request for a MAC of nobody's choosing.
    MacAddress mac{};
    if (!ParseMac(macText, mac))
        return kErrInvalidArgument;
    const auto request = BuildControllerChangeIp(mac, ip, mask, gateway, password);
    return RequestAndAwait(request, ctx, [](std::span<const uint8_t> d, int& result) {
        if (!IsControllerChangeIpAck(d))
            return false;
        // Byte 4 carries the controller's status, so a refusal also ends the wait and comes back
        // as its own code instead of -106.
        result = StatusResult(d[4]);
        return true;
    });
}

int ChangeLocalNetConvertorIP(const char16_t* macText, uint32_t ip, uint32_t mask, uint32_t gateway,
                              const AbortContext& ctx)
{
    MacAddress mac{};
    if (!ParseMac(macText, mac))
        return kErrInvalidArgument;
    const auto request = BuildConverterChangeIp(mac, ip, mask, gateway);
    return RequestAndAwait(request, ctx, [](std::span<const uint8_t> d, int& result) {
        if (!IsConverterMessage(d, kConverterChangeIpReply))
            return false;
        // No status is read from a converter's answer: its arrival alone counts as success.
        result = kOk;
        return true;
    });
}

// Tries both reply forms on a datagram the caller already holds, without any network access. On
// false the item and the texts are untouched; on true the item points into the caller's buffers,
// which must outlive it.
bool DescribeDiscoveryReply(std::span<const uint8_t> datagram, tagDeviceItem& item, char16_t (&macText)[18],
                            char16_t (&versionText)[8], ModelTypeLookup lookup)
{
    if (IsControllerReply(datagram)) {
        DescribeController(datagram, item, macText, versionText, lookup);
        return true;
    }
    if (IsConverterProbeReply(datagram)) {
        DescribeConverter(datagram, item, macText, versionText, lookup);
        return true;
    }
    return false;
}

}  // namespace pellogen
