#pragma once

// The attendance month of the road: its sites and commands, the day rule, the punches scripted at
// the doors and the daily results they must give.
#include <QDate>
#include <QString>
#include <QTime>

namespace road {

// Attendance sites and commands.
inline constexpr int kShiftSite = 14;
inline constexpr int kCountSite = 21;
inline constexpr unsigned kCmdSaveCalendar = 5, kCmdStopCalendar = 6;
inline constexpr int kDutySite = 36;
inline constexpr unsigned kCmdCountAll = 32846;
inline constexpr unsigned kCmdQuery = 4;
inline constexpr int kCountStartRow = 1, kCountEndRow = 2;
inline constexpr int kReportStartRow = 4, kReportEndRow = 5;

inline const QString kDayRuleName = QStringLiteral("Day");

// The month of the road so far: from its first day to today.
inline QDate MonthStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// Punches of the month (day of the month, holder, time) and the daily results they must give on
// a day rule of 09:00-18:00: the first and last punch of the day, minutes late and early.
struct Punch {
    int day;
    int holder;
    QTime at;
};
inline const Punch kPunches[] = {{1, 1, QTime(8, 55)}, {1, 1, QTime(18, 5)},  {1, 2, QTime(9, 20)},
                                 {1, 2, QTime(17, 30)}, {2, 4, QTime(8, 50)}, {2, 5, QTime(8, 58)}, {2, 5, QTime(20, 10)}};
// A clock time as the results store it (hour x 256 + minute); 0xFFFF: no punch.
constexpr int T(int hour, int minute) { return hour * 256 + minute; }
inline constexpr int kNoPunch = 0xFFFF;
struct DayResult {
    int day;
    int holder;
    int on, off;
    int late, early;
};
inline const DayResult kResults[] = {
    {1, 1, T(8, 55), T(18, 5), 0, 0},   // on time
    {1, 2, T(9, 20), T(17, 30), 20, 30}, // late, left early
    {2, 4, T(8, 50), kNoPunch, 0, 0},    // the leaving punch is missing
    {2, 5, T(8, 58), T(20, 10), 0, 0},   // stayed two hours longer
    {2, 1, kNoPunch, kNoPunch, 0, 0},    // no punch at all
};

} // namespace road
