/*
 * Converts holiday dates between the 16-bit values of a record, the packed table columns and the
 * QDate values the page edits. Shown and Stored are inverse for real dates, while values that are
 * no date come back as kNoDate.
 */
#include "access/config/schedule/HolidayDates.h"

#include "access/config/schedule/PackedPairs.h"

#include <algorithm>

HolidayDates::HolidayDates(const quint16 (&dates)[kHolidayDates])
{
    std::copy(std::begin(dates), std::end(dates), m_dates.begin());
}

std::array<quint32, HolidayDates::kColumns> HolidayDates::Columns() const
{
    return PackPairs(m_dates);
}

HolidayDates HolidayDates::FromColumns(const std::array<quint32, kColumns>& columns)
{
    HolidayDates dates;
    dates.m_dates = UnpackPairs<kHolidayDates>(columns);
    return dates;
}

// The low byte is the month and the high byte the day: 0x1D02 gives 29 February.
QDate HolidayDates::Shown(quint16 value)
{
    // QDate refuses month 0, day 0 and days past the month's end.
    return QDate(kShownYear, value & 0xFF, value >> 8);
}

quint16 HolidayDates::Stored(const QDate& date)
{
    return date.isValid() ? quint16(date.day() << 8 | date.month()) : kNoDate;
}

// The year is not compared. With several matches the lowest index is returned.
int HolidayDates::SameDateAs(const std::array<QDate, kHolidayDates>& dates, int index)
{
    const QDate& date = dates[size_t(index)];
    if (!date.isValid())
        return -1;
    for (int i = 0; i < kHolidayDates; ++i)
        if (i != index && dates[size_t(i)].isValid() && dates[size_t(i)].month() == date.month()
            && dates[size_t(i)].day() == date.day())
            return i;
    return -1;
}
