#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>
#include <array>

// One shift-plan day, or one entry of a rotating pattern.
struct CTeamRegular {
    int RegularID = -1;  // a day rule id, or -1 for no rule
    int Day = 1;         // day of the month 1..31 (single-day update)
    QString RegularName; // the rule's name as the editor shows it
};

// A rotating pattern: a cycle of day rules repeated over the days Start..End.
struct CTeamRegularType {
    int DayCycle = 1;    // non-zero: the cycle counts days; 0: it counts months of 31 slots
    QDateTime Start;
    QDateTime End;
    int CycleLength = 1; // days or months of one cycle, at least 1
};

// Cycle index (1 .. CycleSlots) → the entry whose rule applies on the days with that index.
using TeamPattern = QMap<int, CTeamRegular>;

using PlanDays = std::array<int, 31>;  // D1..D31 of an AttShift row

// One day of the shift-plan calendar of the employees under a tree item.
struct CTeamRegularCalendar {
    int RegularID = -1;
    QString RegularName;
    int Differs = 0;     // 1 when the listed employees differ on that day
};

// The month of one tree item: the rule id of each day 1..31.
struct CTeamRegularData {
    std::array<int, 31> RegularID;
    CTeamRegularData() { RegularID.fill(-1); }
};


// Write modes of TeamRegularUpdate.
namespace PlanWrite {
constexpr int Every = 1;       // every day of the range
constexpr int EmptyOnly = 2;   // in an existing month row only the days without a rule
} // namespace PlanWrite

// Position of `date` in a pattern that starts on `start` (position 1). Day cycles (unit non-zero)
// count calendar days; month cycles count 31 positions a month, so days 29..31 keep their
// positions in shorter months. `date` may be a day the month lacks only for month cycles, given
// as year, month and day.
int PatternPosition(int year, int month, int day, const QDate& start, int unit);
inline int PatternPosition(const QDate& date, const QDate& start, int unit)
{
    return PatternPosition(date.year(), date.month(), date.day(), start, unit);
}

// Merges one employee's month row into the calendar of the employees listed so far: the first
// employee sets each day's rule, a later one who differs marks the day as several values.
void MergeMonth(std::array<CTeamRegularCalendar, 31>& calendar, const PlanDays& days, bool first);

// Position of day `day` (of `month`, 1..31) in the pattern's range; the start day is position 1.
// Day cycles count calendar days (the day must exist); month cycles count 31 slots a month, so day
// d of every month has the same slot, 30 and 31 February included.
int PlanPosition(const CTeamRegularType& type, const QDate& month, int day);
// Slots of one cycle: the length in days, or 31 per month.
int PlanCycleSlots(const CTeamRegularType& type);
// Cycle index 1 .. slots of a position 1 and up.
int PlanCycleIndex(int position, int cycleSlots);

// The first days of the months the range touches, in order.
QVector<QDate> PlanMonths(const CTeamRegularType& type);

// The 31 values a month row gets when the pattern is applied. `stored` is the existing row or null.
// Days whose position lies outside the range keep their stored value (-1 without a row); day
// cycles skip days the month lacks. An existing row takes every value in mode Every, only its -1
// days in mode EmptyOnly, and nothing in any other mode; a new row is written whole in every mode.
PlanDays PlanMonthValues(const CTeamRegularType& type, const TeamPattern& pattern, const QDate& month,
                         const PlanDays* stored, int mode);
