#pragma once

#include "attendance/engine/AtTime.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// Leave kinds.
namespace LeaveKind {
constexpr uint8_t WholeDays = 0;    // the days LDateStart..LDateEnd
constexpr uint8_t PartOfDay = 1;    // TimeStart..TimeEnd on the day LDateStart
constexpr uint8_t DaySettings = 2;  // the day LDateStart with its own arrival limit and working time
} // namespace LeaveKind

struct CLeave1 {
    int LeaveID = -1;
    int EmployeeID = -1;
    QString EmployeeName;  // filled by the lists
    QString Code;
    uint8_t LeaveType = LeaveKind::WholeDays;
    QDateTime LDateStart = QDateTime(QDate::currentDate(), QTime(0, 0));
    QDateTime LDateEnd = LDateStart;
    ClockTime TimeStart = 0;
    ClockTime TimeEnd = 0;
    int ArriveLimitFlag = 0;
    ClockTime ArriveLimit = MakeClock(10, 0);
    int WorkTimesFlag = 0;
    uint16_t WorkTimes = 480;
    QString Subscriber;
    QString Memo;
    uint8_t Flag = 0;  // not read by the service
};

// A registered overtime: whole minutes from ODateStart to ODateEnd.
struct COvertime {
    int EmployeeID = -1;
    QString EmployeeName;
    QString Code;
    QDateTime ODateStart = QDateTime(QDate::currentDate(), QTime(0, 0));
    QDateTime ODateEnd = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    int OMinutes = int(ODateStart.secsTo(ODateEnd) / 60);
    uint8_t OTRate = 20;  // tenths
    QString Subscriber;
    QString Memo;
};

// A manual sign: a punch entered by hand, stored to the minute.
struct CSourceSign {
    int EmployeeID = -1;
    QString EmployeeName;
    QString Code;
    QDateTime AriseTime = QDateTime(QDate::currentDate(), QTime(0, 0));
    uint8_t Ordinal = 0;  // reader role: 0 in, 1 out, 2
    QString Subscriber;
    QString Memo;
};

// Whether a leave about to be stored clashes with a stored leave of the same employee: a whole-day
// leave with any leave on one of its days; a part-day leave with a whole-day leave over its day, a
// part-day leave on its day whose times overlap (ends included), or a day-settings leave on its day;
// any other kind with a whole-day leave over its day or any other leave on its day. Days compare by date.
bool LeaveClashes(const CLeave1& stored, const CLeave1& candidate);
