#pragma once

// A holiday schedule's 32 dates as the page edits them: each day * 256 + month, 0xFFFF for no
// date; the table stores two to a 32-bit column (Date1 .. Date16), the first in the low half.
// A date is shown in a leap year so that 29 February is a date like any other.

#include "controller/ControllerData.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

class HolidayDates {
public:
    static constexpr int kColumns = kHolidayDates / 2;
    static constexpr quint16 kNoDate = 0xFFFF;
    static constexpr int kShownYear = 2008;

    HolidayDates() = default;
    explicit HolidayDates(const quint16 (&dates)[kHolidayDates]);
    quint16 At(int index) const { return m_dates[size_t(index)]; }

    std::array<quint32, kColumns> Columns() const;
    static HolidayDates FromColumns(const std::array<quint32, kColumns>& columns);
    static QString ColumnName(int column) { return QStringLiteral("Date%1").arg(column + 1); }

    // The date a stored value shows in the shown year; invalid for no date or a pair that is no
    // date (month 0, 30 February, 0xFFFF).
    static QDate Shown(quint16 value);
    // The value a date stores: day * 256 + month; kNoDate for an invalid date.
    static quint16 Stored(const QDate& date);
    // Another date that holds the same month and day as date `index` (switched-off dates are
    // invalid and hold none); -1 when none does.
    static int SameDateAs(const std::array<QDate, kHolidayDates>& dates, int index);

private:
    std::array<quint16, kHolidayDates> m_dates{};
};
