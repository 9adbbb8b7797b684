/*
 * Turns database rows into point records, and records into map elements. The door queries join
 * doors with readers, so a door with two readers arrives as two rows, and ReadDoors folds
 * neighbouring rows of one DoorID into a single MapDoorRow. Doors, alarm points and cameras are
 * then brought into the common MapPointRecord, from which MakeMapElement builds the element.
 * Nothing is kept between calls, and database errors travel back as negative results.
 */
#include "access/monitor/map/MapPointRows.h"

#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

namespace {

// TakeDoorRow reads these columns by position, so their order must match its indexes 0 to 5. The
// callers append the join that defines r, and the filter.
const QString kDoorColumns = QStringLiteral(
    "SELECT d.DoorID, d.Ordinal, d.DoorName, d.LockRelay, r.Ordinal, r.ReaderName FROM Door d ");

// Adds the current row to doors (a new door when its DoorID differs from the last one's).
void TakeDoorRow(CDataBase& db, int ctrlId, std::vector<MapDoorRow>& doors)
{
    const int doorId = db.GetField(0).toInt();
    // Comparing with the last door is enough while the rows of one door are adjacent, which is why
    // the controller query sorts by door ordinal before reader ordinal.
    if (doors.empty() || doors.back().doorId != doorId) {
        MapDoorRow row;
        row.ctrlId = ctrlId;
        row.doorId = doorId;
        row.ordinal = db.GetField(1).toInt();
        row.name = db.GetField(2).toString();
        row.lockRelay = db.GetField(3).toInt();
        doors.push_back(std::move(row));
    }
    // The LEFT JOIN gives a null reader ordinal for a door without readers; the door stays, with
    // an empty reader list.
    if (!db.IsNullField(4))
        doors.back().readers.emplace_back(db.GetField(4).toInt(), db.GetField(5).toString());
}

int ReadDoors(CDataBase& db, const QString& sql, const QVariantList& params, int ctrlId, std::vector<MapDoorRow>& doors)
{
    doors.clear();
    int result = db.Query(sql, params);
    // An error from Query or MoveNext ends the loop as a negative result; doors taken before it
    // stay in the vector.
    for (; result >= 0 && db.HasData(); result = db.MoveNext())
        TakeDoorRow(db, ctrlId, doors);
    return result < 0 ? result : 0;
}

} // namespace

int ReadMapDoor(CDataBase& db, int ctrlId, int door, MapDoorRow& row)
{
    std::vector<MapDoorRow> doors;
    const int result = ReadDoors(db,
                                 kDoorColumns
                                     + QStringLiteral("LEFT JOIN Reader r ON r.DoorID = d.DoorID "
                                                      "WHERE d.CtrlID = ? AND d.Ordinal = ? ORDER BY r.Ordinal"),
                                 {ctrlId, door}, ctrlId, doors);
    if (result < 0)
        return result;
    // With no door found, as with an error, row keeps what the caller had in it.
    if (doors.empty())
        return 0;
    row = std::move(doors.front());
    return 1;
}

int ReadControllerDoors(CDataBase& db, int ctrlId, std::vector<MapDoorRow>& doors)
{
    // The inner join is what drops doors without readers here, unlike the LEFT JOIN in
    // ReadMapDoor.
    return ReadDoors(db,
                     kDoorColumns
                         + QStringLiteral("JOIN Reader r ON r.DoorID = d.DoorID "
                                          "WHERE d.CtrlID = ? ORDER BY d.Ordinal, r.Ordinal"),
                     {ctrlId}, ctrlId, doors);
}

QString AlarmNameColumn(int type, int ordinal)
{
    const char* prefix = nullptr;
    switch (type) {
    case kElemAlarmInput:
        prefix = "NameIn";
        break;
    case kElemExtAlarmInput:
        prefix = "NameInEx";
        break;
    case kElemRelay:
        prefix = "NameOut";
        break;
    case kElemExtRelay:
        prefix = "NameOutEx";
        break;
    default:
        return QString();
    }
    // Ordinals count from 0 and columns from 1, so kElemRelay with ordinal 0 gives NameOut1. An
    // ordinal outside the kind's count gives an empty name instead of a column outside the row.
    if (ordinal < 0 || ordinal >= AlarmColumnCount(type))
        return QString();
    return QString::fromLatin1(prefix) + QString::number(ordinal + 1);
}

int AlarmColumnCount(int type)
{
    switch (type) {
    case kElemAlarmInput:
        return kAlarmInputs;
    case kElemExtAlarmInput:
    case kElemExtRelay:
        return kAlarmExtPoints;
    case kElemRelay:
        return kAlarmOutputs;
    default:
        return 0;
    }
}

MapPointRecord DoorPointRecord(const MapDoorRow& door)
{
    MapPointRecord p;
    p.type = kElemDoor;
    p.ctrlId = door.ctrlId;
    p.ordinal = door.ordinal;
    p.name = door.name;
    p.lockRelay = door.lockRelay;
    if (!door.readers.empty()) {
        p.reader1 = door.readers.front().first;
        p.reader1Name = door.readers.front().second;
    }
    // A door with one reader leaves reader2 at -1; without the size test back() would repeat the
    // first reader as the second.
    if (door.readers.size() > 1) {
        p.reader2 = door.readers.back().first;
        p.reader2Name = door.readers.back().second;
    }
    return p;
}

MapPointRecord AlarmPointRecord(int type, int ctrlId, int ordinal, const QString& ctrlName, const QString& pointName)
{
    MapPointRecord p;
    p.type = type;
    p.ctrlId = ctrlId;
    p.ordinal = ordinal;
    p.name = ctrlName + QStringLiteral("-") + pointName;
    return p;
}

MapPointRecord CameraPointRecord(int channel, const QString& channelName)
{
    MapPointRecord p;
    p.type = kElemCamera;
    // Matches the controller id 0 under which the point editor lists the recorder's channels.
    p.ctrlId = 0;
    p.ordinal = channel;
    p.name = channelName;
    return p;
}

std::unique_ptr<CMapElement2> MakeMapElement(const MapPointRecord& p, IMapOwner* owner, int initialState)
{
    switch (p.type) {
    case kElemDoor:
        return std::make_unique<CElemDoor>(owner, initialState, p.ctrlId, p.ordinal, 0, p.name, p.lockRelay, p.reader1,
                                           p.reader2, p.reader1Name, p.reader2Name);
    case kElemAlarmInput:
    case kElemExtAlarmInput:
        return std::make_unique<CElemAlarm>(owner, initialState, p.type, p.ctrlId, p.ordinal, 0, p.name);
    case kElemRelay:
    case kElemExtRelay:
        return std::make_unique<CElemRelay>(owner, initialState, p.type, p.ctrlId, p.ordinal, 0, p.name);
    case kElemCamera:
        return std::make_unique<CElemVideo>(owner, p.ordinal, p.name);
    // Readers, exit buttons, door alarms and locks end here too, so the caller must expect a null
    // pointer.
    default:
        return nullptr;
    }
}
