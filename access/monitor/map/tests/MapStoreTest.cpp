// Floor maps on a fixture database and program folder: what a save writes, what a load gives
// back, the picture file, the cameras without a video system, a failed save, delete.
#include "access/monitor/map/MapStore.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/ProgramFolder.h"
#include "ui/UiServices.h"
#include "MapTestSupport.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace access_test;

namespace {

// Handed to Load as the source of camera names, so camera 1 must come back as "Cam 1"; the name
// itself is in none of the saved points.
QString ChannelName(int channel)
{
    return QStringLiteral("Cam %1").arg(channel);
}

// Each test starts with one stored controller and a small picture on disk. The points built here
// refer to that controller through hallId, so SetUp must have run before Point or Floor is used.
class MapStoreTest : public ServiceDatabase {
protected:
    void SetUp() override
    {
        // The base goes first: adding the controller and the Exec calls below need its database.
        ServiceDatabase::SetUp();
        // The maps go to this test's own program folder, not to one shared with other test runs.
        store = MapStore();
        CControllerData hall = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN630, 4);
        ASSERT_EQ(server.CtrlAdd(hall), 0);
        hallId = hall.CtrlID;
        // Door 0 gets a third reader row.
        Exec(QStringLiteral("INSERT INTO Reader (DoorID, Ordinal, ReaderName) SELECT DoorID, 2, 'Back' FROM Door "
                            "WHERE CtrlID = ? AND Ordinal = 0"),
             {hallId});
        // The columns count from 1 and the ordinals from 0, so NameIn2 names input 1 and
        // NameOutEx1 extended relay 0. Both are points of Floor(), and their names are expected
        // back as "Hall-Smoke" and "Hall-Siren".
        Exec(QStringLiteral("UPDATE Alarm SET NameIn2 = 'Smoke', NameOutEx1 = 'Siren' WHERE CtrlID = ?"), {hallId});
        picture = ProgramFolder() + QStringLiteral("plan.png");
        QImage plan(40, 30, QImage::Format_RGB32);
        plan.fill(Qt::darkCyan);
        ASSERT_TRUE(plan.save(picture));
    }

    // The video argument matters only for points that are not cameras: StoredPoint gives a camera
    // controller 0 and its own ordinal as channel.
    MapStoredPoint Point(int type, int ordinal, QPoint at, int video = -1) const
    {
        return map_test::StoredPoint(type, hallId, ordinal, at, video);
    }

    // A door linked to camera 1, an input, an extended relay and camera 1, with a picture.
    MapSaveInput Floor() const
    {
        MapSaveInput in;
        in.name = QStringLiteral("Floor 1");
        in.picturePath = picture;
        in.channelCount = 4;
        // The coordinates include 0 and 65535, the two ends of what an unsigned 16-bit half can
        // hold, so that packing is tested at its limits. Three of the points become MapElement
        // rows and the camera a MapVideos row.
        in.points = {Point(kElemDoor, 0, {65535, 120}, 1), Point(kElemAlarmInput, 1, {300, 65535}),
                     Point(kElemExtRelay, 0, {0, 0}), Point(kElemCamera, 1, {4000, 5000})};
        return in;
    }

    // The table name is put into the text because SQL cannot bind an identifier; the id is bound
    // as a value.
    int Count(const char* table, int mapId)
    {
        return int(Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MapID = ?").arg(QLatin1String(table)), {mapId}));
    }

    CAcServer server;
    MapStore store;
    int hallId = -1;
    QString picture;
};

} // namespace

TEST_F(MapStoreTest, SaveThenLoadGivesTheSameMap)
{
    MapSaveOutcome saved;
    ASSERT_EQ(store.Save(Floor(), saved), 0);
    ASSERT_GT(saved.mapId, 0);
    // The stored picture is named after the map id in upper-case hex with the extension of the
    // source, so map 26 would get 1A.png.
    const QString file = QString::number(saved.mapId, 16).toUpper() + QStringLiteral(".png");
    EXPECT_EQ(Text(QStringLiteral("SELECT Dir FROM Map WHERE MapID = ?"), {saved.mapId}), file);
    EXPECT_TRUE(QFile::exists(store.MapsFolder() + file));
    EXPECT_TRUE(saved.pictureCopied);
    EXPECT_EQ(saved.picturePath, store.MapsFolder() + file);
    EXPECT_EQ(Count("MapElement", saved.mapId), 3);
    EXPECT_EQ(Count("MapVideos", saved.mapId), 1);
    // x 65535 sets the sign bit of the stored value.
    EXPECT_LT(Int(QStringLiteral("SELECT RelPos FROM MapElement WHERE MapID = ? AND Type = 1"), {saved.mapId}), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ReaderID FROM MapElement WHERE MapID = ? AND Type = 1"), {saved.mapId}), -999)
        << "ReaderID stays null";

    MapContent map;
    ASSERT_EQ(store.Load(saved.mapId, 4, ChannelName, map), 1);
    EXPECT_EQ(map.name, QStringLiteral("Floor 1"));
    EXPECT_EQ(map.picturePath, store.MapsFolder() + file);
    ASSERT_EQ(map.points.size(), 4u);
    struct Expected {
        int type, ordinal;
        QPoint at;
        int video;
        QString name;
    };
    // The order matters, as the loop compares by index: elements come back in the order they were
    // saved, with the camera after them.
    const Expected expected[] = {
        {kElemDoor, 0, {65535, 120}, 1, QStringLiteral("1")},
        {kElemAlarmInput, 1, {300, 65535}, -1, QStringLiteral("Hall-Smoke")},
        {kElemExtRelay, 0, {0, 0}, -1, QStringLiteral("Hall-Siren")},
        {kElemCamera, 1, {4000, 5000}, 1, QStringLiteral("Cam 1")},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const MapStoredPoint& p = map.points[i];
        EXPECT_EQ(p.point.type, e.type) << i;
        EXPECT_EQ(p.point.ordinal, e.ordinal) << i;
        EXPECT_EQ(p.position, e.at) << i;
        EXPECT_EQ(p.videoId, e.video) << i;
        // A door's name is left out of the comparison; its reader fields are checked after the
        // loop instead.
        if (e.type != kElemDoor) {
            EXPECT_EQ(p.point.name, e.name) << i;
        }
    }
    // Three reader rows: the first and the last come back.
    const MapPointRecord& door = map.points[0].point;
    EXPECT_EQ(door.reader1, 0);
    EXPECT_EQ(door.reader2, 2);
    EXPECT_EQ(door.reader2Name, QStringLiteral("Back"));

    // Saved again from its stored picture: nothing is copied, the rows are replaced.
    MapSaveInput again = Floor();
    // With an id set, Save updates that map instead of creating one. Rows added to the old ones
    // instead of replacing them would give 6 elements and 2 cameras.
    again.mapId = saved.mapId;
    again.picturePath = saved.picturePath;
    MapSaveOutcome second;
    ASSERT_EQ(store.Save(again, second), 0);
    EXPECT_FALSE(second.pictureCopied);
    EXPECT_EQ(second.mapId, saved.mapId);
    EXPECT_EQ(Count("MapElement", saved.mapId), 3);
    EXPECT_EQ(Count("MapVideos", saved.mapId), 1);
}

TEST_F(MapStoreTest, CamerasFollowTheChannelCount)
{
    MapSaveInput in = Floor();
    // Channel 3 is the last one that a count of 4 allows, so it is stored beside camera 1.
    in.points.push_back(Point(kElemCamera, 3, {10, 10}));
    MapSaveOutcome saved;
    ASSERT_EQ(store.Save(in, saved), 0);
    EXPECT_EQ(Count("MapVideos", saved.mapId), 2);

    // No video system: no cameras load, and a save keeps their rows.
    MapContent map;
    ASSERT_EQ(store.Load(saved.mapId, 0, ChannelName, map), 1);
    EXPECT_EQ(map.points.size(), 3u);
    MapSaveInput blind = in;
    blind.mapId = saved.mapId;
    blind.channelCount = 0;
    // Cuts off both cameras, which stand last in the list, as a window without video would hand
    // the map back. The channel count of 0 tells Save that their absence is not a deletion.
    blind.points.resize(3);
    ASSERT_EQ(store.Save(blind, saved), 0);
    EXPECT_EQ(Count("MapVideos", saved.mapId), 2);

    // Two channels: camera 3 is skipped, and the next save drops it.
    ASSERT_EQ(store.Load(saved.mapId, 2, ChannelName, map), 1);
    ASSERT_EQ(map.points.size(), 4u);
    EXPECT_EQ(map.points.back().point.ordinal, 1);
    // No picture path is set here, which is why the stored Dir ends up empty below.
    MapSaveInput two;
    two.mapId = saved.mapId;
    two.name = map.name;
    two.channelCount = 2;
    two.points = map.points;
    ASSERT_EQ(store.Save(two, saved), 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT Video FROM MapVideos WHERE MapID = ?"), {saved.mapId}),
              std::vector<qint64>{1});
    EXPECT_EQ(Text(QStringLiteral("SELECT Dir FROM Map WHERE MapID = ?"), {saved.mapId}), QString())
        << "a map saved without a picture has none";
}

TEST_F(MapStoreTest, AFailedSaveLeavesNothing)
{
    MapSaveOutcome first;
    ASSERT_EQ(store.Save(Floor(), first), 0);
    // Makes every insert of a camera row fail, so a save that has cameras breaks off part-way and
    // has to take back whatever it had already written.
    Exec(QStringLiteral("CREATE TRIGGER RefuseCameras BEFORE INSERT ON MapVideos BEGIN SELECT RAISE(ABORT, 'no'); END"));

    // A new map: no row, no points, no picture file.
    MapSaveOutcome failed;
    EXPECT_LT(store.Save(Floor(), failed), 0);
    // What is counted here is the first save alone: one map and its three elements.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Map")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM MapElement")), 3);
    // The file the refused map would have had if it had taken the next id.
    const QString second = store.MapsFolder() + QString::number(first.mapId + 1, 16).toUpper() + QStringLiteral(".png");
    EXPECT_FALSE(QFile::exists(second));

    // The stored map: its rows as they were.
    MapSaveInput renamed = Floor();
    renamed.mapId = first.mapId;
    renamed.name = QStringLiteral("Renamed");
    // One point fewer and a new name, so a half-applied update would show as 2 elements or as
    // "Renamed".
    renamed.points.erase(renamed.points.begin());
    EXPECT_LT(store.Save(renamed, failed), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT MapName FROM Map WHERE MapID = ?"), {first.mapId}), QStringLiteral("Floor 1"));
    EXPECT_EQ(Count("MapElement", first.mapId), 3);
    EXPECT_EQ(Count("MapVideos", first.mapId), 1);
}

TEST_F(MapStoreTest, DeleteRemovesRowsAndPictureAndAReusedIdStartsEmpty)
{
    MapSaveOutcome saved;
    ASSERT_EQ(store.Save(Floor(), saved), 0);
    MapDeleteOutcome deleted;
    // Delete returns 1 when it removed a map and 0 when there was none with that id, as the second
    // call below shows. Passing the path of the shown picture is what makes it keep a copy.
    ASSERT_EQ(store.Delete(saved.mapId, saved.picturePath, deleted), 1);
    EXPECT_EQ(deleted.name, QStringLiteral("Floor 1"));
    for (const char* table : {"Map", "MapElement", "MapVideos"})
        EXPECT_EQ(Count(table, saved.mapId), 0) << table;
    EXPECT_FALSE(QFile::exists(saved.picturePath));
    // The picture on screen was kept aside.
    EXPECT_EQ(deleted.temporaryPicture, store.MapsFolder() + QStringLiteral("temp.png"));
    EXPECT_TRUE(QFile::exists(deleted.temporaryPicture));
    EXPECT_EQ(store.Delete(saved.mapId, QString(), deleted), 0);

    // Rows left behind by an older delete do not reach a new map with the same id.
    {
        CDataBase old = Fresh();
        // SQLite would otherwise be able to refuse a camera row whose map no longer exists. The
        // setting holds for this connection only, hence the separate one in its own block.
        ASSERT_EQ(old.Excute(QStringLiteral("PRAGMA foreign_keys = OFF")), 0);
        ASSERT_EQ(old.Excute(QStringLiteral("INSERT INTO MapVideos (MapID, Video, RelPos) VALUES (?, 2, 0)"), {saved.mapId}),
                  0);
    }
    MapSaveInput empty;
    empty.name = QStringLiteral("Empty");
    MapSaveOutcome reused;
    ASSERT_EQ(store.Save(empty, reused), 0);
    // The check below proves something only if the new map really got the old id, so the test
    // stops here if it did not.
    ASSERT_EQ(reused.mapId, saved.mapId);
    MapContent map;
    ASSERT_EQ(store.Load(reused.mapId, 4, ChannelName, map), 1);
    EXPECT_TRUE(map.points.empty());
}

TEST_F(MapStoreTest, PictureNamesAndPlacesAreBareFiles)
{
    struct NameCase {
        int mapId;
        const char* source;
        const char* file;
    };
    // 26 is 1A in hex, and 0x7FFFFFFF is the largest id an int can hold. The extension keeps its
    // case, a dot in a folder name is not taken for one, and a source without an extension gives a
    // name without a dot.
    const NameCase names[] = {{26, "/x/plan.jpg", "1A.jpg"}, {0x7FFFFFFF, "a.b/plan.Png", "7FFFFFFF.Png"},
                              {1, "/x/plan", "1"}};
    for (const NameCase& c : names)
        EXPECT_EQ(MapStore::PictureFileName(c.mapId, QString::fromLatin1(c.source)), QString::fromLatin1(c.file))
            << c.source;

    struct DirCase {
        const char* dir;
        bool bare;
    };
    // Anything that could lead out of the maps folder is refused: a separator of either kind, a
    // drive, the parent folder; so is an empty name.
    const DirCase dirs[] = {{"1A.jpg", true}, {"../1A.jpg", false}, {"a/1A.jpg", false}, {"..", false},
                            {"C:\\x.jpg", false}, {"", false}};
    for (const DirCase& c : dirs)
        EXPECT_EQ(IsBareFileName(QString::fromLatin1(c.dir)), c.bare) << c.dir;

    // A Dir that is not a bare name loads as no picture.
    MapSaveInput in;
    in.name = QStringLiteral("Plain");
    MapSaveOutcome saved;
    ASSERT_EQ(store.Save(in, saved), 0);
    // Writes the bad value past Save. The map must still load, with result 1, and only its picture
    // is dropped.
    Exec(QStringLiteral("UPDATE Map SET Dir = '../../profile.xml' WHERE MapID = ?"), {saved.mapId});
    MapContent map;
    ASSERT_EQ(store.Load(saved.mapId, 0, ChannelName, map), 1);
    EXPECT_TRUE(map.picturePath.isEmpty());
    EXPECT_EQ(store.Load(saved.mapId + 1, 0, ChannelName, map), 0);
}

TEST(MapPositionTest, PacksSignedAndUnpacksUnsigned)
{
    struct Case {
        QPoint at;
        int32_t stored;
    };
    // x goes into the high 16 bits and y into the low ones, so (1, 2) gives 0x10002. From x 32768
    // on the stored number is negative, and unpacking must still give 32768 and not -32768.
    const Case cases[] = {{{0, 0}, 0}, {{1, 2}, 0x10002}, {{65535, 0}, int32_t(0xFFFF0000u)},
                          {{65535, 65535}, -1}, {{32768, 7}, int32_t(0x80000007u)}};
    for (const Case& c : cases) {
        EXPECT_EQ(PackMapPosition(c.at), c.stored) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(UnpackMapPosition(c.stored), c.at) << c.stored;
    }
}

TEST_F(MapStoreTest, TheLastMapHasItsOwnKey)
{
    CMemoryProfile profile;
    SetUiProfile(&profile);
    // Nothing is stored yet, and -1 is the answer for no last map.
    EXPECT_EQ(ReadLastMapId(), -1);
    WriteLastMapId(26);
    EXPECT_EQ(ReadLastMapId(), 26);
    const auto option = profile.Container(QStringLiteral("AcMonitorOption"));
    // The id is kept as decimal text under this key, and it must be the only entry that the write
    // leaves in the container.
    EXPECT_EQ(option.value(QStringLiteral("DebugMode")), QStringLiteral("26"));
    EXPECT_EQ(option.size(), 1);
    // The profile is local to this test, so the global pointer must be cleared before it goes out
    // of scope.
    SetUiProfile(nullptr);
}
