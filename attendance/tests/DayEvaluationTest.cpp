/*
 * Checks how one employee's punches on one day turn into attendance result rows, for both the
 * basic and the extended count. Table cases give punches as short strings and the expected rows
 * through small builders; Check turns a case into a punch list, walks it through the duplicate
 * filter into the chosen count, and compares the collected rows with the expected ones in order.
 * The rule builders start from the default rule and change just what a case needs, so a changed
 * default in the engine shifts expectations here. A last test runs the duplicate filter alone.
 */
#include "attendance/engine/DayEvaluation.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest picks this printer by the argument's type when a comparison of rows fails, so it
// stands outside the anonymous namespace below.
void PrintTo(const AttResultRow& r, std::ostream* out)
{
    // An unset field prints as "-", which keeps it apart from a stored 0 and from the codes -1 and
    // -3 that some rows carry.
    auto v = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("-"); };
    *out << "{type " << v(r.RegularType) << " duty " << v(r.OnDuty) << "/" << v(r.OffDuty) << " fact " << v(r.FactOnDuty)
         << "/" << v(r.FactOffDuty) << " worked " << v(r.FactTimes) << " late " << v(r.LateType) << ":" << v(r.LateTimes)
         << " early " << v(r.LeaveEarType) << ":" << v(r.LeaveEarTimes) << " absent " << v(r.AbsentTimes) << " ot "
         << v(r.OTType) << ":" << v(r.OTTimes) << "x" << v(r.OTRate) << " leave " << v(r.LeaveType) << "}";
}

namespace {

// Punches and leaves in the cases are placed relative to this day; a "+" punch falls on 3 March.
const QDate kDay(2026, 3, 2);
// Check puts punches of employees 6 and 8 around this one's, to show that the count stays within
// one employee.
constexpr int kEmployee = 7;

// "i08:55" an arrival, "o12:00" a departure, "+" before the time for the following day, ":30"
// after it for a punch 30 seconds into that minute.
Punch P(const char* text)
{
    std::string s(text);
    // Any first letter other than 'o' gives role 0, an arrival. The letter is then cut off, so
    // that an optional "+" or the hour comes first.
    const int role = s[0] == 'o' ? 1 : 0;
    s = s.substr(1);
    int day = 0;
    if (s[0] == '+') {
        day = 1;
        s = s.substr(1);
    }
    // Reads fixed positions, so hours and minutes need two digits: "08:55" gives 8 * 60 + 55 =
    // 535.
    const int minute = std::stoi(s.substr(0, 2)) * 60 + std::stoi(s.substr(3, 2));
    // Seconds start at position 6, behind the second colon: "09:00:30" has 8 characters and gives
    // 30, "09:00" has 5 and gives 0.
    const int second = s.size() > 5 ? std::stoi(s.substr(6, 2)) : 0;
    // The minute is a running count across days, not a time of day: "i+06:05" lands 1440 + 365 =
    // 1805 minutes after the midnight that starts kDay.
    return Punch{kEmployee, MidnightOf(kDay.addDays(day)) + minute, role, second};
}

// Hours may pass 23 to name the following morning: C(30) is 06:00 and C(26) is 02:00 on the next
// day.
ClockTime C(int hour, int minute = 0)
{
    return MakeClock(hour, minute);
}

// Expected rows, built field by field.
struct Row {
    AttResultRow r;
    // Date and employee are the same in all cases, so they are filled in here. Fields that no
    // builder touches keep their initial state, which is not the same as 0.
    Row(int regularType)
    {
        r.CauseDate = kDay;
        r.EmployeeID = kEmployee;
        r.RegularType = regularType;
    }
    // A segment row: scheduled times, punches (-1 none), worked and absent minutes; no grade, leave or overtime.
    static Row Segment(ClockTime on, ClockTime off, int factOn, int factOff, int worked, int absent)
    {
        // Type 1 marks a row of a working day with segments. In the cases below free rules give 0,
        // and rest days and holidays give 2.
        Row row(1);
        row.r.OnDuty = on;
        row.r.OffDuty = off;
        row.r.FactOnDuty = factOn;
        row.r.FactOffDuty = factOff;
        row.r.FactTimes = worked;
        // These zeros are values the count is expected to write, not unset fields. Late, Early,
        // Leave and Extra overwrite them where a case expects more.
        row.r.LateType = row.r.LateTimes = row.r.LeaveEarType = row.r.LeaveEarTimes = 0;
        row.r.AbsentTimes = absent;
        row.r.OTType = row.r.OTTimes = row.r.OTRate = 0;
        row.r.LeaveType = 0;
        return row;
    }
    // One arrival and departure with the minutes between them. Scheduled times, grades and leave
    // stay untouched, since the row is not measured against a segment.
    static Row Pair(int regularType, ClockTime in, ClockTime out, int minutes)
    {
        Row row(regularType);
        row.r.FactOnDuty = in;
        row.r.FactOffDuty = out;
        row.r.FactTimes = minutes;
        return row;
    }
    static Row Overtime(int regularType, ClockTime in, ClockTime out, int minutes, int otType, int rate)
    {
        // Overtime minutes repeat the worked minutes: 07:00 to 08:30 puts 90 in both fields.
        Row row = Pair(regularType, in, out, minutes);
        row.r.OTType = otType;
        row.r.OTTimes = minutes;
        row.r.OTRate = rate;
        return row;
    }
    // The summary row of a free rule.
    static Row Summary(int arrivalLimit, int required, int firstArrival, int absent)
    {
        Row row(0);
        // The scheduled columns carry the rule's limits here: the latest arrival as a clock time
        // and the required working minutes, with -1 for a check that does not apply. The first
        // arrival is -3 when no pair was counted.
        row.r.OnDuty = arrivalLimit;
        row.r.OffDuty = required;
        row.r.FactOnDuty = firstArrival;
        row.r.LateType = row.r.LateTimes = 0;
        row.r.AbsentTimes = absent;
        row.r.OTType = row.r.OTTimes = row.r.OTRate = 0;
        row.r.LeaveType = 0;
        return row;
    }
    // These four change the row in place and return it, so they can follow a builder directly, as
    // in Segment(...).Late(1, 25). The reference points at that temporary, so the row has to be
    // copied within the same expression, as the case tables do.
    Row& Late(int grade, int minutes) { r.LateType = grade; r.LateTimes = minutes; return *this; }
    Row& Early(int grade, int minutes) { r.LeaveEarType = grade; r.LeaveEarTimes = minutes; return *this; }
    Row& Leave(int kind) { r.LeaveType = kind; return *this; }
    Row& Extra(int minutes, int rate) { r.OTType = minutes > 0 ? 1 : 0; r.OTTimes = minutes; r.OTRate = rate; return *this; }
};

class CollectRows : public AttResultSink {
public:
    int Write(const AttResultRow& row) override
    {
        // Rows are kept in the order they are written, and that order is part of what Check
        // compares.
        rows.push_back(row);
        return 0;
    }
    std::vector<AttResultRow> rows;
};

CDayRegular TwoSegments()
{
    // The default segments last 180 and 240 minutes, the two numbers an absent day shows below.
    CDayRegular rule;  // 09:00-12:00 and 14:00-18:00, window 00:00-47:59
    rule.RegularID = 1;
    // Overtime needs this flag as well as the global switch; a free rule without it gets no
    // overtime even for 510 worked minutes against 480.
    rule.CountOTFlag = 1;
    return rule;
}

CDayRegular NightSegment()
{
    CDayRegular rule;
    // One segment in use, so the default second segment plays no part in the day.
    rule.ShiftCount = 1;
    rule.OnDuty[0] = C(22);
    // 30:00 is 06:00 on the next morning, which makes the segment 480 minutes long and lets the
    // off-duty time stay greater than the on-duty time.
    rule.OffDuty[0] = C(30);
    return rule;
}

CDayRegular FreeRule()
{
    CDayRegular rule;
    // Type 0 has no segments: the day is judged by the sum of its pairs against 480 minutes and by
    // the first arrival against 09:00.
    rule.RegularType = 0;
    rule.WorkTimeFlag = 1;
    rule.WorkTime = 480;
    rule.ArriveLimitFlag = 1;
    rule.ArriveLimit = C(9);
    return rule;
}

CLeave1 PartLeave(ClockTime from, ClockTime to)
{
    CLeave1 leave;
    // Leave of this kind appears in the rows as code 5. The clock times say which part of the
    // single day it covers.
    leave.LeaveType = LeaveKind::PartOfDay;
    leave.LDateStart = leave.LDateEnd = QDateTime(kDay, QTime(0, 0));
    leave.TimeStart = from;
    leave.TimeEnd = to;
    return leave;
}

CLeave1 WholeLeave()
{
    CLeave1 leave;
    // The range runs from the day before to the day after, so kDay lies inside it and not on an
    // edge. The kind keeps its default, which the rows show as code 1.
    leave.LDateStart = QDateTime(kDay.addDays(-1), QTime(0, 0));
    leave.LDateEnd = QDateTime(kDay.addDays(1), QTime(0, 0));
    return leave;
}

CLeave1 DaySettings(int arriveFlag, ClockTime arrive, int workFlag, int work)
{
    CLeave1 leave;
    leave.LeaveType = LeaveKind::DaySettings;
    leave.LDateStart = leave.LDateEnd = QDateTime(kDay, QTime(0, 0));
    // Each flag decides whether the value beside it replaces the rule's own. With both at 0 the
    // day is judged by the rule alone and its leave code stays 0; otherwise the code is 4.
    leave.ArriveLimitFlag = arriveFlag;
    leave.ArriveLimit = arrive;
    leave.WorkTimesFlag = workFlag;
    leave.WorkTimes = uint16_t(work);
    return leave;
}

// Members after the expected rows have defaults, so a table entry may stop early and then means a
// day with two segments, no leave, no holiday and default global settings.
struct Case {
    const char* what;
    std::vector<const char*> punches;
    std::vector<Row> expected;
    std::optional<CDayRegular> rule = TwoSegments();  // nullopt: no day rule
    std::vector<CLeave1> leaves = {};
    bool holiday = false;
    CGlobalRegular global = CGlobalRegular();
};

// Runs one case as the count does: the employee's punches between another employee's, duplicates passed over.
void Check(const Case& c, bool extended)
{
    // Employee 6 punches at 10:00 on the same day, and employee 8, added below, at 08:20. Both
    // times would fit the first segment, so a count that strayed to a neighbour would change the
    // rows.
    QVector<Punch> punches{Punch{kEmployee - 1, MidnightOf(kDay) + 600, 0}};
    for (const char* text : c.punches)
        punches << P(text);
    punches << Punch{kEmployee + 1, MidnightOf(kDay) + 500, 0};
    PunchList list(punches);
    // In a case without punches the cursor lands on employee 8's punch instead, and the absent
    // rows expected there show that it is left alone.
    list.MoveNext();  // the cursor stands on this employee's first punch
    DistinctPunches distinct(list);
    const QVector<CLeave1> leaves(c.leaves.begin(), c.leaves.end());
    DayInput input;
    // Rule id and pointer have to agree: -1 goes with a null rule. Rule and Leaves point into the
    // case and into a local list, which both outlive the call.
    input.RuleId = c.rule ? 1 : -1;
    input.Rule = c.rule ? &*c.rule : nullptr;
    input.EmployeeID = kEmployee;
    input.Day = kDay;
    input.Holiday = c.holiday;
    input.Leaves = &leaves;
    CollectRows sink;
    const int rc = extended ? CountDayExtended(c.global, input, distinct, sink) : CountDayBasic(c.global, input, distinct, sink);
    // EXPECT rather than ASSERT lets the remaining comparison and the later cases run; the case's
    // text tells which one failed.
    EXPECT_EQ(rc, 0) << c.what;
    std::vector<AttResultRow> expected;
    for (const Row& row : c.expected)
        expected.push_back(row.r);
    // Compares whole lists, so a surplus or missing row fails as well as a wrong field. An empty
    // expectation means that the day must give no row.
    EXPECT_EQ(sink.rows, expected) << c.what;
}

// Overtime on working days is on by default here, while rest days and holidays have to be asked
// for, so a case can show that one switch does not stand in for the other.
CGlobalRegular ExtendedRule(int restFlag = 0, int holidayFlag = 0)
{
    CGlobalRegular global;
    global.Mode = 1;
    global.ShiftDayOTFlag = 1;
    global.RestDayOTFlag = uint8_t(restFlag);
    global.HolidayOTFlag = uint8_t(holidayFlag);
    return global;
}

// Roles hardly matter to the basic count: punches marked as arrivals serve as departures too, and
// order and time decide. Holidays, days without a rule and free rules give no rows.
TEST(CountDayBasic, SegmentsGradesAndLeave)
{
    const ClockTime on1 = C(9), off1 = C(12), on2 = C(14), off2 = C(18);
    // By default a grade 3 lateness of 65 minutes adds 65 absent minutes; with this mode the whole
    // segment of 180 counts as absent.
    CGlobalRegular wholeSegment;
    wholeSegment.AbsentMode = 1;
    // Lateness of exactly 10 minutes stays grade 0, 25 gives grade 1 and 65 grade 3. Part-day
    // leave at an edge moves the scheduled time: with leave until 10:00, an arrival at 10:05 is 5
    // minutes late and ungraded. Leave inside a segment is taken off the work instead: 13:55 to
    // 18:00 is 245 minutes, less 60 gives 185. A segment lacking a punch is absent in full, so an
    // arrival at 08:58 alone still costs 180.
    const Case cases[] = {
        {"on time", {"i08:55", "i12:02", "i13:58", "i18:01"},
         {Row::Segment(on1, off1, C(8, 55), C(12, 2), 187, 0), Row::Segment(on2, off2, C(13, 58), C(18, 1), 243, 0)}},
        {"late, grade 1", {"i09:25", "i12:00", "i14:00", "i18:00"},
         {Row::Segment(on1, off1, C(9, 25), C(12), 155, 0).Late(1, 25), Row::Segment(on2, off2, C(14), C(18), 240, 0)}},
        {"late exactly the first threshold is grade 0", {"i09:10", "i12:00", "i14:00", "i18:00"},
         {Row::Segment(on1, off1, C(9, 10), C(12), 170, 0), Row::Segment(on2, off2, C(14), C(18), 240, 0)}},
        {"late beyond grade 3, then absent", {"i10:05", "i12:00"},
         {Row::Segment(on1, off1, C(10, 5), C(12), 115, 65).Late(3, 65), Row::Segment(on2, off2, -1, -1, 0, 240)}},
        {"grade 3 with whole-segment absence", {"i10:05", "i12:00", "i14:00", "i18:00"},
         {Row::Segment(on1, off1, C(10, 5), C(12), 115, 180).Late(3, 65), Row::Segment(on2, off2, C(14), C(18), 240, 0)},
         TwoSegments(), {}, false, wholeSegment},
        {"early leave, grade 2", {"i09:00", "i12:00", "i14:00", "i17:25"},
         {Row::Segment(on1, off1, C(9), C(12), 180, 0), Row::Segment(on2, off2, C(14), C(17, 25), 205, 0).Early(2, 35)}},
        {"absent", {}, {Row::Segment(on1, off1, -1, -1, 0, 180), Row::Segment(on2, off2, -1, -1, 0, 240)}},
        {"missing departure", {"i08:58"},
         {Row::Segment(on1, off1, C(8, 58), -1, 0, 180), Row::Segment(on2, off2, -1, -1, 0, 240)}},
        {"arrival past the midpoint moves to the next segment", {"i09:00", "i13:50", "i18:00"},
         {Row::Segment(on1, off1, C(9), -1, 0, 180), Row::Segment(on2, off2, C(13, 50), C(18), 250, 0)}},
        {"an earlier departure ends the segment", {"i09:00", "i11:30", "i13:50", "i18:00"},
         {Row::Segment(on1, off1, C(9), C(11, 30), 150, 0).Early(1, 30), Row::Segment(on2, off2, C(13, 50), C(18), 250, 0)}},
        {"duplicate punches count once", {"i08:55", "i08:55", "i12:00", "i12:00", "i13:58", "i18:00", "i18:00"},
         {Row::Segment(on1, off1, C(8, 55), C(12), 185, 0), Row::Segment(on2, off2, C(13, 58), C(18), 242, 0)}},
        {"part-day leave over the start", {"i10:05", "i12:00"},
         {Row::Segment(C(10), off1, C(10, 5), C(12), 115, 0).Leave(5), Row::Segment(on2, off2, -1, -1, 0, 240)},
         TwoSegments(), {PartLeave(C(9), C(10))}},
        {"part-day leave inside a segment", {"i08:55", "i12:00", "i13:55", "i18:00"},
         {Row::Segment(on1, off1, C(8, 55), C(12), 185, 0), Row::Segment(on2, off2, C(13, 55), C(18), 185, 0).Leave(5)},
         TwoSegments(), {PartLeave(C(15), C(16))}},
        {"part-day leave over the end", {"i09:00", "i12:00", "i14:00", "i16:00"},
         {Row::Segment(on1, off1, C(9), C(12), 180, 0), Row::Segment(on2, C(16), C(14), C(16), 120, 0).Leave(5)},
         TwoSegments(), {PartLeave(C(16), C(18))}},
        {"whole-day leave", {},
         {Row::Segment(on1, off1, -1, -1, 0, 0).Leave(1), Row::Segment(on2, off2, -1, -1, 0, 0).Leave(1)},
         TwoSegments(), {WholeLeave()}},
        {"a departure in the day's last minute is the day's, the next day's first punch is not",
         {"i13:55", "o23:59", "i+00:00"},
         {Row::Segment(on1, off1, -1, -1, 0, 180), Row::Segment(on2, off2, C(13, 55), C(23, 59), 604, 0)}},
        {"an absent day leaves the next day's punches alone", {"i+08:58", "i+12:01", "i+13:59", "i+18:02"},
         {Row::Segment(on1, off1, -1, -1, 0, 180), Row::Segment(on2, off2, -1, -1, 0, 240)}},
        {"a night segment's departure on the next morning, 24 hours added", {"i21:55", "i+06:05", "i+21:50"},
         {Row::Segment(C(22), C(30), C(21, 55), C(30, 5), 490, 0)}, NightSegment()},
        {"a night segment left early on the next morning", {"i22:00", "i+05:30", "i+05:45"},
         {Row::Segment(C(22), C(30), C(22), C(29, 30), 450, 0).Early(1, 30)}, NightSegment()},
        {"a night without its punches leaves the next morning's alone", {"i+06:05"},
         {Row::Segment(C(22), C(30), -1, -1, 0, 480)}, NightSegment()},
        {"a punch seconds into the on-duty minute lies after it: the segment's departure",
         {"i08:55", "i09:00:30"},
         {Row::Segment(on1, off1, C(8, 55), C(9), 5, 180).Early(3, 180), Row::Segment(on2, off2, -1, -1, 0, 240)}},
        {"holiday", {"i09:00", "i12:00"}, {}, TwoSegments(), {}, true},
        {"day without a rule", {"i09:00", "i12:00"}, {}, std::nullopt},
        {"free rule", {"i09:00", "i12:00"}, {}, FreeRule()},
    };
    for (const auto& c : cases)
        Check(c, false);
}

// Here roles count: arrivals and departures form pairs, and a pair outside the segments can become
// an overtime row of its own, placed among the segment rows in order of time.
TEST(CountDayExtended, PairsOvertimeNightAndSegments)
{
    const ClockTime on1 = C(9), off1 = C(12), on2 = C(14), off2 = C(18);
    CDayRegular withinSegments = TwoSegments();
    // Lets surplus time inside a segment's own pair count: 08:20 to 12:00 is 220 minutes against
    // 180 scheduled, so 40 are overtime on the same row.
    withinSegments.ShiftOTFlag = 1;
    const CGlobalRegular global = ExtendedRule();
    CGlobalRegular noShiftOvertime = global;
    // The global switch overrides the rule: the 07:00 pair gives no row and the 40 surplus minutes
    // no overtime, though the segment still shows 220 worked.
    noShiftOvertime.ShiftDayOTFlag = 0;
    // A pair of 3 minutes falls below the overtime limit and gives no row, one of 70 does. Working
    // days expect overtime type 1 at rate 15, rest days 2 at 20 and holidays 3 at 30. A holiday
    // goes by its own switch even when the day has a rule.
    const Case cases[] = {
        {"overtime before the first segment", {"i07:00", "o08:30", "i08:55", "o12:00", "i13:58", "o18:00"},
         {Row::Overtime(1, C(7), C(8, 30), 90, 1, 15), Row::Segment(on1, off1, C(8, 55), C(12), 185, 0),
          Row::Segment(on2, off2, C(13, 58), C(18), 242, 0)}, TwoSegments(), {}, false, global},
        {"overtime after the last segment", {"i09:00", "o12:00", "i14:00", "o18:00", "i18:30", "o21:00"},
         {Row::Segment(on1, off1, C(9), C(12), 180, 0), Row::Segment(on2, off2, C(14), C(18), 240, 0),
          Row::Overtime(1, C(18, 30), C(21), 150, 1, 15)}, TwoSegments(), {}, false, global},
        {"a pair below the overtime limit", {"i09:00", "o12:00", "i14:00", "o18:00", "i18:30", "o18:33"},
         {Row::Segment(on1, off1, C(9), C(12), 180, 0), Row::Segment(on2, off2, C(14), C(18), 240, 0)},
         TwoSegments(), {}, false, global},
        {"overtime between segments", {"i09:00", "o12:00", "i12:20", "o13:30", "i14:00", "o18:00"},
         {Row::Segment(on1, off1, C(9), C(12), 180, 0), Row::Overtime(1, C(12, 20), C(13, 30), 70, 1, 15),
          Row::Segment(on2, off2, C(14), C(18), 240, 0)}, TwoSegments(), {}, false, global},
        {"overtime within a segment", {"i08:20", "o12:00", "i14:00", "o18:00"},
         {Row::Segment(on1, off1, C(8, 20), C(12), 220, 0).Extra(40, 15), Row::Segment(on2, off2, C(14), C(18), 240, 0)},
         withinSegments, {}, false, global},
        {"no overtime without the working-day switch", {"i07:00", "o08:00", "i08:20", "o12:00"},
         {Row::Segment(on1, off1, C(8, 20), C(12), 220, 0), Row::Segment(on2, off2, -1, -1, 0, 240)},
         withinSegments, {}, false, noShiftOvertime},
        {"the later of two arrivals", {"i08:50", "i08:55", "o12:00", "i14:00", "o18:00"},
         {Row::Segment(on1, off1, C(8, 55), C(12), 185, 0), Row::Segment(on2, off2, C(14), C(18), 240, 0)},
         TwoSegments(), {}, false, global},
        {"late and early", {"i09:40", "o12:00", "i14:00", "o17:15"},
         {Row::Segment(on1, off1, C(9, 40), C(12), 140, 0).Late(2, 40), Row::Segment(on2, off2, C(14), C(17, 15), 195, 0).Early(2, 45)},
         TwoSegments(), {}, false, global},
        {"absent", {}, {Row::Segment(on1, off1, -1, -1, 0, 180), Row::Segment(on2, off2, -1, -1, 0, 240)},
         TwoSegments(), {}, false, global},
        {"night shift into the next morning", {"i21:55", "o+06:05"},
         {Row::Segment(C(22), C(30), C(21, 55), C(30, 5), 490, 0)}, NightSegment(), {}, false, global},
        {"night shift without its departure", {"i21:55"},
         {Row::Segment(C(22), C(30), C(21, 55), -1, 0, 480)}, NightSegment(), {}, false, global},
        {"an arrival seconds into the off-duty minute lies after it: it stays for the next segment",
         {"i12:00:30", "o18:00"},
         {Row::Segment(on1, off1, -1, -1, 0, 180), Row::Segment(on2, off2, C(12), C(18), 360, 0)},
         TwoSegments(), {}, false, global},
        {"leave over the first segment", {"i14:00", "o18:00"},
         {Row::Segment(on1, off1, -1, -1, 0, 0).Leave(5), Row::Segment(on2, off2, C(14), C(18), 240, 0)},
         TwoSegments(), {PartLeave(C(9), C(12))}, false, global},
        {"rest day with its overtime", {"i10:00", "o14:00"}, {Row::Overtime(2, C(10), C(14), 240, 2, 20)},
         std::nullopt, {}, false, ExtendedRule(1)},
        {"rest day without its overtime", {"i10:00", "o14:00"}, {}, std::nullopt, {}, false, global},
        {"rest day overtime into the next morning", {"i22:00", "o+02:00"}, {Row::Overtime(2, C(22), C(26), 240, 2, 20)},
         std::nullopt, {}, false, ExtendedRule(1)},
        {"holiday that has a rule", {"i10:00", "o14:00"}, {Row::Overtime(2, C(10), C(14), 240, 3, 30)},
         TwoSegments(), {}, true, ExtendedRule(0, 1)},
        {"holiday without its overtime", {"i10:00", "o14:00"}, {}, TwoSegments(), {}, true, ExtendedRule(1, 0)},
    };
    for (const auto& c : cases)
        Check(c, true);
}

// A free rule gives one row for each counted pair and then a summary row, which is dropped when
// neither the arrival nor the working time is checked.
TEST(CountDayExtended, FreeRules)
{
    const CGlobalRegular global = ExtendedRule();
    CGlobalRegular wholeRequired = global;
    // Changes how a shortfall is counted: 420 of 480 minutes worked makes all 480 absent, where
    // the default would take the missing part alone.
    wholeRequired.AbsentMode2 = 1;
    CDayRegular withOvertime = FreeRule();
    withOvertime.CountOTFlag = 1;
    CDayRegular arrivalOnly = FreeRule();
    arrivalOnly.WorkTimeFlag = 0;
    CDayRegular noChecks = FreeRule();
    noChecks.WorkTimeFlag = noChecks.ArriveLimitFlag = 0;
    CDayRegular windowTo17 = FreeRule();
    // The window's end is exact to the second: a departure at 17:00:30 is outside, which leaves
    // the 09:00 arrival without a partner and the day without a pair.
    windowTo17.ValidRecRight = C(17);
    // 160 + 240 = 400 worked minutes leave 80 absent, and 240 + 320 = 560 leave 80 for overtime.
    // An arrival 90 minutes late is beyond the grades: it shows no lateness but 90 absent minutes,
    // although 510 were worked. Day settings of 10:00 and 240 minutes make 10:05 an ungraded
    // arrival and 245 minutes enough.
    const Case cases[] = {
        {"late and short", {"i09:20", "o12:00", "i13:00", "o17:00"},
         {Row::Pair(0, C(9, 20), C(12), 160), Row::Pair(0, C(13), C(17), 240),
          Row::Summary(C(9), 480, C(9, 20), 80).Late(1, 20)}, FreeRule(), {}, false, global},
        {"short, the whole required time absent", {"i09:00", "o12:00", "i13:00", "o17:00"},
         {Row::Pair(0, C(9), C(12), 180), Row::Pair(0, C(13), C(17), 240), Row::Summary(C(9), 480, C(9), 480)},
         FreeRule(), {}, false, wholeRequired},
        {"no punch at all", {}, {Row::Summary(C(9), 480, -3, 480)}, FreeRule(), {}, false, global},
        {"overtime beyond the working time", {"i08:00", "o12:00", "i13:00", "o18:20"},
         {Row::Pair(0, C(8), C(12), 240), Row::Pair(0, C(13), C(18, 20), 320),
          Row::Summary(C(9), 480, C(8), 0).Extra(80, 15)}, withOvertime, {}, false, global},
        {"late beyond grade 3", {"i10:30", "o19:00"},
         {Row::Pair(0, C(10, 30), C(19), 510), Row::Summary(C(9), 480, C(10, 30), 90)}, FreeRule(), {}, false, global},
        {"arrival check only", {"i09:35", "o18:00"},
         {Row::Pair(0, C(9, 35), C(18), 505), Row::Summary(C(9), -1, C(9, 35), 0).Late(2, 35)}, arrivalOnly, {}, false, global},
        {"no checks: pair rows only", {"i09:35", "o18:00"}, {Row::Pair(0, C(9, 35), C(18), 505)}, noChecks, {}, false, global},
        {"a departure seconds into the window's last minute lies after the window", {"i09:00", "o17:00:30"},
         {Row::Summary(C(9), 480, -3, 480)}, windowTo17, {}, false, global},
        {"whole-day leave", {}, {Row::Summary(-1, 480, -3, 0).Leave(1)}, FreeRule(), {WholeLeave()}, false, global},
        {"day settings replace both", {"i10:05", "o14:10"},
         {Row::Pair(0, C(10, 5), C(14, 10), 245), Row::Summary(C(10), 240, C(10, 5), 0).Leave(4)},
         FreeRule(), {DaySettings(1, C(10), 1, 240)}, false, global},
        {"day settings without switches are passed over", {"i09:00", "o17:00"},
         {Row::Pair(0, C(9), C(17), 480), Row::Summary(C(9), 480, C(9), 0)},
         FreeRule(), {DaySettings(0, C(10), 0, 240)}, false, global},
    };
    for (const auto& c : cases)
        Check(c, true);
}

TEST(DistinctPunchesTest, RepeatsOfTheSameMinuteAndRoleCountOnce)
{
    // Six punches become four. A change of role, minute or employee alone is enough to keep a
    // punch, as the step from {1, 101, 1} to {2, 101, 1} shows for the employee.
    PunchList list({{1, 100, 0}, {1, 100, 0}, {1, 100, 1}, {1, 101, 1}, {2, 101, 1}, {2, 101, 1}});
    DistinctPunches distinct(list);
    std::vector<std::tuple<int, int64_t, int>> seen;
    for (; distinct.AtRow(); distinct.MoveNext())
        seen.emplace_back(distinct.Row().EmployeeID, distinct.Row().Minute, distinct.Row().Role);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int64_t, int>>{{1, 100, 0}, {1, 100, 1}, {1, 101, 1}, {2, 101, 1}}));
}

} // namespace
