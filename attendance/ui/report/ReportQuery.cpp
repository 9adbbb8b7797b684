#include "attendance/ui/report/ReportQuery.h"

#include "attendance/engine/AtTime.h"
#include "core/db/AttResultKinds.h"

#include <limits>

namespace at_report {

namespace {

// The filters on the employees: name, card and department.
QueryConditions StaffConditions(const ReportFilter& f)
{
    QueryConditions who;
    who.AddText(QStringLiteral("Employee.EmployeeName"), f.name, f.nameContains);
    if (f.card != card_number::kNoCard)
        who.Add(QStringLiteral("EXISTS (SELECT 1 FROM Card AS Held WHERE Held.EmployeeID = Employee.EmployeeID "
                               "AND Held.CardLow = ? AND Held.CardHigh = ?)"),
                CardKeyValues(f.card));
    who.AddChosen(QStringLiteral("Employee.DepartmentID"), f.department);
    return who;
}

// No filter on the employees: every employee is listed, and with him each of his rows in range.
bool ListsEveryEmployee(const ReportFilter& f)
{
    return StaffConditions(f).Where().isEmpty();
}

// What the staff tables hold besides the employees the filters keep, in their order.
struct StaffExtras {
    // Where every employee is listed: the ids of the daily results of employees no longer there,
    // each as an employee without a name or department (his rows have empty employee columns).
    bool gone = false;
    // The department and employee names each employee is listed under, which tell those alike.
    bool names = false;
};

// The employees listed, by id: the first and the last id, and how many.
const QString kFirstListedId = QStringLiteral("(SELECT min(EmployeeID) FROM temp.ReportStaffById)");
const QString kLastListedId = QStringLiteral("(SELECT max(EmployeeID) FROM temp.ReportStaffById)");
const QString kListedCount = QStringLiteral("(SELECT count(*) FROM temp.ReportStaffById)");

// Gap (Low, High): the open ranges of ids that may hold those of employees no longer there: below
// the first listed id, between two listed ids that are not neighbours, and above the last one.
// Its values, in order: the smallest id, the largest (the first range's end when nobody is
// listed), and the largest again (the last range's end).
QString GapRanges()
{
    const QString belowFirst = QStringLiteral("SELECT ?, coalesce(%1, ?)").arg(kFirstListedId);
    // A listed id whose next id is not listed opens a range up to the next listed one. Where the
    // listed ids have no gap at all (as many as their span) none is stepped through: the walk
    // ends where it starts, below the first id; else below the last one, which has no next.
    const QString nextListed = QStringLiteral(
        "(SELECT min(Later.EmployeeID) FROM temp.ReportStaffById AS Later WHERE Later.EmployeeID > Staff.EmployeeID)");
    const QString walkEnd = QStringLiteral("CASE WHEN %1 > %2 - %3 THEN %3 ELSE %2 END")
                                .arg(kListedCount, kLastListedId, kFirstListedId);
    const QString nextNotListed = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM temp.ReportStaffById AS Next WHERE Next.EmployeeID = Staff.EmployeeID + 1)");
    const QString betweenListed = QStringLiteral("SELECT Staff.EmployeeID, %1 FROM temp.ReportStaffById AS Staff "
                                                 "WHERE Staff.EmployeeID < %2 AND %3")
                                      .arg(nextListed, walkEnd, nextNotListed);
    const QString aboveLast = QStringLiteral("SELECT max(EmployeeID), ? FROM temp.ReportStaffById");
    return QStringLiteral("Gap (Low, High) AS (%1 UNION ALL %2 UNION ALL %3)").arg(belowFirst, betweenListed, aboveLast);
}

// The lowest id of a daily result inside the open range (low, high), one seek on the results'
// index; NULL when the range holds none.
QString FirstResultIdBetween(const QString& low, const QString& high)
{
    return QStringLiteral("(SELECT min(Rows.EmployeeID) FROM AttResult AS Rows WHERE Rows.EmployeeID > %1 "
                          "AND Rows.EmployeeID < %2)")
        .arg(low, high);
}

// Gone (EmployeeID, High): the result ids of each gap, each found from the one before it.
QString GoneIds()
{
    return QStringLiteral("Gone (EmployeeID, High) AS (SELECT %1, Gap.High FROM Gap "
                          "UNION ALL SELECT %2, Gone.High FROM Gone WHERE Gone.EmployeeID IS NOT NULL)")
        .arg(FirstResultIdBetween(QStringLiteral("Gap.Low"), QStringLiteral("Gap.High")),
             FirstResultIdBetween(QStringLiteral("Gone.EmployeeID"), QStringLiteral("Gone.High")));
}

// The employees no longer there whose daily results are kept: their ids, one seek per gap
// between the listed employees' ids and per id found, take the places before the first listed
// employee (up to 0), in the order of their ids.
QList<BoundStatement> GoneSteps()
{
    const QVariantList idBounds{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                std::numeric_limits<qint64>::max()};
    const QString place = QStringLiteral("Place - (SELECT count(*) FROM temp.ReportGone)");
    return {
        {QStringLiteral("CREATE TEMP TABLE ReportGone (Place INTEGER PRIMARY KEY, EmployeeID INTEGER NOT NULL)"), {}},
        {QStringLiteral("INSERT INTO temp.ReportGone (EmployeeID) WITH RECURSIVE %1, %2 "
                        "SELECT EmployeeID FROM Gone WHERE EmployeeID IS NOT NULL ORDER BY EmployeeID")
             .arg(GapRanges(), GoneIds()),
         idBounds},
        {QStringLiteral("INSERT INTO temp.ReportStaff (Position, EmployeeID) SELECT %1, EmployeeID FROM temp.ReportGone")
             .arg(place),
         {}},
        {QStringLiteral("INSERT INTO temp.ReportStaffById (EmployeeID, Position) SELECT EmployeeID, %1 FROM temp.ReportGone")
             .arg(place),
         {}},
    };
}

// The employees the filters keep, numbered in the reports' order (department name, name, id) by
// the row id of a temporary table (with the `extras` asked for), and the same numbers by employee
// id in a second one. The reports join them instead of sorting every row by names: the
// long ones read the rows of each employee (or of those alike) from his index in that order, and
// their pages seek by it; counts walk the employees by id, along the result index.
// Where the department names are set and distinct, the order is read from the employee index by
// department and name, department by department, after the employees without a department (first,
// as their missing name sorts); other names are sorted as they stand.
QList<BoundStatement> StaffSetup(const ReportFilter& f, StaffExtras extras = {})
{
    const QueryConditions who = StaffConditions(f);
    const QString namesDistinct = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM Department GROUP BY DepartmentName HAVING count(*) > 1 OR DepartmentName IS NULL)");
    QueryConditions walked = who;
    walked.Add(namesDistinct);
    // Those without a department or with one no longer there: the department ids the employees use
    // are stepped through on the employee index, one seek each, instead of reading every employee.
    QueryConditions apart = walked;
    apart.Add(QStringLiteral("Employee.DepartmentID IS NULL OR Employee.DepartmentID IN "
                             "(WITH RECURSIVE Used (DepartmentID) AS (SELECT min(DepartmentID) FROM Employee UNION ALL "
                             "SELECT (SELECT min(Later.DepartmentID) FROM Employee AS Later "
                             "WHERE Later.DepartmentID > Used.DepartmentID) FROM Used WHERE Used.DepartmentID IS NOT NULL) "
                             "SELECT DepartmentID FROM Used WHERE DepartmentID NOT IN (SELECT DepartmentID FROM Department))"));
    QueryConditions sorted = who;
    sorted.Add(QStringLiteral("NOT ") + namesDistinct);
    // Each employee with the department name he is listed under, where the names are kept.
    const auto insert = [&extras](const QString& departmentName) {
        return extras.names ? QStringLiteral("INSERT INTO temp.ReportStaff (EmployeeID, DepartmentName, EmployeeName) "
                                             "SELECT Employee.EmployeeID, %1, Employee.EmployeeName ")
                                  .arg(departmentName)
                            : QStringLiteral("INSERT INTO temp.ReportStaff (EmployeeID) SELECT Employee.EmployeeID ");
    };
    QList<BoundStatement> steps = {
        {QStringLiteral("DROP TABLE IF EXISTS temp.ReportStaff"), {}},
        {QStringLiteral("DROP TABLE IF EXISTS temp.ReportStaffById"), {}},
        {QStringLiteral("DROP TABLE IF EXISTS temp.ReportDepartment"), {}},
        {QStringLiteral("DROP TABLE IF EXISTS temp.ReportGone"), {}},
        {QStringLiteral("CREATE TEMP TABLE ReportStaff (Position INTEGER PRIMARY KEY, EmployeeID INTEGER NOT NULL, "
                        "DepartmentName TEXT COLLATE UNOCASE, EmployeeName TEXT COLLATE UNOCASE)"),
         {}},
        {QStringLiteral("CREATE TEMP TABLE ReportDepartment (Position INTEGER PRIMARY KEY, DepartmentID INTEGER NOT NULL, "
                        "DepartmentName TEXT)"),
         {}},
        {QStringLiteral("INSERT INTO temp.ReportDepartment (DepartmentID, DepartmentName) SELECT DepartmentID, DepartmentName "
                        "FROM Department ORDER BY DepartmentName, DepartmentID"),
         {}},
        // Inserted in the order of the select, each row takes the next row id.
        {insert(QStringLiteral("NULL"))
             + QStringLiteral("FROM Employee%1 ORDER BY Employee.EmployeeName, Employee.EmployeeID").arg(apart.Where()),
         apart.Values()},
        {insert(QStringLiteral("Listed.DepartmentName"))
             + QStringLiteral("FROM temp.ReportDepartment AS Listed CROSS JOIN Employee "
                              "ON Employee.DepartmentID = Listed.DepartmentID%1 "
                              "ORDER BY Listed.Position, Employee.EmployeeName, Employee.EmployeeID")
                   .arg(walked.Where()),
         walked.Values()},
        {insert(QStringLiteral("Department.DepartmentName"))
             + QStringLiteral("FROM Employee LEFT JOIN Department ON Department.DepartmentID = Employee.DepartmentID%1 "
                              "ORDER BY Department.DepartmentName, Employee.EmployeeName, Employee.EmployeeID")
                   .arg(sorted.Where()),
         sorted.Values()},
        {QStringLiteral("CREATE TEMP TABLE ReportStaffById (EmployeeID INTEGER PRIMARY KEY, Position INTEGER NOT NULL)"),
         {}},
        {QStringLiteral("INSERT INTO temp.ReportStaffById (EmployeeID, Position) SELECT EmployeeID, Position "
                        "FROM temp.ReportStaff ORDER BY EmployeeID"),
         {}},
    };
    if (extras.gone && who.Where().isEmpty())
        steps << GoneSteps();
    return steps;
}

// The employee of a row with his place in the order.
const QString kStaffJoin = QStringLiteral(" JOIN temp.ReportStaffById AS Staff ON Staff.EmployeeID = %1.EmployeeID");
// The employees in their order, and by id.
const QString kStaffInOrder = QStringLiteral("temp.ReportStaff AS Staff");
const QString kStaffById = QStringLiteral("temp.ReportStaffById AS Staff");
const QString kStaffId = QStringLiteral("Staff.EmployeeID");

// A place of the order whose department and name differ from those of the place before: the
// first of the employees alike (those no longer there are all alike).
QString FirstOfKind(const QString& place)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM temp.ReportStaff AS Before WHERE Before.Position = %1.Position - 1 "
                          "AND Before.EmployeeName IS %1.EmployeeName AND Before.DepartmentName IS %1.DepartmentName)")
        .arg(place);
}

// The employees alike as one, in the order: the place of the first of them (Grp), read where the
// walk passes. Each employee by id with the place of the first of his kind: the places before his
// own are stepped back through while they are alike.
const QString kKindsInOrder = QStringLiteral("(SELECT Position AS Grp, EmployeeID FROM temp.ReportStaff AS First WHERE %1) AS Staff")
                                  .arg(FirstOfKind(QStringLiteral("First")));
const QString kKindsById = QStringLiteral(
    "(SELECT EmployeeID, (SELECT First.Position FROM temp.ReportStaff AS First WHERE First.Position <= ReportStaffById.Position "
    "AND %1 ORDER BY First.Position DESC LIMIT 1) AS Grp FROM temp.ReportStaffById) AS Staff")
                               .arg(FirstOfKind(QStringLiteral("First")));
// The rows of the first of a kind and of the places after him that are alike.
const QString kKindRows = QStringLiteral(
    " CROSS JOIN AttResult ON AttResult.EmployeeID IN (WITH RECURSIVE Alike (Position) AS (SELECT Staff.Grp UNION ALL "
    "SELECT Next.Position FROM Alike JOIN temp.ReportStaff AS Next ON Next.Position = Alike.Position + 1 WHERE NOT %1) "
    "SELECT Member.EmployeeID FROM Alike JOIN temp.ReportStaff AS Member ON Member.Position = Alike.Position)")
                              .arg(FirstOfKind(QStringLiteral("Next")));

// The employee's own columns, for the rows of a page: those of a row whose employee is no longer
// there stay empty.
QString PersonJoins(const QString& employeeId)
{
    return QStringLiteral(" LEFT JOIN Employee ON Employee.EmployeeID = %1 "
                          "LEFT JOIN Department ON Department.DepartmentID = Employee.DepartmentID")
        .arg(employeeId);
}

// His lowest card: one row per employee whatever his cards.
const QString kEmployeeColumns = QStringLiteral(
    "Department.DepartmentName AS DepartmentName, Employee.Code AS Code, Employee.EmployeeName AS EmployeeName, "
    "(SELECT min(CardHigh * 4294967296 + (CardLow & 4294967295)) FROM Card WHERE Card.EmployeeID = Employee.EmployeeID) "
    "AS CardNumber");

QVariantList DayRange(const ReportFilter& f)
{
    return {DayStartText(f.start), DayEndText(f.end)};
}

// A record table with its employee, selected by its range condition and the employee's filters;
// with no filter on the employees, every record of the range.
QueryStatement RecordStatement(const ReportFilter& f, const QString& table, const QString& columns,
                               const QString& order, const QString& range, const QVariantList& rangeValues)
{
    const QString employeeId = table + QStringLiteral(".EmployeeID");
    QueryStatement s;
    s.countTables = table;
    if (!ListsEveryEmployee(f)) {
        s.setup = StaffSetup(f);
        s.countTables += kStaffJoin.arg(table);
    }
    s.tables = s.countTables + PersonJoins(employeeId);
    s.columns = kEmployeeColumns + QStringLiteral(", ") + columns;
    s.order = order;
    s.conditions.Add(range, rangeValues);
    return s;
}

} // namespace

QueryStatement DutyStatement(const ReportFilter& f)
{
    // The rows come in the order of department name, employee name, day and first punch, with
    // the employee id and the row id last: the days of employees alike in department and name
    // interleave, and the rows of employees no longer there come first. The keys of a page walk
    // the employees in order, those alike as one, and sort the rows of each kind alone (read from
    // the result index, or for a type from the index of its rows); a missing first punch (NULL)
    // sorts first, as it would unkeyed. The count walks the employees by id, along the result
    // index, or reads the day index alone.
    QueryStatement s;
    s.setup = StaffSetup(f, {.gone = true, .names = true});
    s.seekTables = kKindsInOrder + kKindRows;
    // Where every employee (those no longer there too) and every kind of row is listed, the rows
    // of the range are counted from the day index alone.
    s.countTables = ListsEveryEmployee(f) && f.type == 0
        ? QStringLiteral("AttResult")
        : kStaffById + QStringLiteral(" CROSS JOIN AttResult ON AttResult.EmployeeID = Staff.EmployeeID");
    // Pages far in are found from each employee's count of rows, the employees walked by id.
    s.keyCountWalk = kKindsById;
    s.keyCountWalkId = kStaffId;
    s.keyCountTable = QStringLiteral("AttResult");
    s.keyCountTie = QStringLiteral("AttResult.EmployeeID = Staff.EmployeeID");
    s.tables = QStringLiteral("AttResult JOIN ") + kKindsById + QStringLiteral(" ON Staff.EmployeeID = AttResult.EmployeeID")
               + PersonJoins(kStaffId);
    s.columns = kEmployeeColumns
                + QStringLiteral(", AttResult.CauseDate AS CauseDate, RegularType, LeaveType, OnDuty, OffDuty, FactOnDuty, "
                                 "FactOffDuty, FactTimes, LateType, LateTimes, LeaveEarType, LeaveEarTimes, AbsentTimes, "
                                 "OTType, OTTimes, OTRate");
    s.seekKeys = QStringList{QStringLiteral("Staff.Grp"), QStringLiteral("AttResult.CauseDate"),
                             QStringLiteral("coalesce(AttResult.FactOnDuty, -4294967296)"),
                             QStringLiteral("AttResult.EmployeeID"), QStringLiteral("AttResult.rowid")};
    s.order = s.seekKeys.join(QStringLiteral(", "));
    s.conditions.Add(QStringLiteral("AttResult.CauseDate BETWEEN ? AND ?"), DayRange(f));
    using namespace att_result_kind;
    static const char* const kTypes[] = {nullptr, kLate, kEarlyLeave, kAbsent, kMissingPunch, kException, kOvertime, kLeave};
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
    // The count and the keys read the employees with rows in the range (for a type, a row that
    // makes his sums meet it); the rows of a page sum each of its employees' rows, one group per
    // employee.
    static const char* const kDayKinds[] = {nullptr, "RegularType <> 1", "RegularType <> 0", "RegularType = 0",
                                            "RegularType = 1"};
    const QString dayKind = f.dayKind > 0 && f.dayKind < int(std::size(kDayKinds))
        ? QStringLiteral(" AND ") + QLatin1String(kDayKinds[f.dayKind])
        : QString();
    const QString sums = QStringLiteral(
        "sum(FactTimes) AS FactTime, sum(OTTimes) AS OTTime, sum(OTTimes * OTRate / 10.0) AS OTTime2, "
        "sum(CASE WHEN LateType = 1 THEN 1 ELSE 0 END) AS Late, "
        "sum(CASE WHEN LateType = 1 THEN LateTimes ELSE 0 END) AS LateTime, "
        "sum(CASE WHEN LateType = 2 THEN 1 ELSE 0 END) AS Late2, "
        "sum(CASE WHEN LateType = 2 THEN LateTimes ELSE 0 END) AS LateTime2, "
        "sum(CASE WHEN LeaveEarType = 1 THEN 1 ELSE 0 END) AS Early, "
        "sum(CASE WHEN LeaveEarType = 1 THEN LeaveEarTimes ELSE 0 END) AS EarlyTime, "
        "sum(CASE WHEN LeaveEarType = 2 THEN 1 ELSE 0 END) AS Early2, "
        "sum(CASE WHEN LeaveEarType = 2 THEN LeaveEarTimes ELSE 0 END) AS EarlyTime2, "
        "sum(CASE WHEN AbsentTimes > 0 THEN 1 ELSE 0 END) AS Absent, sum(AbsentTimes) AS AbsentTime, "
        "sum(CASE WHEN FactOnDuty = -1 THEN 1 ELSE 0 END + CASE WHEN FactOffDuty = -1 THEN 1 ELSE 0 END) AS Lost");
    const QString ownRows = QStringLiteral("AttResult.EmployeeID = Staff.EmployeeID AND AttResult.CauseDate BETWEEN %1 AND %2")
                            + dayKind;
    QueryStatement s;
    s.setup = StaffSetup(f, {.gone = true});
    // The range once more as a one-row table: the rows of a page read it without values of their own.
    s.setup << BoundStatement{QStringLiteral("DROP TABLE IF EXISTS temp.ReportRange"), {}}
            << BoundStatement{QStringLiteral("CREATE TEMP TABLE ReportRange AS SELECT ? AS FirstDay, ? AS LastDay"),
                              DayRange(f)};
    s.countTables = kStaffById;
    s.keyCountWalk = kStaffById;
    s.keyCountWalkId = kStaffId;
    s.seekTables = kStaffInOrder;
    s.tables = kStaffInOrder
               + QStringLiteral(" CROSS JOIN AttResult ON ")
               + ownRows.arg(QStringLiteral("(SELECT FirstDay FROM temp.ReportRange)"),
                             QStringLiteral("(SELECT LastDay FROM temp.ReportRange)"))
               + PersonJoins(kStaffId);
    s.columns = kEmployeeColumns + QStringLiteral(", ") + sums;
    s.groupBy = QStringLiteral("Staff.Position");
    s.seekKeys = QStringList{QStringLiteral("Staff.Position")};
    s.order = s.seekKeys.first();
    // A type holds when one of the employee's rows counts towards the sums it names (a count of
    // such rows is above 0), read from the index of that kind of row; overtime sums minutes,
    // which its rows decide only together: the sum of the rows with overtime, as the others add 0.
    // Where no row of the range takes overtime back, a row with overtime decides it alone.
    using namespace att_result_kind;
    struct Type {
        const char* kind;
        const char* row;
    };
    static const Type kTypes[] = {
        {nullptr, nullptr},
        {kLate, "LateType IN (1, 2)"},
        {kEarlyLeave, "LeaveEarType IN (1, 2)"},
        {kAbsent, "AbsentTimes > 0"},
        {kMissingPunch, nullptr},
        {kException, "LateType IN (1, 2) OR LeaveEarType IN (1, 2) OR AbsentTimes > 0 OR FactOnDuty = -1 "
                     "OR FactOffDuty = -1"},
        {kOvertime, nullptr},
    };
    const QString own = ownRows.arg(QStringLiteral("?"), QStringLiteral("?"));
    const QString rowExists = QStringLiteral("EXISTS (SELECT 1 FROM AttResult WHERE %1%2)");
    if (f.type > 0 && f.type < int(std::size(kTypes))) {
        const Type& type = kTypes[f.type];
        QString terms = QStringLiteral(" AND (%1)").arg(QLatin1String(type.kind));
        if (type.row)
            terms += QStringLiteral(" AND (%1)").arg(QLatin1String(type.row));
        if (type.kind == kOvertime) {
            const QVariantList range = DayRange(f);
            s.conditions.Add(
                rowExists.arg(own, terms)
                    + QStringLiteral(" AND (NOT EXISTS (SELECT 1 FROM AttResult WHERE CauseDate BETWEEN ? AND ? AND (%1)) "
                                     "OR (SELECT sum(OTTimes) FROM AttResult WHERE %2%3) <> 0)")
                          .arg(QLatin1String(kOvertimeTakenBack), own, terms),
                range + range + range);
        } else {
            s.conditions.Add(rowExists.arg(own, terms), DayRange(f));
        }
    } else {
        s.conditions.Add(rowExists.arg(own, QString()), DayRange(f));
    }
    return s;
}

} // namespace at_report
