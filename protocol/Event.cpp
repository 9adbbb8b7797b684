/*
 * Wraps an eventfd counter as a manual-reset event: a non-zero counter means signalled, and
 * testing polls the descriptor without reading it, so a test never consumes the signal.
 */
#include "protocol/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pellogen {

Event::Event() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Event::~Event()
{
    if (fd_ >= 0)
        close(fd_);
}

void Event::Set() { SignalEventFd(fd_); }

void SignalEventFd(int eventFd)
{
    if (eventFd < 0)
        return;
    const uint64_t one = 1;
    // A full counter is still signalled, so a failed write changes nothing that matters.
    [[maybe_unused]] ssize_t n = write(eventFd, &one, sizeof one);
}

void Event::Reset()
{
    uint64_t value = 0;
    // One read takes the whole counter back to 0, however often Set ran; being non-blocking, it
    // returns at once when nothing is set.
    [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
}

bool Event::IsSet() const { return IsEventSignalled(fd_); }

bool IsEventSignalled(int eventFd)
{
    if (eventFd < 0)
        return false;
    pollfd p{eventFd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & POLLIN);
}

}  // namespace pellogen
