// Leave, registered overtime and manual signs.
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "access/service/PagedList.h"
#include "core/VersionControl.h"
#include "core/WorkerGate.h"

namespace {

constexpr int kLastLeaveId = 0x7FFFFFFF;
// From this many chosen employees on, the pages of a list whose table has an index in the order of
// its keys walk that index over every employee's rows of the range instead of sorting the chosen
// employees' rows: sorting costs more for each row than passing a row of someone not chosen.
constexpr int kWalkInOrderFrom = 16;

// What a paged list of one registration table selects.
struct RegistrationQuery {
    QString table;
    QString oneEmployee;   // the range condition for one employee, with its values
    QVariantList oneParams;
    QString marking;       // the range condition for several employees, with its values
    QVariantList markParams;
    QStringList keys;      // the order: unique per row, never NULL, the row id last
    bool keyIndex = false; // an index holds the rows in the order of the keys with what the range reads
};

// Hands the header (page count, page shown) and then the rows of the page to `call`.
template <class Record, class Fill, class Call>
int ListRegistrations(CDataBase& db, const std::atomic<int>* stop, const RegistrationQuery& query, const QVector<int>& employees,
                      int page, int pageSize, Record header, Fill fill, Call call)
{
    QString where;
    QString seekWhere;
    PagedQuery paged;
    if (employees.size() == 1) {
        where = seekWhere = QStringLiteral("t.EmployeeID = ? AND (%1)").arg(query.oneEmployee);
        // Not QVariantList{id}: in a template clang takes a braced single number for the list's
        // size and binds an empty value (the list then finds no rows).
        paged.params = QVariantList() << employees.front();
        paged.params << query.oneParams;
    } else {
        where = QStringLiteral("%1 AND (%2)").arg(IdListCondition(QStringLiteral("t.EmployeeID")), query.marking);
        // A unary + keeps the employees out of the index search, which then walks the rows in order.
        seekWhere = query.keyIndex && employees.size() >= kWalkInOrderFrom
            ? QStringLiteral("%1 AND (%2)").arg(IdListCondition(QStringLiteral("+t.EmployeeID")), query.marking)
            : where;
        paged.params = QVariantList() << IdListValue(employees);
        paged.params << query.markParams;
    }
    const QString table = query.table + QStringLiteral(" t");
    const QString tables = table + QStringLiteral(" LEFT JOIN Employee e ON e.EmployeeID = t.EmployeeID");
    const QString columns = QStringLiteral("t.*, e.EmployeeName, e.Code");
    paged.countSql = QStringLiteral("SELECT count(*) AS TotalNum FROM %1 WHERE %2").arg(table, where);
    paged.rowsSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                        .arg(columns, tables, where, query.keys.join(QStringLiteral(", ")));
    // Pages are found by their keys among the chosen employees' rows of the range, the employee's
    // name and code joined for the rows of the page only.
    paged.seek.keys = query.keys;
    paged.seek.keyTables = table;
    paged.seek.columns = columns;
    paged.seek.tables = tables;
    paged.seek.where = paged.seek.whereAfter = paged.seek.whereBefore = seekWhere;
    Record record;
    return ListPagedRows(
        db, paged, page, pageSize, stop, [&](const QueryPage& span) { return call(header, span.pages, span.page); },
        [&](CDataBase& row) {
            record.EmployeeID = FieldInt(row, "EmployeeID");
            record.EmployeeName = FieldText(row, "EmployeeName");
            record.Code = FieldText(row, "Code");
            fill(row, record);
            return call(record, 0, 0);
        });
}

void ReadOvertime(CDataBase& db, COvertime& overtime)
{
    overtime.ODateStart = FieldTime(db, "ODateStart");
    overtime.ODateEnd = FieldTime(db, "ODateEnd");
    overtime.OMinutes = FieldInt(db, "OMinutes");
    overtime.OTRate = FieldU8(db, "OTRate");
    overtime.Subscriber = FieldText(db, "Subscriber");
    overtime.Memo = FieldText(db, "Memo");
}

void ReadSign(CDataBase& db, CSourceSign& sign)
{
    sign.AriseTime = FieldTime(db, "AriseTime");
    sign.Ordinal = FieldU8(db, "Ordinal");
    sign.Subscriber = FieldText(db, "Subscriber");
    sign.Memo = FieldText(db, "Memo");
}

QVariantList LeaveValues(const CLeave1& leave)
{
    return {leave.EmployeeID, uint(leave.LeaveType), DayStartText(leave.LDateStart.date()),
            DayStartText(leave.LDateEnd.date()), uint(leave.TimeStart), uint(leave.TimeEnd),
            leave.ArriveLimitFlag ? 1 : 0, uint(leave.ArriveLimit), leave.WorkTimesFlag ? 1 : 0,
            uint(leave.WorkTimes), leave.Subscriber, leave.Memo};
}

// -3508 when the leave clashes with another leave of its employee (its own row left out). An
// employee may have many: between two of them it gives way to its worker's Stop question.
int CheckLeaveClash(CDataBase& db, const CLeave1& leave)
{
    int rc = db.Query(QStringLiteral("SELECT * FROM AttLeave WHERE EmployeeID = ? AND LeaveID <> ?"),
                      {leave.EmployeeID, leave.LeaveID});
    CLeave1 stored;
    while (rc >= 0 && db.HasData()) {
        if (WorkerGateHeld())
            return AtError::GaveWay;
        ReadLeave(db, stored);
        if (LeaveClashes(stored, leave))
            return AtError::LeaveClash;
        rc = db.MoveNext();
    }
    return rc;
}

bool ValidLeaveDays(const CLeave1& leave)
{
    return leave.LDateStart.isValid() && leave.LDateEnd.isValid();
}

// The edit as it is written over the row as stored now: of the named fields, each one the operator
// did not change (the edit equals the record as he opened it) takes the stored value, so that what
// another program stored meanwhile is kept; the fields not named (the key, the lists' names) stay.
template <class Record, class... Fields>
void KeepStoredUnlessChanged(Record& edited, const Record& opened, const Record& stored, Fields Record::*... fields)
{
    ((void)(edited.*fields == opened.*fields ? (edited.*fields = stored.*fields, 0) : 0), ...);
}

// The stored row the query finds (its first), read by `read` over `record`; 0 without a row, 1
// with one, or the query's error.
template <class Record>
int ReadStoredRow(CDataBase& db, const QString& sql, const QVariantList& params, void (*read)(CDataBase&, Record&),
                  Record& record)
{
    const int rc = db.Query(sql, params);
    if (rc < 0)
        return rc;
    if (!db.HasData())
        return 0;
    read(db, record);
    return 1;
}

} // namespace

void ReadLeave(CDataBase& db, CLeave1& leave)
{
    leave.LeaveID = FieldInt(db, "LeaveID");
    leave.EmployeeID = FieldInt(db, "EmployeeID");
    leave.LeaveType = FieldU8(db, "LeaveType");
    leave.LDateStart = FieldTime(db, "LDateStart");
    leave.LDateEnd = FieldTime(db, "LDateEnd");
    leave.TimeStart = FieldU16(db, "TimeStart");
    leave.TimeEnd = FieldU16(db, "TimeEnd");
    leave.ArriveLimitFlag = FieldInt(db, "ArriveLimitFlag");
    leave.ArriveLimit = FieldU16(db, "ArriveLimit");
    leave.WorkTimesFlag = FieldInt(db, "WorkTimesFlag");
    leave.WorkTimes = FieldU16(db, "WorkTimes");
    leave.Subscriber = FieldText(db, "Subscriber");
    leave.Memo = FieldText(db, "Memo");
}

// --- leave -------------------------------------------------------------------------------------

int CAtServer::LeaveList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                         int pageSize, LeaveCallback callback, void* user)
{
    CDataBase db(StopFlag());
    const int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    const QString first = DayStartText(from.date());
    const QString last = DayEndText(to.date());
    // Whole-day leave that reaches into the range, or other leave on one of its days; the bound on
    // the start stands alone so that the indexes are read up to it.
    QString range = QStringLiteral("LDateStart <= ? AND ((LeaveType = 0 AND LDateEnd >= ?) OR "
                                   "(LeaveType <> 0 AND LDateStart >= ?))");
    QVariantList rangeParams{last, first, first};
    // Whole-day leave that reaches into the range started no longer before its first day than the
    // longest whole-day leave lasts (AttLeaveSpanIdx answers that): the rows are read from there
    // on, not from the first leave ever stored. A day more keeps the bound clear of rounding.
    // Where that day would lie before the first day SQLite counts (a leave of thousands of years),
    // datetime() gives NULL, and the earliest start stored bounds the rows instead.
    if (GetDBType() != DbKind::Server) {
        range += QStringLiteral(" AND LDateStart >= (SELECT coalesce(datetime(julianday(?) - 1 - "
                                "coalesce(max(julianday(LDateEnd) - julianday(LDateStart)), 0)), "
                                "(SELECT min(LDateStart) FROM AttLeave)) FROM AttLeave WHERE LeaveType = 0)");
        rangeParams << first;
    }
    CLeave1 header;
    header.LeaveID = -1;
    return ListRegistrations(
        db, StopFlag(),
        {QStringLiteral("AttLeave"), range, rangeParams, range, rangeParams,
         {QStringLiteral("t.LDateStart"), QStringLiteral("t.EmployeeID"), QStringLiteral("t.LeaveID")}, true},
        employees, page, pageSize, header, ReadLeave,
        [&](CLeave1& leave, int pages, int shown) { return callback(user, leave, pages, shown); });
}

int CAtServer::LeaveFind(CLeave1& leave)
{
    CDataBase db;
    int rc = OpenDatabase(db);
    if (rc < 0 || (rc = db.Query(QStringLiteral("SELECT * FROM AttLeave WHERE LeaveID = ?"), {leave.LeaveID})) < 0)
        return rc;
    if (!db.HasData())
        return 0;
    ReadLeave(db, leave);
    return 1;
}

int CAtServer::LeaveAdd(CLeave1& leave)
{
    if (!ValidLeaveDays(leave))
        return AtError::InvalidFields;
    CDataBase db(StopFlag());
    int id = 0;
    const int rc = InTransactionGivingWay(db, [&](CDataBase& open) {
        CLeave1 candidate = leave;
        candidate.LeaveID = -1;  // every stored leave counts
        int step = CheckLeaveClash(open, candidate);
        if (step < 0 || (step = NewId(id, open, "AttLeave", "LeaveID", 1, kLastLeaveId)) < 0)
            return step;
        return open.Excute(QStringLiteral("INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, "
                                          "TimeStart, TimeEnd, ArriveLimitFlag, ArriveLimit, WorkTimesFlag, WorkTimes, "
                                          "Subscriber, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           QVariantList{id} + LeaveValues(leave));
    });
    if (rc >= 0)
        leave.LeaveID = id;
    return rc;
}

int CAtServer::LeaveDel(const CLeave1& leave)
{
    return WithDatabase([&](CDataBase& db) {
        return db.Excute(QStringLiteral("DELETE FROM AttLeave WHERE LeaveID = ?"), {leave.LeaveID});
    });
}

int CAtServer::LeaveUpdate(CLeave1& leave, const CLeave1&)
{
    if (!ValidLeaveDays(leave))
        return AtError::InvalidFields;
    CDataBase db(StopFlag());
    return InTransactionGivingWay(db, [&](CDataBase& open) {
        const int rc = CheckLeaveClash(open, leave);
        if (rc < 0)
            return rc;
        return open.Excute(QStringLiteral("UPDATE AttLeave SET EmployeeID = ?, LeaveType = ?, LDateStart = ?, LDateEnd = ?, "
                                          "TimeStart = ?, TimeEnd = ?, ArriveLimitFlag = ?, ArriveLimit = ?, "
                                          "WorkTimesFlag = ?, WorkTimes = ?, Subscriber = ?, Memo = ? WHERE LeaveID = ?"),
                           LeaveValues(leave) + QVariantList{leave.LeaveID});
    });
}

// --- registered overtime -----------------------------------------------------------------------

int CAtServer::OvertimeList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                            int pageSize, OvertimeCallback callback, void* user)
{
    CDataBase db(StopFlag());
    const int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    const QString first = DayStartText(from.date());
    const QString last = DayEndText(to.date());
    return ListRegistrations(
        db, StopFlag(),
        {QStringLiteral("AttOvertime"), QStringLiteral("ODateStart <= ? AND ODateEnd >= ?"), {last, first},
         QStringLiteral("ODateStart BETWEEN ? AND ?"), {first, last},
         {QStringLiteral("t.ODateStart"), QStringLiteral("t.EmployeeID"), QStringLiteral("t.rowid")}},
        employees, page, pageSize, COvertime(), ReadOvertime, [&](COvertime& overtime, int pages, int shown) {
            if (overtime.EmployeeID == -1)
                overtime.OMinutes = shown;  // the header carries the page shown
            return callback(user, overtime, pages);
        });
}

int CAtServer::OvertimeAdd(COvertime& overtime)
{
    if (!overtime.ODateStart.isValid() || !overtime.ODateEnd.isValid())
        return AtError::InvalidFields;
    const QString start = MinuteStartText(overtime.ODateStart);
    const QString end = MinuteEndText(overtime.ODateEnd);
    return WriteUnlessClash(
        QStringLiteral("SELECT count(*) FROM AttOvertime WHERE EmployeeID = ? AND ODateStart <= ? AND ODateEnd >= ?"),
        {overtime.EmployeeID, end, start}, AtError::OvertimeOverlap,
        QStringLiteral("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes, Subscriber, Memo, OTRate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {overtime.EmployeeID, start, end, overtime.OMinutes, overtime.Subscriber, overtime.Memo, uint(overtime.OTRate)});
}

int CAtServer::OvertimeDel(const COvertime& overtime)
{
    return WithDatabase([&](CDataBase& db) {
        return db.Excute(QStringLiteral("DELETE FROM AttOvertime WHERE EmployeeID = ? AND ODateStart = ?"),
                         {overtime.EmployeeID, MinuteStartText(overtime.ODateStart)});
    });
}

int CAtServer::OvertimeUpdate(COvertime& overtime, const COvertime& old)
{
    if (!overtime.ODateStart.isValid() || !overtime.ODateEnd.isValid())
        return AtError::InvalidFields;
    const QString start = MinuteStartText(overtime.ODateStart);
    const QString end = MinuteEndText(overtime.ODateEnd);
    const QString oldStart = MinuteStartText(old.ODateStart);
    return WriteUnlessClash(
        QStringLiteral("SELECT count(*) FROM AttOvertime WHERE EmployeeID = ? AND ODateStart <> ? AND ODateStart <= ? "
                       "AND ODateEnd >= ?"),
        {overtime.EmployeeID, oldStart, end, start}, AtError::OvertimeOverlap,
        QStringLiteral("UPDATE AttOvertime SET ODateStart = ?, ODateEnd = ?, OMinutes = ?, Subscriber = ?, Memo = ?, "
                       "OTRate = ? WHERE EmployeeID = ? AND ODateStart = ?"),
        {start, end, overtime.OMinutes, overtime.Subscriber, overtime.Memo, uint(overtime.OTRate), overtime.EmployeeID,
         oldStart});
}

// --- manual signs ------------------------------------------------------------------------------

int CAtServer::SourceSignList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                              int pageSize, SourceSignCallback callback, void* user)
{
    CDataBase db(StopFlag());
    const int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    const QString range = QStringLiteral("AriseTime BETWEEN ? AND ?");
    const QVariantList rangeParams{DayStartText(from.date()), DayEndText(to.date())};
    return ListRegistrations(
        db, StopFlag(),
        {QStringLiteral("AttSignCard"), range, rangeParams, range, rangeParams,
         {QStringLiteral("t.AriseTime"), QStringLiteral("t.EmployeeID"), QStringLiteral("t.rowid")}},
        employees, page, pageSize, CSourceSign(), ReadSign,
        [&](CSourceSign& sign, int pages, int shown) { return callback(user, sign, pages, shown); });
}

int CAtServer::SourceSignAdd(CSourceSign& sign)
{
    if (!sign.AriseTime.isValid())
        return AtError::InvalidFields;
    const QString minute = MinuteStartText(sign.AriseTime);
    return WriteUnlessClash(
        QStringLiteral("SELECT count(*) FROM AttSignCard WHERE EmployeeID = ? AND AriseTime = ?"), {sign.EmployeeID, minute},
        AtError::SignTaken,
        QStringLiteral("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal, Subscriber, Memo) VALUES (?, ?, ?, ?, ?)"),
        {sign.EmployeeID, minute, uint(sign.Ordinal), sign.Subscriber, sign.Memo});
}

int CAtServer::SourceSignDel(const CSourceSign& sign)
{
    return WithDatabase([&](CDataBase& db) {
        return db.Excute(QStringLiteral("DELETE FROM AttSignCard WHERE EmployeeID = ? AND AriseTime = ?"),
                         {sign.EmployeeID, MinuteStartText(sign.AriseTime)});
    });
}

int CAtServer::SourceSignUpdate(CSourceSign& sign, const CSourceSign& old)
{
    if (!sign.AriseTime.isValid())
        return AtError::InvalidFields;
    const QString minute = MinuteStartText(sign.AriseTime);
    const QString oldMinute = MinuteStartText(old.AriseTime);
    return WriteUnlessClash(
        QStringLiteral("SELECT count(*) FROM AttSignCard WHERE EmployeeID = ? AND AriseTime <> ? AND AriseTime = ?"),
        {sign.EmployeeID, oldMinute, minute}, AtError::SignTaken,
        QStringLiteral("UPDATE AttSignCard SET AriseTime = ?, Ordinal = ?, Subscriber = ?, Memo = ? "
                       "WHERE EmployeeID = ? AND AriseTime = ?"),
        {minute, uint(sign.Ordinal), sign.Subscriber, sign.Memo, sign.EmployeeID, oldMinute});
}

// --- a page's update over what is stored now ----------------------------------------------------

int CAtServer::LeaveOverStored(CLeave1& edited, const CLeave1& opened)
{
    CLeave1 stored = edited;
    const int rc = WithDatabase(
        [&](CDataBase& db) {
            return ReadStoredRow(db, QStringLiteral("SELECT * FROM AttLeave WHERE LeaveID = ?"), {opened.LeaveID},
                                 &ReadLeave, stored);
        },
        StopFlag());
    if (rc > 0)
        KeepStoredUnlessChanged(edited, opened, stored, &CLeave1::EmployeeID, &CLeave1::LeaveType,
                                &CLeave1::LDateStart, &CLeave1::LDateEnd, &CLeave1::TimeStart, &CLeave1::TimeEnd,
                                &CLeave1::ArriveLimitFlag, &CLeave1::ArriveLimit, &CLeave1::WorkTimesFlag,
                                &CLeave1::WorkTimes, &CLeave1::Subscriber, &CLeave1::Memo);
    return rc;
}

int CAtServer::OvertimeOverStored(COvertime& edited, const COvertime& opened)
{
    COvertime stored = edited;
    const int rc = WithDatabase(
        [&](CDataBase& db) {
            return ReadStoredRow(db, QStringLiteral("SELECT * FROM AttOvertime WHERE EmployeeID = ? AND ODateStart = ?"),
                                 {opened.EmployeeID, MinuteStartText(opened.ODateStart)}, &ReadOvertime, stored);
        },
        StopFlag());
    if (rc > 0)
        KeepStoredUnlessChanged(edited, opened, stored, &COvertime::ODateStart, &COvertime::ODateEnd,
                                &COvertime::OMinutes, &COvertime::OTRate, &COvertime::Subscriber, &COvertime::Memo);
    return rc;
}

int CAtServer::SourceSignOverStored(CSourceSign& edited, const CSourceSign& opened)
{
    CSourceSign stored = edited;
    const int rc = WithDatabase(
        [&](CDataBase& db) {
            return ReadStoredRow(db, QStringLiteral("SELECT * FROM AttSignCard WHERE EmployeeID = ? AND AriseTime = ?"),
                                 {opened.EmployeeID, MinuteStartText(opened.AriseTime)}, &ReadSign, stored);
        },
        StopFlag());
    if (rc > 0)
        KeepStoredUnlessChanged(edited, opened, stored, &CSourceSign::AriseTime, &CSourceSign::Ordinal,
                                &CSourceSign::Subscriber, &CSourceSign::Memo);
    return rc;
}
