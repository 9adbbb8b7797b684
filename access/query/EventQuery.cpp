#include "access/query/EventQuery.h"

#include "access/query/QueryTexts.h"

#include "core/Language.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

namespace {
using namespace QueryTexts;

constexpr int kDoorAlarm = 0;
constexpr int kDoorAlarm2 = 2;
constexpr int kExtraInputAlarm = 3;
constexpr int kInputNames = 4;
constexpr int kDoorEvent = 4;
constexpr int kSystemEvent = 9;
constexpr int kNoState = 255;
// The texts of the state events' states (state + 17) are the texts of types 7, 8 and 10 too
// (type + 10): those three point events take texts of their own (type + 16).
constexpr unsigned kStateEventTexts = 17;
constexpr unsigned kPointEventTexts = 16;
bool IsPointEvent(int eventType) { return eventType == 7 || eventType == 8 || eventType == 10; }

QString Text(const QString& table, const char* column)
{
    return table + QLatin1Char('.') + QLatin1String(column);
}
} // namespace

QueryStatement EventQuery(const EventQueryFilter& filter, const QString& table)
{
    // Each record joins its own reader (by its controller and the reader's ordinal) and that
    // reader's door; a door event joins its door. Each join gives at most one row, so a record is
    // listed once, also when its reader or door no longer exists.
    const QString employee = QStringLiteral(" LEFT JOIN Employee ON Employee.EmployeeID = %1.EmployeeID").arg(table);
    const QString places =
        QStringLiteral(" LEFT JOIN Controller ON Controller.CtrlID = %1.CtrlID"
                       " LEFT JOIN Reader ON %1.EventType <> 4 AND Reader.ReaderID ="
                       " (SELECT r.ReaderID FROM Door AS d JOIN Reader AS r ON r.DoorID = d.DoorID"
                       " WHERE d.CtrlID = %1.CtrlID AND r.Ordinal = %1.Ordinal)"
                       " LEFT JOIN Door ON Door.DoorID = CASE WHEN %1.EventType = 4 THEN"
                       " (SELECT d.DoorID FROM Door AS d WHERE d.CtrlID = %1.CtrlID AND d.Ordinal = %1.Ordinal)"
                       " ELSE Reader.DoorID END")
            .arg(table);
    QueryStatement statement;
    statement.tables = table + employee + places;
    // The count joins only what its conditions read: the place filters read the record's own
    // controller, ordinal and type, which the (CtrlID, Ordinal, EventType, AriseTime) index holds.
    const bool byEmployee = filter.departmentId != 0 || !filter.employeeName.isEmpty() || !filter.employeeCode.isEmpty();
    statement.countTables = byEmployee ? table + employee : table;
    QueryConditions& where = statement.conditions;
    where.AddMinuteRange(Text(table, "AriseTime"), filter.from, filter.to);
    where.AddChosen(QStringLiteral("Employee.DepartmentID"), filter.departmentId);
    where.AddText(QStringLiteral("Employee.EmployeeName"), filter.employeeName, filter.fuzzy);
    where.AddText(QStringLiteral("Employee.Code"), filter.employeeCode, filter.fuzzy);
    if (!filter.doorName.isEmpty()) {
        // The door the record shows: a door event's own door, any other record's reader's door. The
        // unary + keeps the type out of the index search, so that both branches search the place
        // index (which holds the type).
        const TextMatch door = MatchText(QStringLiteral("d.DoorName"), filter.doorName, filter.fuzzy);
        where.Add(QStringLiteral("(+%1.EventType = 4 AND (%1.CtrlID, %1.Ordinal) IN"
                                 " (SELECT d.CtrlID, d.Ordinal FROM Door AS d WHERE %2))"
                                 " OR (+%1.EventType <> 4 AND (%1.CtrlID, %1.Ordinal) IN"
                                 " (SELECT d.CtrlID, r.Ordinal FROM Door AS d JOIN Reader AS r ON r.DoorID = d.DoorID"
                                 " WHERE %2))")
                      .arg(table, door.term),
                  {door.value, door.value});
    }
    if (filter.readerId != 0)
        where.Add(QStringLiteral("(%1.CtrlID, %1.Ordinal) IN (SELECT d.CtrlID, r.Ordinal FROM Reader AS r"
                                 " JOIN Door AS d ON d.DoorID = r.DoorID WHERE r.ReaderID = ?)"
                                 " AND %1.EventType NOT IN (4, 7)")
                      .arg(table),
                  {filter.readerId});
    if (filter.eventOption != 0)
        where.Add(Text(table, "EventType") + QStringLiteral(" = ?"), {filter.eventOption - 1});
    statement.columns = QStringLiteral("%1.EventType AS EventType, %1.CardLow AS CardLow, %1.CardHigh AS CardHigh,"
                                       " %1.State AS State, %1.AriseTime AS AriseTime,"
                                       " Employee.EmployeeName AS EmployeeName, Employee.Code AS Code,"
                                       " Controller.CtrlName AS CtrlName, Door.DoorName AS DoorName,"
                                       " Reader.ReaderName AS ReaderName")
                            .arg(table);
    // The record's row id keeps records of one second in one order from page to page; each record
    // is listed once, so the two are a key that pages seek by.
    statement.seekKeys = QStringList{Text(table, "AriseTime"), Text(table, "rowid")};
    statement.order = statement.seekKeys.join(QStringLiteral(", "));
    return statement;
}

QString EventText(int eventType, int state)
{
    if (eventType == kSystemEvent)
        return LangText(1, kEvents, unsigned(state) + kStateEventTexts);
    if (IsPointEvent(eventType))
        return LangText(1, kEvents, unsigned(eventType) + kPointEventTexts);
    QString text = LangText(1, kEvents, unsigned(eventType + 10));
    if (eventType == kDoorEvent && state != kNoState)
        text += LangText(1, kEvents, unsigned(state + 40));
    return text;
}

QStringList EventRowCells(CDataBase& db, int cardFormat)
{
    const int type = db.GetField(QStringLiteral("EventType")).toInt();
    const int state = db.GetField(QStringLiteral("State")).toInt();
    QString card;
    if (type == 0 || type == 1 || type == 6)
        card = card_number::FormatCardNumber(CardOfRow(db, QStringLiteral("CardHigh"), QStringLiteral("CardLow")), cardFormat);
    const bool showsDoor = type != kSystemEvent;
    const bool showsReader = type != kSystemEvent && type != kDoorEvent;
    return {EventText(type, state),
            card,
            FieldText(db, QStringLiteral("EmployeeName")),
            FieldText(db, QStringLiteral("Code")),
            StoredTimeText(db, QStringLiteral("AriseTime")),
            FieldText(db, QStringLiteral("CtrlName")),
            showsDoor ? FieldText(db, QStringLiteral("DoorName")) : QString(),
            showsReader ? FieldText(db, QStringLiteral("ReaderName")) : QString()};
}

QueryStatement RealTimeEventQuery(const EventQueryFilter& filter)
{
    QueryStatement statement = EventQuery(filter, QStringLiteral("EventRecordRT"));
    statement.columns += QStringLiteral(", EventRecordRT.Snapshot AS Snapshot");
    return statement;
}

QStringList RealTimeEventRowCells(CDataBase& db, int cardFormat)
{
    QStringList cells = EventRowCells(db, cardFormat);
    const bool system = db.GetField(QStringLiteral("EventType")).toInt() == kSystemEvent;
    cells << (system ? QString() : FieldText(db, QStringLiteral("Snapshot")));
    return cells;
}

QueryStatement AlarmQuery(const AlarmQueryFilter& filter, bool realTime)
{
    const QString table = realTime ? QStringLiteral("AlarmRecordRT") : QStringLiteral("AlarmRecord");
    QueryStatement statement;
    // Each record joins its controller, that controller's input names and, for a door alarm, its
    // own door. Each join gives at most one row, so a record is listed and counted once, also
    // when its door or its controller no longer exists.
    statement.tables = table
        + QStringLiteral(" LEFT JOIN Controller ON Controller.CtrlID = %1.CtrlID"
                         " LEFT JOIN Door ON %1.AlarmType IN (0, 2) AND Door.DoorID ="
                         " (SELECT d.DoorID FROM Door AS d WHERE d.CtrlID = %1.CtrlID AND d.Ordinal = %1.Ordinal)"
                         " LEFT JOIN Alarm ON Alarm.CtrlID = Controller.CtrlID")
              .arg(table);
    QueryConditions& where = statement.conditions;
    where.AddMinuteRange(Text(table, "AriseTime"), filter.from, filter.to);
    where.AddChosen(QStringLiteral("Controller.CtrlID"), filter.ctrlId);
    if (filter.alarmOption != 0)
        where.Add(Text(table, "AlarmType") + QStringLiteral(" = ?"), {filter.alarmOption - 1});
    QStringList columns{Text(table, "AlarmType") + QStringLiteral(" AS AlarmType"),
                        Text(table, "State") + QStringLiteral(" AS State"),
                        Text(table, "AriseTime") + QStringLiteral(" AS AriseTime"),
                        Text(table, "Ordinal") + QStringLiteral(" AS Ordinal"),
                        QStringLiteral("Controller.CtrlName AS CtrlName"), QStringLiteral("Door.DoorName AS DoorName")};
    for (int i = 1; i <= kInputNames; ++i)
        columns << QStringLiteral("Alarm.NameIn%1 AS NameIn%1, Alarm.NameInEx%1 AS NameInEx%1").arg(i);
    if (realTime)
        columns << Text(table, "Snapshot") + QStringLiteral(" AS Snapshot");
    statement.columns = columns.join(QStringLiteral(", "));
    statement.order = QStringLiteral("%1.AriseTime, %1.rowid").arg(table);
    return statement;
}

QString AlarmText(int alarmType, int state)
{
    QString text = LangText(1, kAlarms, unsigned(alarmType + 10));
    if (state != kNoState)
        text += LangText(1, kAlarms, unsigned(state + 40));
    return text;
}

QStringList AlarmRowCells(CDataBase& db)
{
    const int type = db.GetField(QStringLiteral("AlarmType")).toInt();
    const int input = db.GetField(QStringLiteral("Ordinal")).toInt() + 1;
    // Door alarms name their door; every other alarm its input (type 3 an extended one).
    QString point;
    if (type == kDoorAlarm || type == kDoorAlarm2) {
        point = FieldText(db, QStringLiteral("DoorName"));
    } else if (input >= 1 && input <= kInputNames) {
        const QString column = QStringLiteral("%1%2").arg(type == kExtraInputAlarm ? "NameInEx" : "NameIn").arg(input);
        point = FieldText(db, column);
    }
    return {AlarmText(type, db.GetField(QStringLiteral("State")).toInt()),
            StoredTimeText(db, QStringLiteral("AriseTime")),
            FieldText(db, QStringLiteral("CtrlName")), point};
}

QStringList RealTimeAlarmRowCells(CDataBase& db)
{
    return AlarmRowCells(db) << FieldText(db, QStringLiteral("Snapshot"));
}
