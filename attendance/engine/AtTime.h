#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>

// Times of the attendance tables. A clock time is hour * 256 + minute; a time on the following day
// adds 24 to the hour (01:00 next day is 0x1900, "25:00"); 0xFFFF is no punch. Durations are minutes.
using ClockTime = uint16_t;

inline constexpr ClockTime kNoPunch = 0xFFFF;
inline constexpr ClockTime kNextDayOffset = 24 * 256;

constexpr ClockTime MakeClock(int hour, int minute)
{
    return ClockTime(hour * 256 + minute);
}

// Minutes from midnight of a clock time (next-day times give 1440 and more).
constexpr int ClockMinutes(ClockTime clock)
{
    return (clock >> 8) * 60 + (clock & 0xFF);
}

// The value written to a result column: no punch is stored as -1 (the 16-bit value sign-extended).
constexpr int StoredClock(ClockTime clock)
{
    return clock == kNoPunch ? -1 : int(clock);
}

// The clock time of a date-time on its own day.
inline ClockTime ClockOf(const QDateTime& time)
{
    return MakeClock(time.time().hour(), time.time().minute());
}

// Statement values selecting by day: the day at midnight, and its last second.
QString DayStartText(const QDate& day);
QString DayEndText(const QDate& day);
// A date-time cut to its minute, with seconds 00 or 59 (overtime spans and manual signs are whole minutes).
QString MinuteStartText(const QDateTime& time);
QString MinuteEndText(const QDateTime& time);
