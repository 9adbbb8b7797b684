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
// A sign row's item data: the employee in the low 32 bits and the stored role above them, so that
// a row that shows no role (basic mode) still knows it.
quint64 SourceSignRowData(const CSourceSign& sign);

// The records a row shows; the rate is read as the tenths it shows. A sign's role is 1 when its
// role text equals outText ignoring case; a row that shows no role keeps the one in its data.
COvertime OvertimeFromRow(const QStringList& row, int employeeId);
CSourceSign SourceSignFromRow(const QStringList& row, quint64 data, const QString& outText);

} // namespace at_records
