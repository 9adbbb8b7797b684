// The attendance count: punches of attendance readers and manual signs, evaluated employee by
// employee and day by day against shift plans and day rules, written to AttResult.
//
// Workers evaluate runs of consecutive employees side by side, each on connections of its own;
// the calling thread writes their rows in list order through one connection, so that the stored
// rows are the same, row for row, whatever the number of workers. Between two days of the delete
// and two employees of the writing, the calling thread waits at its worker's gate while that is
// held (core/WorkerGate.h), with what it did so far committed; the workers then stop once they are
// the look-ahead in front of it.
#include "access/service/ServiceStop.h"
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/CountProgress.h"
#include "attendance/engine/CountWork.h"
#include "attendance/engine/DayEvaluation.h"
#include "attendance/engine/DayRegularRow.h"
#include "core/UsableProcessors.h"
#include "core/VersionControl.h"
#include "core/WorkerGate.h"
#include "core/db/DbDate.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kResultsPerStatement = 50;   // rows of one INSERT into AttResult
// Rows between the commits of a count: each commit stays short, the last one too, so that the
// progress reports keep coming to the end. A slow machine commits sooner, so that another writer
// waiting for its turn is not held for long.
constexpr int kResultsPerCommit = 20000;
constexpr std::chrono::milliseconds kLongestTransaction(1000);
constexpr int kWriteCacheKiB = 256 * 1024;  // page cache of the writing connection
constexpr int kLongestRunDays = 64 * 31;   // employee-days a worker evaluates in one go
constexpr int kRunsPerWorker = 8;          // runs of a count per worker, as long as they stay that short
constexpr int kRunsAheadPerWorker = 4;     // runs evaluated ahead of the writer, per worker
constexpr std::chrono::milliseconds kWriterPoll(100);  // the writer looks at the clock and the stop flag

// Which employees a count takes: every one, one department's, or those of the marked departments.
struct CountSelection {
    enum Kind { All, OneDepartment, MarkedDepartments } kind = All;
    int departmentId = -1;

    // " AND <column> IN (…)" restricting an employee id column to the selection; empty for All.
    QString Members(const QString& column) const
    {
        switch (kind) {
        case OneDepartment:
            return QStringLiteral(" AND %1 IN (SELECT EmployeeID FROM Employee WHERE DepartmentID = ?)").arg(column);
        case MarkedDepartments:
            return QStringLiteral(" AND %1 IN (SELECT e.EmployeeID FROM Employee e JOIN Department d "
                                  "ON d.DepartmentID = e.DepartmentID WHERE d.Selected <> 0)")
                .arg(column);
        default:
            return {};
        }
    }
    QVariantList Params() const { return kind == OneDepartment ? QVariantList{departmentId} : QVariantList{}; }
};

// The day of a 'YYYY-MM-DD...' text, read without the time zone rules a date-time would consult;
// invalid for another form.
QDate TextDay(const QString& text)
{
    if (text.size() < 10)
        return {};
    return QDate(DbDateDigits(text, 0, 4), DbDateDigits(text, 5, 2), DbDateDigits(text, 8, 2));
}

// 'YYYY-MM-DD HH:MM[:SS]' as minutes from the start of the Julian day count and the second within
// that minute; false for another form.
bool PunchTime(const QString& text, Punch& punch)
{
    if (text.size() < 16)
        return false;
    const QDate date = TextDay(text);
    const int hour = DbDateDigits(text, 11, 2);
    const int min = DbDateDigits(text, 14, 2);
    const int sec = text.size() >= 19 ? DbDateDigits(text, 17, 2) : 0;
    if (!date.isValid() || hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59)
        return false;
    punch.Minute = MidnightOf(date) + hour * 60 + min;
    punch.Second = sec;
    return true;
}

// The punches of a count as one ordered pass over a database result (EmployeeID, AriseTime, role).
class DbPunchCursor final : public PunchCursor {
public:
    explicit DbPunchCursor(CDataBase& db) : m_db(db) {}

    int Start(const QString& sql, const QVariantList& params)
    {
        const int rc = m_db.Query(sql, params);
        return rc < 0 ? rc : Load();
    }
    bool AtRow() const override { return m_atRow; }
    const Punch& Row() const override { return m_row; }
    int MoveNext() override
    {
        const int rc = m_db.MoveNext();
        if (rc < 0) {
            m_atRow = false;
            return rc;
        }
        return Load();
    }

private:
    // Reads the current row; a row whose time cannot be read is passed over.
    int Load()
    {
        while ((m_atRow = m_db.HasData())) {
            m_row.EmployeeID = m_db.GetField(0).toInt();
            m_row.Role = m_db.GetField(2).toInt();
            if (PunchTime(m_db.GetField(1).toString(), m_row))
                return 0;
            if (const int rc = m_db.MoveNext(); rc < 0) {
                m_atRow = false;
                return rc;
            }
        }
        return 0;
    }

    CDataBase& m_db;
    Punch m_row;
    bool m_atRow = false;
};

const QStringList& ResultColumns()
{
    static const QStringList columns{"CauseDate",    "EmployeeID",  "RegularType",   "OnDuty",      "OffDuty",
                                     "FactOnDuty",   "FactOffDuty", "FactTimes",     "LateType",    "LateTimes",
                                     "LeaveEarType", "LeaveEarTimes", "AbsentTimes", "OTType",      "OTTimes",
                                     "OTRate",       "LeaveType"};
    return columns;
}

// The rows of AttResult a worker made for a run of employees, as the values of the insert, column
// by column and row after row.
struct RunRows {
    QVariantList values;
    std::vector<qsizetype> employeeEnds;  // per employee: the number of rows up to his last one

    qsizetype Rows() const { return values.size() / ResultColumns().size(); }
};

// Collects the evaluators' rows of one employee, on the worker that evaluates him.
class RowValues final : public AttResultSink {
public:
    explicit RowValues(QVariantList& values) : m_values(values) {}

    int Write(const AttResultRow& r) override
    {
        if (r.CauseDate != m_day) {
            m_day = r.CauseDate;
            m_dayText = DayStartText(m_day);
        }
        m_values << m_dayText << r.EmployeeID;
        for (const std::optional<int>* value : {&r.RegularType, &r.OnDuty, &r.OffDuty, &r.FactOnDuty, &r.FactOffDuty,
                                                &r.FactTimes, &r.LateType, &r.LateTimes, &r.LeaveEarType,
                                                &r.LeaveEarTimes, &r.AbsentTimes, &r.OTType, &r.OTTimes, &r.OTRate,
                                                &r.LeaveType})
            m_values << (*value ? QVariant(**value) : QVariant(QMetaType::fromType<int>()));
        return 0;
    }

private:
    QVariantList& m_values;
    QDate m_day;  // the date text last made, kept for the rows of the same day
    QString m_dayText;
};

// Writes rows of AttResult straight from a worker's values, many to a statement, each statement
// prepared once, in the transaction open on its connection, which it commits and opens again every
// kResultsPerCommit rows, or sooner once the transaction has been open for kLongestTransaction.
class ResultWriter {
public:
    explicit ResultWriter(CDataBase& db) : m_db(db) {}

    // The rows first .. end - 1 of `rows`.
    int Write(const RunRows& rows, qsizetype first, qsizetype end)
    {
        const qsizetype columns = ResultColumns().size();
        while (first < end) {
            const int count = int(std::min<qsizetype>(kResultsPerStatement, end - first));
            const std::span<const QVariant> values(rows.values.constData() + first * columns, size_t(count * columns));
            if (const int rc = m_db.ExcuteRepeated(InsertSql(count), values); rc < 0)
                return rc;
            first += count;
            m_uncommitted += count;
            if (m_uncommitted >= kResultsPerCommit || std::chrono::steady_clock::now() - m_begun >= kLongestTransaction) {
                m_uncommitted = 0;
                if (int rc = m_db.TransCommit(); rc < 0 || (rc = m_db.TransBegin()) < 0)
                    return rc;
                m_begun = std::chrono::steady_clock::now();
            }
        }
        return 0;
    }

    // Commits the rows written so far and waits at the worker's gate (while the Stop question is
    // up nothing waits on the count's lock), then opens the next transaction.
    int WaitAtGate()
    {
        if (const int rc = m_db.TransCommit(); rc < 0)
            return rc;
        WaitAtWorkerGate();
        m_uncommitted = 0;
        m_begun = std::chrono::steady_clock::now();
        return m_db.TransBegin();
    }

private:
    const QString& InsertSql(int rows)
    {
        QString& sql = m_sql[size_t(rows - 1)];
        if (sql.isEmpty()) {
            const QString row = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(ResultColumns().size() - 1));
            QStringList all;
            for (int i = 0; i < rows; ++i)
                all << row;
            sql = QStringLiteral("INSERT INTO AttResult (%1) VALUES %2")
                      .arg(ResultColumns().join(QStringLiteral(", ")), all.join(QStringLiteral(", ")));
        }
        return sql;
    }

    CDataBase& m_db;
    std::array<QString, kResultsPerStatement> m_sql;  // by the number of rows less one
    int m_uncommitted = 0;
    std::chrono::steady_clock::time_point m_begun = std::chrono::steady_clock::now();  // of the open transaction
};

// One employee's month rows of AttShift, in month order.
struct MonthPlan {
    QDate month;
    PlanDays days;
};

// A run of consecutive employees of the list, as a worker evaluated it.
struct EvaluatedRun {
    RunRows rows;  // in list order; the last employee cut short when rc < 0
    int rc = 0;    // 0, or what ended the run: an error, or -53 (stopped)
};

// What a count knows before its employees are evaluated; the workers only read it.
struct CountInputs {
    QDate from, to;
    // Evaluated before the first day, its rows not kept, so that its night segment takes its
    // departure of the first morning, which the first day would take as its arrival. Invalid
    // before the first date a row can hold.
    QDate dayBefore;
    QString firstText, lastText, punchStart, punchEnd;
    CGlobalRegular global;
    QVector<int> employeeIds;
    QHash<int, QVector<CLeave1>> leaves;  // by employee: the leaves that touch the range
    std::vector<bool> holiday;            // per day of the range
    bool holidayBefore = false;           // the day before the range is a holiday
};

// Takes the rows of the day before the range, which are not kept.
class DiscardedRows final : public AttResultSink {
public:
    int Write(const AttResultRow&) override { return 0; }
};

} // namespace

struct CAtServer::CountRun {
    CDataBase reader, results;
    CountSelection selection;
    CountInputs in;
    CountProgress progress;
    std::function<void(std::optional<int>)> report;  // a percentage to the caller, if any

    CountRun(std::atomic<int>* stop, CountProgress::Clock clock, CountCallback callback, void* user)
        : reader(stop), progress(std::move(clock)), report([callback, user](std::optional<int> percent) {
              if (callback && percent)
                  callback(user, CountPercent, *percent);
          })
    {
    }

    // The leaves of the counted employees that touch the range, by employee in stored order.
    int ReadLeaves()
    {
        int rc = reader.Query(QStringLiteral("SELECT * FROM AttLeave WHERE ((LeaveType = 0 AND LDateStart <= ? AND "
                                             "LDateEnd >= ?) OR (LeaveType <> 0 AND LDateStart BETWEEN ? AND ?))%1 "
                                             "ORDER BY EmployeeID, LeaveID")
                                  .arg(selection.Members(QStringLiteral("EmployeeID"))),
                              QVariantList{in.lastText, in.firstText, in.firstText, in.lastText} + selection.Params());
        for (; rc >= 0 && reader.HasData(); rc = reader.MoveNext())
        {
            CLeave1 leave;
            ReadLeave(reader, leave);
            in.leaves[leave.EmployeeID] << leave;
        }
        return rc;
    }
    // Whether an attendance holiday covers each day of the range, and the day before it.
    int ReadHolidays()
    {
        in.holiday.assign(size_t(std::max<qint64>(in.from.daysTo(in.to) + 1, 0)), false);
        const QString first = in.dayBefore.isValid() ? DayStartText(in.dayBefore) : in.firstText;
        int rc = reader.Query(QStringLiteral("SELECT HolidayStart, HolidayEnd FROM AttHoliday WHERE HolidayStart <= ? "
                                             "AND HolidayEnd >= ?"),
                              {in.lastText, first});
        for (; rc >= 0 && reader.HasData(); rc = reader.MoveNext()) {
            const QDate start = FieldTime(reader, "HolidayStart").date();
            const QDate end = FieldTime(reader, "HolidayEnd").date();
            const auto covers = [&](const QDate& day) { return day >= start && day <= end; };
            for (size_t d = 0; d < in.holiday.size(); ++d)
                if (covers(in.from.addDays(qint64(d))))
                    in.holiday[d] = true;
            if (in.dayBefore.isValid() && covers(in.dayBefore))
                in.holidayBefore = true;
        }
        return rc;
    }
};

namespace {

// One worker of a count: its own connections and day-rule cache, evaluating runs of employees.
class RunEvaluator {
public:
    RunEvaluator(const CountInputs& in, std::atomic<int>* stop, const std::atomic<bool>& abandoned)
        : m_in(in), m_stop(stop), m_abandoned(abandoned), m_punches(stop), m_plans(stop), m_rules(stop)
    {
    }

    int Open()
    {
        for (CDataBase* db : {&m_punches, &m_plans, &m_rules})
            if (const int rc = OpenServiceDatabase(*db); rc < 0)
                return rc;
        return 0;
    }

    // The employees first .. first + count - 1 of the list.
    EvaluatedRun Evaluate(int first, int count)
    {
        EvaluatedRun run;
        const QVector<int> ids = m_in.employeeIds.mid(first, count);
        QHash<int, QVector<MonthPlan>> plans;
        if ((run.rc = ReadPlans(ids, plans)) < 0)
            return run;
        DbPunchCursor punchRows(m_punches);
        if ((run.rc = StartPunches(ids, punchRows)) < 0)
            return run;
        DistinctPunches punches(punchRows);
        // Room for two rows a day, the most common day rule.
        run.rows.values.reserve(ids.size() * qsizetype(m_in.holiday.size()) * 2 * ResultColumns().size());
        run.rows.employeeEnds.reserve(size_t(ids.size()));
        RowValues sink(run.rows.values);
        for (int employeeId : ids) {
            run.rc = EvaluateEmployee(employeeId, plans.value(employeeId), punches, sink);
            run.rows.employeeEnds.push_back(run.rows.Rows());
            if (run.rc < 0)
                break;
        }
        return run;
    }

private:
    // Every day of the range for one employee, his punches from the cursor's current row on.
    int EvaluateEmployee(int employeeId, const QVector<MonthPlan>& months, PunchCursor& punches, AttResultSink& sink)
    {
        // Rows of an id before his (none are read but the run's own) would hold his punches back.
        while (punches.AtRow() && punches.Row().EmployeeID < employeeId)
            if (const int rc = punches.MoveNext(); rc < 0)
                return rc;
        const auto leaves = m_in.leaves.constFind(employeeId);
        DayInput input;
        input.EmployeeID = employeeId;
        input.Leaves = leaves == m_in.leaves.cend() ? nullptr : &*leaves;
        const bool basic = m_in.global.Mode == 0;
        const int days = int(m_in.holiday.size());
        DiscardedRows dayBeforeRows;
        qsizetype plan = 0;
        int rc = 0;
        for (int d = m_in.dayBefore.isValid() ? -1 : 0; d < days; ++d) {
            if (AnyStopRequested(m_stop) || m_abandoned.load(std::memory_order_relaxed))
                return AtError::Stopped;
            const QDate day = m_in.from.addDays(d);
            while (plan < months.size() && (months[plan].month.year() < day.year()
                                            || (months[plan].month.year() == day.year() && months[plan].month.month() < day.month())))
                ++plan;
            const bool planned = plan < months.size() && months[plan].month.year() == day.year()
                                 && months[plan].month.month() == day.month();
            const int ruleId = planned ? months[plan].days[day.day() - 1] : -1;
            if (ruleId != m_lastRuleId) {
                m_lastRuleId = ruleId;
                m_rule = nullptr;
                if (ruleId != -1 && (rc = Rule(ruleId, m_rule)) < 0)
                    return rc;
            }
            input.RuleId = m_rule ? ruleId : -1;  // a rule that no longer exists counts as none
            input.Rule = m_rule;
            input.Day = day;
            input.Holiday = d < 0 ? m_in.holidayBefore : bool(m_in.holiday[size_t(d)]);
            AttResultSink& rows = d < 0 ? static_cast<AttResultSink&>(dayBeforeRows) : sink;
            rc = basic ? CountDayBasic(m_in.global, input, punches, rows)
                       : CountDayExtended(m_in.global, input, punches, rows);
            if (rc < 0)
                return rc;
        }
        // What is left of his punches (beyond the range or outside every window) is not counted.
        while (punches.AtRow() && punches.Row().EmployeeID == employeeId)
            if ((rc = punches.MoveNext()) < 0)
                return rc;
        return 0;
    }

    // The month plans of the run's employees that touch the range, by employee in month order.
    int ReadPlans(const QVector<int>& ids, QHash<int, QVector<MonthPlan>>& plans)
    {
        const QDate firstDay = m_in.dayBefore.isValid() ? m_in.dayBefore : m_in.from;
        QStringList days;
        for (int d = 1; d <= 31; ++d)
            days << QStringLiteral("D%1").arg(d);
        int rc = m_plans.Query(QStringLiteral("SELECT EmployeeID, SessionDate, %1 FROM AttShift WHERE %2 AND SessionDate "
                                              "BETWEEN ? AND ? ORDER BY EmployeeID, SessionDate")
                                   .arg(days.join(QStringLiteral(", ")), IdListCondition(QStringLiteral("EmployeeID"))),
                               {IdListValue(ids), DayStartText(QDate(firstDay.year(), firstDay.month(), 1)),
                                m_in.lastText});
        for (; rc >= 0 && m_plans.HasData(); rc = m_plans.MoveNext()) {
            MonthPlan plan;
            plan.month = TextDay(m_plans.GetField(1).toString());
            for (int d = 0; d < 31; ++d)
                plan.days[d] = m_plans.GetField(2 + d).toInt();
            plans[m_plans.GetField(0).toInt()] << plan;
        }
        return rc;
    }

    // The punches of the run's employees: reader events of attendance readers and manual signs,
    // ordered by employee, time and role, from the day before the range to the morning after it,
    // for the departures of night segments.
    int StartPunches(const QVector<int>& ids, DbPunchCursor& cursor)
    {
        const QString role = QStringLiteral("((c.AtReader >> (2 * r.Ordinal)) & 3) - 1");
        const QString sql =
            QStringLiteral("SELECT EmployeeID, AriseTime, Ordinal1 FROM ("
                           "SELECT r.EmployeeID AS EmployeeID, r.AriseTime AS AriseTime, %1 AS Ordinal1 FROM EventRecord r "
                           "JOIN Controller c ON c.CtrlID = r.CtrlID WHERE %2 AND r.Ordinal BETWEEN 0 AND 3 "
                           "AND %1 >= 0 AND r.AriseTime BETWEEN ? AND ? "
                           "UNION ALL SELECT s.EmployeeID, s.AriseTime, s.Ordinal FROM AttSignCard s "
                           "WHERE %3 AND s.AriseTime BETWEEN ? AND ?) AS punches ORDER BY EmployeeID, AriseTime, Ordinal1")
                .arg(role, IdListCondition(QStringLiteral("r.EmployeeID")), IdListCondition(QStringLiteral("s.EmployeeID")));
        const QVariant idList = IdListValue(ids);
        return cursor.Start(sql, {idList, m_in.punchStart, m_in.punchEnd, idList, m_in.punchStart, m_in.punchEnd});
    }

    // The day rule of an id, read once per worker; null when there is no such rule.
    int Rule(int id, const CDayRegular*& rule)
    {
        auto cached = m_ruleCache.find(id);
        if (cached == m_ruleCache.end()) {
            const int rc = m_rules.Query(QStringLiteral("SELECT * FROM AttDayRegular WHERE RegularID = ?"), {id});
            if (rc < 0)
                return rc;
            std::optional<CDayRegular> read;
            if (m_rules.HasData()) {
                read.emplace();
                ReadDayRegular(m_rules, *read);
            }
            cached = m_ruleCache.insert(id, read);
        }
        rule = cached->has_value() ? &**cached : nullptr;
        return 0;
    }

    const CountInputs& m_in;
    std::atomic<int>* m_stop;
    const std::atomic<bool>& m_abandoned;
    CDataBase m_punches, m_plans, m_rules;
    QHash<int, std::optional<CDayRegular>> m_ruleCache;  // nullopt: no such rule
    int m_lastRuleId = -1;
    const CDayRegular* m_rule = nullptr;
};

// The workers of a count; they are let go and joined when it ends, however it ends.
class CountWorkers {
public:
    explicit CountWorkers(OrderedRuns<EvaluatedRun>& runs) : m_runs(runs) {}
    ~CountWorkers()
    {
        m_runs.Close();
        for (std::thread& worker : m_threads)
            worker.join();
    }
    CountWorkers(const CountWorkers&) = delete;
    CountWorkers& operator=(const CountWorkers&) = delete;

    // Starts up to `wanted` workers over runs of `runLength` employees; how many started.
    int Start(int wanted, int runLength, const CountInputs& in, std::atomic<int>* stop)
    {
        for (int i = 0; i < wanted; ++i) {
            try {
                m_threads.emplace_back([this, runLength, &in, stop] { Work(runLength, in, stop); });
            } catch (const std::system_error&) {
                break;  // the machine gives no more threads: the ones started do the work
            }
        }
        return int(m_threads.size());
    }

private:
    void Work(int runLength, const CountInputs& in, std::atomic<int>* stop)
    {
        RunEvaluator evaluator(in, stop, m_runs.Closed());
        const int opened = evaluator.Open();
        const int employees = int(in.employeeIds.size());
        for (int index; (index = m_runs.Take()) >= 0;) {
            EvaluatedRun run;
            if (opened < 0)
                run.rc = opened;
            else
                run = evaluator.Evaluate(index * runLength, std::min(runLength, employees - index * runLength));
            const bool failed = run.rc < 0;
            m_runs.Deliver(index, std::move(run), failed);
        }
    }

    OrderedRuns<EvaluatedRun>& m_runs;
    std::vector<std::thread> m_threads;
};

// Writes the employees of an evaluated run in order, reporting progress after each whole one. A
// stop keeps the employees written before it, each of them whole; an error keeps what was made
// before it.
int WriteRun(const EvaluatedRun& run, std::atomic<int>* stop, int& done, CountProgress& progress,
             const std::function<void(std::optional<int>)>& report, ResultWriter& writer)
{
    const RunRows& rows = run.rows;
    qsizetype written = 0;  // rows of the run in the database
    for (size_t k = 0; k < rows.employeeEnds.size(); ++k) {
        if (WorkerGateHeld()) {
            const qsizetype done = k == 0 ? 0 : rows.employeeEnds[k - 1];
            int rc = writer.Write(rows, written, done);
            if (rc < 0 || (rc = writer.WaitAtGate()) < 0)
                return rc;
            written = done;
        }
        if (AnyStopRequested(stop)) {
            const int rc = writer.Write(rows, written, k == 0 ? 0 : rows.employeeEnds[k - 1]);
            return rc < 0 ? rc : AtError::Stopped;
        }
        // Whole statements as they fill; the rest waits for the following employees.
        const qsizetype end = rows.employeeEnds[k];
        const qsizetype whole = written + (end - written) / kResultsPerStatement * kResultsPerStatement;
        if (const int rc = writer.Write(rows, written, whole); rc < 0)
            return rc;
        written = whole;
        if (run.rc >= 0 || k + 1 < rows.employeeEnds.size())
            report(progress.Done(++done));
    }
    const int rc = writer.Write(rows, written, rows.Rows());
    return rc < 0 ? rc : run.rc;
}

// Takes the evaluated runs in list order and writes them, reporting progress while it waits.
int WriteInOrder(OrderedRuns<EvaluatedRun>& evaluated, int runs, std::atomic<int>* stop, CountProgress& progress,
                 const std::function<void(std::optional<int>)>& report, ResultWriter& writer)
{
    int done = 0;
    for (int index = 0; index < runs; ++index) {
        std::optional<EvaluatedRun> next;
        while (!(next = evaluated.Next(index, kWriterPoll))) {
            if (WorkerGateHeld())
                if (const int rc = writer.WaitAtGate(); rc < 0)
                    return rc;
            if (AnyStopRequested(stop))
                return AtError::Stopped;
            report(progress.Waiting());
        }
        if (const int rc = WriteRun(*next, stop, done, progress, report, writer); rc < 0)
            return rc;
    }
    return 0;
}

} // namespace

void CAtServer::SetCountWorkers(int workers)
{
    m_countWorkers = workers;
}

void CAtServer::SetCountClock(std::function<int64_t()> clock)
{
    m_countClock = std::move(clock);
}

int CAtServer::CountResult(CountCallback callback, void* user, int all, const QVector<int>& departments,
                           const QDate& from, const QDate& to)
{
    CountRun run(StopFlag(), m_countClock, callback, user);
    CountInputs& in = run.in;
    int rc = 0;
    for (CDataBase* db : {&run.reader, &run.results})
        if ((rc = OpenDatabase(*db)) < 0)
            return rc;
    in.from = from;
    in.to = to;
    in.firstText = DayStartText(from);
    if (const QDate before = from.addDays(-1); before.year() >= 1)
        in.dayBefore = before;
    in.punchStart = in.dayBefore.isValid() ? DayStartText(in.dayBefore) : in.firstText;
    in.lastText = DayEndText(to);
    if (!all && departments.size() == 1) {
        run.selection.kind = CountSelection::OneDepartment;
        run.selection.departmentId = departments.front();
    } else if (!all) {
        run.selection.kind = CountSelection::MarkedDepartments;
        if ((rc = MarkSelected(run.results, QStringLiteral("Department"), QStringLiteral("DepartmentID"), departments)) < 0)
            return rc;
    }
    const CountSelection& selection = run.selection;

    if (GetDBType() == DbKind::SystemFile)  // room for the count's deletes and writes until each commit
        run.results.Excute(QStringLiteral("PRAGMA cache_size = -%1").arg(kWriteCacheKiB));

    // The old results of the range go first, in one transaction but a day at a time with a look at
    // the clock after each, so that the reports (0 %) come also while many go. A count that stops
    // later leaves the range partly rebuilt; so does one stopped while its Stop question held the
    // delete, which commits the days deleted before it waits.
    {
        std::optional<Transaction> deleting(std::in_place, run.results);
        if ((rc = deleting->Begun()) < 0)
            return rc;
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            if (WorkerGateHeld()) {
                if ((rc = deleting->Commit()) < 0)
                    return rc;
                WaitAtWorkerGate();
                if (AnyStopRequested(StopFlag()))
                    return AtError::Stopped;
                deleting.emplace(run.results);
                if ((rc = deleting->Begun()) < 0)
                    return rc;
            }
            const QString end = day == to ? in.lastText : DayStartText(day.addDays(1));
            rc = run.results.Excute(QStringLiteral("DELETE FROM AttResult WHERE CauseDate BETWEEN ? AND ?")
                                        + selection.Members(QStringLiteral("EmployeeID")),
                                    QVariantList{DayStartText(day), end} + selection.Params());
            if (rc < 0)
                return rc;
            run.report(run.progress.Waiting());
        }
        if ((rc = deleting->Commit()) < 0)
            return rc;
    }
    rc = run.reader.Query(QStringLiteral("SELECT EmployeeID FROM Employee WHERE 1 = 1%1 ORDER BY EmployeeID")
                              .arg(selection.Members(QStringLiteral("EmployeeID"))),
                          selection.Params());
    for (; rc >= 0 && run.reader.HasData(); rc = run.reader.MoveNext())
        in.employeeIds << run.reader.GetField(0).toInt();
    if (rc < 0)
        return rc;
    if (in.employeeIds.isEmpty())
        return 0;

    // A missing rule leaves the defaults (basic mode); one that cannot be read ends the count,
    // which would otherwise be counted in a mode nobody chose.
    in.global = CGlobalRegular();
    if ((rc = GetGlobalRegular(in.global)) < 0 && rc != AtError::RuleMissing)
        return rc;
    if ((rc = run.ReadLeaves()) < 0 || (rc = run.ReadHolidays()) < 0)
        return rc;
    // The day after 9999-12-31 has a five-digit year, whose text sorts before every stored time.
    const QString morningAfter = DayEndText(to.addDays(1));
    in.punchEnd = morningAfter > in.lastText ? morningAfter : in.lastText;

    // The rows of the count are written in transactions of many rows, the last one committed also
    // when the count ends early, so that what was written stays.
    Transaction transaction(run.results);
    if ((rc = transaction.Begun()) < 0)
        return rc;
    rc = CountEmployees(run, callback, user);
    if (rc >= 0) {
        // The registered overtime of the range, one row each.
        rc = run.results.Excute(
            QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID, FactOnDuty, FactOffDuty, FactTimes, OTType, "
                           "OTTimes, OTRate) SELECT o.ODateStart, o.EmployeeID, "
                           "CAST(substr(o.ODateStart, 12, 2) AS INTEGER) * 256 + CAST(substr(o.ODateStart, 15, 2) AS INTEGER), "
                           "CAST(substr(o.ODateEnd, 12, 2) AS INTEGER) * 256 + CAST(substr(o.ODateEnd, 15, 2) AS INTEGER) "
                           "+ CASE WHEN substr(o.ODateEnd, 9, 2) <> substr(o.ODateStart, 9, 2) THEN %1 ELSE 0 END, "
                           "o.OMinutes, 4, o.OMinutes, o.OTRate FROM AttOvertime o WHERE o.ODateStart BETWEEN ? AND ?%2")
                .arg(kNextDayOffset)
                .arg(selection.Members(QStringLiteral("o.EmployeeID"))),
            QVariantList{in.firstText, in.lastText} + selection.Params());
    }
    const int committed = transaction.Commit();
    return rc < 0 ? rc : committed < 0 ? committed : rc;
}

int CAtServer::CountEmployees(CountRun& run, CountCallback callback, void* user)
{
    const int employees = int(run.in.employeeIds.size());
    const int wanted = m_countWorkers > 0 ? m_countWorkers : UsableProcessors();
    const int days = std::max(int(run.in.holiday.size()), 1);
    const int runLength = std::clamp(employees / (wanted * kRunsPerWorker), 1, std::max(kLongestRunDays / days, 1));
    const int runs = (employees + runLength - 1) / runLength;
    OrderedRuns<EvaluatedRun> evaluated(runs, wanted * kRunsAheadPerWorker);
    CountWorkers workers(evaluated);
    if (workers.Start(std::min(wanted, runs), runLength, run.in, StopFlag()) == 0)
        return AtError::OutOfMemory;

    run.progress.SetEmployees(employees);
    ResultWriter writer(run.results);
    if (const int rc = WriteInOrder(evaluated, runs, StopFlag(), run.progress, run.report, writer); rc < 0)
        return rc;
    if (callback)
        callback(user, CountEvaluated, 0);
    return 0;
}

int CAtServer::GetEmpCountResult(const QVector<int>& departments, QVector<int>& employees)
{
    CDataBase db(StopFlag());
    int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    int failedMove = 0;  // ends its department only; the walk goes on, and the failure is the result
    for (int department : departments) {
        rc = db.Query(QStringLiteral("SELECT EmployeeID FROM Employee WHERE DepartmentID = ? ORDER BY EmployeeID"),
                      {department});
        if (rc < 0)
            return rc;
        int moved = 0;
        for (; moved >= 0 && db.HasData(); moved = db.MoveNext())
            employees << db.GetField(0).toInt();
        if (moved < 0)
            failedMove = moved;
    }
    return failedMove < 0 ? failedMove : rc;
}
