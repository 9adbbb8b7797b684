/*
 * Fits dates to the range a controller holds. ValidityFor keeps a date that passes the year test,
 * cut to the hour, and replaces others with an end of the range.
 */
#include "access/service/ControllerDates.h"

#include "protocol/include/Pellogen.h"

namespace controller_dates {

namespace {
QDateTime ToHour(const QDateTime& date)
{
    return QDateTime(date.date(), QTime(date.time().hour(), 0));
}
} // namespace

QDateTime FirstValidity()
{
    return QDateTime(QDate(PELLOGEN_FIRST_YEAR, 1, 1), QTime(0, 0));
}

QDateTime LastValidity()
{
    return QDateTime(QDate(PELLOGEN_LAST_YEAR, 12, 31), QTime(23, 0));
}

bool HoldsValidity(const QDateTime& validity)
{
    return validity.isValid() && HoldsYear(validity.date().year());
}

QDateTime ValidityFor(const QDateTime& validity)
{
    if (HoldsValidity(validity))
        return ToHour(validity);
    // 2105 gives the last validity; 1998 and an invalid date give the first.
    return validity.isValid() && validity.date().year() > PELLOGEN_LAST_YEAR ? LastValidity() : FirstValidity();
}

bool HoldsYear(int year)
{
    return year >= PELLOGEN_FIRST_YEAR && year <= PELLOGEN_LAST_YEAR;
}

} // namespace controller_dates
