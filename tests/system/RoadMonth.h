#pragma once

// The attendance month of the road: its sites and commands, the day rules, the punches scripted
// at the doors and the daily results they must give.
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
inline const QString kNightRuleName = QStringLiteral("Night");

// The month of the road: the last whole month, so that every scripted day, and the morning after
// the night shift, lies in the past whatever day the road runs on.
inline QDate MonthStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addMonths(-1);
}
inline QDate MonthEnd()
{
    return MonthStart().addMonths(1).addDays(-1);
}

// The readers a card is shown at: the first reader of a controller records arrivals, the
// second departures (a new controller's attendance roles).
inline constexpr int kInReader = 1, kOutReader = 2;

// Punches of the month (day of the month, holder, time, reader). Holder 6 works the night of
// day 3 on the night rule (22:00 to 06:00 of the next morning); everybody else is on the day rule
// (09:00-18:00, overtime within the day counted from 30 minutes on).
struct Punch {
    int day;
    int holder;
    QTime at;
    int reader;
};
inline const Punch kPunches[] = {
    {1, 1, QTime(8, 55), kInReader},  {1, 1, QTime(18, 5), kOutReader}, {1, 2, QTime(9, 20), kInReader},
    {1, 2, QTime(17, 30), kOutReader}, {2, 4, QTime(8, 50), kInReader},  {2, 5, QTime(8, 58), kInReader},
    {2, 5, QTime(20, 10), kOutReader}, {3, 6, QTime(21, 55), kInReader}, {4, 6, QTime(6, 5), kOutReader},
};
inline constexpr int kNightHolder = 6, kNightDay = 3;

// A clock time as the results store it (hour x 256 + minute; a time of the next morning has 24
// hours added); 0xFFFF: no punch.
constexpr int T(int hour, int minute) { return hour * 256 + minute; }
inline constexpr int kNoPunch = 0xFFFF;
// The daily result of a holder's day, in minutes: worked, late, left early, absent, overtime.
struct DayResult {
    int day;
    int holder;
    int on, off;
    int worked, late, early, absent, overtime;
};
inline const DayResult kResults[] = {
    {1, 1, T(8, 55), T(18, 5), 550, 0, 0, 0, 0},        // on time (ten minutes more is no overtime)
    {1, 2, T(9, 20), T(17, 30), 490, 20, 30, 0, 0},     // late, left early
    {2, 4, T(8, 50), kNoPunch, 0, 0, 0, 540, 0},        // the leaving punch is missing
    {2, 5, T(8, 58), T(20, 10), 672, 0, 0, 0, 132},     // stayed two hours longer: overtime
    {2, 1, kNoPunch, kNoPunch, 0, 0, 0, 540, 0},        // no punch at all
    {3, 6, T(21, 55), T(30, 5), 490, 0, 0, 0, 0},       // the night shift, out the next morning
    {4, 6, kNoPunch, kNoPunch, 0, 0, 0, 540, 0},        // the morning's punch belongs to the night
};

} // namespace road
