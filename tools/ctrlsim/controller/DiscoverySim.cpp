/*
 * Plays the network devices on one UDP socket. A single thread waits in Run, has Answer match each
 * datagram by size and content, logs it, and sends the answers back to its sender with the lock
 * released. The device lists, extra datagrams, silent flag and log are shared under mutex_, while
 * the descriptors and the port are set before the thread starts and stay fixed until it is joined.
 * An accepted IP change is written into the stored device, so Controllers() and Converters() show
 * its effect.
 */
#include "tools/ctrlsim/controller/DiscoverySim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ctrlsim {
namespace {

// Written apart from the library on purpose, so that each checks the other.
constexpr uint8_t kProbe[] = {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDF, 0x45, 0x0D};
constexpr uint8_t kChangeIpHead[] = {0x53, 0x0D, 0x00, 0x16, 0xCB};
// Head 5, password 2, MAC 6, three addresses 12, sum 1 and two closing bytes: 28.
constexpr size_t kChangeIpSize = 28;
// Fifteen characters and the closing zero fill the array, so a comparison over its size checks the
// zero as well.
constexpr char kMagic[16] = "CHIYU TECH INC.";
constexpr size_t kConverterProbeSize = 20;
// Magic 16, kind 4, MAC 6 and three addresses 12: 38.
constexpr size_t kConverterChangeSize = 38;
constexpr size_t kConverterReplySize = 512;

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The top byte is widened before its shift, because a promoted int could not hold 0x80 or more
// shifted by 24.
uint32_t Be32(const uint8_t* at) { return (uint32_t(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3]; }
uint32_t ReadLe32(const uint8_t* at) { return uint32_t(at[0]) | (at[1] << 8) | (at[2] << 16) | (uint32_t(at[3]) << 24); }

// The size test comes first, so the comparison and the read of bytes 16 to 19 stay inside the
// datagram.
bool HasMagic(const std::vector<uint8_t>& d, uint32_t kind)
{
    return d.size() >= 20 && std::memcmp(d.data(), kMagic, sizeof kMagic) == 0 && ReadLe32(d.data() + 16) == kind;
}

// Adds bytes from `from` up to but not including `to`, keeping the low 8 bits.
uint8_t Sum(const std::vector<uint8_t>& d, size_t from, size_t to)
{
    unsigned s = 0;
    for (size_t i = from; i < to; ++i)
        s += d[i];
    return static_cast<uint8_t>(s);
}

}  // namespace

std::vector<uint8_t> EncodeLanControllerReply(const LanController& c)
{
    std::vector<uint8_t> r(26, 0);
    r[0] = 0xA6;
    r[1] = 0xF0;
    // Bytes 3 to 23 are 21: MAC 6, addresses 12, model and firmware 2, and the sum.
    r[2] = 21;
    std::memcpy(&r[3], c.mac.data(), 6);
    PutBe32(r, 9, c.ip);
    PutBe32(r, 13, c.gateway);
    PutBe32(r, 17, c.mask);
    r[21] = c.modelByte;
    r[22] = c.firmware;
    r[23] = Sum(r, 3, 23);
    r[24] = 0x45;
    r[25] = 0x0D;
    return r;
}

// The kind goes out low byte first but the addresses high byte first, and the mask stands before
// the gateway, the reverse of a controller's reply. Bytes not set here stay zero.
std::vector<uint8_t> EncodeConverterReply(const LanConverter& c, uint32_t kind)
{
    std::vector<uint8_t> r(kConverterReplySize, 0);
    std::memcpy(r.data(), kMagic, sizeof kMagic);
    for (int i = 0; i < 4; ++i)
        r[16 + i] = static_cast<uint8_t>(kind >> (8 * i));
    PutBe32(r, 84, c.ip);
    PutBe32(r, 88, c.mask);
    PutBe32(r, 92, c.gateway);
    std::memcpy(&r[96], c.mac.data(), 6);
    return r;
}

DiscoverySim::DiscoverySim(const std::string& host, uint16_t port)
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    socklen_t length = sizeof at;
    // Any failure returns with port_ still 0 and no thread running; the destructor closes whatever
    // was opened. getsockname reads back the port the system chose when 0 was asked for.
    if (fd_ < 0 || wakeFd_ < 0 || inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Run(); });
}

DiscoverySim::~DiscoverySim()
{
    // The thread must have ended before the descriptors are closed, since it polls both. It is
    // joinable only when the constructor got through.
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (fd_ >= 0)
        close(fd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void DiscoverySim::AddController(const LanController& c)
{
    std::lock_guard lock(mutex_);
    controllers_.push_back(c);
}

void DiscoverySim::AddConverter(const LanConverter& c)
{
    std::lock_guard lock(mutex_);
    converters_.push_back(c);
}

std::vector<LanController> DiscoverySim::Controllers() const
{
    std::lock_guard lock(mutex_);
    return controllers_;
}

std::vector<LanConverter> DiscoverySim::Converters() const
{
    std::lock_guard lock(mutex_);
    return converters_;
}

void DiscoverySim::SetExtraDatagrams(std::vector<std::vector<uint8_t>> datagrams)
{
    std::lock_guard lock(mutex_);
    extra_ = std::move(datagrams);
}

void DiscoverySim::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<std::vector<uint8_t>> DiscoverySim::Received() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

bool DiscoverySim::WaitForReceived(size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

// Needs mutex_ held by the caller, as it reads and changes the device lists. The four request
// forms have different sizes (8, 28, 20 and 38 bytes), so at most one matches; a silent simulator
// or an unknown datagram gets nothing, not even the extra datagrams.
std::vector<std::vector<uint8_t>> DiscoverySim::Answer(const std::vector<uint8_t>& d)
{
    std::vector<std::vector<uint8_t>> out;
    const bool probe = d.size() == sizeof kProbe && std::memcmp(d.data(), kProbe, sizeof kProbe) == 0;
    const bool changeIp = d.size() == kChangeIpSize && std::memcmp(d.data(), kChangeIpHead, sizeof kChangeIpHead) == 0 &&
        d[25] == Sum(d, 4, 25) && d[26] == 0x45 && d[27] == 0x0D;
    const bool converterProbe = d.size() == kConverterProbeSize && HasMagic(d, 0);
    const bool converterChange = d.size() == kConverterChangeSize && HasMagic(d, 2);
    if (silent_ || !(probe || changeIp || converterProbe || converterChange))
        return out;
    out = extra_;

    if (probe) {
        for (const auto& c : controllers_)
            out.push_back(EncodeLanControllerReply(c));
    } else if (converterProbe) {
        for (const auto& c : converters_)
            out.push_back(EncodeConverterReply(c, 1));
    } else if (changeIp) {
        // The password is low byte first, unlike the addresses: 0x34 0x12 reads as 0x1234.
        const uint16_t password = static_cast<uint16_t>(d[5] | (d[6] << 8));
        for (auto& c : controllers_) {
            if (std::memcmp(c.mac.data(), &d[7], 6) != 0)
                continue;
            // A set refuseStatus wins over the password check, and only status 0 changes the
            // addresses.
            uint8_t status = c.refuseStatus;
            if (status == 0 && password != c.password)
                status = 0x01;
            if (status == 0) {
                c.ip = Be32(&d[13]);
                c.gateway = Be32(&d[17]);
                c.mask = Be32(&d[21]);
            }
            // Byte 25, the request's own sum, is echoed so that the answer can be matched to its
            // request.
            out.push_back({0xA6, 0xF0, d[2], d[25], status, 0x45, 0x0D});
        }
    } else {
        for (auto& c : converters_) {
            if (std::memcmp(c.mac.data(), &d[20], 6) != 0)
                continue;
            // Converters take the mask before the gateway and check no password. The reply is
            // encoded after the change and so carries the new addresses.
            c.ip = Be32(&d[26]);
            c.mask = Be32(&d[30]);
            c.gateway = Be32(&d[34]);
            out.push_back(EncodeConverterReply(c, 3));
        }
    }
    return out;
}

void DiscoverySim::Run()
{
    std::vector<uint8_t> buffer(2048);
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake is looked at before the socket, so datagrams still queued at shutdown stay
        // unread.
        if (p[1].revents)
            return;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_DONTWAIT keeps the thread from blocking here, where a wake would go unnoticed, if
        // the datagram poll announced is gone.
        const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                   &length);
        if (n < 0)
            continue;
        std::vector<uint8_t> request(buffer.begin(), buffer.begin() + n);
        std::vector<std::vector<uint8_t>> answers;
        {
            // Answering and logging share one lock, so whoever sees a request in the log also sees
            // the address change it made.
            std::lock_guard lock(mutex_);
            answers = Answer(request);
            log_.push_back(std::move(request));
        }
        // Waiters are woken before the answers go out, so WaitForReceived may return while they
        // are still being sent.
        received_.notify_all();
        for (const auto& a : answers)
            sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
    }
}

}  // namespace ctrlsim
