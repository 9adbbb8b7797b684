#include "access/query/EventQuery.h"

#include "core/Language.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

namespace {
constexpr unsigned kEventTexts = 0xD0000018;
constexpr int kDoorEvent = 4;
constexpr int kSystemEvent = 9;
constexpr int kNoState = 255;

QString Text(const QString& table, const char* column)
{
    return table + QLatin1Char('.') + QLatin1String(column);
}

QString FieldText(CDataBase& db, const char* name)
{
    return db.IsNullField(QLatin1String(name)) ? QString() : db.GetField(QLatin1String(name)).toString();
}
} // namespace

QueryStatement EventQuery(const EventQueryFilter& filter, const QString& table)
{
    QueryStatement statement;
    statement.tables = table
        + QStringLiteral(" LEFT JOIN Employee ON Employee.EmployeeID = %1.EmployeeID"
                         " LEFT JOIN Controller ON Controller.CtrlID = %1.CtrlID"
                         " LEFT JOIN Door ON Door.CtrlID = Controller.CtrlID"
                         " LEFT JOIN Reader ON Reader.DoorID = Door.DoorID")
              .arg(table);
    // The joins by controller give one row per door and reader; each record keeps its own reader
    // (a door event: its door and the door's first reader).
    statement.conditions.Add(
        QStringLiteral("(%1.EventType <> 4 AND (Reader.Ordinal = %1.Ordinal OR Reader.Ordinal IS NULL))"
                       " OR (%1.EventType = 4 AND ((Door.Ordinal = %1.Ordinal"
                       " AND Reader.Ordinal = Door.Ordinal * Door.ReaderNum) OR Door.Ordinal IS NULL))")
            .arg(table));
    QueryConditions& where = statement.conditions;
    where.AddMinuteRange(Text(table, "AriseTime"), filter.from, filter.to);
    where.AddChosen(QStringLiteral("Employee.DepartmentID"), filter.departmentId);
    where.AddText(QStringLiteral("Employee.EmployeeName"), filter.employeeName, filter.fuzzy);
    where.AddText(QStringLiteral("Employee.Code"), filter.employeeCode, filter.fuzzy);
    where.AddText(QStringLiteral("Door.DoorName"), filter.doorName, filter.fuzzy);
    if (filter.readerId != 0)
        where.Add(QStringLiteral("Reader.ReaderID = ? AND %1.EventType NOT IN (4, 7)").arg(table), {filter.readerId});
    if (filter.eventOption != 0)
        where.Add(Text(table, "EventType") + QStringLiteral(" = ?"), {filter.eventOption - 1});
    statement.columns = QStringLiteral("%1.EventType AS EventType, %1.CardLow AS CardLow, %1.CardHigh AS CardHigh,"
                                       " %1.State AS State, %1.AriseTime AS AriseTime,"
                                       " Employee.EmployeeName AS EmployeeName, Employee.Code AS Code,"
                                       " Controller.CtrlName AS CtrlName, Door.DoorName AS DoorName,"
                                       " Reader.ReaderName AS ReaderName")
                            .arg(table);
    // The record's row id keeps records of one second in one order from page to page.
    statement.order = QStringLiteral("%1.AriseTime, %1.rowid").arg(table);
    return statement;
}

QString EventText(int eventType, int state)
{
    if (eventType == kSystemEvent)
        return LangText(1, kEventTexts, unsigned(state + 17));
    QString text = LangText(1, kEventTexts, unsigned(eventType + 10));
    if (eventType == kDoorEvent && state != kNoState)
        text += LangText(1, kEventTexts, unsigned(state + 40));
    return text;
}

QStringList EventRowCells(CDataBase& db, int cardFormat)
{
    const int type = db.GetField(QStringLiteral("EventType")).toInt();
    const int state = db.GetField(QStringLiteral("State")).toInt();
    QString card;
    if (type == 0 || type == 1 || type == 6)
        card = QueryCardText(CardOf(db.GetField(QStringLiteral("CardHigh")).toUInt(),
                                    db.GetField(QStringLiteral("CardLow")).toUInt()),
                             cardFormat);
    const bool showsDoor = type != kSystemEvent;
    const bool showsReader = type != kSystemEvent && type != kDoorEvent;
    return {EventText(type, state),
            card,
            FieldText(db, "EmployeeName"),
            FieldText(db, "Code"),
            QueryTimeText(ParseDbDate(db.GetField(QStringLiteral("AriseTime")).toString())),
            FieldText(db, "CtrlName"),
            showsDoor ? FieldText(db, "DoorName") : QString(),
            showsReader ? FieldText(db, "ReaderName") : QString()};
}
