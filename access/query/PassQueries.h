#pragma once

// Who may pass where, and the operator log.

#include "access/query/RecordQueries.h"

// The doors that the employees found by name or code may pass; one of the two is needed.
struct EmployeePassQueryFilter {
    QString name;
    QString code;
    bool fuzzy = false;
};
QueryStatement EmployeePassQuery(const EmployeePassQueryFilter& filter);
// Name, code, then the door's ten cells.
QStringList EmployeePassRowCells(CDataBase& db);
// QueryError::NoEmployeeGiven without a name and a code, else 0.
int CheckEmployeePass(const EmployeePassQueryFilter& filter);

// The employees whose access group has a reader of the door (0: none chosen).
QueryStatement DoorPassQuery(qint64 doorId);
// The employee cells without the status.
QStringList DoorPassRowCells(CDataBase& db, int cardFormat);
// QueryError::NoDoorChosen without a door, else 0.
int CheckDoorPass(qint64 doorId);

struct LogQueryFilter {
    qint64 userId = 0; // 0: every operator
    QDateTime from;
    QDateTime to;
};
// Newest first.
QueryStatement LogQuery(const LogQueryFilter& filter);
// Time, operator, content.
QStringList LogRowCells(CDataBase& db);
