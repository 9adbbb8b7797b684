#pragma once

namespace pellogen {

// A manual-reset event on an eventfd: signalled from Set until Reset. Waits poll its descriptor
// for readability, so a signalled event wakes every waiter at once and stays signalled.
class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Set();
    void Reset();
    bool IsSet() const;

private:
    int fd_ = -1;
};

// True when the event descriptor is signalled; false when it is not or cannot be tested.
bool IsEventSignalled(int eventFd);
// Signals the event behind a descriptor; nothing when it is -1.
void SignalEventFd(int eventFd);

}  // namespace pellogen
