/*
 * Keeps floor maps as rows in the service database and their pictures as files in the Maps folder,
 * and turns stored rows back into points and elements. Each operation opens its own connection, so
 * a store holds nothing but its folder between calls. Save and Delete do their row work between
 * TransBegin and TransCommit; Save copies the picture before the commit and takes a newly made
 * copy back if a later step fails, while Delete removes the file only after the commit. Load reads
 * the map tables on one connection and resolves names on a second one through PointNames, which
 * relies on the rows coming grouped by controller.
 */
#include "access/monitor/map/MapStore.h"

#include "access/service/DataService.h"
#include "core/OperatorLog.h"
#include "core/ProgramFolder.h"
#include "core/SafeFileWrite.h"
#include "core/db/DataBase.h"
#include "ui/UiServices.h"
#include "ui/dialogs/DlgMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// Operator log texts.
constexpr unsigned kLogSection = 3;
constexpr unsigned kLogMapAdded = 62;
constexpr unsigned kLogMapSaved = 63;
constexpr unsigned kLogMapDeleted = 64;

// The extension of a path with its dot (from the last '.'); empty without one.
QString ExtensionOf(const QString& path)
{
    // Cutting the path down to its file name first keeps a dot in a folder name out of the result:
    // "maps.old/plan" gives an empty extension and "plan.v2.png" gives ".png".
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool SameFile(const QString& a, const QString& b)
{
    // Canonical paths see through links and relative parts, but Qt returns an empty one for a
    // missing file. Two missing files would then compare equal, so absolute paths decide unless
    // both exist.
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Copies source over target; false when the copy failed, which leaves target as it was.
bool CopyOver(const QString& source, const QString& target)
{
    // The folder may not exist before the first picture is stored; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(target).absolutePath());
    return CopyFileSafely(source, target);
}

// Ends a transaction that failed; the error stays the result.
int RollBack(CDataBase& db, int error)
{
    db.TransRollback();
    return error;
}

// Cameras are left out because they have their own table, MapVideos. Load skips a MapElement row
// of a type not listed here instead of failing.
bool IsStoredElementType(int type)
{
    return type == kElemDoor || type == kElemAlarmInput || type == kElemExtAlarmInput || type == kElemRelay
           || type == kElemExtRelay;
}

// The names the points of a map take from the controller tables, read once per controller.
class PointNames {
public:
    explicit PointNames(CDataBase& db) : m_db(db) {}

    int Controller(int ctrlId, QString& name)
    {
        // One controller is cached at a time. This pays off because Load sorts its rows by CtrlID;
        // in another order the same controller would be queried again and again.
        if (ctrlId != m_ctrlId) {
            m_ctrlId = ctrlId;
            m_ctrlName.clear();
            m_alarm.clear();
            // The alarm names belong to the previous controller; AlarmPoint reads the new ones
            // only if an input or relay asks for them.
            m_alarmRead = false;
            const int result = m_db.Query(QStringLiteral("SELECT CtrlName FROM Controller WHERE CtrlID = ?"), {ctrlId});
            if (result < 0)
                return result;
            if (m_db.HasData())
                m_ctrlName = m_db.GetField(0).toString();
        }
        name = m_ctrlName;
        return 0;
    }

    // Call Controller for the same ctrlId first. This method does not compare the id with the
    // cached one, so without that call it would answer with the names of the controller before.
    int AlarmPoint(int ctrlId, int type, int ordinal, QString& name)
    {
        if (!m_alarmRead) {
            // Set before the query, so a controller without an Alarm row is asked for once and its
            // points simply get empty names.
            m_alarmRead = true;
            const int result = m_db.Query(QStringLiteral("SELECT * FROM Alarm WHERE CtrlID = ?"), {ctrlId});
            if (result < 0)
                return result;
            if (m_db.HasData())
                for (int kind : {kElemAlarmInput, kElemExtAlarmInput, kElemRelay, kElemExtRelay})
                    for (int n = 0; n < AlarmColumnCount(kind); ++n) {
                        const QString column = AlarmNameColumn(kind, n);
                        // The names are copied out of the row because the same connection runs
                        // further queries between two calls, for doors and for the next
                        // controller.
                        m_alarm[column] = m_db.GetField(column).toString();
                    }
        }
        name = m_alarm.value(AlarmNameColumn(type, ordinal));
        return 0;
    }

private:
    CDataBase& m_db;
    int m_ctrlId = -1;
    bool m_alarmRead = false;
    QString m_ctrlName;
    QMap<QString, QString> m_alarm;
};

} // namespace

int32_t PackMapPosition(QPoint position)
{
    // Only the low 16 bits of each axis are kept, so neither can spill into the other. (300, 200)
    // becomes 300 * 65536 + 200 = 19661000. From x = 32768 on the signed result is negative:
    // (40000, 5) is stored as -1673527291.
    const uint32_t x = uint32_t(position.x()) & 0xFFFFu;
    const uint32_t y = uint32_t(position.y()) & 0xFFFFu;
    return int32_t(x << 16 | y);
}

QPoint UnpackMapPosition(int32_t stored)
{
    // The shift has to work on the unsigned value to bring in zeros: -1673527291 gives x = 40000,
    // where a signed shift would give -25536.
    const uint32_t value = uint32_t(stored);
    return QPoint(int(value >> 16), int(value & 0xFFFFu));
}

bool IsBareFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A separator or a drive colon could lead out of the folder the name is joined to; control
    // characters are refused as well.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

int ReadLastMapId()
{
    int mapId = -1;
    CUiProfile* profile = UiProfile();
    // Without a profile or its container the id stays -1, which callers read as no last map.
    if (profile && profile->FindContainer(QString::fromLatin1(kMapProfileContainer), 0) > 0)
        profile->GetProperty(QString::fromLatin1(kLastMapKey), mapId);
    return mapId;
}

void WriteLastMapId(int mapId)
{
    CUiProfile* profile = UiProfile();
    if (profile && profile->FindContainer(QString::fromLatin1(kMapProfileContainer), 1) > 0)
        profile->SetProperty(QString::fromLatin1(kLastMapKey), mapId);
}

std::unique_ptr<CMapElement2> MakeStoredElement(const MapStoredPoint& stored, IMapOwner* owner, int initialState)
{
    std::unique_ptr<CMapElement2> element = MakeMapElement(stored.point, owner, initialState);
    if (!element)
        return nullptr;
    element->SetMapPosition(stored.position);
    // A camera carries its channel as the ordinal of its record, so only the other types are given
    // a linked camera here.
    if (stored.point.type != kElemCamera)
        element->SetVideoId(stored.videoId);
    return element;
}

MapStore::MapStore(QString folder) : m_folder(folder.isEmpty() ? ProgramFolder() : std::move(folder))
{
    // Paths are built by plain concatenation, so the folder has to end in a slash.
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QString MapStore::MapsFolder() const
{
    return m_folder + QLatin1String(kMapsFolder);
}

QString MapStore::PictureFilePath(const QString& fileName) const
{
    return IsBareFileName(fileName) ? MapsFolder() + fileName : QString();
}

QString MapStore::PictureFileName(int mapId, const QString& sourcePath)
{
    // Map 26 with "plan.png" gets "1A.png". The name depends on nothing but the id and the
    // extension, so saving a map again with a picture of the same type replaces the same file.
    return QString::number(uint32_t(mapId), 16).toUpper() + ExtensionOf(sourcePath);
}

int MapStore::InsertPoints(CDataBase& db, int mapId, const std::vector<MapStoredPoint>& points)
{
    // Runs inside the transaction of Save, after the old rows were deleted. The first failing
    // insert ends the loop, and Save rolls back the ones before it. A point without a camera is
    // written with VideoID -1, which Load treats like NULL.
    for (const MapStoredPoint& p : points) {
        const int relPos = PackMapPosition(p.position);
        const int result =
            p.point.type == kElemCamera
                ? db.Excute(QStringLiteral("INSERT INTO MapVideos (MapID, Video, RelPos) VALUES (?, ?, ?)"),
                            {mapId, p.point.ordinal, relPos})
                : db.Excute(QStringLiteral("INSERT INTO MapElement (MapID, CtrlID, ReaderID, AlarmSource, Type, RelPos, "
                                           "VideoID) VALUES (?, ?, NULL, ?, ?, ?, ?)"),
                            {mapId, p.point.ctrlId, p.point.ordinal, p.point.type, relPos, p.videoId});
        if (result < 0)
            return result;
    }
    return 0;
}

int MapStore::StorePicture(CDataBase& db, int mapId, const QString& picturePath, MapSaveOutcome& outcome,
                           QString& copiedNew)
{
    // Dir becomes NULL, so the next Load finds no picture.
    if (picturePath.isEmpty())
        return db.Excute(QStringLiteral("UPDATE Map SET Dir = NULL WHERE MapID = ?"), {mapId});
    const QString fileName = PictureFileName(mapId, picturePath);
    const QString target = MapsFolder() + fileName;
    // A loaded map usually shows its stored file already; copying that onto itself is avoided and
    // only Dir is written.
    if (!SameFile(target, picturePath)) {
        // Asked before the copy, because afterwards the file exists either way. Only a file this
        // call created may be removed again when the save fails.
        const bool existed = QFile::exists(target);
        if (!CopyOver(picturePath, target)) {
            // A failed copy is reported through the outcome and not as an error: 0 lets Save
            // commit the name and the points, and outcome.picturePath stays the path of the
            // source.
            outcome.pictureCopyFailed = true;
            return 0;
        }
        outcome.pictureCopied = true;
        if (!existed)
            copiedNew = target;
    }
    outcome.picturePath = target;
    return db.Excute(QStringLiteral("UPDATE Map SET Dir = ? WHERE MapID = ?"), {fileName, mapId});
}

int MapStore::Save(const MapSaveInput& input, MapSaveOutcome& outcome)
{
    outcome = MapSaveOutcome();
    outcome.picturePath = input.picturePath;
    CDataBase db;
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    // From here on mapId may be a fresh id, so the difference between insert and update is
    // remembered first.
    const bool isNew = input.mapId == -1;
    int mapId = input.mapId;
    if (isNew) {
        result = CDataService::GetID(mapId, db, QStringLiteral("Map"), QStringLiteral("MapID"), kFirstMapId,
                                     kLastMapIdValue, 0);
        if (result < 0)
            return result;
    }
    if ((result = db.TransBegin()) < 0)
        return result;
    if (isNew) {
        result = db.Excute(QStringLiteral("INSERT INTO Map (MapID, MapName) VALUES (?, ?)"), {mapId, input.name});
        // Rows of a map deleted before its rows went with it must not reach the new one.
        if (result >= 0)
            result = db.Excute(QStringLiteral("DELETE FROM MapVideos WHERE MapID = ?"), {mapId});
    } else {
        result = db.Excute(QStringLiteral("UPDATE Map SET MapName = ? WHERE MapID = ?"), {input.name, mapId});
        // Without a video system the cameras cannot be shown, so their rows stay as they are.
        if (result >= 0 && input.channelCount > 0)
            result = db.Excute(QStringLiteral("DELETE FROM MapVideos WHERE MapID = ?"), {mapId});
    }
    if (result >= 0)
        result = db.Excute(QStringLiteral("DELETE FROM MapElement WHERE MapID = ?"), {mapId});
    // Used only for an existing map without video channels: its MapVideos rows were not deleted
    // above, so inserting its cameras again would double them.
    std::vector<MapStoredPoint> kept;
    const std::vector<MapStoredPoint>* points = &input.points;
    if (!isNew && input.channelCount <= 0) {
        // The cameras on screen are the stored ones (none were loaded); they are not written twice.
        for (const MapStoredPoint& p : input.points)
            if (p.point.type != kElemCamera)
                kept.push_back(p);
        points = &kept;
    }
    if (result >= 0)
        result = InsertPoints(db, mapId, *points);
    QString copiedNew;
    if (result >= 0)
        result = StorePicture(db, mapId, input.picturePath, outcome, copiedNew);
    // The commit comes after the copy, so Dir is never committed with a name whose copy failed.
    if (result >= 0)
        result = db.TransCommit();
    if (result < 0) {
        // A rollback cannot undo a file copy, so the new file is removed by hand. One that
        // replaced an older file stays, since the stored Dir may still name it.
        if (!copiedNew.isEmpty())
            QFile::remove(copiedNew);
        outcome.picturePath = input.picturePath;
        outcome.pictureCopied = false;
        return RollBack(db, result);
    }
    // Set only after the commit; after a failure the outcome keeps -1 as its map id.
    outcome.mapId = mapId;
    InsertLog(FormatLangText(0, kLogSection, isNew ? kLogMapAdded : kLogMapSaved, {input.name}));
    return 0;
}

int MapStore::Load(int mapId, int channelCount, const std::function<QString(int)>& channelName, MapContent& content)
{
    content = MapContent();
    // Two connections are needed because the names are queried while the rows of the map are still
    // being walked; a second query on the same connection would take the place of that result.
    CDataBase maps;
    CDataBase names;
    int result = OpenServiceDatabase(maps);
    if (result >= 0)
        result = OpenServiceDatabase(names);
    if (result < 0)
        return result;
    if ((result = maps.Query(QStringLiteral("SELECT MapName, Dir FROM Map WHERE MapID = ?"), {mapId})) < 0)
        return result;
    if (!maps.HasData())
        return 0;
    content.mapId = mapId;
    content.name = maps.GetField(0).toString();
    const QString dir = maps.IsNullField(1) ? QString() : maps.GetField(1).toString();
    content.picturePath = PictureFilePath(dir);

    result = maps.Query(QStringLiteral("SELECT CtrlID, AlarmSource, Type, RelPos, VideoID FROM MapElement "
                                       "WHERE MapID = ? ORDER BY CtrlID, Type, AlarmSource"),
                        {mapId});
    PointNames lookup(names);
    // One variable carries every step's result: an error from the query or from MoveNext ends the
    // loop and is returned after it. A skipped row still reaches MoveNext through the loop header.
    for (; result >= 0 && maps.HasData(); result = maps.MoveNext()) {
        const int ctrlId = maps.GetField(0).toInt();
        const int ordinal = maps.GetField(1).toInt();
        const int type = maps.GetField(2).toInt();
        if (!IsStoredElementType(type))
            continue;
        MapStoredPoint stored;
        // Read as 64 bits and then cut to 32, so a driver may hand over the column signed or
        // unsigned: -1673527291 and 2621440005 both give (40000, 5).
        stored.position = UnpackMapPosition(int32_t(maps.GetField(3).toLongLong()));
        stored.videoId = maps.IsNullField(4) ? -1 : maps.GetField(4).toInt();
        QString ctrlName;
        // Has to precede AlarmPoint, which depends on the controller chosen here.
        if ((result = lookup.Controller(ctrlId, ctrlName)) < 0)
            return result;
        if (type == kElemDoor) {
            MapDoorRow door;
            door.ctrlId = ctrlId;
            door.ordinal = ordinal;
            if ((result = ReadMapDoor(names, ctrlId, ordinal, door)) < 0)
                return result;
            stored.point = DoorPointRecord(door);
        } else {
            QString pointName;
            if ((result = lookup.AlarmPoint(ctrlId, type, ordinal, pointName)) < 0)
                return result;
            stored.point = AlarmPointRecord(type, ctrlId, ordinal, ctrlName, pointName);
        }
        content.points.push_back(std::move(stored));
    }
    if (result < 0)
        return result;

    if (channelCount > 0) {
        result = maps.Query(QStringLiteral("SELECT Video, RelPos FROM MapVideos WHERE MapID = ?"), {mapId});
        for (; result >= 0 && maps.HasData(); result = maps.MoveNext()) {
            const int channel = maps.GetField(0).toInt();
            // The video system may have fewer channels now than when the map was saved. With 4
            // channels a row for channel 4 is passed over.
            if (channel < 0 || channel >= channelCount)
                continue;
            MapStoredPoint stored;
            stored.point = CameraPointRecord(channel, channelName ? channelName(channel) : QString());
            stored.position = UnpackMapPosition(int32_t(maps.GetField(1).toLongLong()));
            stored.videoId = channel;
            content.points.push_back(std::move(stored));
        }
        if (result < 0)
            return result;
    }
    return 1;
}

int MapStore::Delete(int mapId, const QString& onScreen, MapDeleteOutcome& outcome)
{
    outcome = MapDeleteOutcome();
    CDataBase db;
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    // The name and Dir are read inside the transaction too, so they belong to the rows that are
    // deleted.
    if ((result = db.TransBegin()) < 0)
        return result;
    if ((result = db.Query(QStringLiteral("SELECT MapName, Dir FROM Map WHERE MapID = ?"), {mapId})) < 0)
        return RollBack(db, result);
    if (!db.HasData()) {
        db.TransRollback();
        return 0;
    }
    outcome.name = db.GetField(0).toString();
    const QString dir = db.IsNullField(1) ? QString() : db.GetField(1).toString();
    for (const char* table : {"MapElement", "MapVideos", "Map"}) {
        // SQL parameters can stand for values but not for table names, so the name is put into the
        // text; it comes from the fixed list above.
        result = db.Excute(QStringLiteral("DELETE FROM %1 WHERE MapID = ?").arg(QLatin1String(table)), {mapId});
        if (result < 0)
            return RollBack(db, result);
    }
    if ((result = db.TransCommit()) < 0)
        return RollBack(db, result);

    // The file is touched only after the commit, since a rollback could bring back the rows but
    // not the picture.
    const QString file = PictureFilePath(dir);
    if (!file.isEmpty() && QFile::exists(file)) {
        // The window may go on showing this picture after its map is gone, so it gets a copy to
        // refer to.
        if (!onScreen.isEmpty() && SameFile(file, onScreen)) {
            const QString temporary = MapsFolder() + QStringLiteral("temp") + ExtensionOf(file);
            if (CopyOver(file, temporary))
                outcome.temporaryPicture = temporary;
        }
        QFile::remove(file);
        outcome.picturePath = file;
    }
    InsertLog(FormatLangText(0, kLogSection, kLogMapDeleted, {outcome.name}));
    return 1;
}

int MapStore::List(std::vector<MapListEntry>& maps)
{
    maps.clear();
    CDataBase db;
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    result = db.Query(QStringLiteral("SELECT MapID, MapName FROM Map ORDER BY MapName"));
    // An error while stepping ends the loop and is returned; entries read before it stay in maps.
    for (; result >= 0 && db.HasData(); result = db.MoveNext())
        maps.push_back({db.GetField(0).toInt(), db.GetField(1).toString()});
    return result < 0 ? result : 0;
}
