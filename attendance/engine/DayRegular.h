#pragma once

#include "attendance/engine/AtTime.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// A day rule: up to four on-duty/off-duty segments (segment rule) or a required working time with a
// latest arrival (free rule), with its punch window and overtime switches. Times are clock times.
struct CDayRegular {
    static constexpr int kMaxSegments = 4;

    uint32_t ChangeMask = 0;    // set by the editor: bit 0 the name was edited
    uint32_t ChangeMask2 = 0;
    uint32_t CheckMask = 0;     // update: on entry bit 0 checks the segments, bit 1 the window; on return the error bits
    int RegularID = -1;         // 1..32767
    QString RegularName;
    uint8_t RegularType = 1;    // 1 segment rule, 0 free rule
    ClockTime ValidRecLeft = 0;                 // punch window, from midnight of the counted day
    ClockTime ValidRecRight = MakeClock(47, 59);
    int ArriveLimitFlag = 0;                    // free rule: check the latest arrival
    ClockTime ArriveLimit = MakeClock(10, 0);
    int WorkTimeFlag = 0;                       // free rule: check the required working minutes
    uint16_t WorkTime = 480;
    int CountOTFlag = 0;                        // the rule allows overtime
    int ShiftOTFlag = 0;                        // overtime within a segment
    uint16_t ShiftOTLimit = 30;                 // its smallest amount, minutes
    int LateFlag = 1;                           // stored only
    int LeaveEarlyFlag = 1;                     // stored only
    uint8_t ShiftCount = 2;                     // segments used
    ClockTime OnDuty[kMaxSegments] = {MakeClock(9, 0), MakeClock(14, 0), MakeClock(20, 0), MakeClock(23, 0)};
    ClockTime OffDuty[kMaxSegments] = {MakeClock(12, 0), MakeClock(18, 0), MakeClock(22, 0), MakeClock(25, 0)};

    // Segments in use: ShiftCount, at least one and at most four.
    int SegmentsUsed() const;
};

// Bits of a day rule's error mask (with -3502).
namespace DayRegularError {
constexpr uint32_t NameEmpty = 0x1;
constexpr uint32_t NameUsed = 0x2;
constexpr uint32_t SegmentOrder = 0x4000;     // segments not strictly increasing
constexpr uint32_t WindowTooSmall = 0x10000;  // the punch window does not hold the segments
} // namespace DayRegularError

// Bits of the check mask an update asks for.
namespace DayRegularCheck {
constexpr uint32_t Segments = 0x1;
constexpr uint32_t Window = 0x2;
} // namespace DayRegularCheck

// SegmentOrder unless every on-duty lies before its off-duty and every off-duty before the next on-duty.
uint32_t CheckSegmentOrder(const CDayRegular& rule);
// WindowTooSmall when ValidRecLeft lies after OnDuty1 or ValidRecRight before the last used OffDuty.
uint32_t CheckPunchWindow(const CDayRegular& rule);
// The checks of an update that need no database: takes the check bits from CheckMask, leaves the
// error bits there and returns them (0: go on to the name check).
uint32_t CheckDayRegularUpdate(CDayRegular& rule);

// An attendance holiday: the days HolidayStart..HolidayEnd, both included.
struct CHoliday {
    int HolidayID = -1;
    QDateTime HolidayStart = QDateTime::currentDateTime();
    QDateTime HolidayEnd = HolidayStart;
    QString HolidayName;
    QString Memo;
    int ErrorMask = 0;
};

namespace HolidayError {
constexpr int NameEmpty = 0x1;
constexpr int NameUsed = 0x2;
constexpr int Overlap = 0x8000;
} // namespace HolidayError

// Two day ranges share at least one day (an enclosing range included).
constexpr bool DayRangesOverlap(const QDate& start1, const QDate& end1, const QDate& start2, const QDate& end2)
{
    return start1 <= end2 && end1 >= start2;
}
