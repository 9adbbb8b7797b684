/*
 * Checks an edited day rule without touching the database. CheckDayRegularUpdate reads the wanted
 * checks from CheckMask, runs them over the segments in use and collects their error bits.
 */
#include "attendance/engine/DayRegular.h"

#include <algorithm>

int CDayRegular::SegmentsUsed() const
{
    return std::clamp(int(ShiftCount), 1, kMaxSegments);
}

uint32_t CheckSegmentOrder(const CDayRegular& rule)
{
    for (int i = 0; i < rule.SegmentsUsed(); ++i) {
        if (rule.OffDuty[i] <= rule.OnDuty[i])
            return DayRegularError::SegmentOrder;
        // Equality fails too: a segment ending at 12:00 and the next starting at 12:00 give
        // SegmentOrder.
        if (i > 0 && rule.OnDuty[i] <= rule.OffDuty[i - 1])
            return DayRegularError::SegmentOrder;
    }
    return 0;
}

uint32_t CheckPunchWindow(const CDayRegular& rule)
{
    if (rule.ValidRecLeft > rule.OnDuty[0] || rule.ValidRecRight < rule.OffDuty[rule.SegmentsUsed() - 1])
        return DayRegularError::WindowTooSmall;
    return 0;
}

uint32_t CheckDayRegularUpdate(CDayRegular& rule)
{
    const uint32_t checks = rule.CheckMask;
    uint32_t errors = 0;
    if ((rule.ChangeMask & 1) && rule.RegularName.isEmpty())
        errors |= DayRegularError::NameEmpty;
    if (checks & DayRegularCheck::Segments)
        errors |= CheckSegmentOrder(rule);
    if (checks & DayRegularCheck::Window)
        errors |= CheckPunchWindow(rule);
    // This overwrites the requested checks, so CheckMask must be set again before another call.
    rule.CheckMask = errors;
    return errors;
}
