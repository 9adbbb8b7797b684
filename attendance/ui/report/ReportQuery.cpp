#include "attendance/ui/report/ReportQuery.h"

#include "attendance/engine/AtTime.h"

namespace at_report {

namespace {

// The employees the filters keep, numbered in the reports' order (department name, name, id) by
// the row id of a temporary table. The reports join it instead of sorting every row by names: the
// long ones read each employee's rows from his index in that order, and their pages seek by it.
QList<BoundStatement> StaffSetup(const ReportFilter& f)
{
    QueryConditions who;
    who.AddText(QStringLiteral("Employee.EmployeeName"), f.name, f.nameContains);
    if (f.card != card_number::kNoCard)
        who.Add(QStringLiteral("EXISTS (SELECT 1 FROM Card AS Held WHERE Held.EmployeeID = Employee.EmployeeID "
                               "AND Held.CardLow = ? AND Held.CardHigh = ?)"),
                CardKeyValues(f.card));
    who.AddChosen(QStringLiteral("Employee.DepartmentID"), f.department);
    return {
        {QStringLiteral("DROP TABLE IF EXISTS temp.ReportStaff"), {}},
        {QStringLiteral("CREATE TEMP TABLE ReportStaff (Position INTEGER PRIMARY KEY, EmployeeID INTEGER NOT NULL UNIQUE)"),
         {}},
        // Inserted in the order of the select, each row takes the next row id.
        {QStringLiteral("INSERT INTO temp.ReportStaff (EmployeeID) SELECT Employee.EmployeeID FROM Employee "
                        "LEFT JOIN Department ON Department.DepartmentID = Employee.DepartmentID%1 "
                        "ORDER BY Department.DepartmentName, Employee.EmployeeName, Employee.EmployeeID")
             .arg(who.Where()),
         who.Values()},
    };
}

const QString kStaffJoin = QStringLiteral(" JOIN temp.ReportStaff AS Staff ON Staff.EmployeeID = %1.EmployeeID");

// The employee's own columns, for the rows of a page.
const QString kPersonJoins = QStringLiteral(" LEFT JOIN Employee ON Employee.EmployeeID = Staff.EmployeeID "
                                            "LEFT JOIN Department ON Department.DepartmentID = Employee.DepartmentID");

// His lowest card: one row per employee whatever his cards.
const QString kEmployeeColumns = QStringLiteral(
    "Department.DepartmentName AS DepartmentName, Employee.Code AS Code, Employee.EmployeeName AS EmployeeName, "
    "(SELECT min(CardHigh * 4294967296 + (CardLow & 4294967295)) FROM Card WHERE Card.EmployeeID = Staff.EmployeeID) "
    "AS CardNumber");

QVariantList DayRange(const ReportFilter& f)
{
    return {DayStartText(f.start), DayEndText(f.end)};
}

// A record table with its employee, selected by its range condition and the employee's filters.
QueryStatement RecordStatement(const ReportFilter& f, const QString& table, const QString& columns,
                               const QString& order, const QString& range, const QVariantList& rangeValues)
{
    QueryStatement s;
    s.setup = StaffSetup(f);
    s.countTables = table + kStaffJoin.arg(table);
    s.tables = s.countTables + kPersonJoins;
    s.columns = kEmployeeColumns + QStringLiteral(", ") + columns;
    s.order = order;
    s.conditions.Add(range, rangeValues);
    return s;
}

} // namespace

QueryStatement DutyStatement(const ReportFilter& f)
{
    // The count and the keys of a page walk the employees in order and each one's days in his
    // index; a missing first punch (NULL) sorts first, as it would unkeyed.
    QueryStatement s;
    s.setup = StaffSetup(f);
    s.countTables = QStringLiteral("temp.ReportStaff AS Staff CROSS JOIN AttResult ON AttResult.EmployeeID = Staff.EmployeeID");
    s.tables = QStringLiteral("AttResult") + kStaffJoin.arg(QStringLiteral("AttResult")) + kPersonJoins;
    s.columns = kEmployeeColumns
                + QStringLiteral(", AttResult.CauseDate AS CauseDate, RegularType, LeaveType, OnDuty, OffDuty, FactOnDuty, "
                                 "FactOffDuty, FactTimes, LateType, LateTimes, LeaveEarType, LeaveEarTimes, AbsentTimes, "
                                 "OTType, OTTimes, OTRate");
    s.seekKeys = QStringList{QStringLiteral("Staff.Position"), QStringLiteral("AttResult.CauseDate"),
                             QStringLiteral("coalesce(AttResult.FactOnDuty, -4294967296)"), QStringLiteral("AttResult.rowid")};
    s.order = s.seekKeys.join(QStringLiteral(", "));
    s.conditions.Add(QStringLiteral("AttResult.CauseDate BETWEEN ? AND ?"), DayRange(f));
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
    // The sums of each employee's rows in the range, worked out once per run into a temporary
    // table numbered as the employees are; the count and the pages read that table.
    QueryConditions inner;
    inner.Add(QStringLiteral("AttResult.CauseDate BETWEEN ? AND ?"), DayRange(f));
    static const char* const kDayKinds[] = {nullptr, "RegularType <> 1", "RegularType <> 0", "RegularType = 0",
                                            "RegularType = 1"};
    if (f.dayKind > 0 && f.dayKind < int(std::size(kDayKinds)))
        inner.Add(QLatin1String(kDayKinds[f.dayKind]));
    const QString sums = QStringLiteral("FactTime, OTTime, OTTime2, Late, LateTime, Late2, LateTime2, Early, EarlyTime, "
                                        "Early2, EarlyTime2, Absent, AbsentTime, Lost");
    QueryStatement s;
    s.setup = StaffSetup(f);
    s.setup << BoundStatement{QStringLiteral("DROP TABLE IF EXISTS temp.ReportTotals"), {}}
            << BoundStatement{QStringLiteral("CREATE TEMP TABLE ReportTotals (Position INTEGER PRIMARY KEY, %1)").arg(sums), {}}
            << BoundStatement{
                   QStringLiteral(
                       "INSERT INTO temp.ReportTotals (Position, %1) "
                       "SELECT Staff.Position, sum(FactTimes), sum(OTTimes), sum(OTTimes * OTRate / 10.0), "
                       "sum(CASE WHEN LateType = 1 THEN 1 ELSE 0 END), sum(CASE WHEN LateType = 1 THEN LateTimes ELSE 0 END), "
                       "sum(CASE WHEN LateType = 2 THEN 1 ELSE 0 END), sum(CASE WHEN LateType = 2 THEN LateTimes ELSE 0 END), "
                       "sum(CASE WHEN LeaveEarType = 1 THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN LeaveEarType = 1 THEN LeaveEarTimes ELSE 0 END), "
                       "sum(CASE WHEN LeaveEarType = 2 THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN LeaveEarType = 2 THEN LeaveEarTimes ELSE 0 END), "
                       "sum(CASE WHEN AbsentTimes > 0 THEN 1 ELSE 0 END), sum(AbsentTimes), "
                       "sum(CASE WHEN FactOnDuty = -1 THEN 1 ELSE 0 END + CASE WHEN FactOffDuty = -1 THEN 1 ELSE 0 END) "
                       "FROM temp.ReportStaff AS Staff CROSS JOIN AttResult ON AttResult.EmployeeID = Staff.EmployeeID%2 "
                       "GROUP BY Staff.Position")
                       .arg(sums, inner.Where()),
                   inner.Values()};
    s.countTables = QStringLiteral("temp.ReportTotals AS Totals");
    s.tables = s.countTables + QStringLiteral(" JOIN temp.ReportStaff AS Staff ON Staff.Position = Totals.Position")
               + kPersonJoins;
    s.columns = kEmployeeColumns + QStringLiteral(", ") + sums;
    s.seekKeys = QStringList{QStringLiteral("Totals.Position")};
    s.order = s.seekKeys.first();
    static const char* const kTypes[] = {
        nullptr,
        "Late <> 0 OR Late2 <> 0",
        "Early <> 0 OR Early2 <> 0",
        "Absent <> 0",
        "Lost <> 0",
        "Late <> 0 OR Late2 <> 0 OR Early <> 0 OR Early2 <> 0 OR Absent <> 0 OR Lost <> 0",
        "OTTime <> 0",
    };
    if (f.type > 0 && f.type < int(std::size(kTypes)))
        s.conditions.Add(QLatin1String(kTypes[f.type]));
    return s;
}

} // namespace at_report
