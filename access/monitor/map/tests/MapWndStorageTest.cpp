// The map window's storage operations on a fixture database and program folder, with the
// operator's answers scripted: load in both modes, the save question, save as, delete.
#include "access/monitor/map/MapPresenters.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/tests/VideoTestSupport.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "MapTestSupport.h"

#include <QFile>
#include <QImage>
#include <deque>
#include <optional>
#include <gtest/gtest.h>

using namespace access_test;
using namespace map_test;

namespace {

// Answers from a script. Typed names go through the name dialog's own check; a refused one is
// written down and the next one is typed, until none is left (Cancel).
struct ScriptedQuestions : IMapQuestions {
    // Taken from the front, one for each message box; once they run out, every box is answered
    // with IDOK.
    std::deque<int> answers;
    std::deque<QString> typedNames;
    std::optional<int> chosenMap;  // none: the choice is cancelled
    std::vector<unsigned> shown;  // text ids of the message boxes, refusals of names included
    // Filled by Message only. A refused name adds to shown but not here, so the two lists match
    // index by index only while no name was refused.
    std::vector<unsigned> types;  // their box types

    int Message(unsigned textId, const QString&, unsigned type) override
    {
        shown.push_back(textId);
        types.push_back(type);
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // On Cancel, that is when no typed name is left or accepted, it returns false and leaves name
    // as it was. The excluded id goes to the presenter, whose check lets that map keep its own
    // name.
    bool AskMapName(QString& name, int excludedMapId) override
    {
        const MapNamePresenter presenter(excludedMapId);
        while (!typedNames.empty()) {
            const QString typed = typedNames.front();
            typedNames.pop_front();
            const DlgMessage refusal = presenter.Accept(typed);
            if (refusal.IsNone()) {
                name = typed;
                return true;
            }
            shown.push_back(refusal.stringId);
        }
        return false;
    }
    // False means the choice was cancelled. True with -1 is a different case: the choice was
    // closed without a map, and the caller goes on with none.
    bool ChooseMap(int& mapId) override
    {
        if (!chosenMap)
            return false;
        mapId = *chosenMap;
        return true;
    }
    bool EditPoints(CMapWnd&) override { return false; }
};

// Runs a real map window against the fixture database, with the operator replaced by questions.
// Tests store maps through StoreFloor, open a window on them with Window, and then compare the
// window's state with the rows in the tables.
class MapWndStorageTest : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetVideoSystemSetting(kVideoDvr);
        // Four channels in all, the number StoreFloor saves with, so cameras 1 and 2 of the stored
        // map are within range.
        GlobalDvrLink().AnalogChannels = 4;
        GlobalDvrLink().IpChannels = 0;
        CControllerData hall = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN630, 4);
        ASSERT_EQ(server.CtrlAdd(hall), 0);
        hallId = hall.CtrlID;
        picture = ProgramFolder() + QStringLiteral("plan.png");
        // 300x200 differs from the 540x360 of a map without a picture, so a test can tell which of
        // the two sizes a window uses.
        QImage plan(300, 200, QImage::Format_RGB32);
        plan.fill(Qt::darkCyan);
        ASSERT_TRUE(plan.save(picture));
    }

    // A stored map: door 1 linked to camera 2, input 0, camera 1; with the picture.
    int StoreFloor(const QString& name = QStringLiteral("Floor 1"))
    {
        MapSaveInput in;
        in.name = name;
        in.picturePath = picture;
        in.channelCount = 4;
        in.points = {StoredPoint(kElemDoor, hallId, 1, {1000, 2000}, 2), StoredPoint(kElemAlarmInput, hallId, 0, {3000, 4000}),
                     StoredPoint(kElemCamera, 0, 1, {5000, 6000})};
        MapSaveOutcome out;
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns the id.
        EXPECT_EQ(MapStore().Save(in, out), 0);
        return out.mapId;
    }

    std::unique_ptr<CMapWnd> Window(CMapWnd::Mode mode)
    {
        // The window owns the timer, which ticks only when it is fired by hand, so nothing blinks
        // during a test. The questions stay with the fixture, which outlives the windows its tests
        // create.
        auto window = std::make_unique<CMapWnd>(mode, nullptr, std::make_unique<ManualBlinkTimer>());
        window->resize(600, 400);
        window->SetQuestions(&questions);
        return window;
    }

    VideoStateGuard video;
    CMemoryProfile profile;
    CAcServer server;
    ScriptedQuestions questions;
    int hallId = -1;
    QString picture;
};

} // namespace

TEST_F(MapWndStorageTest, LoadingBuildsTheElementsForEachMode)
{
    SetUiProfile(&profile);
    const int mapId = StoreFloor();

    auto monitor = Window(CMapWnd::Mode::Monitoring);
    ASSERT_TRUE(monitor->LoadMap(mapId));
    EXPECT_EQ(monitor->Name(), QStringLiteral("Floor 1"));
    EXPECT_FALSE(monitor->IsChanged());
    EXPECT_TRUE(monitor->HasPicture());
    ASSERT_EQ(monitor->ElementCount(), 3);
    CMapElement2* door = monitor->Element(0);
    EXPECT_EQ(door->Type(), kElemDoor);
    EXPECT_EQ(door->BaseState(), 0) << "monitored elements start offline";
    // The key is the camera channel and the value the door linked to it. The input and the camera
    // element add no entry, hence the size of 1.
    EXPECT_EQ(monitor->CameraDoors().at(2), door);
    EXPECT_EQ(monitor->CameraDoors().size(), 1u);
    EXPECT_EQ(ReadLastMapId(), mapId);

    FakeCameraList cameras;
    // Channels 0 to 2, so that camera 2, the one the door is linked to, is just inside the list.
    cameras.channels = 3;
    auto editor = Window(CMapWnd::Mode::Editing);
    // Set before the load, because the door's link is added to the list while the map is being
    // loaded.
    editor->SetCameraList(&cameras);
    ASSERT_TRUE(editor->LoadMap(mapId));
    EXPECT_EQ(editor->Element(0)->BaseState(), 1);
    ASSERT_EQ(cameras.links.size(), 1u) << "the door's link; cameras get none";
    EXPECT_EQ(cameras.links.begin()->second, 2);
    EXPECT_EQ(editor->Element(0)->LinkItem(), cameras.links.begin()->first);
    EXPECT_TRUE(editor->CameraDoors().empty());

    // Loading a map that is not there leaves an empty window without a message.
    EXPECT_FALSE(editor->LoadMap(mapId + 5));
    EXPECT_EQ(editor->ElementCount(), 0);
    EXPECT_TRUE(cameras.links.empty());
    EXPECT_TRUE(questions.shown.empty());
    SetUiProfile(nullptr);
}

// A new map and a loaded one keep the size mode and the labels of the window; zoom and offsets
// start again, and a new map has the base size of a map without a picture.
TEST_F(MapWndStorageTest, NewAndLoadedMapsKeepTheWindowsSizeMode)
{
    SetUiProfile(&profile);
    const int mapId = StoreFloor();
    auto window = Window(CMapWnd::Mode::Editing);
    window->show();
    ASSERT_TRUE(window->LoadMap(mapId));
    // Size mode, zoom and labels are all moved off their initial values, so that what is kept and
    // what starts again can be told apart.
    window->ToggleActualSize();
    window->ZoomIn();
    window->SetLabelsShown(false);
    ASSERT_TRUE(window->Viewport().ActualSize());

    window->NewMap(true);
    EXPECT_TRUE(window->Viewport().ActualSize()) << "New Map";
    EXPECT_EQ(window->Viewport().Zoom(), 1.0);
    EXPECT_EQ(window->Viewport().Offset(), QPoint());
    EXPECT_EQ(window->Viewport().BaseSize(), QSize(540, 360));
    EXPECT_FALSE(window->LabelsShown());
    EXPECT_TRUE(window->StatusText().contains(LangText(1, kMapTexts, 2))) << window->StatusText().toStdString();

    // Zoomed once more, so that the 1.0 expected after the load is a reset and not what NewMap
    // left behind.
    window->ZoomIn();
    ASSERT_TRUE(window->LoadMap(mapId));
    EXPECT_TRUE(window->Viewport().ActualSize()) << "Open";
    EXPECT_EQ(window->Viewport().Zoom(), 1.0);
    EXPECT_EQ(window->Viewport().BaseSize(), QSize(300, 200)) << "the picture's size";
    EXPECT_TRUE(window->StatusText().contains(LangText(1, kMapTexts, 2))) << window->StatusText().toStdString();

    // The path of a loaded picture goes with the map; one that could not be loaded stays where
    // the picture dialog starts.
    window->NewMap(true);
    EXPECT_TRUE(window->PicturePath().isEmpty());
    const QString broken = ProgramFolder() + QStringLiteral("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name says PNG but the content is plain text, so the file exists and yet cannot be read
    // as an image.
    file.write("no picture");
    file.close();
    EXPECT_FALSE(window->LoadBackground(broken));
    // Answers the save question with No, so that NewMap goes on.
    questions.answers = {IDNO};
    window->NewMap(true);
    EXPECT_EQ(window->PicturePath().toStdString(), broken.toStdString());
    SetUiProfile(nullptr);
}

TEST_F(MapWndStorageTest, TheSaveQuestionDecidesWhatHappensToChanges)
{
    struct Case {
        int answer;
        bool result;
        bool changedAfter;
        int mapsAfter;
    };
    // Cancel stops the caller and keeps the changes, No goes on and drops the changed flag without
    // storing, Yes goes on and stores one map.
    const Case cases[] = {{IDCANCEL, false, true, 0}, {IDNO, true, false, 0}, {IDYES, true, false, 1}};
    for (const Case& c : cases) {
        // Emptied at the start of a round and not at the end, so the count belongs to this case
        // alone and the map saved by the last case is still there after the loop.
        Exec(QStringLiteral("DELETE FROM Map"));
        auto window = Window(CMapWnd::Mode::Editing);
        window->AddPoint(AlarmPointRecord(kElemAlarmInput, hallId, 0, QStringLiteral("Hall"), QString()));
        window->SetChanged(true);
        questions.answers = {c.answer};
        // Only Yes gets as far as asking for a name. Both scripts are set anew in each round, so
        // an unused name does not carry over.
        questions.typedNames = {QStringLiteral("Lobby")};
        EXPECT_EQ(window->SaveModified(), c.result) << c.answer;
        EXPECT_EQ(window->IsChanged(), c.changedAfter) << c.answer;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Map")), c.mapsAfter) << c.answer;
    }
    // The saved map took the typed name and a new id.
    EXPECT_EQ(Text(QStringLiteral("SELECT MapName FROM Map")), QStringLiteral("Lobby"));
}

TEST_F(MapWndStorageTest, SaveAsRefusesAnotherMapsNameButTakesItsOwn)
{
    const int source = StoreFloor(QStringLiteral("Hall"));
    StoreFloor(QStringLiteral("Annex"));
    auto window = Window(CMapWnd::Mode::Editing);
    ASSERT_TRUE(window->LoadMap(source));
    const QString sourcePicture = window->PicturePath();

    // The other map's name is refused; the source map's own is taken, under a new id.
    questions.typedNames = {QStringLiteral("annex"), QStringLiteral("Hall")};
    ASSERT_TRUE(window->SaveMapAs());
    EXPECT_EQ(questions.shown, (std::vector<unsigned>{8}));
    EXPECT_NE(window->MapId(), source);
    EXPECT_EQ(window->Name(), QStringLiteral("Hall"));
    EXPECT_EQ(Text(QStringLiteral("SELECT MapName FROM Map WHERE MapID = ?"), {source}), QStringLiteral("Hall"));
    EXPECT_FALSE(window->IsChanged());
    // The door and the input; the camera of the map is a row of MapVideos and not counted here.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM MapElement WHERE MapID = ?"), {window->MapId()}), 2);
    EXPECT_TRUE(QFile::exists(sourcePicture)) << "the source map keeps its picture";
    EXPECT_NE(window->PicturePath(), sourcePicture);
    EXPECT_TRUE(QFile::exists(window->PicturePath()));

    // Cancelled: the old name comes back and nothing is stored.
    questions.typedNames.clear();
    EXPECT_FALSE(window->SaveMapAs());
    EXPECT_EQ(window->Name(), QStringLiteral("Hall"));
    // The two maps stored at the start and the copy made by the first SaveMapAs.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Map")), 3);
}

TEST_F(MapWndStorageTest, OpeningAMapGoesOnWithWhatTheChoiceGave)
{
    const int first = StoreFloor();
    const int second = StoreFloor(QStringLiteral("Floor 2"));
    struct Case {
        const char* what;
        std::optional<int> chosen;
        bool loaded;
        int mapAfter;
        std::vector<unsigned> shown;
    };
    // The map on screen is changed: going on asks to save it (No).
    const Case cases[] = {
        {"cancelled", std::nullopt, false, first, {}},
        {"closed without a map", -1, false, -1, {49}},
        {"another map", second, true, second, {49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = Window(CMapWnd::Mode::Editing);
        ASSERT_TRUE(window->LoadMap(first));
        window->SetChanged(true);
        questions.chosenMap = c.chosen;
        questions.answers = {IDNO};
        questions.shown.clear();
        // An id of -1 makes LoadMap ask which map to open.
        EXPECT_EQ(window->LoadMap(-1), c.loaded);
        EXPECT_EQ(questions.shown, c.shown);
        EXPECT_EQ(window->MapId(), c.mapAfter);
        EXPECT_EQ(window->ElementCount(), c.mapAfter == -1 ? 0 : 3);
    }
}

TEST_F(MapWndStorageTest, DeleteKeepsTheDrawingAsANewChangedMap)
{
    const int mapId = StoreFloor();
    auto window = Window(CMapWnd::Mode::Editing);
    ASSERT_TRUE(window->LoadMap(mapId));

    // Cancelling the first box must leave the stored map alone.
    questions.answers = {IDCANCEL};
    window->DeleteMap();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Map")), 1);

    questions.shown.clear();
    questions.types.clear();
    // The first answer confirms the deletion, the second closes the box that reports it.
    questions.answers = {IDOK, IDOK};
    window->DeleteMap();
    EXPECT_EQ(questions.shown, (std::vector<unsigned>{46, 47}));
    ASSERT_EQ(questions.types.size(), 2u);
    EXPECT_EQ(questions.types[1], MB_OK | MB_PLAIN) << "the map was deleted: a plain box";
    for (const char* table : {"Map", "MapElement", "MapVideos"})
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(window->MapId(), -1);
    EXPECT_TRUE(window->Name().isEmpty());
    // The drawing is now stored nowhere, so it has to count as changed for the window to offer
    // saving it.
    EXPECT_TRUE(window->IsChanged());
    EXPECT_EQ(window->ElementCount(), 3);
    EXPECT_TRUE(window->HasPicture());
    EXPECT_TRUE(window->PicturePath().endsWith(QStringLiteral("Maps/temp.png")));

    // Saved again, it is a new map with its own picture file.
    questions.typedNames = {QStringLiteral("Floor 1")};
    // The deleted map's name is free again, and the save asks for one because the window's own was
    // cleared.
    ASSERT_TRUE(window->SaveMap(-1));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM MapElement")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM MapVideos")), 1);
    EXPECT_TRUE(QFile::exists(window->PicturePath()));
    // Saving copies the picture from temp.png to a file of the new map, so the path must no longer
    // point at the temporary one.
    EXPECT_FALSE(window->PicturePath().endsWith(QStringLiteral("temp.png")));
}

TEST_F(MapWndStorageTest, AFailedLoadShowsTheErrorAndLeavesAnEmptyMap)
{
    const int mapId = StoreFloor();
    // Without this table the cameras cannot be read, so the load fails with an error. That is
    // unlike a map that does not exist, which gives no message.
    Exec(QStringLiteral("DROP TABLE MapVideos"));
    auto window = Window(CMapWnd::Mode::Editing);
    EXPECT_FALSE(window->LoadMap(mapId));
    EXPECT_EQ(questions.shown, (std::vector<unsigned>{52}));
    EXPECT_EQ(window->ElementCount(), 0);
    EXPECT_EQ(window->MapId(), -1);
}
