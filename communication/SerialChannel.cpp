/*
 * Opens a COM index as a raw serial device and moves bytes over it with time-outs and a stop flag.
 * The factory's Create looks up the port's rate and hands it to Open; Write and Read then work on
 * a non-blocking descriptor and do their long waits in WaitReady. A later SetRate changes the
 * table and only marks an open shared channel, whose ApplyRate switches the line itself. Device
 * paths have their own lock, since they are shared by the whole process.
 */
#include "communication/SerialChannel.h"

#include "communication/CommErrors.h"

#include <Pellogen.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <new>

namespace {

std::mutex g_pathLock;
// An empty entry stands for the default path.
std::array<QString, kCommPortCount> g_paths;

// B0 means "not supported" here. Callers must refuse it, because termios takes B0 as an order to
// hang up the line.
speed_t SpeedOf(int rate)
{
    switch (rate) {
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

bool SetSpeed(int fd, int rate)
{
    termios tio{};
    const speed_t speed = SpeedOf(rate);
    if (speed == B0 || tcgetattr(fd, &tio) != 0)
        return false;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative time as "wait for ever". Part milliseconds
// are cut off, so 0.9 ms left counts as 0.
int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

QString SerialDevicePath(int port)
{
    if (port >= 0 && port < kCommPortCount) {
        std::lock_guard lock(g_pathLock);
        if (!g_paths[size_t(port)].isEmpty())
            return g_paths[size_t(port)];
    }
    return QStringLiteral("/dev/ttyS%1").arg(port);
}

int SetSerialDevicePath(int port, const QString& path)
{
    if (port < 0 || port >= kCommPortCount)
        return -2;
    {
        std::lock_guard lock(g_pathLock);
        g_paths[size_t(port)] = path;
    }
    // Kept in a variable because the pointer passed to the library points into it.
    const QByteArray local = path.toLocal8Bit();
    return Pellogen_SetComDevicePath(uint32_t(port), path.isEmpty() ? nullptr : local.constData());
}

// ---- channel ----

CSerialCommunicator::CSerialCommunicator(CCommunicatorFactory* owner) : CCommunicator(owner) {}

CSerialCommunicator::~CSerialCommunicator()
{
    Close();
}

// A failure after the device has opened leaves m_fd open; the caller has to Close the channel, as
// Create does.
int CSerialCommunicator::Open(const tagCommCreateParam* param, int rate)
{
    m_params = *param;
    const QByteArray path = SerialDevicePath(param->port).toLocal8Bit();
    m_fd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return CommError::PortOpen;
    // Not shared: a second opener would mix its frames into ours.
    ioctl(m_fd, TIOCEXCL);
    termios tio{};
    const speed_t speed = SpeedOf(rate);
    if (speed == B0 || tcgetattr(m_fd, &tio) != 0)
        return CommError::PortSettings;
    cfmakeraw(&tio);
    // 8 data bits, no parity, one stop bit and no flow control in hardware or software. CLOCAL
    // ignores the modem lines, so a cable without carrier detect works too.
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF);
    // Reads never block in the kernel; the waits are ours (poll), so the stop flag is seen.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return CommError::PortSettings;
    tcflush(m_fd, TCIOFLUSH);
    std::lock_guard lock(m_rateLock);
    m_rate = rate;
    return 0;
}

void CSerialCommunicator::Close()
{
    // Setting m_fd to -1 makes a second call harmless: Create closes a failed channel and the
    // destructor then closes it again.
    if (m_fd >= 0) {
        tcflush(m_fd, TCIOFLUSH);
        ::close(m_fd);
        m_fd = -1;
    }
}

int CSerialCommunicator::Rate()
{
    std::lock_guard lock(m_rateLock);
    return m_rate;
}

void CSerialCommunicator::SetPendingRate(int rate)
{
    std::lock_guard lock(m_rateLock);
    // Rate() gives the new value from here on, while the line keeps the old one. With the port at
    // 9600 and 19200 set, m_rate is 19200 and m_pending 1 until ApplyRate succeeds.
    if (rate != m_rate) {
        m_rate = rate;
        m_pending = 1;
    }
}

int CSerialCommunicator::IsRatePending()
{
    std::lock_guard lock(m_rateLock);
    return m_pending;
}

int CSerialCommunicator::ApplyRate()
{
    std::lock_guard lock(m_rateLock);
    if (!m_pending)
        return 0;
    // On failure m_pending stays set, so the next call tries again.
    if (m_fd < 0 || !SetSpeed(m_fd, m_rate))
        return CommError::RateChange;
    m_pending = 0;
    return 0;
}

int CSerialCommunicator::Purge(int flags)
{
    if (m_fd < 0)
        return 0;
    // Bit 1 empties the input, bit 2 the output; other bits are ignored. With neither set nothing
    // is flushed and the result is still 1; 0 means that the port is closed or the flush failed.
    const int which = (flags & 3) == 3 ? TCIOFLUSH : (flags & 1) ? TCIFLUSH : (flags & 2) ? TCOFLUSH : -1;
    return which < 0 || tcflush(m_fd, which) == 0 ? 1 : 0;
}

int CSerialCommunicator::WaitReady(short events, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (CancelRequested())
            return CommError::Stopped;
        // A wait of 2500 ms runs as slices of 1000, 1000 and 500, so a stop is noticed after a
        // second at the latest. A time-out of 0 still polls once.
        const int slice = std::min(MsUntil(deadline), kWaitSliceMs);
        pollfd p{m_fd, events, 0};
        const int r = poll(&p, 1, slice);
        if (r > 0)
            return (p.revents & (POLLERR | POLLNVAL)) ? -1 : 1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (r == 0 && MsUntil(deadline) == 0)
            return 0;
    }
}

int CSerialCommunicator::Write(const void* data, int length, int timeoutMs)
{
    if (m_fd < 0 || length < 0)
        return CommError::WriteStart;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // One deadline covers the whole write: each wait gets only what is left, however many pieces
    // the driver takes.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::write(m_fd, bytes + sent, size_t(length - sent));
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return CommError::WriteStart;
        const int w = WaitReady(POLLOUT, MsUntil(deadline));
        if (w == CommError::Stopped)
            return w;
        if (w < 0)
            return CommError::WriteStart;
        if (w == 0) {
            // Drops what the driver has not sent yet, so the rest of a failed frame does not go
            // out later.
            tcflush(m_fd, TCOFLUSH);
            return CommError::WriteTimeout;
        }
    }
    return sent;
}

int CSerialCommunicator::Read(void* buffer, int length, int timeoutMs)
{
    if (m_fd < 0 || length < 0)
        return CommError::ReadStart;
    if (length == 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int got = 0;
    // The first byte within the time-out; at its end the port is looked at once more.
    for (bool last = false; got == 0;) {
        const ssize_t n = ::read(m_fd, bytes, size_t(length));
        if (n > 0) {
            got = int(n);
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return CommError::ReadStart;
        // The last look has also found nothing. A byte that came just as the wait ran out was
        // caught by the read above.
        if (last)
            return CommError::ReadTimeout;
        const int w = WaitReady(POLLIN, timeoutMs);
        if (w == CommError::Stopped)
            return w;
        if (w < 0)
            return CommError::ReadStart;
        last = w == 0;
    }
    // Then what follows, until the line has been quiet for the read interval.
    while (got < length) {
        pollfd p{m_fd, POLLIN, 0};
        // A shorter answer is a normal result: with room for 64 bytes, 10 bytes followed by 20 ms
        // of silence return 10. An error here also just ends the read, and the bytes already
        // received are kept.
        if (poll(&p, 1, kReadIntervalMs) <= 0)
            break;
        const ssize_t n = ::read(m_fd, bytes + got, size_t(length - got));
        if (n <= 0)
            break;
        got += int(n);
    }
    return got;
}

// ---- factory ----

CSerialFactory::CSerialFactory() : CCommunicatorFactory(QStringLiteral("Serial"))
{
    for (int port = 0; port < kCommPortCount; ++port)
        m_rates[port] = kCommDefaultRate;
}

uint64_t CSerialFactory::GetKey(const tagCommCreateParam* param) const
{
    // The port alone makes the key, in the upper half: port 3 gives 0x300000000. The rate is left
    // out, so SetRate can find the channel whatever rate it runs at.
    return uint64_t(uint32_t(param->port)) << 32;
}

int CSerialFactory::RateOf(int port)
{
    std::lock_guard lock(Mutex());
    const auto it = m_rates.find(port);
    return it == m_rates.end() ? kCommDefaultRate : it->second;
}

int CSerialFactory::SetRate(int port, int rate)
{
    std::lock_guard lock(Mutex());
    m_rates[port] = rate;
    tagCommCreateParam param;
    param.port = port;
    // Without an open shared serial channel the cast gives null and only the table changes; the
    // next Create reads the new rate from there.
    if (auto* channel = dynamic_cast<CSerialCommunicator*>(SharedChannel(GetKey(&param))))
        channel->SetPendingRate(rate);
    return 1;
}

int CSerialFactory::Create(const tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    auto* channel = new (std::nothrow) CSerialCommunicator(this);
    if (channel == nullptr)
        return CommError::OutOfMemory;
    const int r = channel->Open(param, RateOf(param->port));
    if (r < 0) {
        channel->Close();
        delete channel;
        return r;
    }
    // The new channel starts with one reference, the caller's. On the failure paths above *out is
    // left untouched.
    channel->SetRefCount(1);
    channel->SetCancelFlag(stop);
    *out = channel;
    return 0;
}

CSerialFactory* GetSerialFactory()
{
    CCommunicatorFactory* factory = nullptr;
    const int type = kCommTypeSerial;
    GetCommunication()->GetFactory(&type, &factory);
    return static_cast<CSerialFactory*>(factory);
}
