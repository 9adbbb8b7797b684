/*
 * Carries request and answer bytes over one TCP connection, held as a non-blocking socket whose
 * descriptor is -1 while there is none. Init keeps the address, Open connects, and Write and Read
 * wait through WaitReady, so that a cancel can cut a wait short. A failed send or receive drops
 * the socket, and later calls then return an error until Open has run again; a cancelled Write or
 * Read keeps it open. The factory hands out channels that are not yet connected.
 */
#include "protocol/Ipv4Communicator.h"

#include "protocol/ErrorCodes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>

namespace pellogen {
namespace {

int Ipv4RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions, so 0.9 ms left gives 0. A deadline already passed gives 0 as well,
    // never a negative wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

CIPV4Communicator::~CIPV4Communicator() { Disconnect(); }

int CIPV4Communicator::Init(const CommParams& params)
{
    params_ = params;
    return kOk;
}

int CIPV4Communicator::Open(const AbortContext& ctx)
{
    // Checked before Disconnect, so that a call already cancelled leaves an existing connection
    // alone.
    int r = AbortCheck(ctx, kErrConnect);
    if (r < 0)
        return r;
    Disconnect();
    sock_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock_ < 0)
        return kErrSocketCreate;
    // Frames are small and answered at once: send each as soon as it is written.
    int one = 1;
    setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(params_.portOrAddress);
    addr.sin_port = htons(static_cast<uint16_t>(params_.tcpPort));
    int c;
    do {
        c = connect(sock_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (c < 0 && errno == EINTR);
    if (c == 0) {
        NoteConnected();
        return kOk;
    }
    if (errno != EINPROGRESS) {
        Disconnect();
        return kErrConnect;
    }
    int w = WaitReady(sock_, POLLOUT, connectTimeoutMs_, ctx, kErrConnect);
    if (w == kWaitReady) {
        int error = 0;
        socklen_t len = sizeof error;
        // The socket turns writable when the connect has ended, whether it succeeded or was
        // refused; SO_ERROR tells the two apart.
        if (getsockopt(sock_, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
            NoteConnected();
            return kOk;
        }
        w = kErrConnect;
    }
    Disconnect();
    return w == kWaitTimedOut ? kErrConnectTimeout : w;
}

void CIPV4Communicator::Purge(int flags, const AbortContext& ctx)
{
    // Bytes already handed to the kernel cannot be taken back, so flag 2 has nothing to do here.
    if (!(flags & kPurgeReceive) || sock_ < 0)
        return;
    uint8_t sink[256];
    // Reads stale bytes away until none are waiting. A closed peer (0) or an error ends the loop
    // too, without dropping the socket here.
    for (;;) {
        if (ctx.cancelFlag && AbortCheck(ctx, kErrReceive) < 0)
            return;
        ssize_t n = recv(sock_, sink, sizeof sink, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
    }
}

int CIPV4Communicator::Write(const uint8_t* data, int count, int timeoutMs, const AbortContext& ctx)
{
    // One deadline covers the whole buffer, so partial sends do not extend it. 640 bytes with a
    // time-out of 1000 get 1000 + 0 + 500 = 1500 ms, as the division counts full blocks of 8192.
    const auto deadline = std::chrono::steady_clock::now() +
        std::chrono::milliseconds(timeoutMs + count / kTcpWriteBytesPerMs + kTcpWriteMarginMs);
    int sent = 0;
    for (;;) {
        int r = AbortCheck(ctx, kErrSend);
        if (r < 0) {
            if (r == kErrSend)
                Disconnect();
            return r;
        }
        if (sock_ < 0)
            return kErrSend;
        // Without MSG_NOSIGNAL, sending on a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        ssize_t n = send(sock_, data + sent, count - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<int>(n);
            if (sent >= count)
                return sent;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Disconnect();
            return kErrSend;
        }
        int w = WaitReady(sock_, POLLOUT, Ipv4RemainingMs(deadline), ctx, kErrSend);
        if (w == kWaitReady)
            continue;
        if (w == kWaitTimedOut)
            return kErrSendTimeout;
        if (w != kErrCancelled)
            Disconnect();
        return w;
    }
}

int CIPV4Communicator::Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext& ctx, int dropOnTimeout,
                            const ReadEnd*, int)
{
    int r = AbortCheck(ctx, kErrReceive);
    if (r < 0) {
        if (r == kErrReceive)
            Disconnect();
        return r;
    }
    if (sock_ < 0 || size <= 0)
        return kErrReceive;
    // With the margin, a follow-up read of 20 ms waits up to 520 ms.
    int w = WaitReady(sock_, POLLIN, timeoutMs + kTcpReadMarginMs, ctx, kErrReceive);
    if (w == kWaitTimedOut) {
        if (dropOnTimeout)
            Disconnect();
        return kErrNoAnswer;
    }
    if (w < 0) {
        if (w != kErrCancelled)
            Disconnect();
        return w;
    }
    ssize_t n;
    do {
        // Takes what has arrived, up to size. TCP keeps no frame borders, so this may be a piece
        // of an answer and the caller collects the rest.
        n = recv(sock_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // 0: the peer closed the connection.
        Disconnect();
        return kErrReceive;
    }
    return static_cast<int>(n);
}

void CIPV4Communicator::Disconnect()
{
    // Swapping in -1 first means two overlapping calls cannot both close the descriptor, and
    // IsOpen turns false before its number can be reused.
    const int sock = sock_.exchange(-1);
    if (sock >= 0) {
        shutdown(sock, SHUT_RDWR);
        close(sock);
    }
}

CIPV4Factory& CIPV4Factory::Instance()
{
    static CIPV4Factory factory;
    return factory;
}

int CIPV4Factory::Create(const CommParams& params, CCommunicator** out, int registered)
{
    auto* channel = new (std::nothrow) CIPV4Communicator;
    if (!channel)
        return kErrOutOfMemory;
    // Init stores the parameters without touching the network, so an unreachable device shows up
    // in Open.
    int r = channel->Init(params);
    return FinishCreate(channel, r, registered, out);
}

}  // namespace pellogen
