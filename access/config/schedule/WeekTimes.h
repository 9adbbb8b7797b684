#pragma once

// A week schedule's 42 times as the page edits them: 7 days (Sunday first) by 3 segments, each a
// start and an end of minute * 256 + hour. The grid shows day d in row d and the times of its
// segments in columns 1..6; the table stores each segment in one 32-bit column, start in the low
// half. The segment order rule of editing them lives here, free of widgets.

#include "controller/ControllerData.h"

#include <QString>

#include <array>
#include <cstdint>

class WeekTimes {
public:
    static constexpr int kColumns = kWeekTimes / 2;    // W0Seg1 .. W6Seg3
    static constexpr int kGridColumns = 6;              // grid columns 1..6: start, end of each segment

    WeekTimes() = default;
    explicit WeekTimes(const quint16 (&times)[kWeekTimes]);

    // The value of a grid cell (day 0..6, column 1..6) and its index in the record.
    static int Index(int day, int column) { return 6 * day + column - 1; }
    quint16 At(int day, int column) const { return m_times[size_t(Index(day, column))]; }

    // The table's columns, in order, and their names.
    std::array<quint32, kColumns> Columns() const;
    static WeekTimes FromColumns(const std::array<quint32, kColumns>& columns);
    static QString ColumnName(int column);

    // A time of day as stored (hour in the low byte) and back.
    static quint16 Time(int hour, int minute) { return quint16(minute << 8 | hour); }
    static int Hour(quint16 value) { return value & 0xFF; }
    static int Minute(quint16 value) { return value >> 8; }

    // The other end of a cell's segment: the end for a start (odd column), the start for an end.
    static int PartnerColumn(int column) { return column % 2 == 1 ? column + 1 : column - 1; }
    // After an edit of `column` to `edited`: whether its partner takes the same time, because the
    // partner showed mixed values not yet changed, or because the start would follow the end.
    static bool PartnerTakesEdit(int column, quint16 edited, quint16 partner, bool partnerMixed);

private:
    std::array<quint16, kWeekTimes> m_times{};
};
