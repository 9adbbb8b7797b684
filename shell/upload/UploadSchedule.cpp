/*
 * Moves the upload schedule between the profile and a struct, and tells when a calendar run is
 * due. Reading forces the stored numbers into range, so the rule can compare them with the clock
 * directly. UploadDueRule is asked repeatedly with the current time and holds the date of its last
 * run, which keeps one matching minute from giving several runs.
 */
#include "shell/upload/UploadSchedule.h"

#include "core/PropertiesManager.h"

#include <algorithm>

namespace {
const QString kOptions = QStringLiteral("Options");

// Values that the profile holds as 16-bit unsigned numbers: a negative one is large.
int Low16(int value)
{
    // For example -1 becomes 65535, which the callers then cut to their upper limit: day of week
    // 6, day 31, hour 23, minute 59.
    return int(unsigned(value) & 0xFFFFu);
}
} // namespace

UploadSchedule ReadUploadSchedule(CPropertiesManager& profile, const UploadSchedule& previous)
{
    UploadSchedule s;
    s.type = previous.type;
    s.interval = previous.interval;
    profile.FindContainer(kOptions, 1);
    int value = 0;
    if (profile.GetProperty(QStringLiteral("UploadType"), value))
        s.type = std::clamp(value, int(UploadSchedule::None), int(UploadSchedule::Monthly));
    if (profile.GetProperty(QStringLiteral("UploadInterval"), value))
        s.interval = std::clamp(value, UploadSchedule::kMinInterval, UploadSchedule::kMaxInterval);
    if (profile.GetProperty(QStringLiteral("UploadDayOfWeek"), value))
        s.dayOfWeek = std::min(Low16(value), 6);
    if (profile.GetProperty(QStringLiteral("UploadDay"), value))
        s.day = std::clamp(Low16(value), 1, 31);
    if (profile.GetProperty(QStringLiteral("UploadHour"), value))
        s.hour = std::min(Low16(value), 23);
    if (profile.GetProperty(QStringLiteral("UploadMinute"), value))
        s.minute = std::min(Low16(value), 59);
    return s;
}

// Values are stored as given; the limits apply on reading, so an interval of 5 written here comes
// back as 30.
void WriteUploadSchedule(CPropertiesManager& profile, const UploadSchedule& s)
{
    profile.FindContainer(kOptions, 1);
    profile.SetProperty(QStringLiteral("UploadType"), s.type);
    profile.SetProperty(QStringLiteral("UploadInterval"), s.interval);
    profile.SetProperty(QStringLiteral("UploadDayOfWeek"), s.dayOfWeek);
    profile.SetProperty(QStringLiteral("UploadDay"), s.day);
    profile.SetProperty(QStringLiteral("UploadHour"), s.hour);
    profile.SetProperty(QStringLiteral("UploadMinute"), s.minute);
}

UploadDueRule::UploadDueRule(const UploadSchedule& schedule, const QDate& today)
    : m_schedule(schedule), m_lastRun(today.addYears(-1))
{
}

bool UploadDueRule::IsDue(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    if (time.hour() != m_schedule.hour || time.minute() != m_schedule.minute)
        return false;
    switch (m_schedule.type) {
    case UploadSchedule::Weekly:
        // QDate counts Monday 1 .. Sunday 7; the schedule Sunday 0 .. Saturday 6.
        if (date.dayOfWeek() % 7 != m_schedule.dayOfWeek)
            return false;
        [[fallthrough]];
    case UploadSchedule::Daily:
        if (date == m_lastRun)
            return false;
        break;
    case UploadSchedule::Monthly:
        // Year and month are both compared: a run in March 2024 blocks the rest of that month but
        // not March 2025.
        if (date.day() != m_schedule.day
            || (date.year() == m_lastRun.year() && date.month() == m_lastRun.month()))
            return false;
        break;
    default:
        // None and EveryInterval are never due here; the scheduler's thread times intervals
        // itself.
        return false;
    }
    // Remembered before the upload happens, so a failed one is not repeated in the same period.
    m_lastRun = date;
    return true;
}
