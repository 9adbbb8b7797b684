// The attendance count: punches of attendance readers and manual signs, evaluated employee by
// employee and day by day against shift plans and day rules, written to AttResult.
#include "access/service/ServiceStop.h"
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/DayEvaluation.h"
#include "attendance/engine/DayRegularRow.h"
#include "core/VersionControl.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace {

constexpr int kResultsPerStatement = 200;  // rows of one INSERT into AttResult
constexpr int kReportStep = 10;           // percent between progress reports
constexpr int kWriteCacheKiB = 64 * 1024; // page cache of the writing connection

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

// 'YYYY-MM-DD HH:MM...' as minutes from the start of the Julian day count; false for another form.
bool PunchMinute(const QString& text, int64_t& minute)
{
    if (text.size() < 16)
        return false;
    auto number = [&](int at, int digits) {
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = text[at + i].unicode() - '0';
            if (digit < 0 || digit > 9)
                return -1;
            value = value * 10 + digit;
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2);
    const int min = number(14, 2);
    if (!date.isValid() || hour < 0 || hour > 23 || min < 0 || min > 59)
        return false;
    minute = MidnightOf(date) + hour * 60 + min;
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
            if (PunchMinute(m_db.GetField(1).toString(), m_row.Minute))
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

// Writes the evaluators' rows, many to a statement: the rows travel as one bound JSON array that
// the statement unpacks (a statement with a parameter per value costs far more per row).
class ResultWriter final : public AttResultSink {
public:
    explicit ResultWriter(CDataBase& db) : m_db(db) {}

    int Write(const AttResultRow& row) override
    {
        m_pending.push_back(row);
        return int(m_pending.size()) < kResultsPerStatement ? 0 : Flush();
    }
    int Flush()
    {
        if (m_pending.empty())
            return 0;
        // [["YYYY-MM-DD 00:00:00",id,v,...],...]: dates and integers only, written directly.
        QByteArray json;
        json.reserve(int(m_pending.size()) * 96);
        json += '[';
        for (const AttResultRow& r : m_pending) {
            if (json.size() > 1)
                json += ',';
            if (r.CauseDate != m_day) {
                m_day = r.CauseDate;
                m_dayText = DayStartText(m_day).toLatin1();
            }
            json += "[\"" + m_dayText + "\"," + QByteArray::number(r.EmployeeID);
            for (const std::optional<int>* v : {&r.RegularType, &r.OnDuty, &r.OffDuty, &r.FactOnDuty, &r.FactOffDuty,
                                                &r.FactTimes, &r.LateType, &r.LateTimes, &r.LeaveEarType,
                                                &r.LeaveEarTimes, &r.AbsentTimes, &r.OTType, &r.OTTimes, &r.OTRate,
                                                &r.LeaveType}) {
                json += ',';
                json += *v ? QByteArray::number(**v) : QByteArray("null");
            }
            json += ']';
        }
        json += ']';
        m_pending.clear();
        return m_db.Excute(InsertSql(), {QString::fromLatin1(json)});
    }

    static QString InsertSql()
    {
        const bool server = GetDBType() == DbKind::Server;
        QStringList values;
        for (int i = 0; i < ResultColumns().size(); ++i)
            values << (server ? QStringLiteral("(value ->> %1)::%2").arg(i).arg(i == 0 ? "text" : "integer")
                              : QStringLiteral("json_extract(value, '$[%1]')").arg(i));
        return QStringLiteral("INSERT INTO AttResult (%1) SELECT %2 FROM %3")
            .arg(ResultColumns().join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                 server ? QStringLiteral("json_array_elements(CAST(? AS json)) AS rows (value)")
                        : QStringLiteral("json_each(?)"));
    }

    CDataBase& m_db;
    std::vector<AttResultRow> m_pending;
    QDate m_day;  // the date text last written, kept for the rows of the same day
    QByteArray m_dayText;
};

// One employee's month rows of AttShift, in month order.
struct MonthPlan {
    QDate month;
    PlanDays days;
};

} // namespace

struct CAtServer::CountRun {
    CDataBase employees, punches, plans, rules, results;
    CountSelection selection;
    QDate from, to;
    QString firstText, lastText;
    CGlobalRegular global;
    QVector<int> employeeIds;
    QHash<int, QVector<CLeave1>> leaves;  // by employee: the leaves that touch the range
    std::vector<bool> holiday;            // per day of the range
    QHash<int, std::optional<CDayRegular>> ruleCache;  // nullopt: no such rule

    explicit CountRun(std::atomic<int>* stop) : employees(stop), punches(stop), plans(stop), rules(stop) {}

    // The leaves of the counted employees that touch the range, by employee in stored order.
    int ReadLeaves()
    {
        int rc = rules.Query(QStringLiteral("SELECT * FROM AttLeave WHERE ((LeaveType = 0 AND LDateStart <= ? AND "
                                            "LDateEnd >= ?) OR (LeaveType <> 0 AND LDateStart BETWEEN ? AND ?))%1 "
                                            "ORDER BY EmployeeID, LeaveID")
                                 .arg(selection.Members(QStringLiteral("EmployeeID"))),
                             QVariantList{lastText, firstText, firstText, lastText} + selection.Params());
        for (; rc >= 0 && rules.HasData(); rc = rules.MoveNext())
        {
            CLeave1 leave;
            ReadLeave(rules, leave);
            leaves[leave.EmployeeID] << leave;
        }
        return rc;
    }
    // Whether an attendance holiday covers each day of the range.
    int ReadHolidays()
    {
        holiday.assign(size_t(std::max<qint64>(from.daysTo(to) + 1, 0)), false);
        int rc = rules.Query(QStringLiteral("SELECT HolidayStart, HolidayEnd FROM AttHoliday WHERE HolidayStart <= ? "
                                            "AND HolidayEnd >= ?"),
                             {lastText, firstText});
        for (; rc >= 0 && rules.HasData(); rc = rules.MoveNext()) {
            const QDate start = FieldTime(rules, "HolidayStart").date();
            const QDate end = FieldTime(rules, "HolidayEnd").date();
            for (size_t d = 0; d < holiday.size(); ++d) {
                const QDate day = from.addDays(qint64(d));
                if (day >= start && day <= end)
                    holiday[d] = true;
            }
        }
        return rc;
    }
    // The day rule of an id, read once per count; null when there is no such rule.
    int Rule(int id, const CDayRegular*& rule)
    {
        auto cached = ruleCache.find(id);
        if (cached == ruleCache.end()) {
            const int rc = rules.Query(QStringLiteral("SELECT * FROM AttDayRegular WHERE RegularID = ?"), {id});
            if (rc < 0)
                return rc;
            std::optional<CDayRegular> read;
            if (rules.HasData()) {
                read.emplace();
                ReadDayRegular(rules, *read);
            }
            cached = ruleCache.insert(id, read);
        }
        rule = cached->has_value() ? &**cached : nullptr;
        return 0;
    }
    // The employee's month plans of the range, in month order.
    int Plans(int employeeId, QVector<MonthPlan>& months)
    {
        months.clear();
        int rc = plans.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = ? AND SessionDate BETWEEN ? AND ? "
                                            "ORDER BY SessionDate"),
                             {employeeId, DayStartText(QDate(from.year(), from.month(), 1)), lastText});
        for (; rc >= 0 && plans.HasData(); rc = plans.MoveNext()) {
            MonthPlan plan;
            plan.month = FieldTime(plans, "SessionDate").date();
            for (int d = 0; d < 31; ++d)
                plan.days[d] = plans.GetField(QStringLiteral("D%1").arg(d + 1)).toInt();
            months << plan;
        }
        return rc;
    }
};

int CAtServer::CountResult(CountCallback callback, void* user, int all, const QVector<int>& departments,
                           const QDate& from, const QDate& to)
{
    CountRun run(StopFlag());
    int rc = 0;
    for (CDataBase* db : {&run.employees, &run.punches, &run.plans, &run.rules, &run.results})
        if ((rc = OpenDatabase(*db)) < 0)
            return rc;
    run.from = from;
    run.to = to;
    run.firstText = DayStartText(from);
    run.lastText = DayEndText(to);
    if (!all && departments.size() == 1) {
        run.selection.kind = CountSelection::OneDepartment;
        run.selection.departmentId = departments.front();
    } else if (!all) {
        run.selection.kind = CountSelection::MarkedDepartments;
        if ((rc = MarkSelected(run.results, QStringLiteral("Department"), QStringLiteral("DepartmentID"), departments)) < 0)
            return rc;
    }
    const CountSelection& selection = run.selection;

    // The old results of the range go first: a count that stops leaves the range partly rebuilt.
    rc = run.results.Excute(QStringLiteral("DELETE FROM AttResult WHERE CauseDate BETWEEN ? AND ?")
                                + selection.Members(QStringLiteral("EmployeeID")),
                            QVariantList{run.firstText, run.lastText} + selection.Params());
    if (rc < 0)
        return rc;
    rc = run.employees.Query(QStringLiteral("SELECT EmployeeID FROM Employee WHERE 1 = 1%1 ORDER BY EmployeeID")
                                 .arg(selection.Members(QStringLiteral("EmployeeID"))),
                             selection.Params());
    for (; rc >= 0 && run.employees.HasData(); rc = run.employees.MoveNext())
        run.employeeIds << run.employees.GetField(0).toInt();
    if (rc < 0)
        return rc;
    if (run.employeeIds.isEmpty())
        return 0;

    run.global = CGlobalRegular();
    GetGlobalRegular(run.global);  // a missing rule leaves the defaults: basic mode
    if ((rc = run.ReadLeaves()) < 0 || (rc = run.ReadHolidays()) < 0)
        return rc;

    // Extended mode reads one day further, for departures on the morning after the last day.
    const QString punchEnd = run.global.Mode ? DayEndText(to.addDays(1)) : run.lastText;
    const QString role = QStringLiteral("((c.AtReader >> (2 * r.Ordinal)) & 3) - 1");
    const QString punchSql =
        QStringLiteral("SELECT EmployeeID, AriseTime, Ordinal1 FROM ("
                       "SELECT r.EmployeeID AS EmployeeID, r.AriseTime AS AriseTime, %1 AS Ordinal1 FROM EventRecord r "
                       "JOIN Controller c ON c.CtrlID = r.CtrlID WHERE r.EmployeeID IS NOT NULL AND r.Ordinal BETWEEN 0 AND 3 "
                       "AND %1 >= 0 AND r.AriseTime BETWEEN ? AND ?%2 "
                       "UNION ALL SELECT s.EmployeeID, s.AriseTime, s.Ordinal FROM AttSignCard s "
                       "WHERE s.AriseTime BETWEEN ? AND ?%3) AS punches ORDER BY EmployeeID, AriseTime, Ordinal1")
            .arg(role, selection.Members(QStringLiteral("r.EmployeeID")), selection.Members(QStringLiteral("s.EmployeeID")));
    DbPunchCursor punchRows(run.punches);
    rc = punchRows.Start(punchSql, QVariantList{run.firstText, punchEnd} + selection.Params()
                                       + QVariantList{run.firstText, punchEnd} + selection.Params());
    if (rc < 0)
        return rc;
    DistinctPunches punches(punchRows);

    // The rows of the count are written in one transaction, committed also when the count ends
    // early, so that what was written stays.
    if (GetDBType() == DbKind::SystemFile)  // room for the count's writes until the commit
        run.results.Excute(QStringLiteral("PRAGMA cache_size = -%1").arg(kWriteCacheKiB));
    ResultWriter writer(run.results);
    Transaction transaction(run.results);
    if ((rc = transaction.Begun()) < 0)
        return rc;
    rc = CountEmployees(run, callback, user, punches, writer);
    const int flushed = writer.Flush();
    if (rc >= 0 && flushed < 0)
        rc = flushed;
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
            QVariantList{run.firstText, run.lastText} + selection.Params());
    }
    const int committed = transaction.Commit();
    return rc < 0 ? rc : committed < 0 ? committed : rc;
}

int CAtServer::CountEmployees(CountRun& run, CountCallback callback, void* user, PunchCursor& punches,
                              AttResultSink& sink)
{
    const int days = int(run.holiday.size());
    const int count = int(run.employeeIds.size());
    const bool basic = run.global.Mode == 0;
    int lastRuleId = -1;
    const CDayRegular* rule = nullptr;
    int threshold = kReportStep;
    QVector<MonthPlan> months;
    for (int k = 0; k < count; ++k) {
        const int employeeId = run.employeeIds[k];
        // Punches of employees outside the count (an event of an unknown employee, a sign of one who
        // is not counted) sort before his own: pass over them, they would hold his punches back.
        while (punches.AtRow() && punches.Row().EmployeeID < employeeId)
            if (const int rc = punches.MoveNext(); rc < 0)
                return rc;
        int rc = run.Plans(employeeId, months);
        if (rc < 0)
            return rc;
        const auto leaves = run.leaves.constFind(employeeId);
        DayInput input;
        input.EmployeeID = employeeId;
        input.Leaves = leaves == run.leaves.cend() ? nullptr : &*leaves;
        qsizetype plan = 0;
        for (int d = 0; d < days; ++d) {
            if (AnyStopRequested(StopFlag()))
                return AtError::Stopped;
            const QDate day = run.from.addDays(d);
            while (plan < months.size() && (months[plan].month.year() < day.year()
                                            || (months[plan].month.year() == day.year() && months[plan].month.month() < day.month())))
                ++plan;
            const bool planned = plan < months.size() && months[plan].month.year() == day.year()
                                 && months[plan].month.month() == day.month();
            const int ruleId = planned ? months[plan].days[day.day() - 1] : -1;
            if (ruleId != lastRuleId) {
                lastRuleId = ruleId;
                rule = nullptr;
                if (ruleId != -1 && (rc = run.Rule(ruleId, rule)) < 0)
                    return rc;
            }
            input.RuleId = rule ? ruleId : -1;  // a rule that no longer exists counts as none
            input.Rule = rule;
            input.Day = day;
            input.Holiday = run.holiday[size_t(d)];
            rc = basic ? CountDayBasic(run.global, input, punches, sink) : CountDayExtended(run.global, input, punches, sink);
            if (rc < 0)
                return rc;
        }
        // What is left of his punches (beyond the range or outside every window) is not counted.
        while (punches.AtRow() && punches.Row().EmployeeID == employeeId)
            if ((rc = punches.MoveNext()) < 0)
                return rc;

        const int percent = 100 * (k + 1) / count;
        if (!callback)
            continue;
        if (count < kReportStep) {
            callback(user, CountPercent, percent);
        } else if (percent >= threshold) {
            callback(user, CountPercent, threshold);
            threshold += kReportStep;
        }
    }
    if (callback)
        callback(user, CountEvaluated, 0);
    return 0;
}

int CAtServer::GetEmpCountResult(const QVector<int>& departments, QVector<int>& employees)
{
    CDataBase db(StopFlag());
    int rc = OpenDatabase(db);
    for (int department : departments) {
        if (rc < 0)
            return rc;
        rc = db.Query(QStringLiteral("SELECT EmployeeID FROM Employee WHERE DepartmentID = ? ORDER BY EmployeeID"),
                      {department});
        if (rc < 0)
            return rc;
        // A failed move ends this department only.
        for (int moved = 0; moved >= 0 && db.HasData(); moved = db.MoveNext())
            employees << db.GetField(0).toInt();
    }
    return rc;
}
