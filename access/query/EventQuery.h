#pragma once

// The event and alarm record queries: their filter values, statements and result cells, over the
// stored records and over the real-time records of the live monitor (which add a snapshot name).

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

// The real-time events: the event query over EventRecordRT with the snapshot name.
QueryStatement RealTimeEventQuery(const EventQueryFilter& filter);
// The event cells and the snapshot name (none for controller system events).
QStringList RealTimeEventRowCells(CDataBase& db, int cardFormat);

struct AlarmQueryFilter {
    qint64 ctrlId = 0;   // 0: any
    int alarmOption = 0; // option data of the alarm type row: type + 1, 0 any
    QDateTime from;
    QDateTime to;
};

// Over AlarmRecord, or AlarmRecordRT with the snapshot name.
QueryStatement AlarmQuery(const AlarmQueryFilter& filter, bool realTime = false);
// Alarm, time, controller, point; the real-time list adds the snapshot name.
QStringList AlarmRowCells(CDataBase& db);
QStringList RealTimeAlarmRowCells(CDataBase& db);
QString AlarmText(int alarmType, int state);
