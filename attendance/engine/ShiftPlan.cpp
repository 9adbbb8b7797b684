/*
 * Turns a rotating pattern of day rules into month rows of a shift plan, and merges such rows for
 * a calendar. Each day becomes a position counted from the pattern's start, the position is folded
 * into the cycle, and the resulting index picks the rule.
 */
#include "attendance/engine/ShiftPlan.h"

#include <algorithm>

namespace {

QDate FirstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

int RuleOfIndex(const TeamPattern& pattern, int index)
{
    const auto entry = pattern.constFind(index);
    return entry == pattern.cend() ? -1 : entry->RegularID;
}

} // namespace

int PlanCycleSlots(const CTeamRegularType& type)
{
    const int length = std::max(type.CycleLength, 1);
    return type.DayCycle ? length : 31 * length;
}

int PlanCycleIndex(int position, int cycleSlots)
{
    // Shifting by one before and after keeps the result in 1..cycleSlots: with 7 slots, position 7
    // gives 7 and position 8 gives 1.
    return (position - 1) % cycleSlots + 1;
}

int PatternPosition(int year, int month, int day, const QDate& start, int unit)
{
    if (unit)
        return int(start.daysTo(QDate(year, month, day))) + 1;
    // From a start on 28 February, 1 March is 31 - 28 + 1 + 1 = 5, because the slots 29 to 31 of
    // February take positions 2 to 4.
    return ((year - start.year()) * 12 - start.month() + month) * 31 - start.day() + day + 1;
}

int PlanPosition(const CTeamRegularType& type, const QDate& month, int day)
{
    return PatternPosition(month.year(), month.month(), day, type.Start.date(), type.DayCycle);
}

void MergeMonth(std::array<CTeamRegularCalendar, 31>& calendar, const PlanDays& days, bool first)
{
    for (size_t i = 0; i < calendar.size(); ++i) {
        CTeamRegularCalendar& entry = calendar[i];
        if (first) {
            entry = CTeamRegularCalendar{};
            entry.RegularID = days[i];
        } else if (entry.RegularID != days[i]) {
            // RegularID keeps the first employee's rule, so later rows are still compared with
            // that one.
            entry.Differs = 1;
            entry.RegularName.clear();
        }
    }
}

QVector<QDate> PlanMonths(const CTeamRegularType& type)
{
    QVector<QDate> months;
    const QDate end = type.End.date();
    for (QDate month = FirstOfMonth(type.Start.date()); month.isValid() && month <= end; month = month.addMonths(1))
        months << month;
    return months;
}

PlanDays PlanMonthValues(const CTeamRegularType& type, const TeamPattern& pattern, const QDate& month,
                         const PlanDays* stored, int mode)
{
    PlanDays values;
    if (stored)
        values = *stored;
    else
        values.fill(-1);
    const QDate end = type.End.date();
    const int total = PlanPosition(type, FirstOfMonth(end), end.day());
    const int cycleSlots = PlanCycleSlots(type);
    for (int day = 1; day <= 31; ++day) {
        // A date such as 31 April is invalid and daysTo returns 0 for it, so without this skip it
        // would pass as position 1.
        if (type.DayCycle && day > month.daysInMonth())
            continue;
        const int position = PlanPosition(type, month, day);
        if (position < 1 || position > total)
            continue;
        int& value = values[day - 1];
        const bool write = !stored || mode == PlanWrite::Every || (mode == PlanWrite::EmptyOnly && value == -1);
        // An index without a pattern entry yields -1, which clears a rule stored on that day.
        if (write)
            value = RuleOfIndex(pattern, PlanCycleIndex(position, cycleSlots));
    }
    return values;
}
