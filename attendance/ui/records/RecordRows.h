#pragma once

// The texts of the record lists' rows, and the overtime and sign records read back from a row.

#include "attendance/engine/Registrations.h"

#include <QStringList>

namespace at_records {

// "yyyy-MM-dd" and "yyyy-MM-dd hh:mm" (the time part may pass 24:00).
QString DayText(const QDateTime& date);
QString DayTimeText(const QDate& day, uint16_t time);
QString MinuteText(const QDateTime& time);

// Columns: code, name, type, start, end, arrival limit, work minutes, approver, memo.
QStringList LeaveRow(const CLeave1& leave, const QString& typeText);
// Columns: code, name, start, end, minutes, rate, approver, memo.
QStringList OvertimeRow(const COvertime& overtime);
// Columns: code, name, time, role (only in extended mode), approver, memo.
QStringList SourceSignRow(const CSourceSign& sign, int ruleMode, const QString& roleText);

// A start or end minute shown in a row, completed with the given seconds; invalid when it does not read.
QDateTime ReadRowTime(const QString& text, const QString& seconds);
// The records a row shows; the rate is read as the tenths it shows, the role is 1 when the text
// equals outText ignoring case.
COvertime OvertimeFromRow(const QStringList& row, int employeeId);
CSourceSign SourceSignFromRow(const QStringList& row, int employeeId, const QString& outText);

} // namespace at_records
