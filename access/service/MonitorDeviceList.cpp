// The controllers of the list monitor, each with the input and output counts of its type.
#include "access/service/AcServer.h"
#include "controller/ControllerFactory.h"
#include "controller/CtrlTypeInfo.h"
#include "core/db/DataBase.h"

// Walks the Alarm table in CtrlID order and hands the callback one record per row, joining the
// name, type and door count from Controller and looking up the input and output counts by type in
// code. A failed open returns its negative result before any callback.
int CAcServer::MonitorDeviceList(RecordCallback<CMonitorDevice> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // One record serves all rows, so the four counts are set to 0 for an unknown type; otherwise
    // they would carry over from the previous row.
    CMonitorDevice device;
    // The LEFT JOIN keeps an Alarm row that has no Controller row: its NULL columns convert to an
    // empty name, type 0 and 0 doors.
    return ForEachRow(db,
                      QStringLiteral("SELECT a.CtrlID, c.CtrlName, c.CtrlType, c.DoorNum FROM Alarm a "
                                     "LEFT JOIN Controller c ON c.CtrlID = a.CtrlID ORDER BY a.CtrlID"),
                      {}, [&] {
                          device.CtrlID = db.GetField(0).toInt();
                          device.CtrlName = db.GetField(1).toString();
                          device.CtrlType = int(db.GetField(2).toLongLong());
                          device.DoorNum = db.GetField(3).toInt();
                          _tagCtrlTypeInfo info{};
                          const bool known = GetControllerTypeInfo(quint32(device.CtrlType), info, 0) == 1;
                          device.AlarmInputs = known ? int(info.alarmInputs) : 0;
                          device.RelayOutputs = known ? int(info.relays) : 0;
                          device.ExtInputs = known ? int(info.extInputs) : 0;
                          device.ExtOutputs = known ? int(info.extOutputs) : 0;
                          return callback(context, device);
                      });
}
