#pragma once

// Floor maps in the database and the Maps folder: a Map row (id, name, picture file name), one
// MapElement row per door, input or relay and one MapVideos row per camera, and the picture as
// Maps/<id in upper-case hex>.<ext>. Saving and deleting are one transaction each; loading reads
// the map tables on one connection and the names of the points on another. No widgets: the map
// window asks the operator and builds the elements.
//
// Positions are map positions 0..65535 on each axis, stored as x << 16 | y in a signed 32-bit
// column and read back unsigned.

#include "access/monitor/map/MapPointRows.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Where the pictures lie, under the program folder.
inline constexpr char kMapsFolder[] = "Maps/";
// The profile container and key of the last map opened (the monitor options keep their own
// keys beside it).
inline constexpr char kMapProfileContainer[] = "AcMonitorOption";
inline constexpr char kLastMapKey[] = "DebugMode";

// The stored form of a map position and back.
int32_t PackMapPosition(QPoint position);
QPoint UnpackMapPosition(int32_t stored);

// Whether a name from the database is a plain file name that may be joined to a folder.
bool IsBareFileName(const QString& name);

// The last map opened (-1: none) and its record.
int ReadLastMapId();
void WriteLastMapId(int mapId);

// A point of a map as stored: what it is, where it lies and its camera (-1 none). Cameras are
// points of type 9 whose ordinal is the channel.
struct MapStoredPoint {
    MapPointRecord point;
    QPoint position;
    int videoId = -1;
};

// The element of a stored point at its position, with its camera; nullptr for a type a map does
// not hold.
std::unique_ptr<CMapElement2> MakeStoredElement(const MapStoredPoint& stored, IMapOwner* owner, int initialState);

struct MapSaveInput {
    int mapId = -1;           // -1: a new map
    QString name;
    QString picturePath;      // the picture on screen; empty for none
    int channelCount = 0;     // the video adapter's; 0 keeps the stored cameras
    std::vector<MapStoredPoint> points;
};

struct MapSaveOutcome {
    int mapId = -1;
    QString picturePath;        // the stored picture file (unchanged when none was copied)
    bool pictureCopied = false;
    bool pictureCopyFailed = false;  // the rest was saved; Dir was left as it was
};

struct MapContent {
    int mapId = -1;
    QString name;
    QString picturePath;  // the file Dir names; empty when there is none or Dir is not a bare name
    std::vector<MapStoredPoint> points;  // in the stored order, cameras last
};

struct MapDeleteOutcome {
    QString name;
    QString picturePath;       // the deleted picture file; empty for none
    QString temporaryPicture;  // where the picture on screen was kept; empty when it was not
};

struct MapListEntry {
    int mapId = -1;
    QString name;
};

// The lowest and highest map id.
inline constexpr int kFirstMapId = 1;
inline constexpr int kLastMapIdValue = 0x7FFFFFFF;

class MapStore {
public:
    // folder: the program folder (ending in '/'); empty: ProgramFolder().
    explicit MapStore(QString folder = QString());

    QString MapsFolder() const;
    // Maps/ + a bare file name; empty for a name that is not bare.
    QString PictureFilePath(const QString& fileName) const;
    // The picture file name of a map: the id in upper-case hex and the extension of source.
    static QString PictureFileName(int mapId, const QString& sourcePath);

    // Saves in one transaction; a new map gets a free id. The picture is copied to its file
    // unless it is that file already. 0, or the error (nothing saved).
    int Save(const MapSaveInput& input, MapSaveOutcome& outcome);
    // 1 loaded, 0 no such map, or the error. Cameras load only while channelCount is above their
    // channel; channelName names them.
    int Load(int mapId, int channelCount, const std::function<QString(int)>& channelName, MapContent& content);
    // Removes the map's rows from all three tables in one transaction, then its picture file.
    // When the file is the picture on screen (onScreen), it is first copied to Maps/temp.<ext>.
    // 1 deleted, 0 no such map, or the error (nothing changed).
    int Delete(int mapId, const QString& onScreen, MapDeleteOutcome& outcome);
    // Every map by name. 0 or the error.
    int List(std::vector<MapListEntry>& maps);

private:
    int InsertPoints(class CDataBase& db, int mapId, const std::vector<MapStoredPoint>& points);
    int StorePicture(class CDataBase& db, int mapId, const QString& picturePath, MapSaveOutcome& outcome,
                     QString& copiedNew);

    QString m_folder;
};
