#pragma once

// The rules of the shift-plan editor as plain functions: the shared busy state and mode, the
// month limits, the pattern's positions on the shown month, what a click does to a day, the
// modified-day mask and which days of an employee a plan save writes. No widgets.

#include "attendance/engine/ShiftPlan.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace shift_plan {

inline constexpr unsigned kTexts = 0xD001000Bu;
inline constexpr unsigned kRuleTexts = 0xD0010001u;
inline constexpr unsigned kBandTexts = 0xD0010003u;

// Text ids of the editor's section.
enum TextId : unsigned {
    kRuleRoot = 4,
    kUnitRow = 12,
    kUnitDays = 13,
    kUnitMonths = 14,
    kStartRow = 15,
    kEndRow = 16,
    kLengthRow = 17,
    kNameRow = 23,
    kPlanCaption = 24,
    kPatternCaption = 25,
    kDaySaved = 51,
    kMonthCreated = 52,
    kMonthsMerged = 53,
    kSaveFailed = 54,
    kSomeFailed = 55,
    kSaved = 57,
    kSaving = 58,
    kPatternApplied = 59,
    kPatternFailed = 60,
};

// The editor's mode, kept by the employee pane.
enum class Mode { Pattern = 0, Plan = 1 };

// The busy state the three panes share.
enum Busy : int { kIdle = 0, kLoadingEmployees = 1, kLoadingRules = 2, kCalendarWork = 3, kFirstLoads = 4 };

// Months the calendar may show: December 1899 to December 2199.
bool CanShowPreviousMonth(const QDate& shown);
bool CanShowNextMonth(const QDate& shown);

// The pattern's default definition: days, the month of today, a week.
CTeamRegularType DefaultPattern(const QDate& today);
// The number of positions N: the length for days, 31 per month for months.
int PositionCount(const CTeamRegularType& type);
// The position of the end date, P.
int EndPosition(const CTeamRegularType& type);
// Positions 1..N, each without a rule.
TeamPattern EmptyPattern(const CTeamRegularType& type);
// Whether the calendar shows 31 numbered days: pattern mode with a month cycle.
bool Shows31Days(Mode mode, const CTeamRegularType& type);

// A day's value on the calendar: its text and its data word (the rule id).
struct DayValue {
    int day = 0;
    QString text;
    int data = -1;
    bool operator==(const DayValue&) const = default;
};

// The days of the shown month (31 in the 31-day display) whose position lies in 1..N, with
// the rule of that position.
std::vector<DayValue> PatternDays(const CTeamRegularType& type, const TeamPattern& pattern, const QDate& shownMonth,
                                  bool show31);
// The position of day `day` of the shown month.
int PositionOfDay(const CTeamRegularType& type, const QDate& shownMonth, int day);

// The rule picked in the pattern pane; none when its name is empty.
struct CurrentRule {
    QString name;
    int id = -1;
};
// A left click puts the current rule on the day; nothing without one.
std::optional<DayValue> LeftClickValue(int day, const CurrentRule& rule);
// A right click clears the day. In pattern mode an empty day gets a single space, so that the
// cleared position counts as a change.
DayValue RightClickValue(int day, Mode mode, const QString& shownText);
// Bit d follows whether day d carries the modified mark.
uint32_t FollowModified(uint32_t mask, int day, bool modified);

// The days a plan save writes for one employee: the modified days (bit d of modifiedDays)
// whose new value differs from his cached value.
QVector<CTeamRegular> DaysToWrite(uint32_t modifiedDays, const PlanDays& values, const PlanDays& cached);

} // namespace shift_plan
