#pragma once

// The event record query: its filter values, its statement and its result cells.

#include "access/query/QueryForm.h"

struct EventQueryFilter {
    qint64 departmentId = 0; // 0: any
    QString employeeName;
    QString employeeCode;
    QString doorName;
    qint64 readerId = 0;     // 0: any
    int eventOption = 0;     // option data of the event type row: type + 1, 0 any
    QDateTime from;
    QDateTime to;
    bool fuzzy = false;
};

// Over EventRecord, or EventRecordRT for the real-time records (same columns).
QueryStatement EventQuery(const EventQueryFilter& filter, const QString& table = QStringLiteral("EventRecord"));
// Event, card, name, code, time, controller, door, reader.
QStringList EventRowCells(CDataBase& db, int cardFormat);
// The texts of the event column.
QString EventText(int eventType, int state);
