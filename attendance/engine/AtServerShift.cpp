// Shift plans: one AttShift row per employee and month, D1..D31 the day rule of each day or -1.
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"

#include <QHash>
#include <QStringList>

namespace {

QDate MonthOf(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

// Built on first use and kept. Index d holds the name of day d + 1, and the statements below pair
// these names with values by position, so the order must stay that of PlanDays.
const QStringList& DayColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (int day = 1; day <= 31; ++day)
            names << QStringLiteral("D%1").arg(day);
        return names;
    }();
    return columns;
}

// Reads the row the query stands on, so the caller checks HasData first; days[0] comes from D1 and
// days[30] from D31.
PlanDays ReadPlanDays(CDataBase& db)
{
    PlanDays days;
    for (int d = 0; d < 31; ++d)
        days[d] = db.GetField(DayColumns()[d]).toInt();
    return days;
}

QVariantList PlanValues(const PlanDays& days)
{
    QVariantList values;
    for (int value : days)
        values << value;
    return values;
}

// Writes the month exactly as passed, so callers hand in the first of the month. The values follow
// the column order: employee, month, then D1 to D31, with one mark for each.
int InsertPlan(CDataBase& db, int employeeId, const QDate& month, const PlanDays& days)
{
    QStringList marks;
    for (int d = 0; d < 31; ++d)
        marks << QStringLiteral("?");
    return db.Excute(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) VALUES (?, ?, %2)")
                         .arg(DayColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     QVariantList{employeeId, DayStartText(month)} + PlanValues(days));
}

} // namespace

int CAtServer::DeleteEmptyPlans(CDataBase& db)
{
    // The separator carries the comparison for every column but the last, whose "= -1" comes from
    // the format: D1 = -1 AND D2 = -1 and so on up to D31 = -1. One day with a rule keeps the row.
    return db.Excute(QStringLiteral("DELETE FROM AttShift WHERE %1 = -1").arg(DayColumns().join(QStringLiteral(" = -1 AND "))));
}

int CAtServer::TeamRegularDel()
{
    return WithDatabase([&](CDataBase& db) { return DeleteEmptyPlans(db); });
}

int CAtServer::OpenShiftSession(CDataBase& db)
{
    return OpenDatabase(db);
}

int CAtServer::ShiftList(int employeeId, int& first, const QDate& month, std::array<CTeamRegularCalendar, 31>& calendar,
                         CTeamRegularData& data)
{
    return WithDatabase([&](CDataBase& db) { return ShiftList(db, employeeId, first, month, calendar, data); });
}

// Merges one employee's plan into a calendar that several calls can share. A non-zero first marks
// the opening call and is cleared after the merge, so passing the same variable again tells
// MergeMonth that this is a later one. data gets this employee's own days, unmerged.
int CAtServer::ShiftList(CDataBase& db, int employeeId, int& first, const QDate& month,
                         std::array<CTeamRegularCalendar, 31>& calendar, CTeamRegularData& data)
{
    int rc = db.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"),
                  {employeeId, DayStartText(MonthOf(month))});
    if (rc < 0)
        return rc;
    PlanDays days;
    if (db.HasData())
        days = ReadPlanDays(db);
    else
        days.fill(-1);
    // Tested before anything is handed back: a call stopped here leaves calendar, data and first
    // as they were.
    if (Stopped())
        return AtError::Stopped;
    MergeMonth(calendar, days, first != 0);
    std::copy(days.begin(), days.end(), data.RegularID.begin());
    first = 0;

    QHash<int, QString> names;
    rc = db.Query(QStringLiteral("SELECT RegularID, RegularName FROM AttDayRegular"), {});
    while (rc >= 0 && db.HasData()) {
        names.insert(FieldInt(db, "RegularID"), FieldText(db, "RegularName"));
        rc = db.MoveNext();
    }
    if (rc < 0)
        return rc;
    for (CTeamRegularCalendar& entry : calendar) {
        const auto name = names.constFind(entry.RegularID);
        // Only a positive rule id on an entry not marked Differs gets a name; an id missing from
        // AttDayRegular leaves RegularName unchanged.
        if (entry.RegularID > 0 && !entry.Differs && name != names.cend())
            entry.RegularName = *name;
    }
    return rc;
}

int CAtServer::TeamRegularSegmentUpdate(const CTeamRegular& day, int employeeId, const QDate& month)
{
    return TeamRegularMonthUpdate({day}, employeeId, month);
}

int CAtServer::TeamRegularMonthUpdate(const QVector<CTeamRegular>& days, int employeeId, const QDate& month)
{
    return WithDatabase([&](CDataBase& db) { return TeamRegularMonthUpdate(db, days, employeeId, month); });
}

int CAtServer::TeamRegularMonthUpdate(CDataBase& db, const QVector<CTeamRegular>& days, int employeeId,
                                      const QDate& month)
{
    // Checked before the transaction opens, because Day becomes both an array index (Day - 1) and
    // part of a column name.
    for (const CTeamRegular& day : days)
        if (day.Day < 1 || day.Day > 31)
            return AtError::InvalidFields;
    // The values 0, 1 and 2 stay clear of the negative error codes, so one int can carry either
    // out of the transaction.
    enum Outcome { Updated, Created, Merged };
    const int outcome = InOpenTransaction(db, [&](CDataBase& open) {
        const QVariantList key{employeeId, DayStartText(MonthOf(month))};
        int rc = open.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"), key);
        if (rc < 0)
            return rc;
        int rows = 0;
        PlanDays merged;
        merged.fill(-1);
        for (; rc >= 0 && open.HasData(); rc = open.MoveNext(), ++rows) {
            // Of repeated rows the first one that names a rule for a day gives the day's rule.
            const PlanDays row = ReadPlanDays(open);
            // With D5 at -1 in the first row, 3 in the second and 7 in the third, merged[4] ends
            // as 3.
            for (size_t d = 0; d < merged.size(); ++d)
                if (merged[d] == -1)
                    merged[d] = row[d];
        }
        if (rc < 0)
            return rc;
        // The requested days go in last and so win over stored ones; a RegularID of -1 clears the
        // day.
        for (const CTeamRegular& day : days)
            merged[size_t(day.Day - 1)] = day.RegularID;
        if (rows == 1) {
            QStringList sets;
            QVariantList values;
            for (const CTeamRegular& day : days) {
                sets << QStringLiteral("D%1 = ?").arg(day.Day);
                values << day.RegularID;
            }
            rc = open.Excute(QStringLiteral("UPDATE AttShift SET %1 WHERE EmployeeID = ? AND SessionDate = ?")
                                 .arg(sets.join(QStringLiteral(", "))),
                             values + key);
            return rc < 0 ? rc : int(Updated);
        }
        // The delete must come after the loop has gathered the days of the repeated rows in
        // merged, which the insert then writes back as one row.
        if (rows > 1 &&
            (rc = open.Excute(QStringLiteral("DELETE FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"), key)) < 0)
            return rc;
        if ((rc = InsertPlan(open, employeeId, MonthOf(month), merged)) < 0)
            return rc;
        return int(rows == 0 ? Created : Merged);
    });
    switch (outcome) {
    case Created: return AtError::PlanCreated;
    case Merged: return AtError::PlanRepeated;
    default: return outcome;
    }
}

int CAtServer::TeamRegularFind(const CTeamRegularType& type, int employeeId)
{
    return WithDatabase([&](CDataBase& db) { return TeamRegularFind(db, type, employeeId); });
}

// Stops at the first month that already has a plan; 0 means that no month of the type has one.
int CAtServer::TeamRegularFind(CDataBase& db, const CTeamRegularType& type, int employeeId)
{
    int rc = 0;
    for (const QDate& month : PlanMonths(type)) {
        rc = QueryCount(db, QStringLiteral("SELECT count(*) FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"),
                        {employeeId, DayStartText(month)});
        if (rc < 0)
            return rc;
        if (rc > 0)
            return AtError::PlanExists;
    }
    return rc;
}

int CAtServer::TeamRegularUpdate(const CTeamRegularType& type, int employeeId, const TeamPattern& pattern, int mode)
{
    return WithDatabase([&](CDataBase& db) { return TeamRegularUpdate(db, type, employeeId, pattern, mode); });
}

int CAtServer::TeamRegularUpdate(CDataBase& db, const CTeamRegularType& type, int employeeId, const TeamPattern& pattern,
                                 int mode)
{
    return InOpenTransaction(db, [&](CDataBase& open) {
        int rc = 0;
        for (const QDate& month : PlanMonths(type)) {
            const QVariantList key{employeeId, DayStartText(month)};
            if ((rc = open.Query(QStringLiteral("SELECT * FROM AttShift WHERE EmployeeID = ? AND SessionDate = ?"), key)) < 0)
                return rc;
            if (open.HasData()) {
                // Copied out before the connection runs its next statement; a month without a row
                // passes null instead.
                const PlanDays stored = ReadPlanDays(open);
                // Joining with " = ?, " leaves D31 bare, and the format adds its mark: 31 day
                // values come first, then the two key values.
                rc = open.Excute(QStringLiteral("UPDATE AttShift SET %1 = ? WHERE EmployeeID = ? AND SessionDate = ?")
                                     .arg(DayColumns().join(QStringLiteral(" = ?, "))),
                                 PlanValues(PlanMonthValues(type, pattern, month, &stored, mode)) + key);
            } else {
                rc = InsertPlan(open, employeeId, month, PlanMonthValues(type, pattern, month, nullptr, mode));
            }
            if (rc < 0)
                return rc;
        }
        return rc;
    });
}
