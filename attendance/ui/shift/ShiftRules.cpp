/*
 * Works out the calendar's rules without touching a widget: which months can be shown, what a
 * click puts on a day, which pattern entry falls on which day and which days need writing. No
 * function keeps state between calls. Days run from 1 to 31 and sit at index day - 1 in arrays but
 * at bit day in masks; a rule ID of -1 means no rule.
 */
#include "attendance/ui/shift/ShiftRules.h"

namespace shift_plan {

namespace {

const QDate kFirstMonth(1899, 12, 1);
const QDate kLastMonth(2199, 12, 1);

QDate FirstOf(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

// Comparing first days makes the limit a whole month: any day in December 1899 gives false, any
// day in January 1900 gives true.
bool CanShowPreviousMonth(const QDate& shown)
{
    return FirstOf(shown) > kFirstMonth;
}

bool CanShowNextMonth(const QDate& shown)
{
    return FirstOf(shown) < kLastMonth;
}

CTeamRegularType DefaultPattern(const QDate& today)
{
    const QDate first = FirstOf(today);
    // The end is the day before the next month's first, so 10 February 2024 gives 1 to 29
    // February.
    return CTeamRegularType{1, QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0)), 7};
}

int PositionCount(const CTeamRegularType& type)
{
    return PlanCycleSlots(type);
}

int EndPosition(const CTeamRegularType& type)
{
    return PatternPosition(type.End.date(), type.Start.date(), type.DayCycle);
}

TeamPattern EmptyPattern(const CTeamRegularType& type)
{
    TeamPattern pattern;
    for (int p = 1; p <= PositionCount(type); ++p)
        pattern.insert(p, CTeamRegular{-1, -1, QString()});
    return pattern;
}

bool Shows31Days(Mode mode, const CTeamRegularType& type)
{
    return mode == Mode::Pattern && type.DayCycle == 0;
}

int PositionOfDay(const CTeamRegularType& type, const QDate& shownMonth, int day)
{
    return PatternPosition(shownMonth.year(), shownMonth.month(), day, type.Start.date(), type.DayCycle);
}

std::vector<DayValue> PatternDays(const CTeamRegularType& type, const TeamPattern& pattern, const QDate& shownMonth,
                                  bool show31)
{
    std::vector<DayValue> days;
    const int count = PositionCount(type);
    const int shown = show31 ? 31 : shownMonth.daysInMonth();
    for (int day = 1; day <= shown; ++day) {
        // With DayCycle 0 a day number need not exist in the shown month, so day 31 is kept even
        // in April; otherwise it is skipped.
        if (type.DayCycle && day > shownMonth.daysInMonth())
            continue;
        const int p = PositionOfDay(type, shownMonth, day);
        if (p < 1 || p > count)
            continue;
        const CTeamRegular entry = pattern.value(p, CTeamRegular{-1, -1, QString()});
        days.push_back({day, entry.RegularName, entry.RegularID});
    }
    return days;
}

std::optional<DayValue> LeftClickValue(int day, const CurrentRule& rule)
{
    if (rule.name.isEmpty())
        return std::nullopt;
    return DayValue{day, rule.name, rule.id};
}

DayValue RightClickValue(int day, Mode mode, const QString& shownText)
{
    // Repeated right clicks in pattern mode alternate between a space and an empty text, both
    // without a rule.
    if (mode == Mode::Pattern && shownText.isEmpty())
        return {day, QStringLiteral(" "), -1};
    return {day, QString(), -1};
}

uint32_t FollowModified(uint32_t mask, int day, bool modified)
{
    if (day < 1 || day > 31)
        return mask;
    // Bit 0 stays unused, and day 31 takes the top bit of the 32.
    const uint32_t bit = uint32_t(1) << day;
    return modified ? mask | bit : mask & ~bit;
}

// A day must be both modified and different from the cached month. With mask 0x28 (days 3 and 5),
// values 7 and 4 and cached 7 and -1, only day 5 is returned, with rule 4.
QVector<CTeamRegular> DaysToWrite(uint32_t modifiedDays, const PlanDays& values, const PlanDays& cached)
{
    QVector<CTeamRegular> days;
    for (int d = 1; d <= 31; ++d)
        if ((modifiedDays & (uint32_t(1) << d)) && values[size_t(d - 1)] != cached[size_t(d - 1)])
            days.push_back(CTeamRegular{values[size_t(d - 1)], d, QString()});
    return days;
}

} // namespace shift_plan
