#pragma once

// The cells of the attendance reports, from the values of one result row: stored codes become
// their texts, packed clock times and tenths become readable, and the cells the reports leave
// blank stay empty. A missing value (NULL in the database) gives an empty cell. No database, no
// widgets; the texts come from the language tables.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace at_report {

using Value = std::optional<int>;

// Language sections of the reports.
inline constexpr unsigned kDutyTexts = 0xD001000Fu;
inline constexpr unsigned kRuleTexts = 0xD0010001u;
inline constexpr unsigned kLeaveTexts = 0xD0010007u;
inline constexpr unsigned kOvertimeTexts = 0xD0010008u;
inline constexpr unsigned kSignTexts = 0xD0010009u;
inline constexpr unsigned kWorkTexts = 0xD0010011u;
inline constexpr unsigned kOtNoteTitleTexts = 0xD0010013u;
inline constexpr unsigned kLeaveTitleTexts = 0xD0010014u;
inline constexpr unsigned kSignTitleTexts = 0xD0010015u;

// The employee part of every row: code, name and the card (none without a card row).
struct EmployeeCells {
    QString department;
    QString code;
    QString name;
    std::optional<quint64> card;
};

// The card as shown: the whole number with card format 0, else facility code and number.
QString CardText(const std::optional<quint64>& card, int cardFormat);
// A clock time (hour x 256 + minute) as "hh:mm"; hours of the next day stay 24 and more.
QString ClockText(int clock);
// An end time: hours of the next day as "Thh:mm" with the hour less 24.
QString EndClockText(int clock);
// Tenths as "w.t".
QString TenthsText(int tenths);
QString DateText(const QDateTime& time);
QString DateTimeText(const QDateTime& time);

// One AttResult row of the daily-result report.
struct DutyRow {
    EmployeeCells employee;
    QDateTime causeDate;
    Value regularType, leaveType, onDuty, offDuty, factOnDuty, factOffDuty, factTimes, lateType, lateTimes,
        leaveEarType, leaveEarTimes, absentTimes, otType, otTimes, otRate;
};
// Columns 1..20 of the daily-result report.
QStringList DutyCells(const DutyRow& row, int cardFormat);

struct LeaveRow {
    EmployeeCells employee;
    int leaveType = 0;
    QDateTime start, end;
    int timeStart = 0, timeEnd = 0;
    int arriveLimitFlag = 0, arriveLimit = 0;
    int workTimesFlag = 0, workTimes = 0;
    QString subscriber, memo;
};
QStringList LeaveCells(const LeaveRow& row, int cardFormat);

struct OtNoteRow {
    EmployeeCells employee;
    QDateTime start, end;
    int minutes = 0;
    int rate = 0;
    QString subscriber, memo;
};
QStringList OtNoteCells(const OtNoteRow& row, int cardFormat);

struct SignRow {
    EmployeeCells employee;
    QDateTime time;
    int ordinal = 0;
    QString subscriber, memo;
};
// The role column is filled only when the global rule's mode is not 0.
QStringList SignCells(const SignRow& row, int cardFormat, int ruleMode);

// The sums of one employee in the work-result totals; otTime2 is the rate-weighted overtime.
struct WorkTotals {
    EmployeeCells employee;
    qint64 factTime = 0, otTime = 0;
    double otTime2 = 0;
    qint64 late = 0, lateTime = 0, late2 = 0, lateTime2 = 0;
    qint64 early = 0, earlyTime = 0, early2 = 0, earlyTime2 = 0;
    qint64 absent = 0, absentTime = 0, lost = 0;
};
// Columns 1..19; a sum of 0 leaves its cell empty, the weighted overtime is rounded half to even.
QStringList WorkTotalsCells(const WorkTotals& row, int cardFormat);

} // namespace at_report
