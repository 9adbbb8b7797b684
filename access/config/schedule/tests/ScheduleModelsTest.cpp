// The schedule models without widgets: times and dates against their table columns, the segment
// order rule, and dates shown in a leap year.
#include "access/config/schedule/HolidayDates.h"
#include "access/config/schedule/WeekTimes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Packs a time as it is stored, which keeps the tables below readable.
quint16 T(int hour, int minute) { return WeekTimes::Time(hour, minute); }

// Sets three times by day and column, checks where they land in the packed columns, and unpacks
// them to see that every cell comes back.
TEST(WeekTimesModel, CellsAndColumnsNameTheSameTimes)
{
    quint16 raw[kWeekTimes] = {};
    // Index 6 * 1 + 3 - 1 = 8, and the end below is 9; together they form pair 4, the column
    // checked first.
    raw[WeekTimes::Index(1, 3)] = T(10, 0);    // Monday, start of segment 2
    raw[WeekTimes::Index(1, 4)] = T(12, 30);   // its end
    raw[WeekTimes::Index(6, 6)] = T(23, 59);   // Saturday, end of segment 3
    const WeekTimes times(raw);
    const auto columns = times.Columns();

    EXPECT_EQ(WeekTimes::ColumnName(4), QStringLiteral("W1Seg2"));
    EXPECT_EQ(columns[4], quint32(T(12, 30)) << 16 | T(10, 0)) << "start in the low half";
    EXPECT_EQ(WeekTimes::ColumnName(20), QStringLiteral("W6Seg3"));
    // The start of this segment was left at 0, so only the high half is filled.
    EXPECT_EQ(columns[20], quint32(T(23, 59)) << 16);
    // Two of the 21 columns hold a time, which leaves 19 at zero.
    EXPECT_EQ(std::count(columns.begin(), columns.end(), 0u), 19);
    EXPECT_EQ(T(10, 30), 30 * 256 + 10) << "the hour in the low byte";

    const WeekTimes back = WeekTimes::FromColumns(columns);
    for (int d = 0; d < kWeekDays; ++d)
        for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
            EXPECT_EQ(back.At(d, c), times.At(d, c)) << d << "," << c;
}

// Each case names the edited column, odd for a start and even for an end. Comparing the stored
// values directly would fail here: 00:10 is 2560 and 01:00 is 1, yet the start is the earlier one.
// Equal times stay as they are.
TEST(WeekTimesModel, ASegmentNeverEndsBeforeItStarts)
{
    const struct {
        int column;
        quint16 edited, partner;
        bool mixed;
        bool takes;
        const char* what;
    } cases[] = {
        {3, T(10, 0), T(9, 0), false, true, "start 10:00 over end 09:00 moves the end"},
        {3, T(8, 0), T(9, 0), false, false, "start before the end"},
        {3, T(9, 0), T(9, 0), false, false, "equal ends: an unused segment"},
        {4, T(8, 59), T(9, 0), false, true, "end before the start moves the start"},
        {4, T(9, 1), T(9, 0), false, false, "end after the start"},
        {1, T(0, 10), T(1, 0), false, false, "minutes compare after hours"},
        {2, T(7, 0), T(6, 0), true, true, "a mixed partner takes the edited time"},
        {5, T(0, 0), T(23, 59), true, true, "even when in order"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeekTimes::PartnerTakesEdit(c.column, c.edited, c.partner, c.mixed), c.takes) << c.what;
        // Going to the partner twice must lead back to the same column.
        EXPECT_EQ(WeekTimes::PartnerColumn(WeekTimes::PartnerColumn(c.column)), c.column);
    }
    EXPECT_EQ(WeekTimes::PartnerColumn(3), 4);
    EXPECT_EQ(WeekTimes::PartnerColumn(6), 5);
}

// Checks the packing of two dates to a column, and which stored values are shown as a date at all.
TEST(HolidayDatesModel, DatesAgainstTheirColumnsAndTheLeapYear)
{
    quint16 raw[kHolidayDates];
    std::fill(std::begin(raw), std::end(raw), HolidayDates::kNoDate);
    raw[0] = HolidayDates::Stored(QDate(2008, 12, 25));
    raw[3] = HolidayDates::Stored(QDate(2008, 2, 29));
    const auto columns = HolidayDates(raw).Columns();
    EXPECT_EQ(HolidayDates::ColumnName(0), QStringLiteral("Date1"));
    EXPECT_EQ(columns[0], 0xFFFF0000u | (25 * 256 + 12)) << "the first date in the low half";
    // Dates 3 and 4 share this column: the unset one fills the low half with 0xFFFF, and 29
    // February sits in the high half.
    EXPECT_EQ(columns[1], quint32(29 * 256 + 2) << 16 | 0xFFFF);
    EXPECT_EQ(HolidayDates::FromColumns(columns).At(3), 29 * 256 + 2);

    const struct {
        quint16 stored;
        QDate shown;
    } cases[] = {
        {25 * 256 + 12, QDate(2008, 12, 25)},
        {29 * 256 + 2, QDate(2008, 2, 29)},
        {0xFFFF, QDate()},
        {0, QDate()},                   // month 0: off
        {30 * 256 + 2, QDate()},        // 30 February
        {1 * 256 + 13, QDate()},        // month 13
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HolidayDates::Shown(c.stored), c.shown) << c.stored;
        // Only real dates survive the way back. A 0 or a 30 February is shown as no date, which
        // would be stored as 0xFFFF and not as the value it came from.
        if (c.shown.isValid()) {
            EXPECT_EQ(HolidayDates::Stored(c.shown), c.stored);
        }
    }
    EXPECT_EQ(HolidayDates::Stored(QDate()), HolidayDates::kNoDate);
}

// SameDateAs gives the index of another entry with the same date, or -1. Entries not set here are
// invalid dates, which count as off and must not match one another.
TEST(HolidayDatesModel, ADateIsFoundTwiceOnlyAmongSwitchedOnDates)
{
    std::array<QDate, kHolidayDates> dates{};
    dates[1] = QDate(2008, 12, 25);
    dates[4] = QDate(2008, 12, 25);
    dates[7] = QDate(2008, 1, 1);
    EXPECT_EQ(HolidayDates::SameDateAs(dates, 4), 1);
    EXPECT_EQ(HolidayDates::SameDateAs(dates, 7), -1);
    EXPECT_EQ(HolidayDates::SameDateAs(dates, 9), -1) << "an off date holds none";
    dates[1] = QDate();
    EXPECT_EQ(HolidayDates::SameDateAs(dates, 4), -1) << "switching the first off allows it";
}

} // namespace
