#include "attendance/ui/report/ReportQuery.h"

#include "attendance/engine/AtTime.h"

namespace at_report {

namespace {

// Every employee once, with his department, his lowest card and his place in the reports' order
// (department name, name, id), worked out once per statement instead of once per row. The
// conditions read the employee's columns under the name Staff, which the counts give the
// Employee table itself.
const QString kStaff = QStringLiteral(
    "(SELECT Employee.EmployeeID AS EmployeeID, Employee.Code AS Code, Employee.EmployeeName AS EmployeeName, "
    "Employee.DepartmentID AS DepartmentID, Department.DepartmentName AS DepartmentName, "
    "FirstCard.CardNumber AS CardNumber, "
    "row_number() OVER (ORDER BY Department.DepartmentName, Employee.EmployeeName, Employee.EmployeeID) AS StaffOrder "
    "FROM Employee LEFT JOIN Department ON Employee.DepartmentID = Department.DepartmentID "
    "LEFT JOIN (SELECT EmployeeID, min(CardHigh * 4294967296 + (CardLow & 4294967295)) AS CardNumber "
    "FROM Card GROUP BY EmployeeID) AS FirstCard ON FirstCard.EmployeeID = Employee.EmployeeID) AS Staff");

QString StaffJoin(const QString& table)
{
    return QStringLiteral(" LEFT JOIN %1 ON Staff.EmployeeID = %2.EmployeeID").arg(kStaff, table);
}

// The Employee table under the name the conditions read.
QString EmployeeJoin(const QString& table)
{
    return QStringLiteral(" LEFT JOIN Employee AS Staff ON Staff.EmployeeID = %1.EmployeeID").arg(table);
}

const QString kEmployeeColumns = QStringLiteral(
    "Staff.DepartmentName AS DepartmentName, Staff.Code AS Code, Staff.EmployeeName AS EmployeeName, "
    "Staff.CardNumber AS CardNumber");

bool HasEmployeeFilter(const ReportFilter& f)
{
    return !f.name.isEmpty() || f.card != card_number::kNoCard || f.department != 0;
}

// The name, card and department conditions.
void AddEmployeeConditions(QueryConditions& conditions, const ReportFilter& f)
{
    conditions.AddText(QStringLiteral("Staff.EmployeeName"), f.name, f.nameContains);
    if (f.card != card_number::kNoCard)
        conditions.Add(QStringLiteral("EXISTS (SELECT 1 FROM Card AS Held WHERE Held.EmployeeID = Staff.EmployeeID "
                                      "AND Held.CardLow = ? AND Held.CardHigh = ?)"),
                       CardKeyValues(f.card));
    conditions.AddChosen(QStringLiteral("Staff.DepartmentID"), f.department);
}

QVariantList DayRange(const ReportFilter& f)
{
    return {DayStartText(f.start), DayEndText(f.end)};
}

// A record table with its employee, selected by its range condition and the employee's filters;
// the count reads the employee table alone.
QueryStatement RecordStatement(const ReportFilter& f, const QString& table, const QString& columns,
                               const QString& order, const QString& range, const QVariantList& rangeValues)
{
    QueryStatement s;
    s.tables = table + StaffJoin(table);
    s.countTables = table + EmployeeJoin(table);
    s.columns = kEmployeeColumns + QStringLiteral(", ") + columns;
    s.order = order;
    s.conditions.Add(range, rangeValues);
    AddEmployeeConditions(s.conditions, f);
    return s;
}

} // namespace

QueryStatement DutyStatement(const ReportFilter& f)
{
    QueryStatement s = RecordStatement(
        f, QStringLiteral("AttResult"),
        QStringLiteral("AttResult.CauseDate AS CauseDate, RegularType, LeaveType, OnDuty, OffDuty, FactOnDuty, "
                       "FactOffDuty, FactTimes, LateType, LateTimes, LeaveEarType, LeaveEarTimes, AbsentTimes, OTType, "
                       "OTTimes, OTRate"),
        QStringLiteral("Staff.StaffOrder, AttResult.CauseDate, AttResult.FactOnDuty"),
        QStringLiteral("AttResult.CauseDate BETWEEN ? AND ?"), DayRange(f));
    static const char* const kTypes[] = {
        nullptr,
        "LateType <> 0",
        "LeaveEarType <> 0",
        "AbsentTimes <> 0",
        "FactOnDuty = -1 OR FactOffDuty = -1",
        "LateType <> 0 OR LeaveEarType <> 0 OR AbsentTimes <> 0 OR FactOnDuty = -1 OR FactOffDuty = -1",
        "OTTimes <> 0",
        "LeaveType <> 0",
    };
    if (f.type > 0 && f.type < int(std::size(kTypes)))
        s.conditions.Add(QLatin1String(kTypes[f.type]));
    return s;
}

QueryStatement LeaveStatement(const ReportFilter& f)
{
    const QVariantList range = DayRange(f);
    QueryStatement s = RecordStatement(
        f, QStringLiteral("AttLeave"),
        QStringLiteral("AttLeave.LeaveType AS LeaveType, LDateStart, LDateEnd, TimeStart, TimeEnd, ArriveLimitFlag, "
                       "ArriveLimit, WorkTimesFlag, WorkTimes, AttLeave.Subscriber AS Subscriber, AttLeave.Memo AS Memo"),
        QStringLiteral("AttLeave.LDateStart, AttLeave.LeaveID"),
        QStringLiteral("(AttLeave.LeaveType = 0 AND AttLeave.LDateStart <= ? AND AttLeave.LDateEnd >= ?) "
                       "OR (AttLeave.LeaveType <> 0 AND AttLeave.LDateStart BETWEEN ? AND ?)"),
        {range[1], range[0], range[0], range[1]});
    if (f.type > 0)
        s.conditions.Add(QStringLiteral("AttLeave.LeaveType = ?"), {f.type - 1});
    return s;
}

QueryStatement OtNoteStatement(const ReportFilter& f)
{
    const QVariantList range = DayRange(f);
    return RecordStatement(
        f, QStringLiteral("AttOvertime"),
        QStringLiteral("ODateStart, ODateEnd, OMinutes, AttOvertime.OTRate AS OTRate, "
                       "AttOvertime.Subscriber AS Subscriber, AttOvertime.Memo AS Memo"),
        QStringLiteral("AttOvertime.ODateStart, AttOvertime.EmployeeID"),
        QStringLiteral("AttOvertime.ODateStart <= ? AND AttOvertime.ODateEnd >= ?"), {range[1], range[0]});
}

QueryStatement SignStatement(const ReportFilter& f)
{
    return RecordStatement(
        f, QStringLiteral("AttSignCard"),
        QStringLiteral("AttSignCard.AriseTime AS AriseTime, AttSignCard.Ordinal AS Ordinal, "
                       "AttSignCard.Subscriber AS Subscriber, AttSignCard.Memo AS Memo"),
        QStringLiteral("AttSignCard.AriseTime, AttSignCard.EmployeeID"),
        QStringLiteral("AttSignCard.AriseTime BETWEEN ? AND ?"), DayRange(f));
}

QueryStatement WorkResultStatement(const ReportFilter& f)
{
    // The sums of each employee's rows in the range, grouped by the database.
    QueryConditions inner;
    inner.Add(QStringLiteral("AttResult.CauseDate BETWEEN ? AND ?"), DayRange(f));
    AddEmployeeConditions(inner, f);
    static const char* const kDayKinds[] = {nullptr, "RegularType <> 1", "RegularType <> 0", "RegularType = 0",
                                            "RegularType = 1"};
    if (f.dayKind > 0 && f.dayKind < int(std::size(kDayKinds)))
        inner.Add(QLatin1String(kDayKinds[f.dayKind]));
    const QString totals =
        QStringLiteral(
            "(SELECT AttResult.EmployeeID AS EmployeeID, sum(FactTimes) AS FactTime, sum(OTTimes) AS OTTime, "
            "sum(OTTimes * OTRate / 10.0) AS OTTime2, "
            "sum(CASE WHEN LateType = 1 THEN 1 ELSE 0 END) AS Late, "
            "sum(CASE WHEN LateType = 1 THEN LateTimes ELSE 0 END) AS LateTime, "
            "sum(CASE WHEN LateType = 2 THEN 1 ELSE 0 END) AS Late2, "
            "sum(CASE WHEN LateType = 2 THEN LateTimes ELSE 0 END) AS LateTime2, "
            "sum(CASE WHEN LeaveEarType = 1 THEN 1 ELSE 0 END) AS Early, "
            "sum(CASE WHEN LeaveEarType = 1 THEN LeaveEarTimes ELSE 0 END) AS EarlyTime, "
            "sum(CASE WHEN LeaveEarType = 2 THEN 1 ELSE 0 END) AS Early2, "
            "sum(CASE WHEN LeaveEarType = 2 THEN LeaveEarTimes ELSE 0 END) AS EarlyTime2, "
            "sum(CASE WHEN AbsentTimes > 0 THEN 1 ELSE 0 END) AS Absent, sum(AbsentTimes) AS AbsentTime, "
            "sum(CASE WHEN FactOnDuty = -1 THEN 1 ELSE 0 END + CASE WHEN FactOffDuty = -1 THEN 1 ELSE 0 END) AS Lost "
            "FROM AttResult%1%2 GROUP BY AttResult.EmployeeID) AS Totals")
            .arg(HasEmployeeFilter(f) ? EmployeeJoin(QStringLiteral("AttResult")) : QString(), inner.Where());

    QueryStatement s;
    s.tables = totals + StaffJoin(QStringLiteral("Totals"));
    s.countTables = totals;
    s.columns = kEmployeeColumns
                + QStringLiteral(", FactTime, OTTime, OTTime2, Late, LateTime, Late2, LateTime2, Early, EarlyTime, "
                                 "Early2, EarlyTime2, Absent, AbsentTime, Lost");
    s.order = QStringLiteral("Staff.StaffOrder");
    static const char* const kTypes[] = {
        "1 = 1",
        "Late <> 0 OR Late2 <> 0",
        "Early <> 0 OR Early2 <> 0",
        "Absent <> 0",
        "Lost <> 0",
        "Late <> 0 OR Late2 <> 0 OR Early <> 0 OR Early2 <> 0 OR Absent <> 0 OR Lost <> 0",
        "OTTime <> 0",
    };
    // The grouped statement's values come first in the text: they travel with the one outer
    // condition, which binds none of its own.
    const int type = f.type >= 0 && f.type < int(std::size(kTypes)) ? f.type : 0;
    s.conditions.Add(QLatin1String(kTypes[type]), inner.Values());
    return s;
}

} // namespace at_report
