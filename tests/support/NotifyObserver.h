#pragma once

// A look at every event the test application delivers on the user-interface thread, before and
// after its delivery: what an event filter cannot see (whether a delivery is still running when
// the next one begins). Tests that need it install an observer for their run and take it away.

class QEvent;
class QObject;

namespace testsupport {

class NotifyObserver {
public:
    virtual ~NotifyObserver() = default;
    // Before the delivery; false keeps the event from its receiver (it counts as not handled).
    virtual bool Enter(QObject* receiver, QEvent* event) = 0;
    // After the delivery of the event that Enter let through; the receiver may be gone by now.
    virtual void Leave() = 0;
};

// Installs the observer (nullptr takes it away). Only the test application of test_main.cpp
// calls it; under another application nothing is observed.
void SetNotifyObserver(NotifyObserver* observer);

} // namespace testsupport
