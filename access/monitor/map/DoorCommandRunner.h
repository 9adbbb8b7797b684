#pragma once

// The door commands of one pane's door menus, run one after another on a thread of their own, so
// that the window goes on while a controller is slow or does not answer. What failed comes back
// to the user-interface thread as report lines naming the door, or the controller whose doors an
// all-doors command could not reach. The busy cursor shows while commands are pending. Leaving
// stops the running command (its stop flag reaches the link) and drops the queued ones. A command
// waits at the door command gate (DoorCommandGate.h) while a Stop question is up.

#include "access/monitor/map/DoorCommands.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

class DoorCommandRunner : public QObject {
public:
    // Called on the user-interface thread with each line of a failed command.
    using Failed = std::function<void(const QString& line)>;

    explicit DoorCommandRunner(Failed failed);
    ~DoorCommandRunner() override;
    DoorCommandRunner(const DoorCommandRunner&) = delete;
    DoorCommandRunner& operator=(const DoorCommandRunner&) = delete;

    // Queues a command the operator may run (a one-door command needs its door): 0, or
    // DoorCommands::kRefused when nothing was queued (a thread that cannot be made is said as a
    // failure).
    int Run(unsigned command, DoorTarget target = {});
    // Commands queued or running.
    int Pending() const { return m_pending; }

private:
    struct Job {
        unsigned command;
        DoorTarget target;
    };
    void Loop();
    void Ended(const QStringList& failures);
    void ShowBusy(bool busy);

    Failed m_failed;
    int m_pending = 0;
    bool m_busyCursor = false;
    std::atomic<int> m_stop{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::thread m_thread;
};
