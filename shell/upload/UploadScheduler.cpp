/*
 * Runs uploads on a background thread, either at a fixed interval or when a polled calendar rule
 * says so. Start launches Run, which waits on the stop event between uploads, so the same wait
 * serves as timer and as stop signal. Stop sets that event and the flag handed to the upload
 * function, then joins; the thread also ends by itself when an upload reports that it was stopped.
 */
#include "shell/upload/UploadScheduler.h"

#include <atomic>
#include <chrono>

void UploadStopEvent::Set()
{
    {
        std::lock_guard lock(m_lock);
        m_set = true;
    }
    m_changed.notify_all();
}

void UploadStopEvent::Reset()
{
    std::lock_guard lock(m_lock);
    m_set = false;
}

bool UploadStopEvent::IsSet() const
{
    std::lock_guard lock(m_lock);
    return m_set;
}

bool UploadStopEvent::WaitFor(int ms)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_set; });
}

namespace {
class SystemClock : public UploadClock {
public:
    QDateTime LocalNow() override { return QDateTime::currentDateTime(); }
    bool WaitForStop(UploadStopEvent& stop, int ms) override { return stop.WaitFor(ms); }
};
} // namespace

UploadClock& SystemUploadClock()
{
    static SystemClock clock;
    return clock;
}

UploadScheduler::UploadScheduler(UploadClock& clock) : m_clock(clock) {}

UploadScheduler::~UploadScheduler()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    Stop();
}

bool UploadScheduler::Start(const UploadSchedule& schedule, UploadRecordSilentlyProc upload, StatusSink status,
                            const QString& beforeText, const QString& afterText, const QString& missingText)
{
    // A thread that ended by itself stays joinable, so Stop() must come before another Start().
    if (m_thread.joinable() || schedule.type == UploadSchedule::None || upload == nullptr)
        return false;
    // The event is created set and Stop() leaves it set; without the reset the first wait would
    // return at once and end the thread.
    m_stopEvent.Reset();
    m_stopFlag.store(0);
    m_result = 0;
    m_missingText = missingText;
    m_thread = std::thread([=, this] { Run(schedule, upload, status, beforeText, afterText); });
    return true;
}

void UploadScheduler::Stop()
{
    // The event wakes a waiting thread, the flag is for an upload under way. Called from the
    // status sink, this would make the thread join itself.
    m_stopEvent.Set();
    m_stopFlag.store(1);
    if (m_thread.joinable())
        m_thread.join();
}

bool UploadScheduler::Upload(UploadRecordSilentlyProc upload, const StatusSink& status, const QString& before,
                             const QString& after)
{
    if (status)
        status(before);
    const int rc = upload(&m_stopFlag, nullptr, 0);
    if (status)
        status(rc == kResultRecordsMayBeMissing && !m_missingText.isEmpty() ? m_missingText : after);
    // Other results, errors included, keep the schedule going.
    return rc != kResultStopped;
}

void UploadScheduler::Run(UploadSchedule schedule, UploadRecordSilentlyProc upload, StatusSink status, QString before,
                          QString after)
{
    // Minutes become milliseconds: 30 gives 1800000, and the upper limit of 1440 gives 86400000,
    // which fits an int. The wait starts anew after each upload.
    if (schedule.type == UploadSchedule::EveryInterval) {
        // The first upload comes one interval after the start.
        while (!m_clock.WaitForStop(m_stopEvent, schedule.interval * 60000)) {
            if (!Upload(upload, status, before, after)) {
                m_result = kResultStopped;
                return;
            }
        }
        return;
    }
    // Monthly runs show no texts.
    const StatusSink shown = schedule.type == UploadSchedule::Monthly ? StatusSink() : status;
    UploadDueRule rule(schedule, m_clock.LocalNow().date());
    while (!m_clock.WaitForStop(m_stopEvent, kPollMs)) {
        if (rule.IsDue(m_clock.LocalNow()) && !Upload(upload, shown, before, after)) {
            m_result = kResultStopped;
            return;
        }
    }
}
