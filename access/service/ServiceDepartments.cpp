// Departments: a flat list of named departments that employees belong to.
#include "access/service/DataService.h"
#include "access/service/RecordIds.h"
#include "access/service/UniqueName.h"
#include "core/db/DataBase.h"

namespace {

// Trims the name; 0, or -3502 for an empty one (before any database work).
int CheckDepartmentName(CDepartmentData& d)
{
    // Cleared first, so flags from an earlier call on the same record are not reported again.
    d.ErrorFlags = 0;
    // The caller's record is trimmed too, so it shows the name as it is stored.
    d.DepartmentName = d.DepartmentName.trimmed();
    if (!d.DepartmentName.isEmpty())
        return 0;
    d.ErrorFlags |= InvalidField::EmptyName;
    return ServiceError::InvalidFields;
}

// 0, or -3502 when another department has the name.
int CheckDuplicate(CDataBase& db, CDepartmentData& d)
{
    return CheckNameFree(db, "Department", "DepartmentID", "DepartmentName", d.DepartmentName, d.DepartmentID, d.ErrorFlags);
}

} // namespace

int CDataService::DepartmentAdd(CDepartmentData& d)
{
    int r = CheckDepartmentName(d);
    if (r < 0)
        return r;
    // Works on a copy: the caller's record gets an id only when the transaction succeeds, while
    // the error flags are copied back either way, to report a duplicate name.
    CDepartmentData added = d;
    added.DepartmentID = -1;
    r = InTransaction([&](CDataBase& db) {
        int step = CheckDuplicate(db, added);
        // The name is checked before an id is taken, and the insert runs in the same transaction
        // as both.
        if (step < 0 || (step = AllocateId(added.DepartmentID, db, IdRanges::Department)) < 0)
            return step;
        return db.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (?, ?)"),
                         {added.DepartmentID, added.DepartmentName});
    });
    d.ErrorFlags = added.ErrorFlags;
    if (r >= 0)
        d.DepartmentID = added.DepartmentID;
    return r;
}

int CDataService::DepartmentUpdate(CDepartmentData& d)
{
    const int r = CheckDepartmentName(d);
    if (r < 0)
        return r;
    return InTransaction([&](CDataBase& db) {
        const int step = CheckDuplicate(db, d);
        return step < 0 ? step
                        : db.Excute(QStringLiteral("UPDATE Department SET DepartmentName = ? WHERE DepartmentID = ?"),
                                    {d.DepartmentName, d.DepartmentID});
    });
}

int CDataService::DepartmentDel(int departmentId)
{
    CDataService unstoppable(nullptr, m_flavour);
    return unstoppable.InTransaction([&](CDataBase& db) {
        // Employees stay and only lose their department; NULL reads back as -1 in the employee
        // record. The department goes last, and a failure of the first step skips the delete.
        const int r = db.Excute(QStringLiteral("UPDATE Employee SET DepartmentID = NULL WHERE DepartmentID = ?"), {departmentId});
        return r < 0 ? r : db.Excute(QStringLiteral("DELETE FROM Department WHERE DepartmentID = ?"), {departmentId});
    });
}

int CDataService::DepartmentList(RecordCallback<CDepartmentData> callback, void* context)
{
    CDataBase db(m_stop);
    const int r = OpenDatabase(db);
    if (r < 0)
        return r;
    CDepartmentData d;
    // One record is refilled for each row, so a callback that keeps data must copy it. Without
    // ORDER BY the row order is up to the database.
    return ForEachRow(db, QStringLiteral("SELECT DepartmentID, DepartmentName FROM Department"), {}, [&] {
        d.DepartmentID = db.GetField(0).toInt();
        d.DepartmentName = db.GetField(1).toString();
        return callback(context, d);
    });
}
