#pragma once

#include <QDate>
#include <QDateTime>

class CPropertiesManager;

// When the controllers' records are collected without a window.
struct UploadSchedule {
    enum Type { None = 0, EveryInterval = 1, Daily = 2, Weekly = 3, Monthly = 4 };
    static constexpr int kMinInterval = 30;   // minutes
    static constexpr int kMaxInterval = 1440;

    int type = None;
    int interval = kMinInterval; // minutes between uploads (EveryInterval)
    int dayOfWeek = 0;           // 0 Sunday .. 6 Saturday (Weekly)
    int day = 1;                 // day of the month (Monthly)
    int hour = 0;                // time of the run (Daily, Weekly, Monthly)
    int minute = 0;
    bool operator==(const UploadSchedule&) const = default;
};

// Reads the schedule from the profile container "Options" (created when missing) and brings each
// value into its range. Type and interval keep the previous values when their keys are absent;
// the other values start from their defaults at every read.
UploadSchedule ReadUploadSchedule(CPropertiesManager& profile, const UploadSchedule& previous);
// Stores all six keys in "Options".
void WriteUploadSchedule(CPropertiesManager& profile, const UploadSchedule& schedule);

// Decides, on each look at the clock, whether a daily, weekly or monthly run is due. It remembers
// the last run; that starts a year before the day it was made, so the first day may have a run.
class UploadDueRule {
public:
    UploadDueRule(const UploadSchedule& schedule, const QDate& today);
    // True, and the run remembered, when a run is due at now.
    bool IsDue(const QDateTime& now);

private:
    UploadSchedule m_schedule;
    QDate m_lastRun;
};
