// Week and holiday schedules: one implementation, described per table.
#include "access/service/AcServer.h"
#include "access/service/ModifyFlag.h"
#include "access/service/RecordIds.h"
#include "access/service/Transaction.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/db/DataBase.h"

#include <algorithm>
#include <vector>

namespace {

// Adds, changes, deletes and lists week and holiday schedules with one set of functions. Weeks and
// Holidays describe the two tables, and Parts turns either record into a common ScheduleRecord, so
// the shared functions build their SQL from the description and write results back through
// references. Times and dates are stored as pairs of 16-bit values packed into 32-bit columns.
// Changing or deleting a schedule also marks the doors and controllers that use it, in the same
// transaction. The public methods only open or create the database object and pick the table.
constexpr unsigned kScheduleWeekNames = 0xD0000005;    // text WeekID + 3 names weeks 0 and 1
constexpr unsigned kScheduleHolidayNames = 0xD0000007; // text 3 names holiday schedule 0

// What differs between the two schedule tables.
struct ScheduleTable {
    // Weeks and Holidays fill this struct by position, and many neighbouring fields have the same
    // type. A field that is moved or inserted here must be moved in both lists as well, since the
    // compiler may accept a swap.
    QString table, idColumn, nameColumn;
    // AddSchedule takes the new id from controllerTables when the caller's record has id -1, and
    // from ownIds otherwise.
    IdRange controllerTables, ownIds;
    std::vector<unsigned> reservedNames; // texts of kScheduleWeekNames a name may not take
    QStringList valueColumns;            // the packed 32-bit columns, in record order
    QStringList doorColumns;             // door columns that use a schedule of this table
    QString armColumn;                   // the controller column that uses one
    QString rightColumn;                 // the reader-right column that uses one
    // Has to be one of the builtIn ids, as 1 is for weeks and 0 for holidays; otherwise the
    // schedule others fall back to could itself be deleted.
    int fallbackId;                      // where users of a deleted schedule go
    // Ids that DeleteSchedule refuses.
    std::vector<int> builtIn;
};

// Puts count consecutive numbers into the pattern: Date%1 with count 3 gives Date1, Date2, Date3.
QStringList Numbered(const QString& pattern, int count, int first = 1)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pattern.arg(i + first);
    return names;
}

// The description is built on the first call and shared from then on.
const ScheduleTable& Weeks()
{
    static const ScheduleTable table = [] {
        ScheduleTable t{QStringLiteral("WeekSchedule"), QStringLiteral("WeekID"), QStringLiteral("WeekName"),
                        IdRanges::WeekTable, IdRanges::WeekOwn, {3, 4}, {},
                        {QStringLiteral("OpenSchedule"), QStringLiteral("SwitchSchedule")},
                        QStringLiteral("ArmSchedule"), QStringLiteral("WeekID"), 1, {0, 1}};
        // Days count from 0 and segments from 1, so the list starts with W0Seg1. It runs through
        // all segments of a day before the next day; PackPairs and UnpackPairs match pairs to
        // columns by position alone, so this order fixes which part of Times each column holds.
        for (int day = 0; day < kWeekDays; ++day)
            for (int segment = 1; segment <= kSegmentsPerDay; ++segment)
                t.valueColumns << QStringLiteral("W%1Seg%2").arg(day).arg(segment);
        return t;
    }();
    return table;
}

const ScheduleTable& Holidays()
{
    // A holiday name is compared with week 0's name only: holiday schedule 0's own text is allowed.
    static const ScheduleTable table{QStringLiteral("HolidaySchedule"), QStringLiteral("HolidayID"),
                                     QStringLiteral("HolidayName"), IdRanges::HolidayTable, IdRanges::HolidayOwn,
                                     {3}, Numbered(QStringLiteral("Date%1"), kHolidayDates / 2),
                                     {QStringLiteral("OpenHSchedule")}, QStringLiteral("ArmHSchedule"),
                                     QStringLiteral("HolidayID"), 0, {0}};
    return table;
}

// Two 16-bit values to a column, the first in the low half; stored in the signed form.
template <size_t N>
QVariantList PackPairs(const quint16 (&values)[N])
{
    // N must be even, since values are taken two at a time. The values 0x0102 and 0x0304 become
    // 0x03040102.
    QVariantList packed;
    // The cast to unsigned comes before the shift, because a 16-bit value would otherwise be
    // shifted as a signed int. A second value of 0x8000 or more makes the stored number negative:
    // 1 and 0x8000 are stored as -2147483647.
    for (size_t i = 0; i < N; i += 2)
        packed << qint32(quint32(values[i]) | quint32(values[i + 1]) << 16);
    return packed;
}

// Reverses PackPairs for the current row. The list must have at least N / 2 columns, in the order
// used for packing.
template <size_t N>
void UnpackPairs(CDataBase& db, const QStringList& columns, quint16 (&values)[N])
{
    for (size_t i = 0; i < N / 2; ++i) {
        // Narrowing to 32 unsigned bits restores the bit pattern of a negative column: -2147483647
        // becomes 0x80000001, which splits into 1 and 0x8000.
        const quint32 packed = quint32(db.GetField(columns[int(i)]).toLongLong());
        values[2 * i] = quint16(packed & 0xFFFF);
        values[2 * i + 1] = quint16(packed >> 16);
    }
}

// The parts of the two records the shared code needs.
struct ScheduleRecord {
    // These three refer to the caller's record, so the error mask, the new id and the trimmed name
    // reach it even though ScheduleRecord is passed by value. The level and the packed values are
    // copies made when Parts runs; later changes to the record do not reach them.
    int& errorFlags;
    int& id;
    QString& name;
    int changeLevel;
    QVariantList values;
};

ScheduleRecord Parts(CWeekData& w) { return {w.ErrorFlags, w.WeekID, w.WeekName, w.ChangeMask, PackPairs(w.Times)}; }
ScheduleRecord Parts(CHolidayData& h)
{
    return {h.ErrorFlags, h.HolidayID, h.HolidayName, h.ChangeMask, PackPairs(h.Dates)};
}

// The name checks of add and update; 0 or -3502 with the mask set, or a database error.
int CheckScheduleName(CDataBase& db, const ScheduleTable& t, ScheduleRecord& r)
{
    for (unsigned textId : t.reservedNames) {
        // Both tables look up their reserved names among the week texts. An empty text reserves
        // nothing and is skipped.
        const QString reserved = LangText(1, kScheduleWeekNames, textId);
        if (!reserved.isEmpty() && r.name.compare(reserved, Qt::CaseInsensitive) == 0) {
            r.errorFlags |= InvalidField::DuplicateName;
            return ServiceError::InvalidFields;
        }
    }
    // The record's own id is left out of the search, so an update may keep its name.
    const int result = db.Query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %1 <> ?")
                                    .arg(t.idColumn, t.table, t.nameColumn),
                                {r.name, r.id});
    if (result < 0)
        return result;
    if (db.HasData()) {
        r.errorFlags |= InvalidField::DuplicateName;
        return ServiceError::InvalidFields;
    }
    return 0;
}

// Clears the mask, refuses an empty name before the database is opened, then checks the name.
int OpenAndCheck(CDataBase& db, const ScheduleTable& t, ScheduleRecord& r)
{
    r.errorFlags = 0;
    // The trimmed name replaces the caller's, so the name that is checked is also the one stored.
    // A name of blanks alone becomes empty and is refused.
    r.name = r.name.trimmed();
    if (r.name.isEmpty()) {
        r.errorFlags |= InvalidField::EmptyName;
        return ServiceError::InvalidFields;
    }
    const int result = OpenServiceDatabase(db);
    return result < 0 ? result : CheckScheduleName(db, t, r);
}

// Checks the name, allocates an id and inserts the whole record in one statement.
int AddSchedule(CDataBase& db, const ScheduleTable& t, ScheduleRecord r)
{
    int result = OpenAndCheck(db, t, r);
    if (result < 0)
        return result;
    int id = 0;
    if ((result = AllocateId(id, db, r.id == -1 ? t.controllerTables : t.ownIds)) < 0)
        return result;
    const QStringList columns = QStringList{t.idColumn, t.nameColumn} + t.valueColumns;
    // The placeholders are counted from the column list, so the bound values must follow it
    // exactly: id, name, then the packed values.
    result = db.Excute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(t.table, columns.join(QStringLiteral(", ")),
                                QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                       QVariantList{id, r.name} + r.values);
    // The caller's id changes only after a successful insert; until then it still holds the value
    // that chose the id range.
    if (result >= 0)
        r.id = id;
    return result;
}

// Rewrites the name and all value columns, then marks the users of the schedule. The change and
// the marks share a transaction, so a changed schedule is not saved without the marks that
// announce it.
int UpdateSchedule(CDataBase& db, const ScheduleTable& t, ScheduleRecord r)
{
    int result = OpenAndCheck(db, t, r);
    if (result < 0)
        return result;
    // Begun only after the name has passed. Each return before Commit leaves the transaction
    // uncommitted.
    Transaction transaction(db);
    if ((result = transaction.Begun()) < 0)
        return result;
    // The record's ChangeMask is used here as the level to raise the schedule's own mark to.
    const auto raise = ModifyFlagRule::RaiseTo(r.changeLevel);
    QStringList assignments{t.nameColumn + QStringLiteral(" = ?")};
    for (const QString& column : t.valueColumns)
        assignments << column + QStringLiteral(" = ?");
    assignments << raise.sql;
    // Values are bound in the order the assignments were listed: name, packed values, the
    // parameters of the mark, and last the id for WHERE.
    result = db.Excute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                           .arg(t.table, assignments.join(QStringLiteral(", ")), t.idColumn),
                       QVariantList{r.name} + r.values + raise.params + QVariantList{r.id});
    if (result < 0)
        return result;
    // Doors and controllers that use the schedule get it again with their next download: those in
    // step are marked, and those marked already are written too (their marks stay), so that a
    // download that read them before this change does not clear their marks.
    QStringList uses;
    for (const QString& column : t.doorColumns)
        uses << column + QStringLiteral(" = ?");
    const auto doorRaise = ModifyFlagRule::RaiseTo(ModifyFlagRule::Changed);
    QVariantList params = doorRaise.params;
    // The id is bound once per door column. For a week the condition is OpenSchedule = ? OR
    // SwitchSchedule = ?, so it is needed twice; for a holiday schedule once.
    for (int i = 0; i < uses.size(); ++i)
        params << r.id;
    const auto controllerRaise = ModifyFlagRule::RaiseTo(ModifyFlagRule::CtrlParameters);
    if ((result = db.Excute(QStringLiteral("UPDATE Door SET %1 WHERE %2").arg(doorRaise.sql, uses.join(QStringLiteral(" OR "))),
                            params))
            < 0
        || (result = db.Excute(QStringLiteral("UPDATE Controller SET %1 WHERE %2 = ?").arg(controllerRaise.sql, t.armColumn),
                               controllerRaise.params + QVariantList{r.id}))
               < 0)
        return result;
    return transaction.Commit();
}

// Moves every user of the schedule to the fallback and then deletes the row, in one transaction.
// Built-in ids are refused before the database is opened.
int DeleteSchedule(CDataBase& db, const ScheduleTable& t, int id)
{
    if (std::find(t.builtIn.begin(), t.builtIn.end(), id) != t.builtIn.end())
        return ServiceError::InvalidFields;
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    Transaction transaction(db);
    if ((result = transaction.Begun()) < 0)
        return result;
    // Each column has its own statement, because a door may use the schedule in one column and
    // another schedule in the other. If week 12 is deleted, a door that opens by 12 and switches
    // by 5 ends with 1 and 5.
    for (const QString& column : t.doorColumns) {
        result = db.Excute(QStringLiteral("UPDATE Door SET %1 = ?, ModifyFlag = ? WHERE %1 = ?").arg(column),
                           {t.fallbackId, ModifyFlagRule::Changed, id});
        if (result < 0)
            return result;
    }
    const auto raise = ModifyFlagRule::RaiseTo(ModifyFlagRule::CtrlParameters);
    const auto rights = ModifyFlagRule::RightSchedulesChanged();
    // The row is deleted last, after controllers and reader rights have moved to the fallback.
    // EmployeesReaderList joins rights to their schedules, so a right still naming a deleted
    // schedule would drop out of that list. The chain stops at the first failure and returns
    // before Commit.
    if ((result = db.Excute(QStringLiteral("UPDATE Controller SET %1 = ?, %2 WHERE %1 = ?").arg(t.armColumn, raise.sql),
                            QVariantList{t.fallbackId} + raise.params + QVariantList{id}))
            < 0
        || (result = db.Excute(QStringLiteral("UPDATE EmployeesReader SET %1 = ?, %2 WHERE %1 = ?")
                                   .arg(t.rightColumn, rights.sql),
                               QVariantList{t.fallbackId} + rights.params + QVariantList{id}))
               < 0
        || (result = db.Excute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.table, t.idColumn), {id})) < 0)
        return result;
    return transaction.Commit();
}

// With all set to 0 only ids below kFirstOwnScheduleId are listed; any other value lists the whole
// table. The callers read columns by name, so SELECT * does not tie them to the column order.
QString ListSql(const ScheduleTable& t, int all)
{
    return all ? QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.table, t.idColumn)
               : QStringLiteral("SELECT * FROM %1 WHERE %2 < %3 ORDER BY %2")
                     .arg(t.table, t.idColumn)
                     .arg(IdRanges::kFirstOwnScheduleId);
}

} // namespace

// On success the record holds its new id; when the name is refused, ErrorFlags says why.
// AddSchedule opens the database itself, after the check for an empty name.
int CAcServer::WeekScheduleAdd(CWeekData& week)
{
    CDataBase db(StopFlag());
    return AddSchedule(db, Weeks(), Parts(week));
}

int CAcServer::WeekScheduleUpdate(CWeekData& week)
{
    CDataBase db(StopFlag());
    return UpdateSchedule(db, Weeks(), Parts(week));
}

int CAcServer::WeekScheduleDel(int weekId)
{
    CDataBase db(StopFlag());
    return DeleteSchedule(db, Weeks(), weekId);
}

// Passes each week to the callback in id order, using one record that is refilled for every row.
int CAcServer::WeekScheduleList(RecordCallback<CWeekData> callback, void* context, int all)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CWeekData week;
    return ForEachRow(db, ListSql(Weeks(), all), {}, [&] {
        week.WeekID = db.GetField(QStringLiteral("WeekID")).toInt();
        week.WeekName = db.GetField(QStringLiteral("WeekName")).toString();
        // Only the listed name is replaced by the language text, 3 for week 0 and 4 for week 1;
        // the stored name stays as it is.
        if (week.WeekID == 0 || week.WeekID == 1)
            week.WeekName = LangText(1, kScheduleWeekNames, unsigned(week.WeekID) + 3, week.WeekName);
        UnpackPairs(db, Weeks().valueColumns, week.Times);
        return callback(context, week);
    });
}

// Works as for weeks: an id of -1 on entry selects the controller range, and the allocated id
// replaces it.
int CAcServer::HolidayScheduleAdd(CHolidayData& holiday)
{
    CDataBase db(StopFlag());
    return AddSchedule(db, Holidays(), Parts(holiday));
}

int CAcServer::HolidayScheduleUpdate(CHolidayData& holiday)
{
    CDataBase db(StopFlag());
    return UpdateSchedule(db, Holidays(), Parts(holiday));
}

// Holiday schedule 0 is refused; users of any other deleted one move to schedule 0.
int CAcServer::HolidayScheduleDel(int holidayId)
{
    CDataBase db(StopFlag());
    return DeleteSchedule(db, Holidays(), holidayId);
}

int CAcServer::HolidayScheduleList(RecordCallback<CHolidayData> callback, void* context, int all)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CHolidayData holiday;
    return ForEachRow(db, ListSql(Holidays(), all), {}, [&] {
        holiday.HolidayID = db.GetField(QStringLiteral("HolidayID")).toInt();
        holiday.HolidayName = db.GetField(QStringLiteral("HolidayName")).toString();
        // Only schedule 0 has a language text here, unlike weeks, where ids 0 and 1 both do.
        if (holiday.HolidayID == 0)
            holiday.HolidayName = LangText(1, kScheduleHolidayNames, 3, holiday.HolidayName);
        // The dates come from Date1 onwards, two to a column, in the order PackPairs wrote them.
        UnpackPairs(db, Holidays().valueColumns, holiday.Dates);
        return callback(context, holiday);
    });
}
