#pragma once

#include "shell/upload/UploadSchedule.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A manual-reset event: once set it stays set until reset.
class UploadStopEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is (or becomes) set within ms.
    bool WaitFor(int ms);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = true; // created signalled
};

// The scheduler's time: the local clock and the waits on the stop event. Tests put a clock of
// their own in place, so that days pass without waiting.
class UploadClock {
public:
    virtual ~UploadClock() = default;
    virtual QDateTime LocalNow() = 0;
    // Waits up to ms for the stop event; true when it is set.
    virtual bool WaitForStop(UploadStopEvent& stop, int ms) = 0;
};
UploadClock& SystemUploadClock();

// The access plug-in's silent upload: (stop flag, progress callback, user value) → result, -53
// when stopped through the flag. The scheduler passes no callback.
using UploadRecordSilentlyProc = int (*)(std::atomic<int>* stopFlag, void* progress, intptr_t user);

// The thread that uploads the controllers' records on the schedule and shows a text before and
// after each upload (not for monthly runs) through the status sink, which runs on the scheduler's
// thread and must only hand the text on (a queued call to the window).
class UploadScheduler {
public:
    static constexpr int kResultStopped = -53;
    // An upload's result when records of a controller may be missing (a reply cut while they were read).
    static constexpr int kResultRecordsMayBeMissing = 1;
    static constexpr int kPollMs = 1000; // how often a daily, weekly or monthly schedule looks

    using StatusSink = std::function<void(const QString& text)>;

    explicit UploadScheduler(UploadClock& clock = SystemUploadClock());
    ~UploadScheduler();
    UploadScheduler(const UploadScheduler&) = delete;
    UploadScheduler& operator=(const UploadScheduler&) = delete;

    // Starts the thread when the schedule has a type and an upload function is given; the texts
    // are taken now, on the caller's thread (`missingText`, when given, instead of `afterText`
    // after an upload whose records may be missing). False when nothing was started.
    bool Start(const UploadSchedule& schedule, UploadRecordSilentlyProc upload, StatusSink status,
               const QString& beforeText, const QString& afterText, const QString& missingText = {});
    // Sets the stop event and the stop flag and waits for the thread (an upload under way ends when
    // the plug-in sees the flag).
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // The thread's result: 0 when stopped by the event, -53 when an upload was stopped.
    int Result() const { return m_result; }

private:
    void Run(UploadSchedule schedule, UploadRecordSilentlyProc upload, StatusSink status, QString before,
             QString after);
    // One upload; false when it was stopped.
    bool Upload(UploadRecordSilentlyProc upload, const StatusSink& status, const QString& before,
                const QString& after);

    UploadClock& m_clock;
    UploadStopEvent m_stopEvent;
    std::atomic<int> m_stopFlag{0}; // the plug-in reads it
    int m_result = 0;
    QString m_missingText; // set before the thread starts
    std::thread m_thread;
};
