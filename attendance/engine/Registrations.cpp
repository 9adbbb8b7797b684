/*
 * Decides whether two leaves collide, first by calendar day and, for two part-day leaves, by clock
 * time. EmployeeID and LeaveID are not looked at, so choosing the stored leaves to compare is up
 * to the caller.
 */
#include "attendance/engine/Registrations.h"

namespace {

bool OnDays(const QDate& day, const QDate& first, const QDate& last)
{
    return day >= first && day <= last;
}

} // namespace

bool LeaveClashes(const CLeave1& stored, const CLeave1& candidate)
{
    const QDate start = candidate.LDateStart.date();
    const QDate end = candidate.LDateEnd.date();
    const QDate storedStart = stored.LDateStart.date();
    const QDate storedEnd = stored.LDateEnd.date();
    const bool storedWhole = stored.LeaveType == LeaveKind::WholeDays;
    switch (candidate.LeaveType) {
    case LeaveKind::WholeDays:
        // Stored days 3 to 5 clash with candidate days 5 to 8, since 3 <= 8 and 5 >= 5.
        return storedWhole ? storedStart <= end && storedEnd >= start : OnDays(storedStart, start, end);
    case LeaveKind::PartOfDay:
        if (storedWhole)
            return OnDays(start, storedStart, storedEnd);
        if (storedStart != start)
            return false;
        if (stored.LeaveType == LeaveKind::PartOfDay)
            return stored.TimeStart <= candidate.TimeEnd && stored.TimeEnd >= candidate.TimeStart;
        return stored.LeaveType == LeaveKind::DaySettings;
    default:
        return storedWhole ? OnDays(start, storedStart, storedEnd) : storedStart == start;
    }
}
