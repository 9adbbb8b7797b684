/*
 * Answers controllers that ask over UDP whether a passage is allowed, and records passages it has
 * allowed. One thread runs Run, which opens the socket and hands it to Serve until a stop is asked
 * for or the socket fails; after a failure it pauses and opens a new one. Serve checks the request
 * and its sender, looks for a cached answer and only then asks the ledger. The stop flag, bound
 * port and datagram count are shared with the thread; the cache and the sender list belong to it.
 * The functions at the end manage one shared service.
 */
#include "shell/antipassback/AntiPassbackService.h"

#include "controller/CommSettings.h"
#include "shell/antipassback/AntiPassbackWire.h"
#include "shell/antipassback/PassageLedger.h"
#include "shell/antipassback/ReplyCache.h"

#include <QDebug>
#include <QSet>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint64 kPushServiceAddressBit = 4;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CloseSocket(int& socket)
{
    if (socket >= 0) {
        ::shutdown(socket, SHUT_WR);
        ::close(socket);
        socket = -1;
    }
}

// The network controllers allowed to ask, reloaded when older than the given age.
class SenderList {
public:
    bool Allows(uint32_t address, int64_t nowMs)
    {
        // A failed load keeps the old list, or an empty one that refuses everybody if none was
        // loaded before. The time is noted even so, and the load is not tried again until the list
        // is too old.
        if (!m_loadedAt || nowMs - *m_loadedAt > AntiPassbackService::kSenderListMaxAgeMs) {
            QSet<quint32> fresh;
            if (PassageLedger::ControllerAddresses(fresh) >= 0)
                m_addresses = fresh;
            m_loadedAt = nowMs;
        }
        return m_addresses.contains(address);
    }

private:
    QSet<quint32> m_addresses;
    std::optional<int64_t> m_loadedAt;
};

bool SendReply(int socket, const AntiPassbackWire::Reply& reply, const sockaddr_in& to)
{
    return ::sendto(socket, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
        == ssize_t(reply.size());
}

} // namespace

// What the thread keeps while it runs, whatever happens to its socket.
struct AntiPassbackService::Memory {
    ReplyCache cache;
    SenderList senders;
};

AntiPassbackService::AntiPassbackService(ParamsSource params, Clock clock)
    : m_params(std::move(params)), m_clock(std::move(clock))
{
    if (!m_params)
        m_params = [](quint32& address, quint16& port) { GetAPServiceParam(address, port); };
    if (!m_clock)
        m_clock = NowMs;
}

AntiPassbackService::~AntiPassbackService()
{
    Stop();
}

void AntiPassbackService::Start()
{
    if (m_thread.joinable())
        return;
    // Cleared before the thread starts, which would otherwise see the old stop and leave at once.
    m_stop.store(0);
    m_thread = std::thread([this] { Run(); });
}

void AntiPassbackService::Stop()
{
    // Set before the join. The thread looks at it between polls and between the slices of a pause,
    // so the wait is about one kIdlePollMs plus the work in hand.
    m_stop.store(1);
    if (m_thread.joinable())
        m_thread.join();
}

void AntiPassbackService::Pause(int ms) const
{
    for (int waited = 0; waited < ms && m_stop.load() == 0; waited += kIdlePollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePollMs));
}

void AntiPassbackService::Run()
{
    Memory memory;
    int socket = -1;
    for (;;) {
        // Read anew for each socket, so a changed address or port takes effect when the socket is
        // next opened. The address is used as it is and must be in network byte order; the port is
        // in host order.
        quint32 address = 0;
        quint16 port = 0;
        m_params(address, port);
        CloseSocket(socket);
        m_boundPort.store(0);
        if (m_stop.load() != 0)
            return;
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = address;
        local.sin_port = htons(port);
        // Address 0 (INADDR_ANY) listens on every interface.
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Pause(kRetryMs);
            continue;
        }
        socklen_t length = sizeof local;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
        // With port 0 the system picks a free one, so the real number is asked for. A stored 0
        // means that nothing is bound.
        m_boundPort.store(ntohs(local.sin_port));
        // False means that a stop was asked for, true that the socket failed and a new one is
        // needed.
        if (!Serve(socket, memory)) {
            CloseSocket(socket);
            m_boundPort.store(0);
            return;
        }
        Pause(kRetryMs);
    }
}

bool AntiPassbackService::Serve(int socket, Memory& memory)
{
    ReplyCache& cache = memory.cache;
    SenderList& senders = memory.senders;
    while (m_stop.load() == 0) {
        pollfd ready{socket, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kIdlePollMs);
        if (polled < 0 && errno != EINTR)
            return true;
        if (polled <= 0)
            continue;
        uint8_t buffer[AntiPassbackWire::kMaxRequestSize];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC reports a datagram's full length, so one too long for the buffer is seen and dropped.
        const ssize_t received = ::recvfrom(socket, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return true;
        }
        m_taken.fetch_add(1);
        // An empty datagram, or one too long for the buffer, is dropped before its time is taken:
        // it neither keeps the reply cache alive nor costs the socket.
        if (received == 0 || std::size_t(received) > sizeof buffer)
            continue;
        const int64_t now = m_clock();
        cache.NoteDatagram(now);
        const std::span<const uint8_t> datagram(buffer, std::size_t(received));
        AntiPassbackWire::Request request;
        // Parsed first, so a malformed datagram does not cause the sender list to be loaded.
        // Neither a malformed request nor an unknown sender gets a reply.
        if (!AntiPassbackWire::ParseRequest(datagram, request) || !senders.Allows(from.sin_addr.s_addr, now))
            continue;
        // A repeated question gets the cached answer, and is not judged against the passage that
        // its first asking recorded.
        if (const auto cached = cache.Find(request.requesterKey, request.tagBits)) {
            SendReply(socket, AntiPassbackWire::MakeReply(datagram, from.sin_addr.s_addr, *cached != 0), from);
            continue;
        }
        PassageLedger ledger;
        const bool allow = ledger.MayPass(request);
        // Stored before the reply goes out, so a repeat gets the same answer even when sending
        // fails.
        cache.Store(request.requesterKey, request.tagBits, allow ? 1 : 0);
        const bool sent = SendReply(socket, AntiPassbackWire::MakeReply(datagram, from.sin_addr.s_addr, allow), from);
        // A passage is recorded only when the controller was told it may pass; when the reply got
        // lost the controller asks again and is answered from the cache.
        if (allow && sent) {
            const int rc = ledger.RecordPassage(request);
            if (rc < 0)
                qWarning("Anti-passback: an allowed passage in group %d could not be recorded (error %d)",
                         request.groupId, rc);
        }
    }
    return false;
}

namespace {
AntiPassbackPushFn& PushHandler()
{
    // A local static is built on first use, so the order in which globals are initialised does not
    // matter.
    static AntiPassbackPushFn handler;
    return handler;
}
std::unique_ptr<AntiPassbackService>& TheService()
{
    static std::unique_ptr<AntiPassbackService> service;
    return service;
}
} // namespace

void SetAntiPassbackPushHandler(AntiPassbackPushFn handler)
{
    PushHandler() = std::move(handler);
}

void StartAntiPassbackService(bool push)
{
    if (push && PushHandler())
        PushHandler()(kPushServiceAddressBit);
    auto& service = TheService();
    if (!service)
        service = std::make_unique<AntiPassbackService>();
    service->Start();
}

void StopAntiPassbackService()
{
    // The stopped object is kept, and a later start reuses it with a new thread and a new reply
    // cache.
    if (auto& service = TheService())
        service->Stop();
}
