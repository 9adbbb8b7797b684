/*
 * Drives serial buses through termios and hands out one channel object per COM index. The port is
 * opened and configured when the factory creates the channel; a later Open only brings the line to
 * a newly requested baud rate. A rate change goes into the factory's table first and then, as a
 * pending request, to the shared channel in the map, which reports itself not open until Open has
 * applied it. Reads and writes work on a non-blocking descriptor, each trying the transfer first
 * and waiting only when the kernel has nothing to give or no room.
 */
#include "protocol/ComCommunicator.h"

#include "protocol/ErrorCodes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>

namespace pellogen {
namespace {

std::mutex pathLock;
std::array<std::string, PELLOGEN_COM_PORTS> configuredPaths;

// B0 marks a rate that is not listed; callers must test for it, since setting B0 on a line means
// hanging up.
speed_t SpeedOf(uint32_t baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

int SetSpeed(int fd, uint32_t baud)
{
    termios tio{};
    speed_t speed = SpeedOf(baud);
    // Starting from the current settings keeps the raw 8N1 mode that Init made; only the speed
    // changes.
    if (speed == B0 || tcgetattr(fd, &tio) != 0)
        return -1;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio);
}

int ComRemainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, because poll takes a negative time-out as waiting forever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string ComDevicePath(uint32_t comIndex)
{
    if (comIndex < PELLOGEN_COM_PORTS) {
        std::lock_guard lock(pathLock);
        // The copy is made under the lock, so a concurrent SetComDevicePath cannot change the
        // string being returned.
        if (!configuredPaths[comIndex].empty())
            return configuredPaths[comIndex];
    }
    return "/dev/ttyS" + std::to_string(comIndex);
}

int SetComDevicePath(uint32_t comIndex, const std::string& path)
{
    if (comIndex >= PELLOGEN_COM_PORTS)
        return kErrInvalidArgument;
    std::lock_guard lock(pathLock);
    // Read only when a channel is created: one that is already open stays on its old device.
    configuredPaths[comIndex] = path;
    return kOk;
}

CCOMCommunicator::~CCOMCommunicator() { Close(); }

int CCOMCommunicator::Init(const CommParams& params, uint32_t baudRate)
{
    params_ = params;
    const std::string path = ComDevicePath(params.portOrAddress);
    // O_NONBLOCK also keeps open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return kErrPortOpen;
    // The bus belongs to this process alone: a second user would mix its frames into ours.
    ioctl(fd_, TIOCEXCL);

    termios tio{};
    speed_t speed = SpeedOf(baudRate);
    if (speed == B0 || tcgetattr(fd_, &tio) != 0) {
        Close();
        return kErrPortState;
    }
    cfmakeraw(&tio);
    // CSIZE is a mask over the size bits, so it has to be cleared before CS8 is set.
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF);
    // Reads never block in the kernel; the channel waits with poll and ends a read after
    // kSerialInterByteMs of line silence.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        Close();
        return kErrPortState;
    }
    baud_ = baudRate;
    // Drops bytes that arrived before the new settings took effect.
    tcflush(fd_, TCIOFLUSH);
    return kOk;
}

int CCOMCommunicator::Open(const AbortContext&)
{
    std::lock_guard lock(rateLock_);
    if (pending_) {
        if (fd_ < 0 || SetSpeed(fd_, baud_) != 0)
            return kErrRateChange;
        // Cleared only on success: after a failure IsOpen stays false and the next Open tries
        // again.
        pending_ = false;
    }
    return kOk;
}

bool CCOMCommunicator::IsOpen()
{
    std::lock_guard lock(rateLock_);
    return !pending_;
}

void CCOMCommunicator::Purge(int flags, const AbortContext&)
{
    if (fd_ < 0)
        return;
    if ((flags & kPurgeReceive) && (flags & kPurgeSend))
        tcflush(fd_, TCIOFLUSH);
    else if (flags & kPurgeReceive)
        tcflush(fd_, TCIFLUSH);
    else if (flags & kPurgeSend)
        tcflush(fd_, TCOFLUSH);
}

int CCOMCommunicator::Write(const uint8_t* data, int count, int timeoutMs, const AbortContext& ctx)
{
    int r = AbortCheck(ctx, kErrSend);
    if (r < 0)
        return r;
    if (fd_ < 0)
        return kErrSend;
    // One deadline for the whole buffer, however many partial writes it takes: 10 bytes with
    // timeoutMs 200 get 200 + 20 + 100 = 320 ms.
    const auto deadline = std::chrono::steady_clock::now() +
        std::chrono::milliseconds(timeoutMs + kSerialWriteMsPerByte * count + kSerialWriteMarginMs);
    int sent = 0;
    while (sent < count) {
        ssize_t n = write(fd_, data + sent, count - sent);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return kErrSend;
        int w = WaitReady(fd_, POLLOUT, ComRemainingMs(deadline), ctx, kErrSend);
        if (w == kWaitReady)
            continue;
        // Discards what is still queued, so that the rest of an abandoned frame does not go out
        // later.
        tcflush(fd_, TCOFLUSH);
        return w == kWaitTimedOut ? kErrSendTimeout : w;
    }
    return sent;
}

int CCOMCommunicator::Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext& ctx, int, const ReadEnd* end,
                           int already)
{
    int r = AbortCheck(ctx, kErrReceive);
    if (r < 0)
        return r;
    if (fd_ < 0 || size <= 0)
        return kErrReceive;
    // Limits only the wait for the first byte; once data flows, the silence limit alone decides.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + kSerialReadMarginMs);
    int got = 0;
    bool signalled = false;
    // Wait for the first byte within the budget.
    for (;;) {
        ssize_t n = read(fd_, buffer, size);
        if (n > 0) {
            got = static_cast<int>(n);
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing to read although poll said so: the line has hung up.
        if ((n < 0 && errno != EAGAIN) || (n == 0 && signalled))
            return kErrReceive;
        int w = WaitReady(fd_, POLLIN, ComRemainingMs(deadline), ctx, kErrReceive);
        // With VMIN 0 a read of 0 bytes normally means no data yet; only after a ready signal does
        // it mean a hang-up.
        signalled = w == kWaitReady;
        if (w == kWaitTimedOut)
            return kErrNoAnswer;
        if (w < 0)
            return w;
    }
    // Then gather what follows until the answer is complete or, for anything else (noise, a broken
    // or unknown frame), until the line has been idle for kSerialInterByteMs.
    while (got < size && !(end && end->complete(end->context, already + got))) {
        // The silence limit starts afresh with each chunk, and whatever ends the loop, the bytes
        // gathered so far are returned.
        pollfd p{fd_, POLLIN, 0};
        int n = poll(&p, 1, kSerialInterByteMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !(p.revents & POLLIN))
            break;
        ssize_t m = read(fd_, buffer + got, size - got);
        if (m <= 0)
            break;
        got += static_cast<int>(m);
    }
    return got;
}

void CCOMCommunicator::Close()
{
    if (fd_ >= 0) {
        // Unsent output is dropped first, because closing a terminal may otherwise wait for it to
        // drain.
        tcflush(fd_, TCIOFLUSH);
        close(fd_);
        fd_ = -1;
    }
}

uint32_t CCOMCommunicator::BaudRate()
{
    std::lock_guard lock(rateLock_);
    return baud_;
}

void CCOMCommunicator::RequestBaudRate(uint32_t baudRate)
{
    std::lock_guard lock(rateLock_);
    // Compared with the last requested rate, applied or not: going from 19200 to 9600 and back
    // before an Open leaves the request pending, and Open simply sets 19200 again.
    if (baudRate != baud_) {
        baud_ = baudRate;
        pending_ = true;
    }
}

CCOMFactory::CCOMFactory()
{
    for (auto& rate : baudTable_)
        rate.store(kDefaultBaudRate);
}

CCOMFactory& CCOMFactory::Instance()
{
    static CCOMFactory factory;
    return factory;
}

int CCOMFactory::Create(const CommParams& params, CCommunicator** out, int registered)
{
    if (params.portOrAddress >= PELLOGEN_COM_PORTS)
        return kErrInvalidArgument;
    auto* channel = new (std::nothrow) CCOMCommunicator;
    if (!channel)
        return kErrOutOfMemory;
    int r = channel->Init(params, baudTable_[params.portOrAddress].load());
    // FinishCreate deletes the channel when Init failed, so nothing is freed here.
    return FinishCreate(channel, r, registered, out);
}

void CCOMFactory::ChangeRate(uint32_t comIndex, uint32_t baudRate)
{
    // The table changes before the map lock is taken. If GetCommunicator is creating the channel
    // with the old rate meanwhile, it holds that lock until the channel is in the map, so the
    // lookup below finds it and passes the new rate on.
    if (baudTable_[comIndex].exchange(baudRate) == baudRate)
        return;
    CommParams params{PELLOGEN_LINK_SERIAL, comIndex, 0};
    std::lock_guard lock(mapLock_);
    // The cast holds because this factory's map is filled only from its own Create, which makes no
    // other channel type.
    if (auto it = channels_.find(GetKey(params)); it != channels_.end())
        static_cast<CCOMCommunicator*>(it->second)->RequestBaudRate(baudRate);
}

}  // namespace pellogen
