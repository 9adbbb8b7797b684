/*
 * Builds the list of cell texts for one report row, one function per report. Each function starts
 * with the employee cells and appends its columns in display order, pushing an empty string where
 * nothing is shown so that later texts keep their column. Clock values share one packing, hour in
 * the high byte and minute in the low byte of 16 bits, and pass through Clock16 before they are
 * compared or split. No state is kept between calls.
 */
#include "attendance/ui/report/RowFormatter.h"

#include "access/query/QueryForm.h"
#include "core/Language.h"

#include <cmath>

namespace at_report {

namespace {

constexpr int kNextDayHour = 24;
// Actual punches: no punch, and the two markers of the evaluation (16-bit forms of -1, -2, -3).
constexpr int kMissingPunch = 0xFFFF;
constexpr int kSecondMarker = 0xFFFE;
constexpr int kNoPair = 0xFFFD;

QString DutyText(unsigned id)
{
    return LangText(1, kDutyTexts, id);
}

QString Number(qint64 value)
{
    return QString::number(value);
}

// A count or a sum: empty when 0.
QString NonZero(qint64 value)
{
    return value != 0 ? Number(value) : QString();
}

// NULL and a stored 0 both end as an empty cell.
QString NonZero(const Value& value)
{
    return value ? NonZero(*value) : QString();
}

// Drops the sign extension, so a marker compares equal whether it arrives as -1 or as 65535.
int Clock16(int value)
{
    return value & 0xFFFF;
}

QString TwoDigits(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// The markers must be sorted out before formatting: 0xFFFF split as a clock time would print as
// 255:255.
QString PunchText(const Value& value, bool endTime)
{
    if (!value)
        return {};
    switch (Clock16(*value)) {
    case kMissingPunch:
        return DutyText(45);
    case kSecondMarker:
        return DutyText(47);
    case kNoPair:
        return {};
    default:
        return endTime ? EndClockText(*value) : ClockText(Clock16(*value));
    }
}

// Without the department the list is one cell shorter, which moves every later column left by one;
// the flag must match the report's headers.
QStringList EmployeeCellTexts(const EmployeeCells& e, int cardFormat, bool withDepartment)
{
    QStringList cells;
    if (withDepartment)
        cells << e.department;
    cells << e.code << e.name << CardText(e.card, cardFormat);
    return cells;
}

// A date with a clock time of that day (hours of the next day printed as they are).
QString DayWithClock(const QDateTime& day, int clock)
{
    return DateText(day) + QLatin1Char(' ') + TwoDigits(Clock16(clock) / 256, Clock16(clock) % 256);
}

} // namespace

QString CardText(const std::optional<quint64>& card, int cardFormat)
{
    return card ? card_number::FormatCardNumber(*card, cardFormat) : QString();
}

// 6405 is 25 x 256 + 5 and gives "25:05"; EndClockText turns the same value into "T01:05".
QString ClockText(int clock)
{
    return TwoDigits(Clock16(clock) / 256, Clock16(clock) % 256);
}

QString EndClockText(int clock)
{
    const int hour = Clock16(clock) / 256;
    const int minute = Clock16(clock) % 256;
    return hour >= kNextDayHour ? QLatin1Char('T') + TwoDigits(hour - kNextDayHour, minute) : TwoDigits(hour, minute);
}

// Works on integers alone: 15 gives "1.5" and 20 gives "2.0".
QString TenthsText(int tenths)
{
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString DateText(const QDateTime& time)
{
    return time.isValid() ? time.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DateTimeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// The order of the appends is the column order, so a branch that shows nothing still has to push
// as many cells as its counterpart.
QStringList DutyCells(const DutyRow& r, int cardFormat)
{
    QStringList cells = EmployeeCellTexts(r.employee, cardFormat, true);
    cells << DateText(r.causeDate);
    cells << (r.regularType ? LangText(1, kRuleTexts, unsigned(*r.regularType + 10)) : QString());
    const int leave = r.leaveType.value_or(0);
    // Kinds 1 to 5 map to texts 70 to 74; NULL, 0 and other values leave the cell empty.
    cells << (leave >= 1 && leave <= 5 ? DutyText(unsigned(69 + leave)) : QString());
    cells << (r.onDuty && Clock16(*r.onDuty) != kMissingPunch ? ClockText(*r.onDuty) : QString());
    // With rule type 0 the off-duty field holds a plain number, not a packed clock: 480 must print
    // as "480", while EndClockText would make "01:224" of it. A NULL rule type counts as 1 here
    // and takes the clock form.
    if (!r.offDuty || Clock16(*r.offDuty) == kMissingPunch)
        cells << QString();
    else if (r.regularType.value_or(1) == 0)
        cells << Number(*r.offDuty);
    else
        cells << EndClockText(*r.offDuty);
    cells << PunchText(r.factOnDuty, false) << PunchText(r.factOffDuty, true);
    cells << NonZero(r.factTimes);
    const int late = r.lateType.value_or(0);
    cells << (late == 1 ? DutyText(42) : late == 2 ? DutyText(50) : QString());
    // The number depends on the late type and not on its own value, so a late row with 0 or NULL
    // shows "0".
    cells << (late == 1 || late == 2 ? Number(r.lateTimes.value_or(0)) : QString());
    const int early = r.leaveEarType.value_or(0);
    cells << (early == 1 ? DutyText(43) : early == 2 ? DutyText(51) : QString());
    cells << (early == 1 || early == 2 ? Number(r.leaveEarTimes.value_or(0)) : QString());
    cells << (r.absentTimes.value_or(0) > 0 ? Number(*r.absentTimes) : QString());
    const int ot = r.otType.value_or(0);
    // Text, minutes and rate are filled or left empty together, three cells either way.
    if (ot >= 1 && ot <= 4)
        cells << DutyText(unsigned(60 + ot)) << Number(r.otTimes.value_or(0)) << TenthsText(r.otRate.value_or(0));
    else
        cells << QString() << QString() << QString();
    return cells;
}

QStringList LeaveCells(const LeaveRow& r, int cardFormat)
{
    QStringList cells = EmployeeCellTexts(r.employee, cardFormat, false);
    cells << LangText(1, kLeaveTexts, unsigned(r.leaveType + 24));
    const bool wholeOrSetting = r.leaveType == 0 || r.leaveType == 2;
    // Kind 1 puts both clock times on the start date, so its end date is not read. Kind 0 shows
    // two plain dates, and kind 2 a start date with an empty end cell.
    cells << (wholeOrSetting ? DateText(r.start) : DayWithClock(r.start, r.timeStart));
    cells << (r.leaveType == 0 ? DateText(r.end) : r.leaveType == 1 ? DayWithClock(r.start, r.timeEnd) : QString());
    cells << (r.leaveType == 2 && r.arriveLimitFlag != 0 ? ClockText(r.arriveLimit) : QString());
    cells << (r.leaveType == 2 && r.workTimesFlag != 0 ? Number(r.workTimes) : QString());
    cells << r.subscriber << r.memo;
    return cells;
}

QStringList OtNoteCells(const OtNoteRow& r, int cardFormat)
{
    QStringList cells = EmployeeCellTexts(r.employee, cardFormat, false);
    cells << DateTimeText(r.start) << DateTimeText(r.end) << Number(r.minutes) << TenthsText(r.rate) << r.subscriber
          << r.memo;
    return cells;
}

QStringList SignCells(const SignRow& r, int cardFormat, int ruleMode)
{
    QStringList cells = EmployeeCellTexts(r.employee, cardFormat, false);
    cells << DateTimeText(r.time);
    // Only the low byte of the ordinal picks the text, so higher bits have no effect: 0x102 gives
    // text 10.
    cells << (ruleMode != 0 ? LangText(0, 0, unsigned((r.ordinal & 0xFF) + 8)) : QString());
    cells << r.subscriber << r.memo;
    return cells;
}

QStringList WorkTotalsCells(const WorkTotals& r, int cardFormat)
{
    QStringList cells = EmployeeCellTexts(r.employee, cardFormat, true);
    // Rounded to the nearest whole minute, halves to the even one (the default rounding mode).
    const qint64 weighted = qint64(std::nearbyint(r.otTime2));
    // The second figure is the time without overtime and depends on factTime alone: 480 minutes
    // that are all overtime show "0", not an empty cell. The weighted sum is tested after
    // rounding, so 0.4 leaves its cell empty.
    cells << NonZero(r.factTime) << (r.factTime != 0 ? Number(r.factTime - r.otTime) : QString())
          << NonZero(r.otTime) << NonZero(weighted) << NonZero(r.late) << NonZero(r.lateTime) << NonZero(r.late2)
          << NonZero(r.lateTime2) << NonZero(r.early) << NonZero(r.earlyTime) << NonZero(r.early2)
          << NonZero(r.earlyTime2) << NonZero(r.absent) << NonZero(r.absentTime) << NonZero(r.lost);
    return cells;
}

} // namespace at_report
