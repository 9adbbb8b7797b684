#include "attendance/engine/DayEvaluation.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr ClockTime kNoPair = 0xFFFD;  // a free rule's first arrival on a day without a pair; written -3
constexpr int64_t kNoBound = std::numeric_limits<int64_t>::max();

// Leave kinds written to the result rows.
namespace Kind {
constexpr int None = 0;
constexpr int WholeDay = 1;
constexpr int ArrivalReplaced = 2;
constexpr int WorkTimeReplaced = 3;
constexpr int BothReplaced = 4;
constexpr int Partial = 5;
} // namespace Kind

// Leave coverage bits of a segment.
namespace Cover {
constexpr int Start = 1;   // a part-day leave covers the segment's start
constexpr int Inside = 2;  // leaves lie inside the segment
constexpr int End = 4;     // a leave covers the segment's end
constexpr int Whole = 8;   // alone: a leave covers the whole segment
} // namespace Cover

int Minutes(ClockTime clock)
{
    return ClockMinutes(clock);
}

ClockTime ClockFromMinutes(int64_t minutes)
{
    return MakeClock(int(minutes / 60), int(minutes % 60));
}

bool IsArrival(const Punch& punch)
{
    return punch.Role % 2 == 0;
}

// The punches of one employee on one counted day, read from the shared cursor. A failed cursor
// move leaves him without punches and keeps the error.
class DayPunches {
public:
    DayPunches(PunchCursor& cursor, int employeeId, const QDate& day)
        : m_cursor(cursor), m_employeeId(employeeId), m_midnight(MidnightOf(day))
    {
        m_has = Mine();
    }

    bool Has() const { return m_has; }
    void Drop() { m_has = false; }
    int Error() const { return m_error; }
    const Punch& Current() const { return m_cursor.Row(); }

    int64_t Midnight() const { return m_midnight; }
    int64_t NextDay() const { return m_midnight + kMinutesPerDay; }
    int64_t SecondDay() const { return m_midnight + 2 * kMinutesPerDay; }
    int64_t At(ClockTime clock) const { return m_midnight + Minutes(clock); }

    // The punch's clock time measured from the counted day's midnight: a punch of the following
    // day gets 24 hours added.
    ClockTime DayClock(const Punch& punch) const { return ClockFromMinutes(punch.Minute - m_midnight); }

    void Next()
    {
        const int rc = m_cursor.MoveNext();
        if (rc < 0) {
            m_error = rc;
            m_has = false;
            return;
        }
        m_has = Mine();
    }
    void SkipBefore(int64_t instant)
    {
        while (m_has && Current().Minute < instant)
            Next();
    }
    // The day rule's punch window: earlier punches are passed over; a punch after its end stays
    // for a later day and leaves him without punches today. Returns the window's end.
    int64_t ApplyWindow(const CDayRegular& rule)
    {
        const int64_t end = At(rule.ValidRecRight);
        SkipBefore(At(rule.ValidRecLeft));
        if (m_has && PunchAfter(Current(), end))
            m_has = false;
        return end;
    }

private:
    bool Mine() const { return m_cursor.AtRow() && m_cursor.Row().EmployeeID == m_employeeId; }

    PunchCursor& m_cursor;
    int m_employeeId;
    int64_t m_midnight;
    bool m_has = false;
    int m_error = 0;
};

// What the day's leaves do to one segment.
struct SegmentLeave {
    int coverage = 0;
    int minutesInside = 0;     // leaves inside the segment (Cover::Inside)
    ClockTime leaveEnd = 0;    // end of the leave over the start (Cover::Start)
    ClockTime leaveStart = 0;  // start of the leave over the end (Cover::End)
    int kind = Kind::None;

    bool Excuses() const { return kind == Kind::WholeDay || coverage == Cover::Whole; }
};

// The day's segment leaves, walked once across its segments.
class LeaveCoverage {
public:
    explicit LeaveCoverage(QVector<CLeave1> leaves) : m_leaves(std::move(leaves)) {}

    SegmentLeave Segment(ClockTime on, ClockTime off)
    {
        SegmentLeave s;
        if (m_wholeDay) {
            s.kind = Kind::WholeDay;
            return s;
        }
        for (; m_at < m_leaves.size(); ++m_at) {
            const CLeave1& leave = m_leaves[m_at];
            if (leave.LeaveType == LeaveKind::WholeDays) {
                m_wholeDay = true;  // this and every later segment of the day
                s.kind = Kind::WholeDay;
                return s;
            }
            const ClockTime ts = leave.TimeStart;
            const ClockTime te = leave.TimeEnd;
            if (ts == te)
                continue;
            if (ts >= off)
                break;  // for a later segment
            if (ts > on) {
                if (te < off) {
                    s.coverage |= Cover::Inside;
                    s.minutesInside += Minutes(te) - Minutes(ts);
                    continue;
                }
                s.coverage |= Cover::End;
                s.leaveStart = ts;
                if (te > off)
                    break;  // it reaches into the next segment
                continue;
            }
            if (te >= off) {
                s.coverage = Cover::Whole;
                break;
            }
            if (te > on) {
                s.coverage |= Cover::Start;
                s.leaveEnd = te;
            }
        }
        if (s.coverage != 0)
            s.kind = Kind::Partial;
        return s;
    }

private:
    QVector<CLeave1> m_leaves;
    qsizetype m_at = 0;
    bool m_wholeDay = false;
};

// Grades 1..3 by the global thresholds, strictly above each; grade 3 needs the segment's other punch.
int SegmentGrade(const CGlobalRegular& global, int minutes, bool otherPunch)
{
    if (minutes > global.FaultTime3 && otherPunch)
        return 3;
    if (minutes > global.FaultTime2)
        return 2;
    if (minutes > global.FaultTime1)
        return 1;
    return 0;
}

struct SegmentFigures {
    ClockTime effectiveOn = 0, effectiveOff = 0;
    int lateType = 0, lateMinutes = 0;
    int earlyType = 0, earlyMinutes = 0;
    int worked = 0;
    int absence = 0;
    bool graded3 = false;
};

// Lateness, early leave, worked minutes and absence of a segment after its leave.
SegmentFigures GradeSegment(const CGlobalRegular& global, ClockTime on, ClockTime off, ClockTime factOn,
                            ClockTime factOff, const SegmentLeave& leave)
{
    SegmentFigures f;
    f.effectiveOn = leave.coverage & Cover::Start ? leave.leaveEnd : on;
    f.effectiveOff = leave.coverage & Cover::End ? leave.leaveStart : off;
    const bool hasOn = factOn != kNoPunch;
    const bool hasOff = factOff != kNoPunch;
    if (hasOn && !leave.Excuses()) {
        const int late = Minutes(factOn) - Minutes(f.effectiveOn);
        f.lateType = SegmentGrade(global, late, hasOff);
        f.lateMinutes = f.lateType ? late : 0;
    }
    if (hasOff && !leave.Excuses()) {
        const int early = Minutes(f.effectiveOff) - Minutes(factOff);
        f.earlyType = SegmentGrade(global, early, hasOn);
        f.earlyMinutes = f.earlyType ? early : 0;
    }
    const int scheduled = Minutes(f.effectiveOff) - Minutes(f.effectiveOn);
    f.graded3 = f.lateType == 3 || f.earlyType == 3;
    if (hasOn && hasOff) {
        f.worked = Minutes(factOff) - Minutes(factOn);
        if (f.graded3)
            f.absence = global.AbsentMode ? scheduled
                                          : (f.lateType == 3 ? f.lateMinutes : 0) + (f.earlyType == 3 ? f.earlyMinutes : 0);
        if (leave.coverage & Cover::Inside)
            f.worked -= leave.minutesInside;
    } else {
        f.absence = leave.Excuses() ? 0 : scheduled;
    }
    return f;
}

AttResultRow RowOf(const DayInput& input, int regularType)
{
    AttResultRow row;
    row.CauseDate = input.Day;
    row.EmployeeID = input.EmployeeID;
    row.RegularType = regularType;
    return row;
}

AttResultRow SegmentRow(const DayInput& input, const SegmentFigures& f, ClockTime factOn, ClockTime factOff,
                        const SegmentLeave& leave, int overtime, int rate)
{
    AttResultRow row = RowOf(input, 1);
    row.OnDuty = f.effectiveOn;
    row.OffDuty = f.effectiveOff;
    row.FactOnDuty = StoredClock(factOn);
    row.FactOffDuty = StoredClock(factOff);
    row.FactTimes = f.worked;
    row.LateType = f.lateType;
    row.LateTimes = f.lateMinutes;
    row.LeaveEarType = f.earlyType;
    row.LeaveEarTimes = f.earlyMinutes;
    row.AbsentTimes = f.absence;
    row.OTType = overtime > 0 ? 1 : 0;
    row.OTTimes = overtime;
    row.OTRate = rate;
    row.LeaveType = leave.kind;
    return row;
}

// A row of worked pair minutes (overtime rows and the pairs of a free rule).
AttResultRow PairRow(const DayInput& input, int regularType, ClockTime arrival, ClockTime departure, int minutes)
{
    AttResultRow row = RowOf(input, regularType);
    row.FactOnDuty = arrival;
    row.FactOffDuty = departure;
    row.FactTimes = minutes;
    return row;
}

AttResultRow OvertimeRow(const DayInput& input, int regularType, ClockTime arrival, ClockTime departure, int minutes,
                         int otType, int rate)
{
    AttResultRow row = PairRow(input, regularType, arrival, departure, minutes);
    row.OTType = otType;
    row.OTTimes = minutes;
    row.OTRate = rate;
    return row;
}

// Pairs arrivals with departures from the current punch on: a later arrival replaces a pending
// one, a departure without one is passed over. The walk ends at a next-day arrival (it stays), on
// the row after a next-day punch it took, at the second day, at `bound` (the punch stays) and at a
// punch after `windowEnd` (which ends the day's punches). `pending` receives the arrival left open.
// `onPair(arrival, departure, minutes)` returns 0 or an error, which ends the walk.
template <class OnPair>
int PairingWalk(DayPunches& punches, int64_t windowEnd, int64_t bound, ClockTime& pending, OnPair onPair)
{
    pending = kNoPunch;
    while (punches.Has()) {
        const Punch& punch = punches.Current();
        if (punch.Minute >= punches.SecondDay() || punch.Minute >= bound)
            break;
        if (PunchAfter(punch, windowEnd)) {
            punches.Drop();
            break;
        }
        const bool nextDay = punch.Minute >= punches.NextDay();
        if (nextDay && IsArrival(punch))
            break;
        const ClockTime clock = punches.DayClock(punch);
        if (IsArrival(punch)) {
            pending = clock;
        } else if (pending != kNoPunch) {
            const int rc = onPair(pending, clock, Minutes(clock) - Minutes(pending));
            pending = kNoPunch;
            if (rc < 0)
                return rc;
        }
        punches.Next();
        if (nextDay)
            break;
    }
    return punches.Error();
}

// Whole-day leaves over the day and the leaves of kind `dayKind` on it, in stored order.
QVector<CLeave1> LeavesOn(const QVector<CLeave1>& leaves, const QDate& day, uint8_t dayKind)
{
    QVector<CLeave1> selected;
    for (const CLeave1& leave : leaves) {
        const QDate start = leave.LDateStart.date();
        if ((leave.LeaveType == LeaveKind::WholeDays && start <= day && leave.LDateEnd.date() >= day)
            || (leave.LeaveType == dayKind && start == day))
            selected << leave;
    }
    return selected;
}

// --- basic mode ------------------------------------------------------------------------------

int SegmentCount(const CDayRegular& rule)
{
    return std::min<int>(rule.ShiftCount, CDayRegular::kMaxSegments);
}

// A segment of the rule ends after midnight (a night segment).
bool EndsNextDay(const CDayRegular& rule)
{
    for (int i = 0; i < SegmentCount(rule); ++i)
        if (rule.OffDuty[i] >= kNextDayOffset)
            return true;
    return false;
}

// Takes the punches of basic segment i. `factOn` comes in as the arrival carried from the previous
// segment; `carried` receives the arrival handed on to the next one.
void AssignBasicSegment(DayPunches& punches, const CDayRegular& rule, int i, int64_t windowEnd, ClockTime& factOn,
                        ClockTime& factOff, ClockTime& carried)
{
    const bool last = i == SegmentCount(rule) - 1;
    const int64_t onAt = punches.At(rule.OnDuty[i]);
    const int64_t offAt = punches.At(rule.OffDuty[i]);
    const int64_t limit = last ? windowEnd : punches.At(rule.OnDuty[i + 1]);
    ClockTime early = kNoPunch;
    while (punches.Has()) {
        const Punch& punch = punches.Current();
        if (punch.Minute >= limit) {
            // A departure closer to the next segment than to this one's end is that segment's arrival.
            if (!last && factOff != kNoPunch) {
                const int64_t midpoint = offAt + (limit - offAt) / 2;
                if (punches.At(factOff) > midpoint) {
                    carried = factOff;
                    factOff = early;
                }
            }
            return;
        }
        if (factOff != kNoPunch) {
            if (punches.At(factOff) >= offAt)
                return;
            early = factOff;
        }
        const ClockTime clock = punches.DayClock(punch);
        const bool nextDay = punch.Minute >= punches.NextDay();
        if (factOn == kNoPunch && factOff == kNoPunch && punch.Minute < offAt)
            factOn = clock;
        else if (PunchAfter(punch, onAt) && (punch.Minute >= offAt || factOn != kNoPunch))
            factOff = clock;
        punches.Next();
        // One punch of the next morning at most: what follows it is the next day's.
        if (nextDay)
            punches.Drop();
    }
}

// --- extended mode ---------------------------------------------------------------------------

// A day without a rule or an attendance holiday: overtime pairs when the global rule counts them.
int OvertimeDay(const CGlobalRegular& global, const DayInput& input, DayPunches& punches, AttResultSink& sink)
{
    if (!punches.Has())
        return 0;
    punches.SkipBefore(punches.Midnight());
    if (!punches.Has() || punches.Current().Minute >= punches.NextDay())
        return punches.Error();
    const int status = input.Holiday ? 3 : 2;
    const bool counted = input.Holiday ? global.HolidayOTFlag : global.RestDayOTFlag;
    if (!counted)
        return 0;  // the punches stay; later days pass over them by their windows
    const int rate = input.Holiday ? global.HolidayOTRate : global.RestDayOTRate;
    ClockTime pending = kNoPunch;
    return PairingWalk(punches, kNoBound, kNoBound, pending, [&](ClockTime in, ClockTime out, int minutes) {
        return minutes < global.OTLimit ? 0 : sink.Write(OvertimeRow(input, 2, in, out, minutes, status, rate));
    });
}

int FreeRuleDay(const CGlobalRegular& global, const DayInput& input, DayPunches& punches, AttResultSink& sink)
{
    const CDayRegular& rule = *input.Rule;
    ClockTime firstArrival = kNoPair;
    int total = 0;
    if (punches.Has()) {
        const int64_t windowEnd = punches.ApplyWindow(rule);
        if (punches.Has() && punches.Current().Minute < punches.NextDay()) {
            ClockTime pending = kNoPunch;
            const int rc = PairingWalk(punches, windowEnd, kNoBound, pending, [&](ClockTime in, ClockTime out, int minutes) {
                total += minutes;
                if (firstArrival == kNoPair)
                    firstArrival = in;
                return sink.Write(PairRow(input, 0, in, out, minutes));
            });
            if (rc < 0)
                return rc;
        }
        if (punches.Error() < 0)
            return punches.Error();
    }
    if (!rule.WorkTimeFlag && !rule.ArriveLimitFlag)
        return 0;

    // The first leave that matters: a whole-day leave, or day settings that replace something.
    int kind = Kind::None;
    bool checkArrival = true;
    bool summary = false;
    const CLeave1* settings = nullptr;
    const QVector<CLeave1> leaves = input.Leaves ? FreeRuleLeaves(*input.Leaves, input.Day) : QVector<CLeave1>();
    for (const CLeave1& leave : leaves) {
        if (leave.LeaveType == LeaveKind::WholeDays) {
            kind = Kind::WholeDay;
            checkArrival = false;
            summary = true;
            break;
        }
        if (!leave.ArriveLimitFlag && !leave.WorkTimesFlag)
            continue;
        settings = &leave;
        summary = true;
        kind = leave.ArriveLimitFlag && leave.WorkTimesFlag ? Kind::BothReplaced
               : leave.ArriveLimitFlag                      ? Kind::ArrivalReplaced
                                                            : Kind::WorkTimeReplaced;
        break;
    }
    const bool replacesWork = kind == Kind::WorkTimeReplaced || kind == Kind::BothReplaced;
    const bool replacesArrival = kind == Kind::ArrivalReplaced || kind == Kind::BothReplaced;
    const int required = replacesWork ? std::min<int>(rule.WorkTime, settings->WorkTimes) : rule.WorkTime;

    int absence = 0;
    int overtime = 0;
    if (rule.WorkTimeFlag) {
        if (total < rule.WorkTime) {
            const int missing = replacesWork ? required - total : rule.WorkTime - total;
            if (kind != Kind::WholeDay && missing > 0) {
                absence = global.AbsentMode2 ? required : missing;
                summary = true;
            }
        } else if (global.ShiftDayOTFlag && rule.CountOTFlag && total - rule.WorkTime >= global.OTLimit) {
            overtime = total - rule.WorkTime;
            summary = true;
        }
    }

    int lateType = 0;
    int lateMinutes = 0;
    int arrivalLimit = -1;
    if (rule.ArriveLimitFlag && checkArrival) {
        const ClockTime limit = replacesArrival ? std::max(rule.ArriveLimit, settings->ArriveLimit) : rule.ArriveLimit;
        arrivalLimit = limit;
        // Without a pair the sentinel makes the lateness exceed every threshold.
        const int late = Minutes(firstArrival) - Minutes(limit);
        if (late >= global.FaultTime3) {
            int candidate;
            if (firstArrival == kNoPair) {
                candidate = global.AbsentMode2 && rule.WorkTimeFlag ? required : global.DefaultTimes;
            } else {
                const int base = rule.WorkTimeFlag ? required : global.DefaultTimes;
                candidate = global.AbsentMode2 ? base : std::min(late, base);
            }
            absence = std::max(absence, candidate);
        } else if (late >= global.FaultTime2) {
            lateType = 2;
            lateMinutes = late;
        } else if (late >= global.FaultTime1) {
            lateType = 1;
            lateMinutes = late;
        }
        summary = true;
    }
    if (!summary)
        return 0;
    AttResultRow row = RowOf(input, 0);
    row.OnDuty = arrivalLimit;
    row.OffDuty = rule.WorkTimeFlag ? required : -1;
    row.FactOnDuty = firstArrival == kNoPair ? -3 : int(firstArrival);
    row.LateType = lateType;
    row.LateTimes = lateMinutes;
    row.AbsentTimes = absence;
    row.OTType = overtime > 0 ? 1 : 0;
    row.OTTimes = overtime;
    row.OTRate = overtime > 0 ? global.ShiftDayOTRate : 0;
    row.LeaveType = kind;
    return sink.Write(row);
}

// Takes the punches of extended segment i after its walk; `factOn` may come from the walk.
void AssignExtendedSegment(DayPunches& punches, const CDayRegular& rule, int i, int64_t windowEnd, ClockTime& factOn,
                           ClockTime& factOff)
{
    const int64_t offAt = punches.At(rule.OffDuty[i]);
    const int64_t limit = i == SegmentCount(rule) - 1 ? windowEnd : punches.At(rule.OnDuty[i + 1]);
    while (punches.Has()) {
        const Punch& punch = punches.Current();
        if (punch.Minute >= punches.SecondDay() || PunchAfter(punch, windowEnd)) {
            punches.Drop();
            return;
        }
        if (punch.Minute >= limit)
            return;
        const bool nextDay = punch.Minute >= punches.NextDay();
        const bool after = PunchAfter(punch, offAt);  // a punch after the off-duty time stays in the cursor
        if (IsArrival(punch)) {
            if (nextDay) {
                punches.Drop();
                return;
            }
            if (factOn == kNoPunch) {
                factOff = kNoPunch;
                if (after)
                    return;
                factOn = punches.DayClock(punch);
            } else if (after) {
                return;
            }
        } else {
            factOff = punches.DayClock(punch);
            if (after)
                return;
        }
        punches.Next();
        if (nextDay)
            punches.Drop();
    }
}

int SegmentRuleDay(const CGlobalRegular& global, const DayInput& input, DayPunches& punches, AttResultSink& sink)
{
    const CDayRegular& rule = *input.Rule;
    const int64_t windowEnd = punches.At(rule.ValidRecRight);
    if (punches.Has()) {
        punches.ApplyWindow(rule);
        if (punches.Has() && punches.Current().Minute >= punches.NextDay())
            punches.Drop();
    }
    LeaveCoverage leaves(input.Leaves ? SegmentLeaves(*input.Leaves, input.Day) : QVector<CLeave1>());
    const bool countsOvertime = rule.CountOTFlag && global.ShiftDayOTFlag;
    const int segments = SegmentCount(rule);
    for (int i = 0; i <= segments; ++i) {
        // The walk before segment i (after the last one in the last pass) counts overtime pairs; an
        // arrival left open is the segment's arrival.
        const int64_t bound = i == segments ? windowEnd : punches.At(rule.OnDuty[i]);
        ClockTime factOn = kNoPunch;
        int rc = PairingWalk(punches, windowEnd, bound, factOn, [&](ClockTime in, ClockTime out, int minutes) {
            if (!countsOvertime || minutes < global.OTLimit)
                return 0;
            return sink.Write(OvertimeRow(input, 1, in, out, minutes, 1, global.ShiftDayOTRate));
        });
        if (rc < 0 || i == segments)
            return rc;
        ClockTime factOff = kNoPunch;
        AssignExtendedSegment(punches, rule, i, windowEnd, factOn, factOff);
        if (punches.Error() < 0)
            return punches.Error();

        const ClockTime on = rule.OnDuty[i];
        const ClockTime off = rule.OffDuty[i];
        const SegmentLeave leave = leaves.Segment(on, off);
        const SegmentFigures f = GradeSegment(global, on, off, factOn, factOff, leave);
        int overtime = 0;
        if (factOn != kNoPunch && factOff != kNoPunch && !f.graded3 && rule.ShiftOTFlag && rule.CountOTFlag) {
            const int beyond = (Minutes(factOff) - Minutes(factOn)) - (Minutes(off) - Minutes(on));
            if (beyond >= rule.ShiftOTLimit)
                overtime = beyond;
        }
        if (!global.ShiftDayOTFlag)
            overtime = 0;
        rc = sink.Write(SegmentRow(input, f, factOn, factOff, leave, overtime, overtime > 0 ? global.ShiftDayOTRate : 0));
        if (rc < 0)
            return rc;
    }
    return 0;
}

} // namespace

QVector<CLeave1> SegmentLeaves(const QVector<CLeave1>& leaves, const QDate& day)
{
    QVector<CLeave1> selected = LeavesOn(leaves, day, LeaveKind::PartOfDay);
    std::stable_sort(selected.begin(), selected.end(),
                     [](const CLeave1& a, const CLeave1& b) { return a.TimeStart < b.TimeStart; });
    return selected;
}

QVector<CLeave1> FreeRuleLeaves(const QVector<CLeave1>& leaves, const QDate& day)
{
    return LeavesOn(leaves, day, LeaveKind::DaySettings);
}

int CountDayBasic(const CGlobalRegular& global, const DayInput& input, PunchCursor& cursor, AttResultSink& sink)
{
    DayPunches punches(cursor, input.EmployeeID, input.Day);
    if (input.RuleId == -1 || input.Holiday || input.Rule->RegularType == 0)
        return 0;
    const CDayRegular& rule = *input.Rule;
    // Where a segment ends after midnight, the window reaches into the next morning as far as the
    // rule sets it, and a punch there is the night segment's, 24 hours added. Otherwise the window
    // ends with the day (its last minute included) and the next day's punches stay for it. A day
    // whose first punch is already the next day's has none, as in extended mode.
    const int64_t ruleEnd = punches.At(rule.ValidRecRight);
    const int64_t windowEnd = EndsNextDay(rule) ? ruleEnd : std::min(ruleEnd, punches.NextDay());
    if (punches.Has())
        punches.ApplyWindow(rule);
    if (punches.Has() && punches.Current().Minute >= punches.NextDay())
        punches.Drop();
    LeaveCoverage leaves(input.Leaves ? SegmentLeaves(*input.Leaves, input.Day) : QVector<CLeave1>());
    ClockTime carried = kNoPunch;
    for (int i = 0; i < SegmentCount(rule); ++i) {
        ClockTime factOn = carried;
        ClockTime factOff = kNoPunch;
        carried = kNoPunch;
        AssignBasicSegment(punches, rule, i, windowEnd, factOn, factOff, carried);
        if (punches.Error() < 0)
            return punches.Error();
        const SegmentLeave leave = leaves.Segment(rule.OnDuty[i], rule.OffDuty[i]);
        const SegmentFigures f = GradeSegment(global, rule.OnDuty[i], rule.OffDuty[i], factOn, factOff, leave);
        const int rc = sink.Write(SegmentRow(input, f, factOn, factOff, leave, 0, 0));
        if (rc < 0)
            return rc;
    }
    return 0;
}

int CountDayExtended(const CGlobalRegular& global, const DayInput& input, PunchCursor& cursor, AttResultSink& sink)
{
    DayPunches punches(cursor, input.EmployeeID, input.Day);
    if (!punches.Has() && input.RuleId == -1)
        return 0;
    if (input.RuleId == -1 || input.Holiday)
        return OvertimeDay(global, input, punches, sink);
    if (input.Rule->RegularType == 0)
        return FreeRuleDay(global, input, punches, sink);
    return SegmentRuleDay(global, input, punches, sink);
}
