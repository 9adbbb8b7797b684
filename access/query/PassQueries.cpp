/*
 * Builds the statements and row cells of three lists: the doors that given employees may pass, the
 * employees who may pass a given door, and the operator log. Each builder names its columns with
 * aliases that the matching cell function reads back from the current row, so the two must change
 * together. Both pass lists go through EmployeesReader, which ties an employee group to readers,
 * and readers lead to doors. The check functions report missing input as an error code; the
 * builders do not repeat that check.
 */
#include "access/query/PassQueries.h"

#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

// The flag condition also undoes the outer joins: for a door without any right ModifyFlag is NULL,
// the comparison is not true, and the door drops out. With name and code both empty no employee
// condition is added, so CheckEmployeePass has to be asked first.
QueryStatement EmployeePassQuery(const EmployeePassQueryFilter& filter)
{
    QueryStatement statement;
    statement.tables = QStringLiteral("Door LEFT JOIN Controller ON Controller.CtrlID = Door.CtrlID")
        + DoorCellTables()
        + QStringLiteral(" LEFT JOIN Reader ON Reader.DoorID = Door.DoorID"
                         " LEFT JOIN EmployeesReader ON EmployeesReader.ReaderID = Reader.ReaderID"
                         " LEFT JOIN Employee ON Employee.EmployeesID = EmployeesReader.EmployeesID");
    QueryConditions& where = statement.conditions;
    // A right marked for deletion no longer lets anyone pass.
    where.Add(QStringLiteral("EmployeesReader.ModifyFlag <> 2"));
    where.AddText(QStringLiteral("Employee.EmployeeName"), filter.name, filter.fuzzy);
    where.AddText(QStringLiteral("Employee.Code"), filter.code, filter.fuzzy);
    statement.columns = QStringLiteral("Employee.EmployeeName AS EmployeeName, Employee.Code AS Code, ") + DoorCellColumns();
    // A group with two readers on one door yields two equal rows here, which must be listed and
    // counted as one.
    statement.distinct = true;
    statement.order = QStringLiteral("CtrlName, DoorName, DoorID, EmployeeName, Code");
    return statement;
}

QStringList EmployeePassRowCells(CDataBase& db)
{
    return QStringList{FieldText(db, QStringLiteral("EmployeeName")), FieldText(db, QStringLiteral("Code"))}
        + DoorRowCells(db);
}

int CheckEmployeePass(const EmployeePassQueryFilter& filter)
{
    return filter.name.isEmpty() && filter.code.isEmpty() ? QueryError::NoEmployeeGiven : 0;
}

QueryStatement DoorPassQuery(qint64 doorId)
{
    QueryStatement statement;
    statement.tables = QStringLiteral("Employee") + EmployeeCellTables()
        + QStringLiteral(" LEFT JOIN EmployeesReader ON EmployeesReader.EmployeesID = Employee.EmployeesID"
                         " LEFT JOIN Reader ON Reader.ReaderID = EmployeesReader.ReaderID");
    // Employees whose joins found no reader have a NULL DoorID and are dropped by this comparison.
    statement.conditions.Add(QStringLiteral("Reader.DoorID = ?"), {doorId});
    statement.columns = EmployeeCellColumns();
    // Each employee and card once, however many readers of the door his group has; the count
    // counts the rows listed.
    statement.distinct = true;
    // CardLow is stored as a signed 32-bit number; the mask sorts it as unsigned, so a stored -1
    // counts as 4294967295 and comes after 1 instead of before it.
    statement.order = QStringLiteral("EmployeeName, EmployeeID, CardHigh, CardLow & 4294967295");
    return statement;
}

QStringList DoorPassRowCells(CDataBase& db, int cardFormat)
{
    return EmployeeRowCells(db, cardFormat, false);
}

int CheckDoorPass(qint64 doorId)
{
    return doorId == 0 ? QueryError::NoDoorChosen : 0;
}

QueryStatement LogQuery(const LogQueryFilter& filter)
{
    QueryStatement statement;
    statement.tables = QStringLiteral("Log LEFT JOIN \"User\" ON \"User\".UserID = Log.UserID");
    statement.conditions.AddMinuteRange(QStringLiteral("Log.LogTime"), filter.from, filter.to);
    statement.conditions.AddChosen(QStringLiteral("\"User\".UserID"), filter.userId);
    statement.columns = QStringLiteral("Log.LogTime AS LogTime, \"User\".UserName AS UserName, Log.LogContent AS LogContent");
    // The row id settles the order of entries with the same LogTime, so that they do not move
    // between pages.
    statement.order = QStringLiteral("Log.LogTime DESC, Log.rowid DESC");
    return statement;
}

QStringList LogRowCells(CDataBase& db)
{
    return {StoredTimeText(db, QStringLiteral("LogTime")),
            FieldText(db, QStringLiteral("UserName")), FieldText(db, QStringLiteral("LogContent"))};
}
