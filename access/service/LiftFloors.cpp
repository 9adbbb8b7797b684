// Lift floors: the floors each employee may reach on each lift controller (table Lift), edited
// for one employee at a time in the scratch table LiftTemp.
#include "access/service/AcServer.h"
#include "access/service/ModifyFlag.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

namespace {

constexpr quint32 kFloorLiftControllerType = 0x10216;

// Floor masks are stored with their 32 bits as a signed 32-bit number, as the downloads read them.
QVariant Mask(quint32 floors) { return qint32(floors); }
// The cast back to 32 bits undoes the sign: a mask of 0x80000000 is stored as -2147483648 and
// reads as 0x80000000 again.
quint32 MaskOf(const QVariant& stored) { return quint32(stored.toLongLong()); }

// Marks an employee whose floors changed for the next incremental download (0 becomes 1).
int MarkFloorsChanged(CDataBase& db, int employeeId)
{
    // RaiseTo leaves a mark above EmployeeData alone, so a stronger pending mark is not lowered by
    // a floor change.
    return ModifyFlagRule::MarkEmployee(db, employeeId, ModifyFlagRule::RaiseTo(ModifyFlagRule::EmployeeData));
}

} // namespace

// Reads the saved floors in Lift, not the edits waiting in LiftTemp. The LEFT JOIN keeps a row
// whose controller no longer exists; its name is then empty. One record serves all rows, which
// works because each row overwrites all five fields.
int CAcServer::EmployeeLiftList(int employeeId, RecordCallback<CEmployeeLiftData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CEmployeeLiftData floors;
    return ForEachRow(db,
                      QStringLiteral("SELECT l.CtrlID, c.CtrlName, l.LiftLvl1, l.LiftLvl2, l.LiftLvl3 FROM Lift l "
                                     "LEFT JOIN Controller c ON c.CtrlID = l.CtrlID WHERE l.EmployeeID = ? ORDER BY l.CtrlID"),
                      {employeeId}, [&] {
                          floors.CtrlID = db.GetField(0).toInt();
                          floors.CtrlName = db.GetField(1).toString();
                          floors.LiftLvl1 = MaskOf(db.GetField(2));
                          floors.LiftLvl2 = MaskOf(db.GetField(3));
                          floors.LiftLvl3 = MaskOf(db.GetField(4));
                          return callback(context, floors);
                      });
}

// Loads the scratch table for editing one employee. LiftTemp has no employee column in these
// statements, so the old rows must go first or they would mix with the new ones. An id of -1 stops
// after the delete and leaves the table empty, with no floors to start from.
int CAcServer::EmployeeInitLift(int employeeId)
{
    return InTransaction([&](CDataBase& db) {
        const int r = db.Excute(QStringLiteral("DELETE FROM LiftTemp"));
        if (r < 0 || employeeId == -1)
            return r;
        return db.Excute(QStringLiteral("INSERT INTO LiftTemp (CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) "
                                        "SELECT CtrlID, LiftLvl1, LiftLvl2, LiftLvl3 FROM Lift WHERE EmployeeID = ?"),
                         {employeeId});
    });
}

// Puts one controller's floors into the scratch table. Nothing reaches Lift, and the employee is
// not marked, until LiftUpdate runs.
int CAcServer::EmployeeUpdateLift(CEmployeeLiftData& floors)
{
    return InTransaction([&](CDataBase& db) {
        int r = db.Query(QStringLiteral("SELECT CtrlID FROM LiftTemp WHERE CtrlID = ?"), {floors.CtrlID});
        if (r < 0)
            return r;
        const QVariantList masks{Mask(floors.LiftLvl1), Mask(floors.LiftLvl2), Mask(floors.LiftLvl3)};
        // The placeholders differ in order: the UPDATE takes the controller id last, for its
        // WHERE, and the INSERT takes it first. The masks are therefore joined to the id from
        // opposite sides.
        return db.HasData()
                   ? db.Excute(QStringLiteral("UPDATE LiftTemp SET LiftLvl1 = ?, LiftLvl2 = ?, LiftLvl3 = ? WHERE CtrlID = ?"),
                               masks + QVariantList{floors.CtrlID})
                   : db.Excute(QStringLiteral("INSERT INTO LiftTemp (CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) VALUES (?, ?, ?, ?)"),
                               QVariantList{floors.CtrlID} + masks);
    });
}

// Makes the scratch table the employee's saved floors. LiftTemp must hold this employee's floors
// by then (EmployeeInitLift, then the edits), since its rows are taken whatever employee they were
// loaded for. Without the Floors bit neither the floors nor the mark is touched.
int CAcServer::LiftUpdate(CEmployeeData& employee)
{
    return InTransaction([&](CDataBase& db) {
        if (!(employee.ChangeMask & LiftChange::Floors))
            return 0;
        // Deleting first drops controllers that are no longer in LiftTemp; an empty LiftTemp thus
        // leaves the employee without floors. The insert runs only if the delete succeeded.
        int r = db.Excute(QStringLiteral("DELETE FROM Lift WHERE EmployeeID = ?"), {employee.EmployeeID});
        if (r < 0 || (r = db.Excute(QStringLiteral("INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) "
                                                   "SELECT ?, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3 FROM LiftTemp"),
                                    {employee.EmployeeID}))
                         < 0)
            return r;
        return MarkFloorsChanged(db, employee.EmployeeID);
    });
}

// Replaces the target's floors with the source's instead of merging them. A source without floors
// leaves the target with none, and the target is marked all the same.
int CAcServer::LiftCopy(int sourceEmployeeId, int targetEmployeeId)
{
    if (sourceEmployeeId == targetEmployeeId)
        return 0; // deleting the target first would lose the floors
    return InTransaction([&](CDataBase& db) {
        int r = db.Excute(QStringLiteral("DELETE FROM Lift WHERE EmployeeID = ?"), {targetEmployeeId});
        // The first placeholder is the employee id written into the new rows, the second picks the
        // rows to read, hence target before source.
        if (r < 0 || (r = db.Excute(QStringLiteral("INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) "
                                                   "SELECT ?, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3 FROM Lift "
                                                   "WHERE EmployeeID = ?"),
                                    {targetEmployeeId, sourceEmployeeId}))
                         < 0)
            return r;
        return MarkFloorsChanged(db, targetEmployeeId);
    });
}

// Lists the controllers of the floor lift type. Only CtrlID and CtrlName are filled in; the other
// fields keep their defaults.
int CAcServer::LiftList(RecordCallback<CControllerData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CControllerData c;
    return ForEachRow(db, QStringLiteral("SELECT CtrlID, CtrlName FROM Controller WHERE CtrlType = ? ORDER BY CtrlID"),
                      {kFloorLiftControllerType}, [&] {
                          c.CtrlID = db.GetField(0).toInt();
                          c.CtrlName = db.GetField(1).toString();
                          return callback(context, c);
                      });
}
