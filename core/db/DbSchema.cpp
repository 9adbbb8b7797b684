#include "core/db/DbSchema.h"

#include "core/db/AttResultKinds.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace {

constexpr int kErrStatement = -3001;
constexpr int kErrTransaction = -3005;

// One table: its name as stored, its CREATE statement and the statements of its indexes.
struct TableDef {
    QString name;
    QString create;
    QStringList indexes;
};

// Column types. Texts carry their longest length (as the editors limit it) in a comment only:
// the old engine cut texts itself, and a length check here would turn old data into errors.
const QString kKey = QStringLiteral("INTEGER NOT NULL PRIMARY KEY"); // ids come from GetID, never from the engine
const QString kInt = QStringLiteral("INTEGER");
const QString kZero = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString kMark = kZero; // ModifyFlag, Selected and other marks
const QString kName = QStringLiteral("TEXT COLLATE UNOCASE");
const QString kText = QStringLiteral("TEXT");
const QString kTime = QStringLiteral("TEXT"); // 'YYYY-MM-DD HH:MM:SS'

QString Col(const QString& name, const QString& type, const QString& extra = {})
{
    return extra.isEmpty() ? name + u' ' + type : name + u' ' + type + u' ' + extra;
}

// An integer column that is never NULL.
QString Num(const QString& name, qint64 defaultValue)
{
    return Col(name, QStringLiteral("INTEGER NOT NULL DEFAULT %1").arg(defaultValue));
}

// The stamp of the last write to a row whose ModifyFlag tells the downloads what to send (see
// StampTriggers). 0: not written since the file had stamps.
QString Stamp()
{
    return Num(QStringLiteral("ModifyStamp"), 0);
}

// name1 .. nameN with one type, e.g. NameIn1 .. NameIn4.
QStringList Numbered(const QString& prefix, int first, int last, const QString& type)
{
    QStringList columns;
    for (int i = first; i <= last; ++i)
        columns << Col(prefix + QString::number(i), type);
    return columns;
}

// A column naming the row it belongs to: deleting that row deletes this one.
QString Owner(const QString& name, const char* table, const char* key)
{
    return Col(name, QStringLiteral("INTEGER NOT NULL REFERENCES %1 (%2) ON DELETE CASCADE")
                         .arg(QLatin1String(table), QLatin1String(key)));
}

// A column naming a row that must exist while it is used (the code re-points before deleting).
QString Uses(const QString& name, const char* table, const char* key, int defaultValue)
{
    return Col(name, QStringLiteral("INTEGER NOT NULL DEFAULT %1 REFERENCES %2 (%3)")
                         .arg(defaultValue)
                         .arg(QLatin1String(table), QLatin1String(key)));
}

QString Create(const QString& table, const QStringList& parts)
{
    return QStringLiteral("CREATE TABLE %1 (\n    %2\n)").arg(table, parts.join(QStringLiteral(",\n    ")));
}

QString Index(const char* name, const char* table, const char* columns)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(columns));
}

// The daily results of each kind that reports select by, indexed apart (partial indexes).
QStringList KindIndexes()
{
    QStringList indexes;
    for (const att_result_kind::Indexed& kind : att_result_kind::kIndexed)
        indexes << QStringLiteral("CREATE INDEX %1 ON AttResult (EmployeeID, CauseDate, %2) WHERE %3")
                       .arg(QLatin1String(kind.index), QLatin1String(kind.columns), QLatin1String(kind.condition));
    // The days with overtime taken back, found without reading the other rows of a range.
    indexes << QStringLiteral("CREATE INDEX %1 ON AttResult (CauseDate) WHERE %2")
                   .arg(QLatin1String(att_result_kind::kOvertimeTakenBackIndex),
                        QLatin1String(att_result_kind::kOvertimeTakenBack));
    return indexes;
}

// Week schedule columns W0Seg1 .. W6Seg3: day 0 (Sunday) to 6, segments 1 to 3.
QStringList WeekSegments()
{
    QStringList columns;
    for (int day = 0; day < 7; ++day)
        for (int segment = 1; segment <= 3; ++segment)
            columns << Col(QStringLiteral("W%1Seg%2").arg(day).arg(segment), kZero);
    return columns;
}

// --- core: version, operators, operator log -------------------------------------------------

QList<TableDef> CoreTables()
{
    return {
        {"Version", Create("Version", {Col("VersionSN", kText, "NOT NULL")}), {}},
        {"User",
         Create("\"User\"",
                {Col("UserID", kKey),
                 Col("UserName", kName, "NOT NULL"), // at most 100
                 Col("UserPassword", kText, "NOT NULL DEFAULT ''"),
                 Col("AcRight", kText, "NOT NULL DEFAULT '00000000000000000000'"),
                 Col("AtRight", kText, "NOT NULL DEFAULT '00000000000000000000'")}),
         {}},
        // Numbered by the engine (rowid); UserID becomes NULL when the operator is deleted.
        {"Log",
         Create("Log", {Col("UserID", kInt), Col("LogTime", kTime, "NOT NULL"),
                        Col("LogContent", kText)}), // at most 255
         {Index("LogTimeIdx", "Log", "LogTime"), Index("LogUserIdx", "Log", "UserID")}},
    };
}

// --- controllers: schedules, controllers, doors, readers, alarm points, serial ports ---------

QList<TableDef> ControllerTables()
{
    return {
        {"WeekSchedule",
         Create("WeekSchedule", QStringList{Col("WeekID", kKey), Col("WeekName", kName)} // at most 30
                                    + WeekSegments() + QStringList{Col("ModifyFlag", kMark), Stamp()}),
         {}},
        {"HolidaySchedule",
         Create("HolidaySchedule", QStringList{Col("HolidayID", kKey), Col("HolidayName", kName)} // at most 30
                                       + Numbered("Date", 1, 16, kZero)
                                       + QStringList{Col("ModifyFlag", kMark), Stamp()}),
         {}},
        // A new row is sent in full by the next incremental download: ModifyFlag starts at 2.
        // The attendance build inserts without the arm schedules and monitor platform columns.
        {"Controller",
         Create("Controller",
                {Col("CtrlID", kKey),
                 Col("CtrlName", kName, "NOT NULL"), // at most 30
                 Num("CtrlType", 0),
                 Num("DoorNum", 0),
                 Num("ReaderProtocol", 0x1A600681),
                 Num("ProgCard", 0),
                 Num("CommMode", 0),
                 Col("CommString", kName), // at most 255; a host name compares without case
                 Num("CommData1", 0),
                 Num("CommData2", 0),
                 Num("CommAddress", 0),
                 Num("Interlock", 0),
                 Num("Passback", 0),
                 Num("AtReader", 0x99), // readers 0 and 2 arrive, 1 and 3 leave
                 Col("LED", kText, "DEFAULT ''"), // at most 16
                 Num("ArmSchedule", 1),
                 Num("ArmHSchedule", 0),
                 Num("IsAlarmCtrl", 0),
                 Col("MonPltIP", kInt, QStringLiteral("DEFAULT %1").arg(0x7F000001)), // 127.0.0.1
                 Col("MonPltPort", kInt, "DEFAULT 5901"),
                 Col("MonPltID", kText, "DEFAULT '000000000001'"), // at most 12
                 Num("UseType", 2), // 2: not the enrolment controller
                 Num("ModifyFlag", 2),
                 Stamp(),
                 QStringLiteral("CONSTRAINT ArmSchlWeekSchlFK FOREIGN KEY (ArmSchedule) "
                                "REFERENCES WeekSchedule (WeekID)"),
                 QStringLiteral("CONSTRAINT ArmHSchlHolidaySchlFK FOREIGN KEY (ArmHSchedule) REFERENCES "
                                "HolidaySchedule (HolidayID)")}),
         {Index("ControllerArmIdx", "Controller", "ArmSchedule"),
          Index("ControllerArmHIdx", "Controller", "ArmHSchedule")}},
        // Doors, readers and the alarm row go with their controller.
        {"Door",
         Create("Door",
                {Col("DoorID", kKey),
                 Owner("CtrlID", "Controller", "CtrlID"),
                 Col("Ordinal", kInt, "NOT NULL"),
                 Col("DoorName", kName), // at most 30
                 Num("ReaderNum", 1),
                 Num("LockRelay", 0),
                 Num("LatchMode", 0),
                 Uses("OpenSchedule", "WeekSchedule", "WeekID", 1),
                 Uses("OpenHSchedule", "HolidaySchedule", "HolidayID", 0),
                 Num("SwitchType", 0),
                 Uses("SwitchSchedule", "WeekSchedule", "WeekID", 1),
                 Num("SensorType", 0),
                 Num("LockDelay", 3),
                 Num("OpenTimeout", 0),
                 Col("ModifyFlag", kMark),
                 Stamp()}),
         {Index("DoorCtrlIdx", "Door", "CtrlID, Ordinal"), Index("DoorOpenIdx", "Door", "OpenSchedule"),
          Index("DoorOpenHIdx", "Door", "OpenHSchedule"), Index("DoorSwitchIdx", "Door", "SwitchSchedule")}},
        {"Reader",
         Create("Reader",
                {Col("ReaderID", kKey),
                 Owner("DoorID", "Door", "DoorID"),
                 Col("Ordinal", kInt, "NOT NULL"),
                 Col("ReaderName", kName), // at most 30
                 Num("AuthMode", 0),
                 Num("FirstAuth", 0),
                 Num("ExtraAuth", 0),
                 Num("RemoteAuth", 0),
                 Col("UrgencyCode", kText, "DEFAULT ''"), // empty or 6 digits
                 Col("ModifyFlag", kMark),
                 Stamp()}),
         {Index("ReaderDoorIdx", "Reader", "DoorID, Ordinal")}},
        {"Alarm",
         Create("Alarm",
                QStringList{Col("CtrlID", kKey, QStringLiteral("REFERENCES Controller (CtrlID) ON DELETE CASCADE"))}
                    + Numbered("NameIn", 1, 4, kName) + Numbered("NameInEx", 1, 4, kName) // names at most 30
                    + Numbered("NameOut", 1, 8, kName) + Numbered("NameOutEx", 1, 4, kName)
                    + Numbered("OutIn", 1, 8, kZero)
                    + Numbered("OutInEx", 1, 4, kZero)
                    + Numbered("OutDelay", 1, 8, kZero)
                    + Numbered("OutDelayEx", 1, 4, kZero)
                    + QStringList{Num("OutInMode", 0), Num("InType", 0),
                                  Num("InTypeEx", 0), Col("ModifyFlag", kMark), Stamp()}),
         {}},
        // A port without a row runs at 19200 baud.
        {"SerialPort", Create("SerialPort", {Col("PortID", kKey), Col("Rate", kInt, "NOT NULL")}), {}},
    };
}

// --- change stamps ----------------------------------------------------------------------------
//
// A download reads rows by their ModifyFlag, sends them, and then clears the marks. A row written
// in between (by this program or by another one on the same file) must keep its mark: its change
// has not been sent. Every insert and update of these tables therefore gives the row the next
// number of one sequence of the file, in ModifyStamp, by triggers, so that whoever writes moves
// it. A download takes the last number before it reads (CurrentModifyStamp) and clears only the
// rows whose stamp is not above it. The sequence keeps only its last number; AUTOINCREMENT never
// hands a number out twice, even when that row is gone.

const QString kStampSequence = QStringLiteral("ModifyStamps");

const QStringList& StampedTables()
{
    static const QStringList tables{QStringLiteral("WeekSchedule"), QStringLiteral("HolidaySchedule"),
                                    QStringLiteral("Controller"),   QStringLiteral("Door"),
                                    QStringLiteral("Reader"),       QStringLiteral("Alarm"),
                                    QStringLiteral("Employee"),     QStringLiteral("EmployeesReader"),
                                    QStringLiteral("BioDevice"),    QStringLiteral("BioFeature")};
    return tables;
}

QList<TableDef> StampTables()
{
    return {{kStampSequence, Create(kStampSequence, {Col("Stamp", "INTEGER PRIMARY KEY AUTOINCREMENT")}), {}}};
}

struct Trigger {
    QString name;
    QString create;
};

// The two triggers of a stamped table. The update trigger leaves out the statements that set the
// stamp themselves: the insert trigger's own update, and its own.
QList<Trigger> StampTriggers(const QString& table)
{
    const QString body = QStringLiteral(" BEGIN INSERT INTO %2 (Stamp) VALUES (NULL); "
                                        "UPDATE %1 SET ModifyStamp = last_insert_rowid() WHERE rowid = NEW.rowid; "
                                        "DELETE FROM %2 WHERE Stamp < last_insert_rowid(); END")
                             .arg(table, kStampSequence);
    return {{table + QStringLiteral("InsertStamp"),
             QStringLiteral("CREATE TRIGGER %1InsertStamp AFTER INSERT ON %1").arg(table) + body},
            {table + QStringLiteral("UpdateStamp"),
             QStringLiteral("CREATE TRIGGER %1UpdateStamp AFTER UPDATE ON %1 WHEN NEW.ModifyStamp = OLD.ModifyStamp")
                     .arg(table)
                 + body}};
}

// --- personnel: departments, access groups, employees, credentials, lift floors -------------

QList<TableDef> PersonnelTables()
{
    // Rows keyed by an employee go with him: ids are reused (gap filling), so a left-over row
    // would pass to the next employee who gets the id. Events, cards and face features are
    // released or marked by the code instead and have no reference here.
    return {
        {"Department",
         Create("Department", {Col("DepartmentID", kKey), Col("DepartmentName", kName), // at most 30
                               Col("Selected", kMark)}),
         {}},
        {"Employees", Create("Employees", {Col("EmployeesID", kKey), Col("EmployeesName", kName)}), {}}, // at most 30
        {"Employee",
         Create("Employee",
                {Col("EmployeeID", kKey),
                 Col("EmployeeName", kName, "NOT NULL"), // at most 100
                 Col("Code", kName),                     // at most 20
                 Col("DepartmentID", kInt),              // NULL: no department
                 Num("Gender", 0),
                 Col("Birthday", kTime),
                 Col("Job", kText),       // at most 50
                 Col("Education", kText), // at most 50
                 Col("Telephone", kText), // at most 20
                 Col("Address", kText),   // at most 200
                 Col("Remark", kText),    // at most 200
                 Col("Photo", kText, "DEFAULT ''"),
                 Col("NFCHigh", kInt, "DEFAULT -1"),
                 Col("NFCLow", kInt, "DEFAULT -1"),
                 Col("Password", kText, "NOT NULL DEFAULT ''"), // the PIN, stored protected; empty for none
                 Col("PinKey", kText, "NOT NULL DEFAULT ''"),   // keyed hash of the PIN, to find a PIN's owner
                 Col("EmployeesID", kInt),
                 Num("Flag", 0),
                 Num("ValidNum", 0),
                 Col("ValidDate", kTime, "DEFAULT '2000-01-01 01:00:00'"),
                 Col("ExtInfo1", kName), // extra texts at most 50
                 Col("ExtInfo2", kName),
                 Col("ExtInfo3", kName),
                 Col("ExtInfo4", kName),
                 Num("Care", 0),
                 Col("ModifyFlag", kMark),
                 Stamp()}),
         {Index("EmployeeNameIdx", "Employee", "EmployeeName"), Index("EmployeeDeptIdx", "Employee", "DepartmentID"),
          // The employees of a department in name order, as the reports list them.
          Index("EmployeeDeptNameIdx", "Employee", "DepartmentID, EmployeeName"),
          // Those who left, and the present ones in name order with their state, so that a page of
          // them is found from this index alone (the employee list's pages and counts by state).
          Index("EmployeeStateIdx", "Employee", "ModifyFlag"),
          QStringLiteral("CREATE INDEX EmployeePresentIdx ON Employee (EmployeeName, EmployeeID, ModifyFlag) "
                         "WHERE ModifyFlag NOT IN (2, 4)"),
          Index("EmployeePinIdx", "Employee", "PinKey"),
          Index("EmployeeGroupIdx", "Employee", "EmployeesID")}},
        // The 40-bit number is the key: CardHigh the upper 8 bits, CardLow the lower 32 (signed).
        {"Card",
         Create("Card", {Col("CardLow", kInt, "NOT NULL"), Col("CardHigh", kInt, "NOT NULL"), Col("EmployeeID", kInt),
                         Col("CardState", kMark), Col("AddTime", kTime), Num("AddNum", 0),
                         QStringLiteral("PRIMARY KEY (CardHigh, CardLow)")}),
         {Index("CardEmployeeIdx", "Card", "EmployeeID"),
          // The numbers in the order the card list shows them, the lower part read unsigned.
          Index("CardNumberIdx", "Card", "CardHigh, (CardLow & 4294967295)")}},
        // Captions of the four extra employee fields; the rows 0..3 are updated, never inserted.
        {"EmpExtInfo", Create("EmpExtInfo", {Col("ExtID", kKey), Col("ExtInfoName", kName)}), {}},
        // A group's rights go with the group and with the reader.
        {"EmployeesReader",
         Create("EmployeesReader",
                {Owner("EmployeesID", "Employees", "EmployeesID"),
                 Owner("ReaderID", "Reader", "ReaderID"),
                 Uses("WeekID", "WeekSchedule", "WeekID", 0),
                 Uses("HolidayID", "HolidaySchedule", "HolidayID", 0),
                 Col("ModifyFlag", kMark), Stamp(), QStringLiteral("PRIMARY KEY (EmployeesID, ReaderID)")}),
         {Index("EmployeesReaderReaderIdx", "EmployeesReader", "ReaderID"),
          Index("EmployeesReaderWeekIdx", "EmployeesReader", "WeekID"),
          Index("EmployeesReaderHolidayIdx", "EmployeesReader", "HolidayID")}},
        // Scratch rights of the one group under edit.
        {"EmployeesReaderTemp",
         Create("EmployeesReaderTemp",
                {Col("ReaderID", kKey, QStringLiteral("REFERENCES Reader (ReaderID) ON DELETE CASCADE")),
                 Num("WeekID", 0), Num("HolidayID", 0),
                 Col("ModifyFlag", kMark)}),
         {}},
        // Templates as 1140 upper-case hex characters; NULL: finger not enrolled.
        {"Fingerprint",
         Create("Fingerprint", {Col("EmpID", kKey, QStringLiteral("REFERENCES Employee (EmployeeID) ON DELETE CASCADE")), Col("Template", kText),
                                Col("Template1", kText), Col("Template2", kText)}),
         {}},
        // A new terminal gets a full download (ModifyFlag 1). BioPassWord is stored protected, as
        // PendingPassWord, the new password of a change the terminal never answered; the Pending
        // network columns keep the settings of a Set Address it never answered (files made before
        // them get the columns when they are first needed).
        {"BioDevice",
         Create("BioDevice",
                {Col("BioID", kKey),
                 Col("BioName", kName, "NOT NULL"), // at most 30
                 Col("IPAddress", kText),
                 Num("IPPort", 8090),
                 Num("UseType", 2),
                 Col("BioPassWord", kText),
                 Col("IPMask", kText),
                 Col("IPGate", kText),
                 Col("DNS", kText),
                 Col("Company", kText), // at most 101
                 Num("ReaderProtocol", 0),
                 Num("Voice", 1),
                 Num("DisplayName", 1),
                 Num("Screen", 2),
                 Num("ModifyFlag", 1),
                 Col("PendingPassWord", kText),
                 Col("PendingIPAddress", kText),
                 Col("PendingIPMask", kText),
                 Col("PendingIPGate", kText),
                 Col("PendingDNS", kText),
                 Stamp()}),
         {}},
        // Kept when the employee row is deleted: the row at ModifyFlag 0 tells the next face pass
        // to remove him from the terminals, which then deletes it.
        {"BioFeature",
         Create("BioFeature", {Col("EmployeeID", kKey), Col("Feature", kText), Col("FeatureKey", kText),
                               Num("ModifyFlag", 1), Stamp()}),
         {}},
        {"Lift",
         Create("Lift", {Owner("EmployeeID", "Employee", "EmployeeID"),
                         Owner("CtrlID", "Controller", "CtrlID"),
                         Col("LiftLvl1", kInt), Col("LiftLvl2", kInt), Col("LiftLvl3", kInt),
                         QStringLiteral("CONSTRAINT LiftPK PRIMARY KEY (EmployeeID, CtrlID)")}),
         {Index("LiftIdx1", "Lift", "EmployeeID"), Index("LiftIdx2", "Lift", "CtrlID")}},
        // Scratch floors of the one employee under edit.
        {"LiftTemp",
         Create("LiftTemp",
                {Owner("CtrlID", "Controller", "CtrlID"),
                 Col("LiftLvl1", kInt), Col("LiftLvl2", kInt), Col("LiftLvl3", kInt),
                 QStringLiteral("CONSTRAINT LiftTempPK PRIMARY KEY (CtrlID)")}),
         {}},
    };
}

// --- anti-passback groups and the passage records of the service ----------------------------

QList<TableDef> AntiPassbackTables()
{
    return {
        {"APGroup", Create("APGroup", {Col("APGroupID", kKey), Col("APGroupName", kName)}), {}}, // at most 30
        // A reader belongs to at most one group.
        {"APGroupReader",
         Create("APGroupReader",
                {Col("ReaderID", kKey, QStringLiteral("REFERENCES Reader (ReaderID) ON DELETE CASCADE")),
                 Owner("APGroupID", "APGroup", "APGroupID")}),
         {Index("APGroupReaderGroupIdx", "APGroupReader", "APGroupID")}},
        // ReaderID holds the direction bit (0 or 1) of the last allowed passage, not a reader.
        {"APRecord",
         Create("APRecord",
                {Owner("EmployeeID", "Employee", "EmployeeID"),
                 Owner("APGroupID", "APGroup", "APGroupID"),
                 Num("ReaderID", 0), QStringLiteral("PRIMARY KEY (EmployeeID, APGroupID)")}),
         {Index("APRecordGroupIdx", "APRecord", "APGroupID")}},
    };
}

// --- event and alarm records: the tables that grow ------------------------------------------
// No references: a deleted controller or employee leaves its records with a NULL id.

QList<TableDef> RecordTables()
{
    // State 255: no state (door events uploaded without one).
    const QStringList event{Col("EventType", kInt, "NOT NULL"), Num("CardLow", 0),
                            Num("CardHigh", 0), Col("EmployeeID", kInt),
                            Col("CtrlID", kInt), Col("AriseTime", kTime, "NOT NULL"),
                            Num("Ordinal", 0), Num("State", 255)};
    const QStringList alarm{Col("AlarmType", kInt, "NOT NULL"), Col("CtrlID", kInt), Col("AriseTime", kTime, "NOT NULL"),
                            Num("Ordinal", 0), Num("State", 255)};
    const QString snapshot = Col("Snapshot", kText, "DEFAULT ''"); // file name in the Snapshots folder
    return {
        {"EventRecord", Create("EventRecord", event),
         {Index("EventRecordTimeIdx", "EventRecord", "AriseTime"),
          Index("EventRecordEmployeeIdx", "EventRecord", "EmployeeID, AriseTime"),
          Index("EventRecordCtrlIdx", "EventRecord", "CtrlID"),
          // The door and reader filters of the event query (which also read the type: the count
          // reads this index alone), then its type filter.
          Index("EventRecordPlaceIdx", "EventRecord", "CtrlID, Ordinal, EventType, AriseTime"),
          Index("EventRecordTypeIdx", "EventRecord", "EventType, AriseTime")}},
        {"EventRecordRT", Create("EventRecordRT", event + QStringList{snapshot}),
         {Index("EventRecordRTTimeIdx", "EventRecordRT", "AriseTime"),
          Index("EventRecordRTEmployeeIdx", "EventRecordRT", "EmployeeID, AriseTime"),
          Index("EventRecordRTCtrlIdx", "EventRecordRT", "CtrlID, Ordinal")}},
        {"AlarmRecord", Create("AlarmRecord", alarm),
         {Index("AlarmRecordTimeIdx", "AlarmRecord", "AriseTime"), Index("AlarmRecordCtrlIdx", "AlarmRecord", "CtrlID")}},
        {"AlarmRecordRT", Create("AlarmRecordRT", alarm + QStringList{snapshot}),
         {Index("AlarmRecordRTTimeIdx", "AlarmRecordRT", "AriseTime"),
          Index("AlarmRecordRTCtrlIdx", "AlarmRecordRT", "CtrlID")}},
        // What uploads stored from a controller's record memory (Memory 1 events, 2 alarms) since
        // the memory was last seen cleared, counted by record (RecordKey: its time and values), so
        // that records handed out again are passed over.
        {"UploadedRecord",
         Create("UploadedRecord",
                {Owner("CtrlID", "Controller", "CtrlID"), Col("Memory", kInt, "NOT NULL"),
                 Col("RecordKey", kText, "NOT NULL"), Num("Stored", 0),
                 QStringLiteral("PRIMARY KEY (CtrlID, Memory, RecordKey)")}),
         {}},
        // Records an upload read from a controller's memory and holds back until it is known whether
        // they were handed out again or are new ones equal to stored ones, in the order read (Seq),
        // with the link they came over (Link) and their key; Record holds their bytes in hex.
        {"UploadHeld",
         Create("UploadHeld",
                {Owner("CtrlID", "Controller", "CtrlID"), Col("Memory", kInt, "NOT NULL"), Col("Link", kText, "NOT NULL"),
                 Col("Seq", kInt, "NOT NULL"), Col("RecordKey", kText, "NOT NULL"), Col("Record", kText, "NOT NULL"),
                 QStringLiteral("PRIMARY KEY (CtrlID, Memory, Link, Seq)")}),
         {}},
    };
}

// --- monitoring: camera names, floor maps, mail settings ------------------------------------

QList<TableDef> MonitorTables()
{
    return {
        {"Video", Create("Video", {Col("VideoID", kKey), Col("VideoName", kName)}), {}},
        {"Map", Create("Map", {Col("MapID", kKey), Col("MapName", kName), Col("Dir", kText)}), {}}, // name at most 30
        // A map's points go with it: map ids are reused once the top id is freed.
        // CtrlID has no reference, so that a controller rebuilt under its id keeps its points.
        {"MapElement",
         Create("MapElement",
                {Owner("MapID", "Map", "MapID"), Col("CtrlID", kInt),
                 Col("ReaderID", kInt), Col("AlarmSource", kInt), Col("Type", kInt), Col("RelPos", kInt),
                 Num("VideoID", -1)}),
         {Index("MapElementMapIdx", "MapElement", "MapID, CtrlID, Type")}},
        {"MapVideos",
         Create("MapVideos", {Owner("MapID", "Map", "MapID"),
                              Col("Video", kInt), Col("RelPos", kInt)}),
         {Index("MapVideosMapIdx", "MapVideos", "MapID")}},
        // Row 1 only, shared by the access mail settings and the attendance care settings.
        // Password is stored protected. ArriveTime is hour * 256 + minute.
        {"SMTPServer",
         Create("SMTPServer",
                {Col("SmtpID", kKey), Col("Server", kText, "NOT NULL DEFAULT ''"), // at most 255
                 Num("Port", 25), Col("Account", kText, "NOT NULL DEFAULT ''"), // at most 100
                 Col("Password", kText, "NOT NULL DEFAULT ''"), Col("EnableEvent", kMark), Col("EnableAlarm", kMark),
                 Col("NotifyMail1", kText, "NOT NULL DEFAULT ''"), // addresses at most 100
                 Col("NotifyMail2", kText, "NOT NULL DEFAULT ''"), Col("NotifyMail3", kText, "NOT NULL DEFAULT ''"),
                 Col("EnableCare", kMark), Num("ArriveTime", 9 * 256),
                 Col("CareMail1", kText, "NOT NULL DEFAULT ''"), Col("CareMail2", kText, "NOT NULL DEFAULT ''"),
                 Col("CareMail3", kText, "NOT NULL DEFAULT ''")}),
         {}},
    };
}

// --- attendance ------------------------------------------------------------------------------
// Clock times are hour * 256 + minute, next-day times add 24 hours; durations in minutes;
// overtime rates in tenths.

QList<TableDef> AttendanceTables()
{
    return {
        // Row 1 only; the column defaults are the rule's defaults.
        {"AttGlobalRegular",
         Create("AttGlobalRegular",
                {Col("GRegularID", kKey), Num("Mode", 0), Num("OTLimit", 5),
                 Num("FaultTime1", 10), Num("FaultTime2", 30),
                 Num("FaultTime3", 60), Num("AbsentMode", 0),
                 Num("AbsentMode2", 0), Num("DefaultTimes", 480),
                 Num("ShiftDayOTFlag", 0), Num("ShiftDayOTRate", 15),
                 Num("RestDayOTFlag", 0), Num("RestDayOTRate", 20),
                 Num("HolidayOTFlag", 0), Num("HolidayOTRate", 30)}),
         {}},
        // Day rules; the defaults are those of a new rule (segments 09-12, 14-18, 20-22, 23-25).
        {"AttDayRegular",
         Create("AttDayRegular",
                {Col("RegularID", kKey), Col("RegularName", kName, "NOT NULL"),
                 Num("RegularType", 1), Num("ValidRecLeft", 0),
                 Num("ValidRecRight", 47 * 256 + 59),
                 Num("ArriveLimitFlag", 0),
                 Num("ArriveLimit", 10 * 256),
                 Num("WorkTimeFlag", 0), Num("WorkTime", 480),
                 Num("CountOTFlag", 0), Num("ShiftOTFlag", 0),
                 Num("ShiftOTLimit", 30), Num("ShiftCount", 2),
                 Num("LateFlag", 1), Num("LeaveEarlyFlag", 1),
                 Num("OnDuty1", 9 * 256), Num("OffDuty1", 12 * 256),
                 Num("OnDuty2", 14 * 256), Num("OffDuty2", 18 * 256),
                 Num("OnDuty3", 20 * 256), Num("OffDuty3", 22 * 256),
                 Num("OnDuty4", 23 * 256), Num("OffDuty4", 25 * 256)}),
         {}},
        {"AttHoliday",
         Create("AttHoliday", {Col("HolidayID", kKey), Col("HolidayName", kName, "NOT NULL"),
                               Col("HolidayStart", kTime, "NOT NULL"), Col("HolidayEnd", kTime, "NOT NULL"),
                               Col("Memo", kText)}),
         {Index("AttHolidayStartIdx", "AttHoliday", "HolidayStart")}},
        // One row per employee and month (SessionDate the first day, midnight); -1: no day rule.
        {"AttShift",
         Create("AttShift", QStringList{Owner("EmployeeID", "Employee", "EmployeeID"), Col("SessionDate", kTime, "NOT NULL")}
                                + Numbered("D", 1, 31, QStringLiteral("INTEGER NOT NULL DEFAULT -1"))
                                + QStringList{QStringLiteral("PRIMARY KEY (EmployeeID, SessionDate)")}),
         {}},
        {"AttLeave",
         Create("AttLeave",
                {Col("LeaveID", kKey), Owner("EmployeeID", "Employee", "EmployeeID"), Num("LeaveType", 0),
                 Col("LDateStart", kTime, "NOT NULL"), Col("LDateEnd", kTime, "NOT NULL"),
                 Num("TimeStart", 0), Num("TimeEnd", 0),
                 Num("ArriveLimitFlag", 0), Num("ArriveLimit", 10 * 256),
                 Num("WorkTimesFlag", 0), Num("WorkTimes", 480),
                 Col("Subscriber", kText), Col("Memo", kText), Col("Selected", kMark)}),
         // The range of the leave list is read from the indexes alone: each employee's leave by
         // its start, every leave in the order of the list, and how long whole-day leave lasts.
         {Index("AttLeaveListIdx", "AttLeave", "EmployeeID, LDateStart, LDateEnd, LeaveType"),
          Index("AttLeaveDayIdx", "AttLeave", "LDateStart, EmployeeID, LDateEnd, LeaveType"),
          QStringLiteral("CREATE INDEX AttLeaveSpanIdx ON AttLeave ((julianday(LDateEnd) - julianday(LDateStart))) "
                         "WHERE LeaveType = 0")}},
        {"AttOvertime",
         Create("AttOvertime",
                {Owner("EmployeeID", "Employee", "EmployeeID"), Col("ODateStart", kTime, "NOT NULL"), Col("ODateEnd", kTime, "NOT NULL"),
                 Num("OMinutes", 0), Col("Subscriber", kText), Col("Memo", kText),
                 Num("OTRate", 20), Col("Selected", kMark),
                 QStringLiteral("PRIMARY KEY (EmployeeID, ODateStart)")}),
         {Index("AttOvertimeStartIdx", "AttOvertime", "ODateStart")}},
        // Manual signs, stored to the minute; Ordinal is the reader role (0 in, 1 out, 2).
        {"AttSignCard",
         Create("AttSignCard",
                {Owner("EmployeeID", "Employee", "EmployeeID"), Col("AriseTime", kTime, "NOT NULL"),
                 Num("Ordinal", 0), Col("Subscriber", kText), Col("Memo", kText),
                 Col("Selected", kMark), QStringLiteral("PRIMARY KEY (EmployeeID, AriseTime)")}),
         {Index("AttSignCardTimeIdx", "AttSignCard", "AriseTime")}},
        // Daily results; the columns a row form does not set stay NULL.
        {"AttResult",
         Create("AttResult",
                {Col("CauseDate", kTime, "NOT NULL"), Owner("EmployeeID", "Employee", "EmployeeID"), Col("RegularType", kInt),
                 Col("OnDuty", kInt), Col("OffDuty", kInt), Col("FactOnDuty", kInt), Col("FactOffDuty", kInt),
                 Col("FactTimes", kInt), Col("LateType", kInt), Col("LateTimes", kInt), Col("LeaveEarType", kInt),
                 Col("LeaveEarTimes", kInt), Col("AbsentTimes", kInt), Col("OTType", kInt), Col("OTTimes", kInt),
                 Col("OTRate", kInt), Col("LeaveType", kInt)}),
         // Each employee's days with the columns his totals sum: a page of totals is read from
         // the index alone, not from rows spread over the table.
         QStringList{Index("AttResultTotalsIdx", "AttResult",
                           "EmployeeID, CauseDate, RegularType, FactTimes, OTTimes, OTRate, LateType, LateTimes, "
                           "LeaveEarType, LeaveEarTimes, AbsentTimes, FactOnDuty, FactOffDuty"),
                     Index("AttResultDateIdx", "AttResult", "CauseDate"),
                     // Each employee's days in the order reports list them, a missing first punch
                     // first: the per-employee counts and the pages of an employee without a
                     // namesake step through it without sorting.
                     Index("AttResultEmployeeDayIdx", "AttResult",
                           "EmployeeID, CauseDate, (coalesce(FactOnDuty, -4294967296))")}
             + KindIndexes()},
    };
}

const QList<TableDef>& Tables()
{
    static const QList<TableDef> tables = CoreTables() + ControllerTables() + PersonnelTables() + StampTables()
                                          + AntiPassbackTables() + RecordTables() + MonitorTables()
                                          + AttendanceTables();
    return tables;
}

// --- seed rows ---------------------------------------------------------------------------------

// Week 0: every day 00:00-23:59 in its first segment (start in the low half, end in the high half,
// each minute * 256 + hour). Week 1: no segment at all. Holiday schedule 0: no date (0xFFFF each).
constexpr int kWholeDaySegment = (59 * 256 + 23) << 16;
constexpr int kNoDates = -1;

QStringList SeedStatements()
{
    QStringList weekColumns, weekValues, dateColumns, dateValues;
    for (int day = 0; day < 7; ++day) {
        weekColumns << QStringLiteral("W%1Seg1").arg(day);
        weekValues << QString::number(kWholeDaySegment);
    }
    for (int k = 1; k <= 16; ++k) {
        dateColumns << QStringLiteral("Date%1").arg(k);
        dateValues << QString::number(kNoDates);
    }
    return {
        QStringLiteral("INSERT INTO Version (VersionSN) VALUES ('229')"),
        // The built-in administrator holds every right in both subsystems. His password is empty
        // until his first login, which stores it in the salted form.
        QStringLiteral("INSERT INTO \"User\" (UserID, UserName, UserPassword, AcRight, AtRight) VALUES "
                       "(1, 'Administrator', '', 'FFFFFFFFFFFFFFFFFFFF', 'FFFFFFFFFFFFFFFFFFFF')"),
        QStringLiteral("INSERT INTO WeekSchedule (WeekID, WeekName, %1) VALUES (0, 'Always', %2)")
            .arg(weekColumns.join(QStringLiteral(", ")), weekValues.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO WeekSchedule (WeekID, WeekName) VALUES (1, 'Never')"),
        QStringLiteral("INSERT INTO HolidaySchedule (HolidayID, HolidayName, %1) VALUES (0, 'No Holidays', %2)")
            .arg(dateColumns.join(QStringLiteral(", ")), dateValues.join(QStringLiteral(", "))),
        // Group 0: employees without access. Group 1: the default group, given every new reader.
        QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) "
                       "VALUES (0, 'No Access'), (1, 'Full Access')"),
        QStringLiteral("INSERT INTO EmpExtInfo (ExtID) VALUES (0), (1), (2), (3)"),
        QStringLiteral("INSERT INTO AttGlobalRegular (GRegularID) VALUES (1)"),
        QStringLiteral("INSERT INTO SMTPServer (SmtpID) VALUES (1)"),
    };
}

bool Run(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    return query.exec(statement);
}

// Runs the statements in one transaction: the number run, or -3001 (rolled back at the first
// failure, or a failed commit) or -3005.
int RunAllOrNothing(QSqlDatabase& db, const QStringList& statements)
{
    if (!db.transaction())
        return kErrTransaction;
    for (const QString& statement : statements) {
        if (!Run(db, statement)) {
            db.rollback();
            return kErrStatement;
        }
    }
    if (!db.commit()) {
        db.rollback();
        return kErrStatement;
    }
    return int(statements.size());
}

} // namespace

int EnableReferenceRules(QSqlDatabase& db)
{
    // Other engines check references always.
    if (db.driverName() != QLatin1String("QSQLITE"))
        return db.isOpen() ? 0 : kErrStatement;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA foreign_keys = ON")) || !query.exec(QStringLiteral("PRAGMA foreign_keys"))
        || !query.next() || query.value(0).toInt() != 1)
        return kErrStatement;
    return 0;
}

int CreateSchema(QSqlDatabase& db)
{
    // Outside the transaction: SQLite ignores the switch inside one.
    if (EnableReferenceRules(db) < 0)
        return kErrStatement;
    QStringList statements;
    for (const TableDef& table : Tables())
        statements << table.create << table.indexes;
    for (const QString& table : StampedTables())
        for (const Trigger& trigger : StampTriggers(table))
            statements << trigger.create;
    statements << SeedStatements();
    const int r = RunAllOrNothing(db, statements);
    return r < 0 ? r : 0;
}

namespace {

// Tables that files of the current version may lack: they came after it and hold nothing an older
// program needs.
const QStringList kTablesAddedLater{QStringLiteral("UploadedRecord"), QStringLiteral("UploadHeld")};

// Indexes of older files that a later index holds in full (the same columns leading), and that
// later index: the older one goes once the later one is there.
struct RetiredIndex {
    const char* name;
    const char* replacedBy;
};
constexpr RetiredIndex kRetiredIndexes[] = {
    {"AttLeaveEmployeeIdx", "AttLeaveListIdx"},
    {"AttLeaveStartIdx", "AttLeaveDayIdx"},
    {"AttResultEmployeeIdx", "AttResultTotalsIdx"},
};

// The names of a SQLite file's objects of one type ("table", "index"); false when they cannot be read.
bool SqliteNames(QSqlDatabase& db, const QString& type, QStringList& names)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?")))
        return false;
    query.addBindValue(type);
    if (!query.exec())
        return false;
    while (query.next())
        names << query.value(0).toString();
    return !query.lastError().isValid();  // a read cut short lists too few
}

} // namespace

int AddMissingTables(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return 0;
    QStringList present;
    if (!SqliteNames(db, QStringLiteral("table"), present))
        return kErrStatement;
    int made = 0;
    for (const TableDef& table : Tables()) {
        if (kTablesAddedLater.contains(table.name) && !present.contains(table.name) && Run(db, table.create))
            ++made;
    }
    return made;
}

int AddMissingIndexes(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return 0;
    QStringList present;
    if (!SqliteNames(db, QStringLiteral("index"), present))
        return kErrStatement;
    int made = 0;
    for (const TableDef& table : Tables()) {
        for (const QString& index : table.indexes) {
            // "CREATE INDEX <name> ON ..."
            if (present.contains(index.section(u' ', 2, 2)))
                continue;
            // A table or column the file does not have yet leaves its index to a later open.
            if (Run(db, index)) {
                ++made;
                present << index.section(u' ', 2, 2);
            }
        }
    }
    for (const RetiredIndex& retired : kRetiredIndexes) {
        if (present.contains(QLatin1String(retired.name)) && present.contains(QLatin1String(retired.replacedBy)))
            Run(db, QStringLiteral("DROP INDEX %1").arg(QLatin1String(retired.name)));
    }
    return made;
}

int AddMissingStamps(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return 0;
    QStringList triggers;
    if (!SqliteNames(db, QStringLiteral("trigger"), triggers))
        return kErrStatement;
    QStringList lacking;
    for (const QString& table : StampedTables())
        for (const Trigger& trigger : StampTriggers(table))
            if (!triggers.contains(trigger.name))
                lacking << table;
    if (lacking.isEmpty())
        return 0;
    QStringList tables;
    if (!SqliteNames(db, QStringLiteral("table"), tables))
        return kErrStatement;
    QStringList statements;
    if (!tables.contains(kStampSequence))
        statements << StampTables().constFirst().create;
    for (const QString& table : StampedTables()) {
        if (!lacking.contains(table) || !tables.contains(table))
            continue;   // a file without the table has nothing to stamp
        QSqlQuery column(db);
        if (!column.prepare(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'ModifyStamp'")))
            return kErrStatement;
        column.addBindValue(table);
        if (!column.exec() || !column.next())
            return kErrStatement;
        if (column.value(0).toInt() == 0)
            statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, Stamp());
        for (const Trigger& trigger : StampTriggers(table))
            if (!triggers.contains(trigger.name))
                statements << trigger.create;
    }
    // All or nothing: a table with the column but without its triggers would look stamped while
    // no write moves its stamps.
    return statements.isEmpty() ? 0 : RunAllOrNothing(db, statements);
}

QStringList SchemaTableNames()
{
    QStringList names;
    for (const TableDef& table : Tables())
        names << table.name;
    return names;
}
