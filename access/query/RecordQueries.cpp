/*
 * Builds the statements that list cards, controllers, doors and employees, and turns a fetched row
 * into display cells. Each query function fills tables, conditions, columns and order from its
 * filter; the matching row function reads the current row through the column aliases selected
 * there, so an alias and its reader have to change together. Joins and columns of doors and
 * employees have functions of their own, so that another query can select them and use the same
 * row readers. Built-in schedules and groups are named from the language tables, the others from
 * joined tables.
 */
#include "access/query/RecordQueries.h"

#include "access/query/QueryTexts.h"

#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QDate>

#include <algorithm>

namespace {
using namespace QueryTexts;

// The Alarm table is read for this many relay names, NameOut1 to NameOut8; the column list and the
// range check in DoorRowCells both depend on it.
constexpr int kLockRelays = 8;
// Ids 0 and 1 are built in and take their names from the language table; stored schedules start at
// 2.
constexpr int kBuiltInSchedules = 2;
constexpr int kBuiltInGroups = 2;
// Bit of Employee.Flag that says ValidDate applies; without it the validity cell shows a fixed
// text instead of a date.
constexpr int kValidDateFlag = 0x08;

QString Field(CDataBase& db, const char* column)
{
    return FieldText(db, QLatin1String(column));
}

int Number(CDataBase& db, const char* column)
{
    return db.GetField(QLatin1String(column)).toInt();
}

bool IsNull(CDataBase& db, const char* column)
{
    return db.IsNullField(QLatin1String(column)) != 0;
}

void AddCard(QueryConditions& where, const QString& table, quint64 card)
{
    // kNoCard means no card filter, so no condition is added. The low word stands first in the
    // text, and the bound values have to come in that same order.
    if (card != card_number::kNoCard)
        where.Add(table + QStringLiteral(".CardLow = ? AND ") + table + QStringLiteral(".CardHigh = ?"),
                  CardKeyValues(card));
}

void AddLink(QueryConditions& where, const QueryLink& link)
{
    // Serial ports are stored from 0 but chosen from 1: choice 3 looks for CommData1 = 2, and
    // ControllerRowCells adds the 1 back for display. From 21 up the number itself is not
    // compared, only the address text. 0 adds no condition.
    if (link.data > kSerialLinkCount)
        where.Add(QStringLiteral("Controller.CommMode = 1 AND Controller.CommString = ?"), {link.text});
    else if (link.data > 0)
        where.Add(QStringLiteral("Controller.CommMode = 0 AND Controller.CommData1 = ?"), {link.data - 1});
}

// A leaving employee is marked 2 (to delete) or 4 (deleted from the controllers).
bool HasLeft(int modifyFlag)
{
    // The same two values stand in the status conditions of EmployeeQuery; the status cell and the
    // status filter agree only while both lists match.
    return modifyFlag == 2 || modifyFlag == 4;
}

QString ScheduleText(CDataBase& db, const char* idColumn, const char* nameColumn)
{
    // Schedule 0 gives language text 3 and schedule 1 gives text 4. The test has no lower bound,
    // so -1 would give text 2. From 2 up the name comes from the joined WeekSchedule row.
    const int schedule = Number(db, idColumn);
    if (schedule < kBuiltInSchedules)
        return LangText(1, kSchedules, unsigned(schedule + 3));
    return Field(db, nameColumn);
}
} // namespace

// ---- cards ----

QueryStatement CardQuery(const CardQueryFilter& filter)
{
    QueryStatement statement;
    // The left join keeps cards that belong to nobody; an inner join would leave state options 2
    // and 3 without rows.
    statement.tables = QStringLiteral("Card LEFT JOIN Employee ON Employee.EmployeeID = Card.EmployeeID");
    QueryConditions& where = statement.conditions;
    AddCard(where, QStringLiteral("Card"), filter.card);
    where.AddText(QStringLiteral("Employee.EmployeeName"), filter.employeeName, filter.fuzzy);
    // Whether a card is issued is decided by its EmployeeID, not by CardState, which only splits
    // the unissued ones. Any other option leaves the state unfiltered.
    switch (filter.stateOption) {
    case 1: where.Add(QStringLiteral("Card.EmployeeID IS NOT NULL")); break;
    case 2: where.Add(QStringLiteral("Card.EmployeeID IS NULL AND Card.CardState = 0")); break;
    case 3: where.Add(QStringLiteral("Card.EmployeeID IS NULL AND Card.CardState <> 0")); break;
    default: break;
    }
    statement.columns = QStringLiteral("Card.CardHigh AS CardHigh, Card.CardLow AS CardLow, Card.EmployeeID AS EmployeeID,"
                                       " Card.CardState AS CardState, Card.AddTime AS AddTime, Card.AddNum AS AddNum,"
                                       " Employee.EmployeeName AS EmployeeName, Employee.Code AS Code");
    // The low word is kept signed: its unsigned value orders the numbers.
    statement.order = QStringLiteral("Card.CardHigh, Card.CardLow & 4294967295");
    return statement;
}

QStringList CardRowCells(CDataBase& db, int cardFormat)
{
    const bool issued = !IsNull(db, "EmployeeID");
    // An issued card shows text 12 whatever its CardState; an unissued one shows CardState + 13,
    // so state 0 gives text 13 and state 1 text 14.
    const QString state = issued ? LangText(1, kCards, 12) : LangText(1, kCards, unsigned(Number(db, "CardState") + 13));
    // AddNum follows the time as eight upper-case hex digits: 255 is shown as 000000FF. The cast
    // keeps the low 32 bits, so a number stored as -1 is shown as FFFFFFFF.
    const QString added = StoredTimeText(db, QStringLiteral("AddTime"))
        + QStringLiteral(" %1").arg(quint32(db.GetField(QStringLiteral("AddNum")).toLongLong()), 8, 16, QLatin1Char('0')).toUpper();
    return {card_number::FormatCardNumber(CardOfRow(db, QStringLiteral("CardHigh"), QStringLiteral("CardLow")), cardFormat),
            issued ? Field(db, "EmployeeName") : QString(), issued ? Field(db, "Code") : QString(), state, added};
}

// ---- controllers ----

QueryStatement ControllerQuery(const ControllerQueryFilter& filter)
{
    QueryStatement statement;
    statement.tables = QStringLiteral("Controller");
    QueryConditions& where = statement.conditions;
    AddLink(where, filter.link);
    where.AddText(QStringLiteral("Controller.CtrlName"), filter.name, filter.fuzzy);
    where.AddChosen(QStringLiteral("Controller.CtrlType"), filter.type);
    where.AddChosen(QStringLiteral("Controller.DoorNum"), filter.doors);
    statement.columns = QStringLiteral("Controller.CtrlName AS CtrlName, Controller.CommMode AS CommMode,"
                                       " Controller.CommData1 AS CommData1, Controller.CommString AS CommString,"
                                       " Controller.CommAddress AS CommAddress, Controller.CtrlType AS CtrlType,"
                                       " Controller.DoorNum AS DoorNum");
    // CtrlID settles the order of controllers with the same name; otherwise such rows could change
    // places between two pages.
    statement.order = QStringLiteral("Controller.CtrlName, Controller.CtrlID");
    return statement;
}

QStringList ControllerRowCells(CDataBase& db)
{
    // Mode 0 is a serial link, and CommData1 = 0 is shown as port 1. Any other mode shows the
    // stored address text.
    const QString link = Number(db, "CommMode") == 0
        ? LangText(0, 0, 10) + QStringLiteral(" %1").arg(Number(db, "CommData1") + 1)
        : Field(db, "CommString");
    return {Field(db, "CtrlName"), link, Field(db, "CommAddress"),
            GetCtrlTypeName(quint32(db.GetField(QStringLiteral("CtrlType")).toLongLong())), Field(db, "DoorNum")};
}

// ---- doors ----

QString DoorCellTables()
{
    // WeekSchedule is joined twice, so each join needs its own alias. Left joins keep a door whose
    // controller has no Alarm row or whose schedule is built in. A second Alarm row for one
    // controller would list its doors twice. The leading space lets the text be appended to a
    // table list.
    return QStringLiteral(" LEFT JOIN Alarm ON Alarm.CtrlID = Door.CtrlID"
                          " LEFT JOIN WeekSchedule AS OpenWeek ON OpenWeek.WeekID = Door.OpenSchedule"
                          " LEFT JOIN WeekSchedule AS SwitchWeek ON SwitchWeek.WeekID = Door.SwitchSchedule");
}

QString DoorCellColumns()
{
    // AlarmCtrlID is selected to show whether the Alarm join found a row: it is null when it did
    // not.
    QStringList columns{QStringLiteral("Door.DoorID AS DoorID, Door.DoorName AS DoorName, Controller.CtrlName AS CtrlName,"
                                       " Door.LockRelay AS LockRelay, Door.OpenSchedule AS OpenSchedule,"
                                       " OpenWeek.WeekName AS OpenWeekName, Door.SwitchType AS SwitchType,"
                                       " Door.SwitchSchedule AS SwitchSchedule, SwitchWeek.WeekName AS SwitchWeekName,"
                                       " Door.SensorType AS SensorType, Door.OpenTimeout AS OpenTimeout,"
                                       " Door.LockDelay AS LockDelay, Door.ReaderNum AS ReaderNum,"
                                       " Alarm.CtrlID AS AlarmCtrlID")};
    for (int i = 1; i <= kLockRelays; ++i)
        columns << QStringLiteral("Alarm.NameOut%1 AS NameOut%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

QueryStatement DoorQuery(const DoorQueryFilter& filter)
{
    QueryStatement statement;
    // The inner join comes first because the door columns name Controller too; a door without a
    // controller row is not listed.
    statement.tables = QStringLiteral("Door INNER JOIN Controller ON Controller.CtrlID = Door.CtrlID") + DoorCellTables();
    QueryConditions& where = statement.conditions;
    AddLink(where, filter.link);
    where.AddText(QStringLiteral("Door.DoorName"), filter.doorName, filter.fuzzy);
    where.AddText(QStringLiteral("Controller.CtrlName"), filter.ctrlName, filter.fuzzy);
    statement.columns = DoorCellColumns();
    statement.order = QStringLiteral("Controller.CtrlName, Door.DoorName, Door.DoorID");
    return statement;
}

QStringList DoorRowCells(CDataBase& db)
{
    // LockRelay counts from 0 and the name columns from 1: relay 0 reads NameOut1, relay 7 reads
    // NameOut8. Outside that range, or without an Alarm row, the cell stays empty, since no such
    // column was selected.
    const int relay = Number(db, "LockRelay") + 1;
    QString lockRelay;
    if (!IsNull(db, "AlarmCtrlID") && relay >= 1 && relay <= kLockRelays)
        lockRelay = FieldText(db, QStringLiteral("NameOut%1").arg(relay));
    return {Field(db, "DoorName"),
            Field(db, "CtrlName"),
            lockRelay,
            ScheduleText(db, "OpenSchedule", "OpenWeekName"),
            LangText(0, 0, unsigned(Number(db, "SwitchType") + 12)),
            ScheduleText(db, "SwitchSchedule", "SwitchWeekName"),
            LangText(0, 0, unsigned(Number(db, "SensorType") + 12)),
            Field(db, "OpenTimeout"),
            Field(db, "LockDelay"),
            Field(db, "ReaderNum")};
}

// ---- employees ----

QString EmployeeCellTables()
{
    // An employee with two cards gives two rows, one without a card gives a single row with null
    // card columns.
    return QStringLiteral(" LEFT JOIN Card ON Card.EmployeeID = Employee.EmployeeID"
                          " LEFT JOIN Employees ON Employees.EmployeesID = Employee.EmployeesID"
                          " LEFT JOIN Department ON Department.DepartmentID = Employee.DepartmentID");
}

QString EmployeeCellColumns()
{
    return QStringLiteral(
        "Employee.EmployeeID AS EmployeeID, Employee.EmployeeName AS EmployeeName, Employee.Code AS Code,"
        " Employee.ModifyFlag AS ModifyFlag, Department.DepartmentName AS DepartmentName,"
        " Card.CardHigh AS CardHigh, Card.CardLow AS CardLow, Employee.EmployeesID AS EmployeesID,"
        " Employees.EmployeesName AS EmployeesName, Employee.Flag AS Flag, Employee.ValidDate AS ValidDate,"
        " Employee.Gender AS Gender, Employee.Birthday AS Birthday, Employee.Job AS Job,"
        " Employee.Education AS Education, Employee.Telephone AS Telephone, Employee.Address AS Address,"
        " Employee.Remark AS Remark, Employee.ExtInfo1 AS ExtInfo1, Employee.ExtInfo2 AS ExtInfo2,"
        " Employee.ExtInfo3 AS ExtInfo3, Employee.ExtInfo4 AS ExtInfo4");
}

QueryStatement EmployeeQuery(const EmployeeQueryFilter& filter)
{
    // Ages count by year alone: in 2024 a birthday in 1990 gives 34 in every month. The two limits
    // may come in either order; they are sorted because BETWEEN with the larger value first
    // matches nothing.
    QueryStatement statement;
    statement.tables = QStringLiteral("Employee") + EmployeeCellTables();
    QueryConditions& where = statement.conditions;
    // Age in calendar years; an employee without a birthday has none and never matches.
    const int year = filter.currentYear > 0 ? filter.currentYear : QDate::currentDate().year();
    where.Add(QStringLiteral("? - CAST(substr(Employee.Birthday, 1, 4) AS INTEGER) BETWEEN ? AND ?"),
              {year, std::min(filter.ageFrom, filter.ageTo), std::max(filter.ageFrom, filter.ageTo)});
    where.AddText(QStringLiteral("Employee.EmployeeName"), filter.name, filter.fuzzy);
    where.AddText(QStringLiteral("Employee.Code"), filter.code, filter.fuzzy);
    // Any status other than 0 and 1 adds no condition. An employee whose ModifyFlag is null passes
    // neither test and is listed only without a status filter.
    if (filter.status == 0)
        where.Add(QStringLiteral("Employee.ModifyFlag NOT IN (2, 4)"));
    else if (filter.status == 1)
        where.Add(QStringLiteral("Employee.ModifyFlag IN (2, 4)"));
    // The fields count from 0 here and from 1 in the table: extra[0] filters ExtInfo1.
    for (size_t i = 0; i < filter.extra.size(); ++i)
        where.AddText(QStringLiteral("Employee.ExtInfo%1").arg(i + 1), filter.extra[i], filter.fuzzy);
    // The condition works on the joined card, so an employee with several cards shows only the row
    // of the matching one.
    AddCard(where, QStringLiteral("Card"), filter.card);
    where.AddChosen(QStringLiteral("Employee.DepartmentID"), filter.departmentId);
    // 0 is the id of a built-in group, so -1 has to stand for any group.
    if (filter.groupId != -1)
        where.Add(QStringLiteral("Employee.EmployeesID = ?"), {filter.groupId});
    // Option 1 looks for Gender = 0 and option 2 for Gender = 1, which leaves 0 free for any.
    if (filter.genderOption != 0)
        where.Add(QStringLiteral("Employee.Gender = ?"), {filter.genderOption - 1});
    statement.columns = EmployeeCellColumns();
    // The rows of one employee stay together and follow the card number. The mask makes a signed
    // low word sort by its unsigned value: -1 counts as 4294967295 and comes last, not first.
    statement.order = QStringLiteral("Employee.EmployeeName, Employee.EmployeeID, Card.CardHigh, Card.CardLow & 4294967295");
    return statement;
}

QStringList EmployeeRowCells(CDataBase& db, int cardFormat, bool withStatus, bool accessFields)
{
    const int flag = Number(db, "Flag");
    auto yesNo = [](bool set) { return LangText(0, 0, set ? 5 : 4); };
    QString group = Field(db, "EmployeesName");
    // Null is ruled out before the range test because it could read as 0, which is a real group.
    // Group 0 gives text 3 and group 1 text 4.
    if (!IsNull(db, "EmployeesID") && Number(db, "EmployeesID") >= 0 && Number(db, "EmployeesID") < kBuiltInGroups)
        group = LangText(1, kGroups, unsigned(Number(db, "EmployeesID") + 3));
    // The validity is kept to the hour, and shown so.
    const QString validDate = (flag & kValidDateFlag)
        ? ParseDbDate(Field(db, "ValidDate")).toString(QStringLiteral("yyyy-MM-dd HH"))
        : LangText(1, kEmployeeColumns, 22);
    // A null CardLow means that the join found no card; the cell is then blank instead of showing
    // a number made from nulls.
    const QString card = IsNull(db, "CardLow")
        ? QString()
        : card_number::FormatCardNumber(CardOfRow(db, QStringLiteral("CardHigh"), QStringLiteral("CardLow")), cardFormat);
    // Cells are matched to list columns by position alone, so both switches have to agree with the
    // columns the form declares.
    QStringList cells{Field(db, "EmployeeName"), Field(db, "Code")};
    if (withStatus)
        cells << LangText(1, kEmployees, HasLeft(Number(db, "ModifyFlag")) ? 26 : 25);
    cells << Field(db, "DepartmentName") << card;
    if (accessFields)
        cells << group << yesNo(flag & 0x01) << yesNo(flag & 0x02) << validDate;
    // Gender 0 gives text 14 and gender 1 text 15. A date that is not valid is shown as empty
    // text.
    cells << LangText(0, 0, unsigned(Number(db, "Gender") + 14))
          << ParseDbDate(Field(db, "Birthday")).toString(QStringLiteral("yyyy-MM-dd"));
    for (const char* column : {"Job", "Education", "Telephone", "Address", "Remark", "ExtInfo1", "ExtInfo2", "ExtInfo3",
                               "ExtInfo4"})
        cells << Field(db, column);
    return cells;
}
