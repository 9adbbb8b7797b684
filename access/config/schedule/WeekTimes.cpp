/*
 * Converts the 42 times to and from 21 packed table columns and decides when an edited time
 * carries its partner along.
 */
#include "access/config/schedule/WeekTimes.h"

#include "access/config/schedule/PackedPairs.h"

#include <algorithm>

WeekTimes::WeekTimes(const quint16 (&times)[kWeekTimes])
{
    std::copy(std::begin(times), std::end(times), m_times.begin());
}

std::array<quint32, WeekTimes::kColumns> WeekTimes::Columns() const
{
    return PackPairs(m_times);
}

WeekTimes WeekTimes::FromColumns(const std::array<quint32, kColumns>& columns)
{
    WeekTimes times;
    times.m_times = UnpackPairs<kWeekTimes>(columns);
    return times;
}

QString WeekTimes::ColumnName(int column)
{
    // Column 4 gives day 4 / 3 = 1 and segment 4 % 3 + 1 = 2: W1Seg2.
    return QStringLiteral("W%1Seg%2").arg(column / kSegmentsPerDay).arg(column % kSegmentsPerDay + 1);
}

bool WeekTimes::PartnerTakesEdit(int column, quint16 edited, quint16 partner, bool partnerMixed)
{
    if (partnerMixed)
        return true;
    // Stored values do not sort by time: 01:00 is 1 but 00:10 is 2560.
    const auto minutes = [](quint16 v) { return Hour(v) * 60 + Minute(v); };
    const bool start = column % 2 == 1;
    return start ? minutes(edited) > minutes(partner) : minutes(partner) > minutes(edited);
}
