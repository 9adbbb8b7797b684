#pragma once

// The change mark ModifyFlag: what the next incremental download must send. Edits raise it and
// never lower it; the downloads clear it. These are the assignment forms of the statements, each
// with its own bound values (append them in order where the fragment stands).

#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <initializer_list>

class CDataBase;

namespace ModifyFlagRule {

// Mark values of the tables that reach a device.
constexpr int InStep = 0;
constexpr int CtrlParameters = 1;     // Controller: parameter steps
constexpr int CtrlFull = 2;           // Controller: full download
constexpr int Changed = 1;            // Door, Reader, Alarm, schedules
constexpr int RightRemoval = 2;       // EmployeesReader
constexpr int RightSchedules = 3;
constexpr int RightAdded = 4;
constexpr int EmployeeData = 1;       // Employee
constexpr int EmployeeLeft = 2;
constexpr int EmployeeCredentials = 3;
constexpr int EmployeeRemoved = 4;    // left and removed from the controllers

// "ModifyFlag = the larger of ModifyFlag and n".
struct Assignment {
    QString sql;
    QVariantList params;
};
Assignment RaiseTo(int n);
// Rows whose mark is one of `keep` keep it; the others get `value`.
Assignment SetUnless(std::initializer_list<int> keep, int value);
// Employee marks that must not disturb a departure: rows at 2 or 4 keep their mark, others become 3.
Assignment CredentialsUnlessDeparted();
// Reader rights whose schedules changed: a pending removal or addition keeps its mark, others become 3.
Assignment RightSchedulesChanged();
// Employee updates: a row at 2 keeps it, others are raised to n.
Assignment RaiseUnlessLeft(int n);

// Applies `mark` to one Employee row on the caller's connection: 0 or the database error.
int MarkEmployee(CDataBase& db, int employeeId, const Assignment& mark);
// Marks one Controller row for a full download (CtrlFull): 0 or the database error.
int MarkControllerFull(CDataBase& db, int ctrlId);

// Change stamps (see the schema): every insert and update of a marked table gives the row the
// next number of one sequence of the file, whoever writes. A download takes the last number
// before it reads the rows it sends, and clears a mark only where the row's ModifyStamp is not
// above it: a row written meanwhile keeps its mark for the next download.
//
// The last number handed out so far (0: none). 0 or the database error.
int CurrentModifyStamp(CDataBase& db, qint64& stamp);
// Sets the mark of one row (`key` = `id` in `table`) to `mark` in a transaction of its own, for a
// download that marks its device before it clears the device's memory. `unchanged` tells whether
// nobody wrote the row after `since`; `own` gets the stamp of this write, which the download's
// last clear names. 0 (also when there is no such row: `unchanged` is then false) or the database
// error.
int MarkOwnRow(CDataBase& db, const QString& table, const QString& key, int id, int mark, qint64 since,
               bool& unchanged, qint64& own);

// Face rows (BioFeature) of an employee whose name or card changed: a row registered on the
// terminals (2) becomes changed (3). A new row (1) is registered whole with the current data
// anyway, and a row to be removed (0) must stay so. 0 or the database error.
constexpr int FaceRemoval = 0;
constexpr int FaceNew = 1;
constexpr int FaceRegistered = 2;
constexpr int FaceChanged = 3;
int MarkFaceChanged(CDataBase& db, int employeeId);

} // namespace ModifyFlagRule
