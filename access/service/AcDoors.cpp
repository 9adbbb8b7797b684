// Doors, readers and alarm points: their edits, their lists and the live commands.
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/ModifyFlag.h"
#include "access/service/Transaction.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"

namespace {

constexpr unsigned kDoorLogTexts = 3;         // operator log lines (type 0)
// All 32 bits set, which equals the masks of DoorMask for ordinals 0 to 31 combined.
constexpr quint32 kEveryDoor = 0xFFFFFFFF;
constexpr quint32 kDoorLiftControllerType = 0x10216;

constexpr unsigned kLogKeepOpen = 32, kLogKeepClosed = 33, kLogBackToNormal = 34, kLogOpened = 133;
constexpr unsigned kLogAllOpened = 139, kLogAllKeptOpen = 140, kLogAllKeptClosed = 141, kLogAllBackToNormal = 142;

// Turns a zero-based door ordinal into its bit: 0 gives 0x1 and 3 gives 0x8. Ordinals outside 0 to
// 31 give 0, because shifting a 32-bit value by a negative count or by 32 and more is undefined.
quint32 DoorMask(int ordinal) { return ordinal >= 0 && ordinal < 32 ? 1u << ordinal : 0; }

// The Alarm columns of a record, in one order for the update and the list.
struct AlarmColumns {
    // The two lists run in parallel: values[i] belongs to names[i]. AlarmUpdate makes one
    // placeholder per name and binds the values in the same order, so an entry missing from one
    // list would shift every later column.
    QStringList names;
    QVariantList values;
};

AlarmColumns AlarmColumnsOf(const CAlarmData& a)
{
    AlarmColumns c;
    // Fills both lists in one call, which keeps them the same length.
    auto add = [&c](const QString& name, const QVariant& value) {
        c.names << name;
        c.values << value;
    };
    // Column names count from 1 while the arrays count from 0, so NameIn[0] is stored in NameIn1.
    // The same shift holds for the loops below and in AlarmFromRow.
    for (int i = 0; i < kAlarmInputs; ++i)
        add(QStringLiteral("NameIn%1").arg(i + 1), a.NameIn[i]);
    for (int i = 0; i < kAlarmExtPoints; ++i)
        add(QStringLiteral("NameInEx%1").arg(i + 1), a.NameInEx[i]);
    for (int i = 0; i < kAlarmOutputs; ++i)
        add(QStringLiteral("NameOut%1").arg(i + 1), a.NameOut[i]);
    for (int i = 0; i < kAlarmExtPoints; ++i)
        add(QStringLiteral("NameOutEx%1").arg(i + 1), a.NameOutEx[i]);
    // Bound as signed 32-bit values: one with the top bit set, such as 0x80000000, is stored as
    // -2147483648. AlarmFromRow turns it back into the same bits.
    for (int i = 0; i < kAlarmOutputs; ++i)
        add(QStringLiteral("OutIn%1").arg(i + 1), qint32(a.OutIn[i]));
    for (int i = 0; i < kAlarmExtPoints; ++i)
        add(QStringLiteral("OutInEx%1").arg(i + 1), qint32(a.OutInEx[i]));
    for (int i = 0; i < kAlarmOutputs; ++i)
        add(QStringLiteral("OutDelay%1").arg(i + 1), int(a.OutDelay[i]));
    for (int i = 0; i < kAlarmExtPoints; ++i)
        add(QStringLiteral("OutDelayEx%1").arg(i + 1), int(a.OutDelayEx[i]));
    add(QStringLiteral("OutInMode"), qint32(a.OutInMode));
    add(QStringLiteral("InType"), int(a.InType));
    add(QStringLiteral("InTypeEx"), int(a.InTypeEx));
    return c;
}

// Reads the current row of the AlarmList query, so the cursor must stand on a row. CtrlName,
// CtrlType and DoorNum come from the joined Controller table, not from Alarm. ChangeMask is not a
// column and is left as it was.
void AlarmFromRow(CDataBase& db, CAlarmData& a)
{
    auto text = [&db](const QString& name) { return db.GetField(name).toString(); };
    // Reads through 64 bits and then keeps the low 32, so a stored -1 comes back as 0xFFFFFFFF.
    auto number = [&db](const QString& name) { return quint32(db.GetField(name).toLongLong()); };
    a.CtrlID = db.GetField(QStringLiteral("CtrlID")).toInt();
    a.CtrlName = text(QStringLiteral("CtrlName"));
    a.CtrlType = number(QStringLiteral("CtrlType"));
    a.DoorNum = db.GetField(QStringLiteral("DoorNum")).toInt();
    for (int i = 0; i < kAlarmInputs; ++i)
        a.NameIn[i] = text(QStringLiteral("NameIn%1").arg(i + 1));
    for (int i = 0; i < kAlarmExtPoints; ++i) {
        a.NameInEx[i] = text(QStringLiteral("NameInEx%1").arg(i + 1));
        a.NameOutEx[i] = text(QStringLiteral("NameOutEx%1").arg(i + 1));
        a.OutInEx[i] = number(QStringLiteral("OutInEx%1").arg(i + 1));
        // Only the low 8 bits survive the cast, so delays have to stay within 0 to 255; a stored
        // 300 would be read as 44.
        a.OutDelayEx[i] = quint8(number(QStringLiteral("OutDelayEx%1").arg(i + 1)));
    }
    for (int i = 0; i < kAlarmOutputs; ++i) {
        a.NameOut[i] = text(QStringLiteral("NameOut%1").arg(i + 1));
        a.OutIn[i] = number(QStringLiteral("OutIn%1").arg(i + 1));
        a.OutDelay[i] = quint8(number(QStringLiteral("OutDelay%1").arg(i + 1)));
    }
    a.OutInMode = number(QStringLiteral("OutInMode"));
    a.InType = quint8(number(QStringLiteral("InType")));
    a.InTypeEx = quint8(number(QStringLiteral("InTypeEx")));
}

// The commands for all doors pass no name, so the text is then formatted with an empty one.
void LogDoorCommand(unsigned textId, const QString& doorName = QString())
{
    InsertLog(FormatText(LangText(0, kDoorLogTexts, textId), {doorName}));
}

} // namespace

// Checks the name first and then writes the door and its readers in one transaction. Commit is
// reached only when every update succeeded. On InvalidFields the reason is left in
// gate.ErrorFlags, which is reset on entry so that no flag of an earlier attempt remains.
int CAcServer::GateUpdate(CGateData& gate)
{
    gate.ErrorFlags = 0;
    // Trimming serves this test only: a name of blanks is refused, but the name is compared and
    // stored with the blanks it came with.
    if (gate.DoorName.trimmed().isEmpty()) {
        gate.ErrorFlags |= kGateErrEmptyName;
        return ServiceError::InvalidFields;
    }
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // Names must differ within one controller, while two controllers may use the same one. The
    // door's own row is left out, otherwise saving a door without renaming it would count as a
    // duplicate.
    result = db.Query(QStringLiteral("SELECT DoorID FROM Door WHERE CtrlID = ? AND DoorName = ? AND DoorID <> ?"),
                      {gate.CtrlID, gate.DoorName, gate.DoorID});
    if (result < 0)
        return result;
    if (db.HasData()) {
        gate.ErrorFlags |= kGateErrDuplicateName;
        return ServiceError::InvalidFields;
    }

    Transaction transaction(db);
    if ((result = transaction.Begun()) < 0)
        return result;
    // The row is always written, but the level passed on is Changed only when the caller's mask
    // has the door bit; otherwise it is 0.
    auto raise = ModifyFlagRule::RaiseTo((gate.ChangeMask & kGateChangedDoor) ? ModifyFlagRule::Changed : 0);
    // The fragment in raise.sql stands between OpenTimeout and the WHERE clause, so its parameters
    // must be bound between those of the columns and the DoorID. Any other order would bind values
    // to the wrong placeholders.
    result = db.Excute(QStringLiteral("UPDATE Door SET DoorName = ?, LockRelay = ?, LatchMode = ?, OpenSchedule = ?, "
                                      "OpenHSchedule = ?, SwitchType = ?, SwitchSchedule = ?, SensorType = ?, "
                                      "LockDelay = ?, OpenTimeout = ?, %1 WHERE DoorID = ?")
                           .arg(raise.sql),
                       QVariantList{gate.DoorName, int(gate.LockRelay), int(gate.LatchMode), gate.OpenSchedule,
                                    gate.OpenHSchedule, gate.SwitchType, gate.SwitchSchedule, int(gate.SensorType),
                                    int(gate.LockDelay), int(gate.OpenTimeout)}
                           + raise.params + QVariantList{gate.DoorID});
    if (result < 0)
        return result;
    // ReaderNum comes from the caller and the arrays hold kReadersPerDoor entries, hence both
    // limits. Each reader has its own change bit, so editing reader 0 does not pass Changed for
    // reader 1.
    for (int i = 0; i < gate.ReaderNum && i < kReadersPerDoor; ++i) {
        raise = ModifyFlagRule::RaiseTo((gate.ChangeMask & GateChangedReader(i)) ? ModifyFlagRule::Changed : 0);
        result = db.Excute(QStringLiteral("UPDATE Reader SET ReaderName = ?, AuthMode = ?, FirstAuth = ?, ExtraAuth = ?, "
                                          "RemoteAuth = ?, UrgencyCode = ?, %1 WHERE ReaderID = ?")
                               .arg(raise.sql),
                           QVariantList{gate.ReaderName[i], int(gate.AuthMode[i]), int(gate.FirstAuth[i]),
                                        int(gate.ExtraAuth[i]), int(gate.RemoteAuth[i]), gate.UrgencyCode[i]}
                               + raise.params + QVariantList{gate.ReaderID[i]});
        if (result < 0)
            return result;
    }
    return transaction.Commit();
}

// Folds the joined rows into one record per door. With door 7 having two readers and door 8 none,
// three rows arrive: the first starts door 7, the second adds its other reader, the third sends
// door 7 and starts door 8, which goes out after the loop.
int CAcServer::GateList(RecordCallback<CGateData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // The LEFT JOIN keeps doors without readers, as a row whose ReaderID is null. The sort puts a
    // door's rows next to each other as long as ordinals are unique within a controller.
    // Reader.Ordinal gets an alias because d.* already brings a column called Ordinal.
    result = db.Query(QStringLiteral("SELECT d.*, c.CtrlName, c.CtrlType, r.ReaderID, r.Ordinal AS ReaderOrdinal, "
                                     "r.ReaderName, r.AuthMode, r.FirstAuth, r.ExtraAuth, r.RemoteAuth, r.UrgencyCode "
                                     "FROM Door d JOIN Controller c ON c.CtrlID = d.CtrlID "
                                     "LEFT JOIN Reader r ON r.DoorID = d.DoorID ORDER BY d.CtrlID, d.Ordinal, r.Ordinal"),
                      QVariantList{});
    CGateData gate;
    int readers = 0;
    bool pending = false;
    // The joined rows come door by door; a door's record goes out when the next door begins.
    while (result >= 0 && db.HasData()) {
        // A stop drops the door being collected, since its readers may not all have been read.
        if (Stopped())
            return ServiceError::Stopped;
        const int doorId = db.GetField(QStringLiteral("DoorID")).toInt();
        // On the first row gate holds no door yet, so pending decides there instead of the DoorID
        // comparison.
        if (!pending || doorId != gate.DoorID) {
            // A negative result from the callback ends the listing and is handed to the caller.
            if (pending && (result = callback(context, gate)) < 0)
                return result;
            // Starting from a fresh record keeps reader entries of the previous door out of a door
            // that has fewer.
            gate = CGateData();
            readers = 0;
            pending = true;
            gate.DoorID = doorId;
            gate.CtrlID = db.GetField(QStringLiteral("CtrlID")).toInt();
            gate.CtrlName = db.GetField(QStringLiteral("CtrlName")).toString();
            gate.CtrlType = quint32(db.GetField(QStringLiteral("CtrlType")).toLongLong());
            gate.Ordinal = db.GetField(QStringLiteral("Ordinal")).toInt();
            gate.ReaderNum = db.GetField(QStringLiteral("ReaderNum")).toInt();
            gate.DoorName = db.GetField(QStringLiteral("DoorName")).toString();
            gate.LatchMode = quint8(db.GetField(QStringLiteral("LatchMode")).toInt());
            gate.LockRelay = quint8(db.GetField(QStringLiteral("LockRelay")).toInt());
            gate.OpenSchedule = db.GetField(QStringLiteral("OpenSchedule")).toInt();
            gate.OpenHSchedule = db.GetField(QStringLiteral("OpenHSchedule")).toInt();
            gate.SwitchType = db.GetField(QStringLiteral("SwitchType")).toInt();
            gate.SwitchSchedule = db.GetField(QStringLiteral("SwitchSchedule")).toInt();
            gate.SensorType = quint8(db.GetField(QStringLiteral("SensorType")).toInt());
            gate.OpenTimeout = quint8(db.GetField(QStringLiteral("OpenTimeout")).toInt());
            gate.LockDelay = quint8(db.GetField(QStringLiteral("LockDelay")).toInt());
        }
        // The local count says which slot is filled next; gate.ReaderNum is the number stored in
        // the door's row and may differ from it. Readers beyond kReadersPerDoor are left out.
        if (!db.IsNullField(QStringLiteral("ReaderID")) && readers < kReadersPerDoor) {
            const int i = readers++;
            gate.ReaderID[i] = db.GetField(QStringLiteral("ReaderID")).toInt();
            gate.ReaderOrdinal[i] = quint8(db.GetField(QStringLiteral("ReaderOrdinal")).toInt());
            gate.ReaderName[i] = db.GetField(QStringLiteral("ReaderName")).toString();
            gate.AuthMode[i] = quint8(db.GetField(QStringLiteral("AuthMode")).toInt());
            gate.FirstAuth[i] = quint8(db.GetField(QStringLiteral("FirstAuth")).toInt());
            gate.ExtraAuth[i] = quint8(db.GetField(QStringLiteral("ExtraAuth")).toInt());
            gate.RemoteAuth[i] = quint8(db.GetField(QStringLiteral("RemoteAuth")).toInt());
            gate.UrgencyCode[i] = db.GetField(QStringLiteral("UrgencyCode")).toString();
        }
        result = db.MoveNext();
    }
    // The last door has no following row to send it. After a failed MoveNext it is held back,
    // because its readers may be incomplete; with no rows at all the callback is not called.
    if (result >= 0 && pending)
        result = callback(context, gate);
    return result;
}

// Writes every alarm column of one controller in a single statement, so no explicit transaction is
// opened. ChangeMask itself is passed to RaiseTo as the level.
int CAcServer::AlarmUpdate(CAlarmData& alarm)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    const AlarmColumns columns = AlarmColumnsOf(alarm);
    const auto raise = ModifyFlagRule::RaiseTo(int(alarm.ChangeMask));
    QStringList assignments;
    for (const QString& name : columns.names)
        assignments << name + QStringLiteral(" = ?");
    // Goes last in the SET list, which is why raise.params follow columns.values and precede the
    // CtrlID in the bound values.
    assignments << raise.sql;
    return db.Excute(QStringLiteral("UPDATE Alarm SET %1 WHERE CtrlID = ?").arg(assignments.join(QStringLiteral(", "))),
                     columns.values + raise.params + QVariantList{alarm.CtrlID});
}

int CAcServer::AlarmList(RecordCallback<CAlarmData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // One record is refilled for each row, so a callback that wants to keep a row has to copy it.
    CAlarmData alarm;
    // Controllers of the door lift type are filtered out here, in the query, so the callback never
    // sees them.
    return ForEachRow(db,
                      QStringLiteral("SELECT a.*, c.CtrlName, c.CtrlType, c.DoorNum FROM Alarm a "
                                     "JOIN Controller c ON c.CtrlID = a.CtrlID WHERE c.CtrlType <> ? ORDER BY a.CtrlID"),
                      {qint32(kDoorLiftControllerType)}, [&] {
                          AlarmFromRow(db, alarm);
                          return callback(context, alarm);
                      });
}

// Looks up the controller, opens it and runs one command on it. A ReadController result of 0 or
// less is returned as it is, so 0 can also mean that no command was sent.
int CAcServer::ControllerCommand(int ctrlId, const DeviceCommand& command)
{
    CControllerData controller;
    {
        // The inner block ends the database object before the device is opened, so it does not
        // live through a slow or failing connection.
        CDataBase db(StopFlag());
        int result = OpenDatabase(db);
        if (result < 0 || (result = ReadController(db, ctrlId, controller)) <= 0)
            return result;
    }
    OpenedController device;
    const int result = device.Open(controller, StopFlag());
    // The handle belongs to device, so the command must finish with it before this function
    // returns and must not keep it.
    return result < 0 ? result : command(device.Handle());
}

int CAcServer::AlarmClear(int ctrlId)
{
    return ControllerCommand(ctrlId, [](CtrlHandle h) { return QV_CT_DismissAlarm(h); });
}

int CAcServer::AlarmGuard(int ctrlId, int state)
{
    return ControllerCommand(ctrlId, [state](CtrlHandle h) { return QV_CT_SetGuard(h, state); });
}

// Like ControllerCommand, but for a door that must exist, and with a line in the operator log when
// the device accepts. If no Door row matches, the query's result is returned without opening the
// device.
int CAcServer::OneDoorCommand(int ctrlId, int ordinal, unsigned logTextId, const DeviceCommand& command)
{
    CControllerData controller;
    QString doorName;
    {
        CDataBase db(StopFlag());
        int result = OpenDatabase(db);
        if (result < 0)
            return result;
        result = db.Query(QStringLiteral("SELECT DoorName FROM Door WHERE CtrlID = ? AND Ordinal = ?"), {ctrlId, ordinal});
        if (result < 0 || !db.HasData())
            return result;
        // Read now because the log line is written after the database object is gone.
        doorName = db.GetField(0).toString();
        if ((result = ReadController(db, ctrlId, controller)) <= 0)
            return result;
    }
    OpenedController device;
    int result = device.Open(controller, StopFlag());
    if (result < 0)
        return result;
    result = command(device.Handle());
    // The connection is closed before the log is written, so the device is not held during that
    // work.
    device.Close();
    if (result >= 0)
        LogDoorCommand(logTextId, doorName);
    return result;
}

// Reads all controllers first and then sends the command to one after another. Failures of single
// controllers reach the caller only through passedOver; the result is still 0. Negative results
// stand for a database failure or a stop.
int CAcServer::AllDoorCommand(unsigned logTextId, const DeviceCommand& command, const PassedOver& passedOver)
{
    std::vector<CControllerData> controllers;
    {
        CDataBase db(StopFlag());
        int result = OpenDatabase(db);
        if (result < 0)
            return result;
        // Reused for each row; push_back stores a copy, so refilling it does not touch the
        // controllers already collected.
        CControllerData row;
        result = ForEachRow(db, QStringLiteral("SELECT * FROM Controller ORDER BY CtrlID"), {}, [&] {
            ControllerFromRow(db, row);
            controllers.push_back(row);
            return 0;
        });
        if (result < 0)
            return result;
    }
    // A controller that cannot be reached or refuses is passed over. A stop ends the walk, but
    // doors that a controller already changed are logged all the same.
    bool taken = false;
    for (const CControllerData& controller : controllers) {
        OpenedController device;
        int result = device.Open(controller, StopFlag());
        if (result >= 0)
            result = command(device.Handle());
        // Stays true once one controller has accepted. If the first of three accepts and a stop
        // comes during the second, the log line is written once and Stopped is returned.
        taken = taken || result >= 0;
        // Tested before passedOver, so a command that failed because of the stop is not reported
        // as a controller passed over.
        if (Stopped()) {
            if (taken)
                LogDoorCommand(logTextId);
            return ServiceError::Stopped;
        }
        // The caller may leave passedOver empty, and calling an empty function object would throw.
        if (result < 0 && passedOver)
            passedOver(controller, result);
    }
    LogDoorCommand(logTextId);
    return 0;
}

// Any nonzero state is logged as kept open and 0 as kept closed; the device gets the state
// unchanged. An ordinal outside 0 to 31 that has a Door row would still be sent, with an empty
// mask.
int CAcServer::ToggleGateState(int ctrlId, int ordinal, int state)
{
    return OneDoorCommand(ctrlId, ordinal, state ? kLogKeepOpen : kLogKeepClosed, [=](CtrlHandle h) {
        return QV_CT_ToggleDoorState(h, state, DoorMask(ordinal));
    });
}

int CAcServer::CancelGateToggle(int ctrlId, int ordinal)
{
    return OneDoorCommand(ctrlId, ordinal, kLogBackToNormal,
                          [=](CtrlHandle h) { return QV_CT_CancelToggleState(h, DoorMask(ordinal)); });
}

int CAcServer::OpenGate(int ctrlId, int ordinal)
{
    return OneDoorCommand(ctrlId, ordinal, kLogOpened, [=](CtrlHandle h) { return QV_CT_OpenDoor(h, DoorMask(ordinal)); });
}

// With every bit set, the door count of each controller need not be known. The state picks the log
// text in the same way as for a single door.
int CAcServer::ToggleAllGateState(int state, const PassedOver& passedOver)
{
    return AllDoorCommand(state ? kLogAllKeptOpen : kLogAllKeptClosed,
                          [state](CtrlHandle h) { return QV_CT_ToggleDoorState(h, state, kEveryDoor); }, passedOver);
}

int CAcServer::CancelAllGateToggle(const PassedOver& passedOver)
{
    return AllDoorCommand(kLogAllBackToNormal, [](CtrlHandle h) { return QV_CT_CancelToggleState(h, kEveryDoor); },
                          passedOver);
}

// The log gets one line for the whole run, not one for each controller or door.
int CAcServer::OpenAllGate(const PassedOver& passedOver)
{
    return AllDoorCommand(kLogAllOpened, [](CtrlHandle h) { return QV_CT_OpenDoor(h, kEveryDoor); }, passedOver);
}
