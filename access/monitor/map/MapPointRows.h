#pragma once

// The device points a floor map shows, as the database names them: a door with its readers and
// lock relay, an alarm input or relay with its name from the controller's Alarm row, a camera
// channel. One record per point, and one way to turn a record into a map element, for the map
// storage, the point editor and the door icon grid.

#include "access/monitor/map/MapElement.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class CDataBase;

// A door and its reader rows in reader order.
struct MapDoorRow {
    int ctrlId = -1;
    int ordinal = -1;
    int doorId = -1;
    QString name;
    int lockRelay = 0;
    std::vector<std::pair<int, QString>> readers;  // ordinal, name
};

// One door by controller and ordinal, its readers included (a door without readers has none).
// 1 found, 0 no such door, or the database error.
int ReadMapDoor(CDataBase& db, int ctrlId, int door, MapDoorRow& row);
// The doors of a controller that have at least one reader, in door order. 0 or the database error.
int ReadControllerDoors(CDataBase& db, int ctrlId, std::vector<MapDoorRow>& doors);

// The Alarm column that names a point of an alarm kind (type 2, 5, 7 or 8), numbered from 1 for
// ordinal 0; empty for other types.
QString AlarmNameColumn(int type, int ordinal);
// How many points of an alarm kind an Alarm row names.
int AlarmColumnCount(int type);

// A point as a map element is made from it.
struct MapPointRecord {
    int type = kElemDoor;
    int ctrlId = -1;
    int ordinal = -1;   // door, input or relay number from 0; the channel of a camera
    QString name;       // door name; controller name + "-" + point name; channel name
    int lockRelay = 0;  // doors
    int reader1 = -1;
    int reader2 = -1;
    QString reader1Name;
    QString reader2Name;
};

// A door record from its rows: the first reader row gives reader 1 and every further row
// overwrites reader 2, so a door with three readers shows its first and its last.
MapPointRecord DoorPointRecord(const MapDoorRow& door);
// An input or relay record named controller name + "-" + point name.
MapPointRecord AlarmPointRecord(int type, int ctrlId, int ordinal, const QString& ctrlName, const QString& pointName);
MapPointRecord CameraPointRecord(int channel, const QString& channelName);

// The element of a record for a map window (slot 0); nullptr for a type a map does not hold.
std::unique_ptr<CMapElement2> MakeMapElement(const MapPointRecord& point, IMapOwner* owner, int initialState);
