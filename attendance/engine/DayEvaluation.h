#pragma once

#include "attendance/engine/AtTime.h"
#include "attendance/engine/DayRegular.h"
#include "attendance/engine/GlobalRegular.h"
#include "attendance/engine/Registrations.h"

#include <QDate>
#include <QVector>
#include <cstdint>
#include <optional>

// One punch: an attendance reader event or a manual sign. `Minute` counts minutes from the start of
// the Julian day count, so a day's midnight is its Julian day × 1440; `Second` is its second within
// that minute. Results count in whole minutes, but a punch 30 seconds into 12:00 lies after 12:00.
struct Punch {
    int EmployeeID = 0;
    int64_t Minute = 0;
    int Role = 0;  // reader role: even an arrival (in), odd a departure (out); basic mode ignores it
    int Second = 0;
};

// Whether the punch lies after `instant`, a whole minute on the same count.
constexpr bool PunchAfter(const Punch& punch, int64_t instant)
{
    return punch.Minute > instant || (punch.Minute == instant && punch.Second > 0);
}

inline int64_t MidnightOf(const QDate& day)
{
    return day.toJulianDay() * 1440;
}

// The punches of a count in order of employee, time and role. Evaluators read from the current row
// on and leave the cursor on the first row they did not take.
class PunchCursor {
public:
    virtual ~PunchCursor() = default;
    virtual bool AtRow() const = 0;
    virtual const Punch& Row() const = 0;
    // 0, or a database error.
    virtual int MoveNext() = 0;
};

// Punches held in memory.
class PunchList final : public PunchCursor {
public:
    explicit PunchList(QVector<Punch> punches) : m_punches(std::move(punches)) {}
    bool AtRow() const override { return m_at < m_punches.size(); }
    const Punch& Row() const override { return m_punches[m_at]; }
    int MoveNext() override
    {
        ++m_at;
        return 0;
    }

private:
    QVector<Punch> m_punches;
    qsizetype m_at = 0;
};

// Passes over a punch that repeats the one before it (same employee, minute and role): results
// count in minutes, so a reader's double read or a sign entered twice counts once.
class DistinctPunches final : public PunchCursor {
public:
    explicit DistinctPunches(PunchCursor& source) : m_source(source) {}
    bool AtRow() const override { return m_source.AtRow(); }
    const Punch& Row() const override { return m_source.Row(); }
    int MoveNext() override
    {
        const Punch last = m_source.Row();
        int rc = m_source.MoveNext();
        while (rc >= 0 && m_source.AtRow() && SamePunch(m_source.Row(), last))
            rc = m_source.MoveNext();
        return rc;
    }

private:
    static bool SamePunch(const Punch& a, const Punch& b)
    {
        return a.EmployeeID == b.EmployeeID && a.Minute == b.Minute && a.Role == b.Role;
    }

    PunchCursor& m_source;
};

// A row of AttResult; the columns a row form does not set stay empty (NULL).
struct AttResultRow {
    QDate CauseDate;
    int EmployeeID = 0;
    std::optional<int> RegularType, OnDuty, OffDuty, FactOnDuty, FactOffDuty, FactTimes, LateType, LateTimes,
        LeaveEarType, LeaveEarTimes, AbsentTimes, OTType, OTTimes, OTRate, LeaveType;

    bool operator==(const AttResultRow&) const = default;
};

// Where the evaluators write their rows.
class AttResultSink {
public:
    virtual ~AttResultSink() = default;
    // 0, or a database error.
    virtual int Write(const AttResultRow& row) = 0;
};

// Everything an evaluator knows of one employee-day besides the punches.
struct DayInput {
    int RuleId = -1;                        // -1: no day rule
    const CDayRegular* Rule = nullptr;      // meaningful when RuleId is not -1
    int EmployeeID = 0;
    QDate Day;
    bool Holiday = false;                   // an attendance holiday covers the day
    const QVector<CLeave1>* Leaves = nullptr;  // the employee's leaves around the counted range, or null
};

// Leaves that touch segments: whole-day leaves over the day and part-day leaves on it, by start time.
QVector<CLeave1> SegmentLeaves(const QVector<CLeave1>& leaves, const QDate& day);
// Leaves of a free rule: whole-day leaves over the day and day-settings leaves on it, in stored order.
QVector<CLeave1> FreeRuleLeaves(const QVector<CLeave1>& leaves, const QDate& day);

// Basic mode: segment rules only, one row per segment; nothing on days without a rule, on holidays
// and for free rules. A segment that ends after midnight takes its departure of the next morning,
// 24 hours added. 0, or the error of a cursor move or a write.
int CountDayBasic(const CGlobalRegular& global, const DayInput& input, PunchCursor& punches, AttResultSink& sink);
// Extended mode: arrival/departure pairs, overtime before, between, after and within segments, free
// rules, overtime on days without a rule and on holidays, departures on the following morning.
int CountDayExtended(const CGlobalRegular& global, const DayInput& input, PunchCursor& punches, AttResultSink& sink);
