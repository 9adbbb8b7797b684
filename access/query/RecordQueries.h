#pragma once

// The queries over the records the operator keeps: cards, controllers, doors and employees, with
// the door and employee cells that the pass queries list too.

#include "access/query/QueryForm.h"

#include <array>

// The link row of the controller and door forms: 0 any, 1 to 20 a serial port (COM n), above 20
// a TCP address given by its text.
struct QueryLink {
    int data = 0;
    QString text;
};
constexpr int kSerialLinkCount = 20;

struct CardQueryFilter {
    quint64 card = card_number::kNoCard;
    QString employeeName;
    int stateOption = 0; // 1 issued, 2 unissued and usable, 3 unissued and not usable; 0 any
    bool fuzzy = false;
};
QueryStatement CardQuery(const CardQueryFilter& filter);
// Number, name, code, state, added.
QStringList CardRowCells(CDataBase& db, int cardFormat);

struct ControllerQueryFilter {
    QueryLink link;
    QString name;
    qint64 type = 0;
    int doors = 0;
    bool fuzzy = false;
};
QueryStatement ControllerQuery(const ControllerQueryFilter& filter);
// Name, link, address, type, doors.
QStringList ControllerRowCells(CDataBase& db);

struct DoorQueryFilter {
    QueryLink link;
    QString doorName;
    QString ctrlName;
    bool fuzzy = false;
};
QueryStatement DoorQuery(const DoorQueryFilter& filter);
// The door's ten cells: name, controller, lock relay, open schedule, switch type, switch schedule,
// sensor type, open time-out, lock delay, readers.
QStringList DoorRowCells(CDataBase& db);
// What the door cells read: the tables to join after Door and Controller, and the columns.
QString DoorCellTables();
QString DoorCellColumns();

struct EmployeeQueryFilter {
    QString name;
    QString code;
    int status = -1; // 0 present, 1 left, -1 any
    quint64 card = card_number::kNoCard;
    qint64 departmentId = 0;
    qint64 groupId = -1; // -1 any
    int genderOption = 0; // gender + 1, 0 any
    int ageFrom = 0;
    int ageTo = 100;
    std::array<QString, 4> extra;
    bool fuzzy = false;
    int currentYear = 0; // the year ages are counted to; 0 this year
};
QueryStatement EmployeeQuery(const EmployeeQueryFilter& filter);
// Name, code, status (when asked), department, card, group, the two flags, valid date (these four
// in the access build only), gender, birthday, job, education, telephone, address, remark, the
// four extra fields.
QStringList EmployeeRowCells(CDataBase& db, int cardFormat, bool withStatus = true, bool accessFields = true);
// What the employee cells read: the tables to join after Employee, and the columns.
QString EmployeeCellTables();
QString EmployeeCellColumns();
