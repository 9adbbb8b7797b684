// Leave, registered overtime and manual signs.
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "access/service/PagedList.h"

namespace {

constexpr int kLastLeaveId = 0x7FFFFFFF;

// What a paged list of one registration table selects.
struct RegistrationQuery {
    QString table;
    QString oneEmployee;   // the range condition for one employee, with its values
    QVariantList oneParams;
    QString marking;       // the range condition for several employees, with its values
    QVariantList markParams;
    QString order;
};

// Hands the header (page count, page shown) and then the rows of the page to `call`.
template <class Record, class Fill, class Call>
int ListRegistrations(CDataBase& db, const std::atomic<int>* stop, const RegistrationQuery& query, const QVector<int>& employees,
                      int page, int pageSize, Record header, Fill fill, Call call)
{
    QString where;
    PagedQuery paged;
    if (employees.size() == 1) {
        where = QStringLiteral("t.EmployeeID = ? AND (%1)").arg(query.oneEmployee);
        // Not QVariantList{id}: in a template clang takes a braced single number for the list's
        // size and binds an empty value (the list then finds no rows).
        paged.params = QVariantList() << employees.front();
        paged.params << query.oneParams;
    } else {
        where = QStringLiteral("%1 AND (%2)").arg(IdListCondition(QStringLiteral("t.EmployeeID")), query.marking);
        paged.params = QVariantList() << IdListValue(employees);
        paged.params << query.markParams;
    }
    paged.countSql = QStringLiteral("SELECT count(*) AS TotalNum FROM %1 t WHERE %2").arg(query.table, where);
    paged.rowsSql = QStringLiteral("SELECT t.*, e.EmployeeName, e.Code FROM %1 t LEFT JOIN Employee e "
                                   "ON e.EmployeeID = t.EmployeeID WHERE %2 ORDER BY %3")
                        .arg(query.table, where, query.order);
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

// -3508 when the leave clashes with another leave of its employee (its own row left out).
int CheckLeaveClash(CDataBase& db, const CLeave1& leave)
{
    int rc = db.Query(QStringLiteral("SELECT * FROM AttLeave WHERE EmployeeID = ? AND LeaveID <> ?"),
                      {leave.EmployeeID, leave.LeaveID});
    CLeave1 stored;
    while (rc >= 0 && db.HasData()) {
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
    const QString range = QStringLiteral("(LeaveType = 0 AND LDateStart <= ? AND LDateEnd >= ?) OR "
                                         "(LeaveType <> 0 AND LDateStart BETWEEN ? AND ?)");
    const QVariantList rangeParams{last, first, first, last};
    CLeave1 header;
    header.LeaveID = -1;
    return ListRegistrations(
        db, StopFlag(), {QStringLiteral("AttLeave"), range, rangeParams, range, rangeParams, QStringLiteral("t.LDateStart, t.EmployeeID, t.LeaveID")},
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
    CDataBase db;
    int id = 0;
    const int rc = InTransaction(db, [&](CDataBase& open) {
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
    CDataBase db;
    return InTransaction(db, [&](CDataBase& open) {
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
         QStringLiteral("ODateStart BETWEEN ? AND ?"), {first, last}, QStringLiteral("t.ODateStart, t.EmployeeID")},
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
        db, StopFlag(), {QStringLiteral("AttSignCard"), range, rangeParams, range, rangeParams, QStringLiteral("t.AriseTime, t.EmployeeID")},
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
