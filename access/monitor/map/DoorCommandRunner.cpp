/*
 * Runs door commands one at a time on a worker thread that the first accepted Run starts. Run,
 * Ended and ShowBusy use m_pending and the cursor mark without a lock, so they belong on the
 * user-interface thread; only m_queue crosses to Loop, under m_mutex. Loop posts each result back
 * to Ended, which counts the command off and reports its failures.
 */
#include "access/monitor/map/DoorCommandRunner.h"

#include "access/monitor/map/DoorCommandGate.h"
#include "core/Language.h"
#include "ui/panes/UiThreadPost.h"

#include <QCursor>
#include <QGuiApplication>

DoorCommandRunner::DoorCommandRunner(Failed failed) : m_failed(std::move(failed)) {}

DoorCommandRunner::~DoorCommandRunner()
{
    {
        // Set under the lock so that Loop cannot miss the flag between its check and its sleep. A
        // worker held at the gate sleeps on the gate's own condition, hence the second wake;
        // without both, join might not return.
        std::lock_guard lock(m_mutex);
        m_stop = 1;
        m_queue.clear();
    }
    m_wake.notify_all();
    DoorCommandGate::WakeWaiting();
    if (m_thread.joinable())
        m_thread.join();
    ShowBusy(false);
}

int DoorCommandRunner::Run(unsigned command, DoorTarget target)
{
    const bool oneDoor = DoorCommands::IsDoorCommand(command);
    if (!(oneDoor || DoorCommands::IsAllDoorsCommand(command)) || !DoorCommands::Allowed(command)
        || (oneDoor && !target.IsSet()))
        return DoorCommands::kRefused;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&DoorCommandRunner::Loop, this);
        } catch (const std::system_error&) {
            if (m_failed)
                m_failed(LangText(0, 0, 7));
            return DoorCommands::kRefused;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({command, target});
    }
    m_wake.notify_all();
    // Ended is posted to this same thread, so it cannot count down before this line.
    ++m_pending;
    ShowBusy(true);
    return 0;
}

void DoorCommandRunner::Loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop.load() != 0 || !m_queue.empty(); });
        if (m_stop.load() != 0)
            return;
        const Job job = m_queue.front();
        m_queue.pop_front();
        // Unlocked while the command waits and runs, so that Run can queue more without blocking.
        lock.unlock();
        // A Stop question that is up holds the command until it is answered.
        if (!DoorCommandGate::Begin(m_stop))
            return;
        const QStringList failures = DoorCommands::RunAndSayFailures(job.command, job.target, &m_stop);
        DoorCommandGate::End();
        // Dropped when the runner has gone meanwhile.
        PostToUiThread(this, [this, failures] { Ended(failures); });
        lock.lock();
    }
}

void DoorCommandRunner::Ended(const QStringList& failures)
{
    if (--m_pending == 0)
        ShowBusy(false);
    if (m_failed)
        for (const QString& line : failures)
            m_failed(line);
}

void DoorCommandRunner::ShowBusy(bool busy)
{
    // Override cursors stack, so the mark keeps each set matched by one restore.
    if (busy == m_busyCursor || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
