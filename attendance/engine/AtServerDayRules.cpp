// Day rules and attendance holidays.
#include "access/service/ServiceStop.h"
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/DayRegularRow.h"

#include <QStringList>

namespace {

// Keeps the day rules in AttDayRegular and the holidays in AttHoliday through CAtServer's list,
// add, update and delete calls. Negative results are errors and travel straight back to the
// caller, while rejected input also leaves a mask of reasons in the caller's record. Lists stream
// rows to a callback. Adds check, take a new id and insert within one transaction, and holiday
// updates check and write within one as well. Deleting a rule also clears it from the shifts in
// AttShift.
constexpr int kLastRegularId = 0x7FFF;
constexpr int kLastHolidayId = 0x7FFFFFFF;

// Runs `select` and hands every row, read by `read` into one reused record, to the callback.
template <class Record, class Callback, class Read>
int ListRows(CDataBase& db, const QString& select, const std::atomic<int>* stop, Callback callback, void* user, Read read)
{
    int rc = db.Query(select, {});
    if (rc < 0)
        return rc;
    // Since the record is reused, read must set every field it is responsible for, or a value from
    // the previous row shows through.
    Record record;
    while (db.HasData()) {
        if (StopRequested(stop))
            return AtError::Stopped;
        read(db, record);
        // A negative callback result ends the listing and becomes its result; zero or more lets it
        // go on.
        if ((rc = callback(user, record)) < 0)
            return rc;
        if ((rc = db.MoveNext()) < 0)
            return rc;
    }
    return rc;
}

void ReadHoliday(CDataBase& db, CHoliday& holiday)
{
    holiday.HolidayID = FieldInt(db, "HolidayID");
    holiday.HolidayName = FieldText(db, "HolidayName");
    holiday.HolidayStart = FieldTime(db, "HolidayStart");
    holiday.HolidayEnd = FieldTime(db, "HolidayEnd");
    holiday.Memo = FieldText(db, "Memo");
}

// The checks of a holiday about to be stored, against every other holiday: the error mask.
int CheckHoliday(CDataBase& db, CHoliday& holiday, int& mask)
{
    // The mask may be a field of the same holiday, as in HolidayUpdate, so it is cleared here and
    // gathers bits as the checks run. A holiday with an empty name that also overlaps another
    // reports both.
    mask = 0;
    // Trimmed in place, so the name compared below is also the one the caller goes on to store.
    holiday.HolidayName = holiday.HolidayName.trimmed();
    if (holiday.HolidayName.isEmpty())
        mask |= HolidayError::NameEmpty;
    int rc = QueryCount(db, QStringLiteral("SELECT count(*) FROM AttHoliday WHERE HolidayName = ? AND HolidayID <> ?"),
                        {holiday.HolidayName, holiday.HolidayID});
    if (rc < 0)
        return rc;
    if (rc > 0)
        mask |= HolidayError::NameUsed;
    rc = db.Query(QStringLiteral("SELECT HolidayStart, HolidayEnd FROM AttHoliday WHERE HolidayID <> ?"),
                  {holiday.HolidayID});
    // A failed query or MoveNext leaves rc negative, which ends the loop and is returned. One
    // overlap settles the bit, so the remaining rows are not read.
    while (rc >= 0 && db.HasData()) {
        if (DayRangesOverlap(FieldTime(db, "HolidayStart").date(), FieldTime(db, "HolidayEnd").date(),
                             holiday.HolidayStart.date(), holiday.HolidayEnd.date())) {
            mask |= HolidayError::Overlap;
            break;
        }
        rc = db.MoveNext();
    }
    return rc;
}

// Turns a filled mask into a negative code, so that rejected fields stop the callers' chain of
// steps just as a database error does.
int ValidationResult(int mask)
{
    return mask ? AtError::InvalidFields : 0;
}

// The order must match the column order in both the INSERT and the UPDATE of AttHoliday; each
// binds HolidayID last, after these values.
QVariantList HolidayValues(const CHoliday& holiday)
{
    return {holiday.HolidayName, DayStartText(holiday.HolidayStart.date()), DayStartText(holiday.HolidayEnd.date()),
            holiday.Memo};
}

// Placeholders(3) gives "?, ?, ?".
QString Placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

int CAtServer::DayRegularList(RecordCallback<CDayRegular> callback, void* user)
{
    CDataBase db(StopFlag());
    const int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    return ListRows<CDayRegular>(
        db, QStringLiteral("SELECT * FROM AttDayRegular ORDER BY RegularID"), StopFlag(), callback, user, ReadDayRegular);
}

int CAtServer::DayRegularAdd(CDayRegular& rule)
{
    rule.CheckMask = 0;
    if (rule.RegularName.isEmpty()) {
        rule.CheckMask = DayRegularError::NameEmpty;
        return AtError::InvalidFields;
    }
    CDataBase db(StopFlag());
    int id = 0;
    const int rc = InTransaction(db, [&](CDataBase& open) {
        int step = QueryCount(open, QStringLiteral("SELECT count(*) FROM AttDayRegular WHERE RegularName = ?"),
                              {rule.RegularName});
        if (step > 0) {
            rule.CheckMask = DayRegularError::NameUsed;
            return AtError::InvalidFields;
        }
        // NewId runs only once the name is known to be free, and picks from 1 to 32767 into id.
        if (step < 0 || (step = NewId(id, open, "AttDayRegular", "RegularID", 1, kLastRegularId)) < 0)
            return step;
        const QStringList& columns = DayRegularColumns();
        // The id takes the first placeholder, so DayRegularValues must give one value per column,
        // in the order of DayRegularColumns.
        return open.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, %1) VALUES (?, %2)")
                               .arg(columns.join(QStringLiteral(", ")), Placeholders(columns.size())),
                           QVariantList{id} + DayRegularValues(rule));
    });
    // The caller's record gets its id only after the whole transaction succeeded.
    if (rc >= 0)
        rule.RegularID = id;
    return rc;
}

int CAtServer::DayRegularUpdate(CDayRegular& rule)
{
    if (CheckDayRegularUpdate(rule))
        return AtError::InvalidFields;
    CDataBase db(StopFlag());
    int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    // The name is looked up only when the lowest bit of ChangeMask is set; the rule's own row is
    // left out, so keeping its name is no clash.
    if (rule.ChangeMask & 1) {
        rc = QueryCount(db, QStringLiteral("SELECT count(*) FROM AttDayRegular WHERE RegularName = ? AND RegularID <> ?"),
                        {rule.RegularName, rule.RegularID});
        if (rc < 0)
            return rc;
        if (rc > 0) {
            rule.CheckMask = DayRegularError::NameUsed;
            return AtError::InvalidFields;
        }
    }
    // Every column is written, whatever ChangeMask says, so the rule must arrive complete. Two
    // columns A and B would give "A = ?, B = ?", with RegularID bound last for the WHERE.
    QStringList assignments;
    for (const QString& column : DayRegularColumns())
        assignments << column + QStringLiteral(" = ?");
    return db.Excute(QStringLiteral("UPDATE AttDayRegular SET %1 WHERE RegularID = ?").arg(assignments.join(QStringLiteral(", "))),
                     DayRegularValues(rule) + QVariantList{rule.RegularID});
}

int CAtServer::DayRegularDel(int regularId)
{
    CDataBase db;
    return InTransaction(db, [&](CDataBase& open) {
        int rc = open.Excute(QStringLiteral("DELETE FROM AttDayRegular WHERE RegularID = ?"), {regularId});
        // AttShift has one column per day of the month, D1 to D31. Both %1 take the day, so day 5
        // runs "SET D5 = -1 WHERE D5 = ?". The first error ends the loop.
        for (int day = 1; day <= 31 && rc >= 0; ++day)
            rc = open.Excute(QStringLiteral("UPDATE AttShift SET D%1 = -1 WHERE D%1 = ?").arg(day), {regularId});
        // Must follow the clearing, which can leave plans with no rule on any day.
        return rc < 0 ? rc : DeleteEmptyPlans(open);
    });
}

int CAtServer::HolidayList(RecordCallback<CHoliday> callback, void* user)
{
    CDataBase db(StopFlag());
    const int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    return ListRows<CHoliday>(
        db, QStringLiteral("SELECT * FROM AttHoliday ORDER BY HolidayStart, HolidayID"), StopFlag(), callback, user,
        ReadHoliday);
}

int CAtServer::HolidayAdd(CHoliday& holiday)
{
    CDataBase db(StopFlag());
    int id = 0;
    const int rc = InTransaction(db, [&](CDataBase& open) {
        // The check runs on a copy so that the -1 does not reach the caller's HolidayID; the mask
        // goes directly into the caller's record.
        CHoliday candidate = holiday;
        candidate.HolidayID = -1;  // every stored holiday counts
        int step = CheckHoliday(open, candidate, holiday.ErrorMask);
        // Copied back before the result is tested, so the caller sees the trimmed name even when
        // the holiday is rejected, and the INSERT stores it.
        holiday.HolidayName = candidate.HolidayName;
        if (step < 0 || (step = ValidationResult(holiday.ErrorMask)) < 0
            || (step = NewId(id, open, "AttHoliday", "HolidayID", 1, kLastHolidayId)) < 0)
            return step;
        return open.Excute(QStringLiteral("INSERT INTO AttHoliday (HolidayName, HolidayStart, HolidayEnd, Memo, HolidayID) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           HolidayValues(holiday) + QVariantList{id});
    });
    if (rc >= 0)
        holiday.HolidayID = id;
    return rc;
}

int CAtServer::HolidayUpdate(CHoliday& holiday)
{
    CDataBase db(StopFlag());
    return InTransaction(db, [&](CDataBase& open) {
        // Here the record keeps its real id, so its stored row counts neither as a used name nor
        // as an overlap.
        int rc = CheckHoliday(open, holiday, holiday.ErrorMask);
        if (rc < 0 || (rc = ValidationResult(holiday.ErrorMask)) < 0)
            return rc;
        return open.Excute(QStringLiteral("UPDATE AttHoliday SET HolidayName = ?, HolidayStart = ?, HolidayEnd = ?, "
                                          "Memo = ? WHERE HolidayID = ?"),
                           HolidayValues(holiday) + QVariantList{holiday.HolidayID});
    });
}

int CAtServer::HolidayDel(int holidayId)
{
    return WithDatabase(
        [&](CDataBase& db) { return db.Excute(QStringLiteral("DELETE FROM AttHoliday WHERE HolidayID = ?"), {holidayId}); },
        StopFlag());
}
