/*
 * Builds the SQL assignments that decide how a row's ModifyFlag changes, and runs the updates that
 * apply marks to rows. An assignment is a piece of SQL with its parameters in placeholder order,
 * and it tests the current mark inside the UPDATE, so no earlier read is needed. MarkOwnRow
 * instead sets its mark outright between two reads of the row's stamp.
 */
#include "access/service/ModifyFlag.h"

#include "access/service/Transaction.h"
#include "core/db/DataBase.h"

#include <QStringList>

namespace ModifyFlagRule {

// With n = 2 a mark of 1 becomes 2 and a mark of 3 stays. The value is bound twice, for the test
// and for the result.
Assignment RaiseTo(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag > ? THEN ModifyFlag ELSE ? END"), {n, n}};
}

Assignment SetUnless(std::initializer_list<int> keep, int value)
{
    QVariantList params;
    for (int mark : keep)
        params << mark;
    params << value;
    // Two kept marks give "IN (?, ?)", so their values come first in the parameters and the new
    // value last.
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag IN (%1) THEN ModifyFlag ELSE ? END")
                .arg(QStringList(int(keep.size()), QStringLiteral("?")).join(QStringLiteral(", "))),
            params};
}

Assignment CredentialsUnlessDeparted()
{
    return SetUnless({EmployeeLeft, EmployeeRemoved}, EmployeeCredentials);
}

Assignment RightSchedulesChanged()
{
    return SetUnless({RightRemoval, RightAdded}, RightSchedules);
}

// Unlike RaiseTo, this also keeps EmployeeLeft where that mark is not above n.
Assignment RaiseUnlessLeft(int n)
{
    return {QStringLiteral("ModifyFlag = CASE WHEN ModifyFlag = ? OR ModifyFlag > ? THEN ModifyFlag ELSE ? END"),
            {EmployeeLeft, n, n}};
}

// The assignment's placeholders stand before the WHERE, so its parameters must precede the id.
int MarkEmployee(CDataBase& db, int employeeId, const Assignment& mark)
{
    return db.Excute(QStringLiteral("UPDATE Employee SET %1 WHERE EmployeeID = ?").arg(mark.sql),
                     mark.params + QVariantList{employeeId});
}

int MarkControllerFull(CDataBase& db, int ctrlId)
{
    return db.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = ? WHERE CtrlID = ?"), {CtrlFull, ctrlId});
}

int CurrentModifyStamp(CDataBase& db, qint64& stamp)
{
    const int r = db.Query(QStringLiteral("SELECT COALESCE(MAX(Stamp), 0) FROM ModifyStamps"));
    if (r < 0)
        return r;
    stamp = db.HasData() ? db.GetField(0).toLongLong() : 0;
    return 0;
}

// The mark is written whether or not the row changed meanwhile; `unchanged` tells the caller
// which. With `since` 40, a stamp of 38 before the update gives true and 41 gives false. A missing
// row, or an error, leaves false and 0.
int MarkOwnRow(CDataBase& db, const QString& table, const QString& key, int id, int mark, qint64 since,
               bool& unchanged, qint64& own)
{
    unchanged = false;
    own = 0;
    const QString stampOf = QStringLiteral("SELECT ModifyStamp FROM %1 WHERE %2 = ?").arg(table, key);
    Transaction transaction(db);
    int r = transaction.Begun();
    if (r < 0 || (r = db.Query(stampOf, {id})) < 0)
        return r;
    if (!db.HasData())
        return transaction.Commit();
    const qint64 before = db.GetField(0).toLongLong();
    if ((r = db.Excute(QStringLiteral("UPDATE %1 SET ModifyFlag = ? WHERE %2 = ?").arg(table, key), {mark, id})) < 0
        || (r = db.Query(stampOf, {id})) < 0)
        return r;
    const qint64 after = db.HasData() ? db.GetField(0).toLongLong() : 0;
    if ((r = transaction.Commit()) < 0)
        return r;
    unchanged = before <= since;
    own = after;
    return 0;
}

// Moves only rows marked FaceRegistered; a row with another mark keeps it.
int MarkFaceChanged(CDataBase& db, int employeeId)
{
    return db.Excute(QStringLiteral("UPDATE BioFeature SET ModifyFlag = ? WHERE EmployeeID = ? AND ModifyFlag = ?"),
                     {FaceChanged, employeeId, FaceRegistered});
}

} // namespace ModifyFlagRule
