// The rules of the leave, overtime and manual-sign dialogs and the texts of their list rows:
// types by mode, date and time coupling, the changed mask, the type-2 refusal, overtime minutes,
// span and rate, the sign role, and the records read back from a row.
#include "attendance/ui/records/RecordForms.h"
#include "attendance/ui/records/RecordRows.h"

#include <gtest/gtest.h>

using namespace at_records;

namespace {

QDateTime DateTimeAt(int y, int m, int d, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute, second));
}

CLeave1 Leave(uint8_t type, QDate start, QDate end)
{
    CLeave1 leave;
    leave.LeaveType = type;
    leave.LDateStart = QDateTime(start, QTime(0, 0));
    leave.LDateEnd = QDateTime(end, QTime(0, 0));
    return leave;
}

TEST(LeaveForm, TypesAndShownPropertiesFollowTheModeAndType)
{
    // The mode is told apart as zero or not: mode 0 offers two types and plain clock times, while
    // type 2 comes with mode 1 and clocks past midnight with mode 2.
    EXPECT_EQ(LeaveForm(CLeave1(), false, 0).TypeOptions(), (QVector<int>{0, 1}));
    EXPECT_EQ(LeaveForm(CLeave1(), false, 1).TypeOptions(), (QVector<int>{0, 1, 2}));
    EXPECT_FALSE(LeaveForm(CLeave1(), false, 0).Hours48());
    EXPECT_TRUE(LeaveForm(CLeave1(), false, 2).Hours48());

    // property -> shown for types 0, 1, 2
    const std::pair<int, std::array<bool, 3>> shown[] = {
        {LeaveForm::DateStart, {true, true, true}},    {LeaveForm::DateEnd, {true, false, false}},
        {LeaveForm::TimeStart, {false, true, false}},  {LeaveForm::TimeEnd, {false, true, false}},
        {LeaveForm::ArriveFlag, {false, false, true}}, {LeaveForm::ArriveLimit, {false, false, true}},
        {LeaveForm::WorkFlag, {false, false, true}},   {LeaveForm::WorkTimes, {false, false, true}},
        {LeaveForm::Memo, {true, true, true}},
    };
    for (const auto& [property, types] : shown) {
        for (int type = 0; type < 3; ++type)
            EXPECT_EQ(LeaveForm::ShownFor(property, type), types[type]) << property << " type " << type;
    }

    LeaveForm form(CLeave1(), false, 1);
    // The code cannot be edited here. Each flag opens just its own row: the arrival flag enables
    // the arrival limit and leaves the work minutes disabled.
    EXPECT_FALSE(form.Enabled(LeaveForm::Code));
    EXPECT_FALSE(form.Enabled(LeaveForm::ArriveLimit));
    form.SetArriveFlag(true);
    EXPECT_TRUE(form.Enabled(LeaveForm::ArriveLimit));
    EXPECT_FALSE(form.Enabled(LeaveForm::WorkTimes));
    // The upper limit is applied even while the work minutes are disabled, so 2000 does not reach
    // the record.
    form.SetWorkTimes(2000);
    EXPECT_EQ(form.Record().WorkTimes, kWorkMinutesMax);
}

TEST(LeaveForm, DatesAndTimesMoveTogether)
{
    // moved names the property the form changed by itself, or is -1 when the other date stayed. A
    // caller needs it to know which other row to write again.
    struct Case {
        const char* name;
        bool setEnd;
        QDate start, end, value;
        int moved;
        QDate wantStart, wantEnd;
    };
    // The limit is 365 days between the dates. 2024-01-10 to 2025-01-09 is exactly that, since
    // February 2024 has 29 days, and moves nothing. 2025-03-01 is 416 days away, so the date not
    // being edited moves to 365 days from the edited one.
    const Case cases[] = {
        {"an end beyond 365 days pulls the start", true, {2024, 1, 10}, {2024, 1, 10}, {2025, 3, 1},
         LeaveForm::DateStart, {2024, 3, 1}, {2025, 3, 1}},
        {"an end before the start pulls the start", true, {2024, 5, 10}, {2024, 5, 12}, {2024, 5, 1},
         LeaveForm::DateStart, {2024, 5, 1}, {2024, 5, 1}},
        {"an end within the span moves nothing", true, {2024, 1, 10}, {2024, 1, 10}, {2025, 1, 9}, -1,
         {2024, 1, 10}, {2025, 1, 9}},
        {"a start after the end pulls the end", false, {2024, 1, 10}, {2024, 1, 12}, {2024, 2, 1},
         LeaveForm::DateEnd, {2024, 2, 1}, {2024, 2, 1}},
        {"a start more than 365 days back pulls the end", false, {2025, 3, 1}, {2025, 3, 1}, {2024, 1, 10},
         LeaveForm::DateEnd, {2024, 1, 10}, {2025, 1, 9}},
    };
    for (const Case& c : cases) {
        LeaveForm form(Leave(0, c.start, c.end), true, 0);
        const int moved = c.setEnd ? form.SetEndDate(c.value) : form.SetStartDate(c.value);
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(form.Record().LDateStart.date(), c.wantStart) << c.name;
        EXPECT_EQ(form.Record().LDateEnd.date(), c.wantEnd) << c.name;
    }

    LeaveForm part(Leave(1, {2024, 1, 10}, {2024, 1, 10}), true, 1);
    part.SetStartTime(MakeClock(14, 0));   // the end follows
    EXPECT_EQ(part.Record().TimeEnd, MakeClock(14, 0));
    // The edited time wins: 12:00 is before the start at 14:00, so the start moves to 12:00.
    EXPECT_EQ(part.SetEndTime(MakeClock(12, 0)), LeaveForm::TimeStart);
    EXPECT_EQ(part.Record().TimeStart, MakeClock(12, 0));
    // Clock hours go on past 23 instead of wrapping, so 26:30 means 02:30 of the next day and
    // still counts as later than the start at 12:00.
    EXPECT_EQ(part.SetEndTime(MakeClock(26, 30)), -1);   // past midnight in extended mode
    EXPECT_EQ(ClockText(part.Record().TimeEnd), "26:30");
}

TEST(LeaveForm, MaskCountsShownChangesAndOkFollowsIt)
{
    CLeave1 stored = Leave(0, {2024, 1, 10}, {2024, 1, 12});
    stored.Memo = "flu";
    LeaveForm edit(stored, true, 1);
    // The mask compares with the record handed to the constructor and has one bit for each changed
    // property. In edit mode OnOk reports Unchanged when no bit is set.
    EXPECT_EQ(edit.Mask(), 0u);
    EXPECT_EQ(edit.OnOk(), OkOutcome::Unchanged);
    edit.SetMemo("cold");
    EXPECT_EQ(edit.Mask(), 1u << LeaveForm::Memo);
    edit.SetMemo("flu");   // back to the stored value
    EXPECT_EQ(edit.Mask(), 0u);
    // The end follows the start to 09:00 here. That is why TimeEnd is in the mask once type 1
    // shows the times, although SetEndTime was not called.
    edit.SetStartTime(MakeClock(9, 0));   // a hidden property of type 0 counts for nothing
    EXPECT_EQ(edit.Mask(), 0u);
    edit.SetType(1);   // now the times are shown and changed
    EXPECT_EQ(edit.Mask(), (1u << LeaveForm::Type) | (1u << LeaveForm::TimeStart) | (1u << LeaveForm::TimeEnd));

    LeaveForm add(CLeave1(), false, 1);
    // In add mode a shown property counts as set even though nothing has been edited.
    EXPECT_EQ(add.Mask() & (1u << LeaveForm::DateEnd), 1u << LeaveForm::DateEnd);
    EXPECT_EQ(add.Mask() & 3u, 0u);   // code and name never count

    // Type 2 needs one of its flags.
    add.SetType(2);
    EXPECT_EQ(add.OnOk(), OkOutcome::Refused);
    add.SetWorkFlag(true);
    EXPECT_EQ(add.OnOk(), OkOutcome::Confirm);
}

TEST(OvertimeForm, MinutesSpanAndRate)
{
    EXPECT_EQ(OvertimeForm(COvertime(), false).Record().OMinutes, 1440);
    EXPECT_EQ(RateText(COvertime().OTRate), "2.0");

    struct Case {
        const char* name;
        bool setEnd;
        QDateTime value;
        QDateTime wantStart, wantEnd;
        // The first and the last minute both count, so 08:00 to 17:59 is 599 + 1 = 600, and an
        // equal start and end give 1.
        int minutes;
    };
    const QDateTime start = DateTimeAt(2024, 6, 3, 8, 0);
    const Case cases[] = {
        {"a working day", true, DateTimeAt(2024, 6, 3, 17, 59), start, DateTimeAt(2024, 6, 3, 17, 59), 600},
        {"an end a day and more later is pulled back", true, DateTimeAt(2024, 6, 4, 23, 59), start, DateTimeAt(2024, 6, 4, 7, 59), 1440},
        {"an end before the start pulls the start", true, DateTimeAt(2024, 6, 3, 7, 0), DateTimeAt(2024, 6, 3, 7, 0),
         DateTimeAt(2024, 6, 3, 7, 0), 1},
        {"a start after the end pulls the end", false, DateTimeAt(2024, 6, 3, 20, 0), DateTimeAt(2024, 6, 3, 20, 0),
         DateTimeAt(2024, 6, 3, 20, 0), 1},
    };
    // Each case starts again from 08:00 to 09:00, so an end of 07:00 lies before the start and a
    // start of 20:00 lies after the end.
    for (const Case& c : cases) {
        COvertime overtime;
        overtime.ODateStart = start;
        overtime.ODateEnd = DateTimeAt(2024, 6, 3, 9, 0);
        OvertimeForm form(overtime, true);
        c.setEnd ? form.SetEnd(c.value) : form.SetStart(c.value);
        EXPECT_EQ(form.Record().ODateStart, c.wantStart) << c.name;
        EXPECT_EQ(form.Record().ODateEnd, c.wantEnd) << c.name;
        EXPECT_EQ(form.Record().OMinutes, c.minutes) << c.name;
    }

    // A row showing 2.3 opens as 2.3 and is stored again as 23 tenths when only the memo changes.
    const QStringList row{"E1", "Ann", "2024-06-03 08:00", "2024-06-03 17:59", "600", "2.3", "Bo", ""};
    COvertime read = OvertimeFromRow(row, 7);
    EXPECT_EQ(read.OTRate, 23);
    EXPECT_EQ(RateDigits(read.OTRate), "23");
    // The row shows no seconds, so the end read from it gets second 59, the last of the minute
    // shown.
    EXPECT_EQ(read.ODateEnd, DateTimeAt(2024, 6, 3, 17, 59, 59));
    OvertimeForm form(read, true);
    form.SetMemo("paid");
    // The form compares with the record as it was read from the row, so what the row leaves out
    // does not turn up as a change.
    EXPECT_EQ(form.Mask(), 1u << OvertimeForm::Memo);
    EXPECT_EQ(form.Record().OTRate, 23);
    EXPECT_EQ(form.Record().OMinutes, 600);
    EXPECT_EQ(OvertimeRow(form.Record()), (QStringList{"E1", "Ann", "2024-06-03 08:00", "2024-06-03 17:59", "600",
                                                       "2.3", "Bo", "paid"}));
    EXPECT_EQ(RateFromText("_._"), 0);
    // A row with missing columns and an unreadable date still gives a record, with an invalid
    // start that a caller can test for.
    EXPECT_FALSE(OvertimeFromRow({"E1", "Ann", "not a date"}, 7).ODateStart.isValid());

    // A row's rate is read as the tenths it shows, also where it has more than two digits, and
    // comes back as it was when only the memo changes.
    struct RateCase {
        const char* shown;
        int tenths;
    };
    // A rate is kept as a whole number of tenths, so 12.0 is 120. An empty cell reads as 0, and
    // for that case the way back into a row is not compared.
    const RateCase rates[] = {{"0.5", 5}, {"2.3", 23}, {"9.9", 99}, {"12.0", 120}, {"25.5", 255}, {"", 0}};
    for (const RateCase& c : rates) {
        QStringList shownRow = row;
        shownRow[5] = QString::fromLatin1(c.shown);
        const COvertime fromRow = OvertimeFromRow(shownRow, 7);
        EXPECT_EQ(fromRow.OTRate, c.tenths) << c.shown;
        OvertimeForm memoOnly(fromRow, true);
        memoOnly.SetMemo("paid");
        if (c.tenths > 0)
            EXPECT_EQ(OvertimeRow(memoOnly.Record()).value(5), QString::fromLatin1(c.shown)) << c.shown;
    }
}

TEST(SourceSignForm, RoleOnlyInExtendedMode)
{
    SourceSignForm basic(CSourceSign(), true, 0);
    EXPECT_FALSE(basic.RoleShown());
    // Basic mode does not show the role, so changing it sets no bit, just as with the hidden
    // properties of a leave.
    basic.SetOrdinal(1);
    EXPECT_EQ(basic.Mask(), 0u);

    CSourceSign sign;
    sign.AriseTime = DateTimeAt(2024, 6, 3, 23, 59);
    sign.Ordinal = 1;
    EXPECT_EQ(SourceSignRow(sign, 0, "Sign out").at(3), "");
    const QStringList row = SourceSignRow(sign, 1, "Sign out");
    EXPECT_EQ(row.at(2), "2024-06-03 23:59");
    // The cell is compared with the sign-out text, ignoring case. A cell that differs from the
    // text handed in, as with "Sign in" on the next line, gives role 0.
    EXPECT_EQ(SourceSignFromRow(row, 4, "SIGN OUT").Ordinal, 1);
    EXPECT_EQ(SourceSignFromRow(row, 4, "Sign in").Ordinal, 0);

    SourceSignForm extended(SourceSignFromRow(row, 4, "sign out"), true, 1);
    EXPECT_EQ(extended.Mask(), 0u);
    extended.SetOrdinal(0);
    EXPECT_EQ(extended.Mask(), 1u << SourceSignForm::Role);
}

// The role Update reads back from a sign's row: the role text shown (extended mode), or, where the
// row shows none (basic mode), the role the row was listed with.
TEST(RecordRows, SignRoleReadBackFromItsRow)
{
    // An empty cell hands back the stored role, 2 included. A filled cell wins over the stored
    // role: "SIGN OUT" over a stored 0 gives 1, and "Sign in" over a stored 1 gives 0.
    struct Case {
        const char* shown;
        uint8_t stored;
        int role;
    } const cases[] = {
        {"", 1, 1}, {"", 0, 0}, {"", 2, 2}, {"SIGN OUT", 0, 1}, {"Sign out", 1, 1}, {"Sign in", 1, 0},
    };
    for (const Case& c : cases) {
        CSourceSign stored;
        stored.EmployeeID = 7;
        stored.Ordinal = c.stored;
        const QStringList row{"E7", "Ann", "2024-06-03 08:00", QString::fromLatin1(c.shown), "", ""};
        // SourceSignRowData puts the employee number and the role into one value, so both can be
        // read back even when the cells do not show them.
        const CSourceSign read = SourceSignFromRow(row, SourceSignRowData(stored), "sign out");
        EXPECT_EQ(read.Ordinal, c.role) << c.shown << " stored " << int(c.stored);
        EXPECT_EQ(read.EmployeeID, 7);
    }
}

TEST(RecordRows, LeaveColumnsByType)
{
    CLeave1 whole = Leave(0, {2024, 1, 10}, {2024, 1, 12});
    // Columns 2 to 6 are the type, the start, the end, the arrival limit and the work minutes.
    EXPECT_EQ(LeaveRow(whole, "Whole").mid(2, 5), (QStringList{"Whole", "2024-01-10", "2024-01-12", "", ""}));
    CLeave1 part = Leave(1, {2024, 1, 10}, {2024, 1, 10});
    part.TimeStart = MakeClock(22, 0);
    part.TimeEnd = MakeClock(25, 15);
    // A clock past midnight is printed as it stands, 25:15, and the date beside it is not moved to
    // the next day.
    EXPECT_EQ(LeaveRow(part, "Part").mid(3, 4), (QStringList{"2024-01-10 22:00", "2024-01-10 25:15", "", ""}));
    CLeave1 day = Leave(2, {2024, 1, 10}, {2024, 1, 10});
    // The defaults are 10:00 and 480 minutes, and each appears once its own flag is set. The end
    // column stays empty for type 2.
    day.ArriveLimitFlag = 1;
    EXPECT_EQ(LeaveRow(day, "Day").mid(3, 4), (QStringList{"2024-01-10", "", "10:00", ""}));
    day.WorkTimesFlag = 1;
    EXPECT_EQ(LeaveRow(day, "Day").at(6), "480");
}

} // namespace
