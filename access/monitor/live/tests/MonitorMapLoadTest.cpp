// Floor maps stored through MapStore in the three monitors: the operator picks one, the monitor
// watches its points, and the next opening of the site reopens it; a map deleted since then opens
// nothing and says nothing.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/live/VideoMonitorPane.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/VideoWindows.h"
#include "core/User.h"
#include "ui/FrameworkMessages.h"
#include "MonitorSiteFixture.h"

#include <QTreeWidgetItem>

namespace {

// Stores one floor map per test and drives the three monitor sites against it. The map reaches a
// pane in two ways: a scripted pick through the questions object, or the last map id, which is
// read while a site opens and so has to be written before that. Controllers are simulated and the
// engine works asynchronously, so effects of starting, events and stopping are waited for and not
// read at once. The last map id and the user's rights outlive a single site, so tests set them for
// themselves.
constexpr int kLoadMapSite = 31;
constexpr int kLoadCctvSite = 32;
constexpr int kLoadListSite = 33;
constexpr uint16_t kLoadRecorderPort = 18733;
// Camera number used as the video id of Hall's door and of the camera point. Cameras 3 and 5,
// reached below as +1 and +3, belong to no door of the map.
constexpr int kLoadCamera = 2;

// Picks a map (-1: cancels) and records the text ids of the message boxes.
struct PickingQuestions : IMapQuestions {
    int chosenMap = -1;
    std::vector<unsigned> shown;
    int Message(unsigned textId, const QString&, unsigned) override
    {
        shown.push_back(textId);
        return IDOK;
    }
    bool AskMapName(QString&, int) override { return false; }
    bool ChooseMap(int& mapId) override
    {
        // On a cancel mapId is left untouched and false is the whole answer.
        if (chosenMap == -1)
            return false;
        mapId = chosenMap;
        return true;
    }
    bool EditPoints(CMapWnd&) override { return false; }
};

// A video of -1 means the point has no camera, as for the alarm input stored below.
MapStoredPoint Stored(int type, int ctrlId, int ordinal, QPoint at, int video = -1)
{
    MapStoredPoint p;
    p.point.type = type;
    p.point.ctrlId = ctrlId;
    p.point.ordinal = ordinal;
    p.position = at;
    p.videoId = video;
    return p;
}

class MonitorMapLoadTest : public monitor_test::MonitorSiteFixture {
protected:
    MonitorMapLoadTest() : MonitorSiteFixture(kLoadRecorderPort) {}
    void SetUp() override
    {
        MonitorSiteFixture::SetUp();
        hallId = AddController("Hall", "QN-610", monitor_test::kTypeQN610, 2, hallEndpoint);
        // Wing has no point on the map. It makes the difference between the monitors visible: the
        // map monitor is expected to watch one controller, the list monitor two.
        int wingEndpoint = -1;
        AddController("Wing", "VN-610", monitor_test::kTypeVN610, 2, wingEndpoint);
        // Hall's front door with camera 2 at its side, and Hall's first input.
        MapSaveInput in;
        in.name = QStringLiteral("Ground floor");
        in.channelCount = 16;
        // A camera point belongs to no controller: its ctrlId is 0 and its ordinal is the camera
        // number. The door is tied to the same camera only through its video id.
        in.points = {Stored(kElemDoor, hallId, 0, {1000, 2000}, kLoadCamera), Stored(kElemAlarmInput, hallId, 0, {3000, 4000}),
                     Stored(kElemCamera, 0, kLoadCamera, {1500, 2000}, kLoadCamera)};
        MapSaveOutcome out;
        // A failed save ends the set-up here, since a mapId left at -1 would make the picker
        // cancel instead of pick.
        ASSERT_EQ(MapStore().Save(in, out), 0);
        mapId = out.mapId;
    }
    // Replaces the site as closing and opening it would. Panes and map elements fetched before
    // this call belong to the old site and must be fetched again; questions set on the old pane
    // are gone too.
    void Reopen(int siteId)
    {
        if (site)
            site->DestroySite();
        site.reset();
        Open(siteId);
    }
    IAcSitePane* MapPane() const { return site->SitePane(site->Spec().mapPane); }
    // The map the site's monitor holds (-1 none) and its door of the camera.
    int LoadedMap(const CMapElement2** cameraDoor = nullptr) const
    {
        const CMapElement2* door = nullptr;
        int id = -1;
        IAcSitePane* pane = MapPane();
        if (auto* map = dynamic_cast<CAcDockMonitorPane*>(pane)) {
            id = map->Map().MapId();
            door = map->Map().CameraDoors()[kLoadCamera];
        } else if (auto* video = dynamic_cast<CAcDockVideo*>(pane)) {
            id = video->FloorMap().Id();
            door = video->FloorMap().CameraDoor(kLoadCamera);
        } else if (auto* list = dynamic_cast<CAcDockListMonitorPane*>(pane)) {
            id = list->FloorMap().Id();
            door = list->FloorMap().CameraDoor(kLoadCamera);
        }
        // Written even when no map is loaded, so the caller never keeps a stale door.
        if (cameraDoor)
            *cameraDoor = door;
        return id;
    }
    // The pane is handed the address of the caller's object, which has to stay alive for as long
    // as the pane may ask.
    void Answer(PickingQuestions& questions) const
    {
        IAcSitePane* pane = MapPane();
        if (auto* map = dynamic_cast<CAcDockMonitorPane*>(pane))
            map->Map().SetQuestions(&questions);
        else if (auto* video = dynamic_cast<CAcDockVideo*>(pane))
            video->SetMapQuestions(&questions);
        else if (auto* list = dynamic_cast<CAcDockListMonitorPane*>(pane))
            list->SetMapQuestions(&questions);
    }

    int hallEndpoint = -1;
    int hallId = -1;
    int mapId = -1;
};

} // namespace

TEST_F(MonitorMapLoadTest, EachMonitorOpensThePickedMapAgainAndADeletedOneOpensNothing)
{
    for (const int siteId : {kLoadMapSite, kLoadCctvSite, kLoadListSite}) {
        SCOPED_TRACE(siteId);
        // The previous pass leaves the picked map as the last one. Without this reset the next
        // site would open it by itself and the check for -1 would fail.
        WriteLastMapId(-1);
        Reopen(siteId);
        ASSERT_EQ(LoadedMap(), -1);

        // Cancelled: nothing changes.
        PickingQuestions questions;
        Answer(questions);
        // With -1 the pane asks which map to load; chosenMap is still -1, so ChooseMap refuses.
        MapPane()->LoadMap(-1);
        EXPECT_EQ(LoadedMap(), -1);

        questions.chosenMap = mapId;
        MapPane()->LoadMap(-1);
        const CMapElement2* door = nullptr;
        EXPECT_EQ(LoadedMap(&door), mapId);
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->CtrlId(), hallId);
        EXPECT_EQ(door->Ordinal(), 0);
        // This stored id is all that the reopening below has to go by, as the new pane gets no
        // questions.
        EXPECT_EQ(ReadLastMapId(), mapId);

        Reopen(siteId);
        EXPECT_EQ(LoadedMap(), mapId) << "reopened with the site";
        if (auto* video = dynamic_cast<CAcDockVideo*>(MapPane())) {
            // The pair is controller id and door ordinal. Camera 3 has no door on the map, so its
            // pane holds -1 for both.
            EXPECT_EQ(video->Wall().Pane(kLoadCamera)->PaneInfo(), std::make_pair(hallId, 0)) << "its wall pane is the door's";
            EXPECT_EQ(video->Wall().Pane(kLoadCamera + 1)->PaneInfo(), std::make_pair(-1, -1));
        }
    }

    MapDeleteOutcome deleted;
    // Success is 1 here but 0 for Save, so the two results can't be checked alike.
    ASSERT_EQ(MapStore().Delete(mapId, QString(), deleted), 1);
    for (const int siteId : {kLoadMapSite, kLoadCctvSite, kLoadListSite}) {
        SCOPED_TRACE(siteId);
        // Written on each pass so that every site starts from the deleted id, whatever the site
        // before it did to the stored value.
        WriteLastMapId(mapId);
        Reopen(siteId);
        EXPECT_EQ(LoadedMap(), -1);
        // Picking it now changes nothing and shows nothing either.
        PickingQuestions questions;
        questions.chosenMap = mapId;
        Answer(questions);
        MapPane()->LoadMap(-1);
        EXPECT_EQ(LoadedMap(), -1);
        EXPECT_TRUE(questions.shown.empty());
    }
}

TEST_F(MonitorMapLoadTest, TheMapMonitorWatchesThePickedMapsPoints)
{
    Open(kLoadMapSite);
    auto* pane = dynamic_cast<CAcDockMonitorPane*>(site->Pane(1));
    auto* events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
    ASSERT_TRUE(pane && events);
    PickingQuestions questions;
    questions.chosenMap = mapId;
    pane->Map().SetQuestions(&questions);
    // Goes through the pane's command and not LoadMap, so the same command can be checked for
    // being disabled once monitoring runs.
    pane->OnCmdMsg(CAcMonitorPaneBase::kCmdOpenMap);
    ASSERT_EQ(pane->Map().MapId(), mapId);
    ASSERT_EQ(pane->Map().ElementCount(), 3);

    // Only Hall owns points of the map.
    ASSERT_TRUE(pane->StartMonitoring());
    // Starting returns before the controllers are watched; Monitored() is read only after the one
    // expected controller is there.
    ASSERT_TRUE(monitor_test::WaitFor([this, pane] { return Watching(pane->Engine(), 1); }));
    EXPECT_EQ(pane->Engine().Monitored().front().CtrlID, hallId);
    CCmdUI open(CAcMonitorPaneBase::kCmdOpenMap);
    pane->OnUpdateCmdMsg(open);
    EXPECT_FALSE(open.Enabled()) << "no other map while monitoring";

    // The map's door blinks with its alarm; its reader takes the card.
    CMapElement2* door = pane->Map().CameraDoors()[kLoadCamera];
    // None of the three stored points is a reader, so this element comes from the engine's own
    // lookup by controller, ordinal and type.
    CMapElement2* reader = pane->Engine().StateElements().Element(hallId, 0, kElemReader);
    ASSERT_TRUE(door && reader);
    auto* view = dynamic_cast<CAcDockMapVideo*>(site->Pane(5));
    ASSERT_NE(view, nullptr);
    // The view has to show the door's camera before the alarm; otherwise the channel of -1 checked
    // below would prove nothing about the pop-up taking it over.
    view->ShowChannel(kLoadCamera);
    sim.AlarmAt(hallEndpoint, 1, 1, 1);
    ASSERT_TRUE(monitor_test::WaitFor([door] { return door->BaseState() == 5; })) << "the door alarm blinks";
    EXPECT_GT(door->BlinkCounter(), 0);
    EXPECT_GE(pane->Engine().Popups().PopupOf(kLoadCamera), 0) << "the door's camera pops up";
    EXPECT_EQ(view->Channel(), -1) << "and leaves the camera view";
    sim.PresentCardAt(hallEndpoint, 1, 1, 5150, 2);
    ASSERT_TRUE(monitor_test::WaitFor([events] { return events->Model().Count() == 1; }));
    // State 2 is the flash for a granted card, 3 would be a refused one. It is read straight after
    // the row appears because a flash falls back to the resting state.
    EXPECT_EQ(reader->BaseState(), 2);
    // The card event comes from a door; the camera number in its row is the one the map ties to
    // that door.
    EXPECT_EQ(events->Model().Text(0, EventColumn::kCamera), QString::number(kLoadCamera));

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([pane] { return !pane->Engine().Running(); }));
}

TEST_F(MonitorMapLoadTest, TheListMonitorPopsUpTheCameraOfAMapDoor)
{
    // Has to come before Open, which is when the site reads it.
    WriteLastMapId(mapId);
    Open(kLoadListSite);
    auto* pane = dynamic_cast<CAcDockListMonitorPane*>(site->Pane(5));
    auto* events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
    ASSERT_TRUE(pane && events);
    ASSERT_TRUE(monitor_test::WaitFor([pane] { return !pane->Slot().busy(); }));
    ASSERT_EQ(pane->FloorMap().Id(), mapId);

    ASSERT_TRUE(pane->StartMonitoring());
    // Both Hall and Wing are watched here, although the map shows only Hall: this monitor uses the
    // map for cameras, not to choose its controllers.
    ASSERT_TRUE(monitor_test::WaitFor([this, pane] { return Watching(pane->Engine(), 2); }));
    sim.PresentCardAt(hallEndpoint, 1, 1, 5151, 2);
    ASSERT_TRUE(monitor_test::WaitFor([events] { return events->Model().Count() == 1; }));
    EXPECT_GE(pane->Engine().Popups().PopupOf(kLoadCamera), 0);

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([pane] { return !pane->Engine().Running(); }));
}

TEST_F(MonitorMapLoadTest, MapMenusAimAtTheElementAndPlayBackItsCamera)
{
    const QString rights = g_user.m_strRight;
    // Granted before any menu is built, since the menus checked below start with door commands.
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    WriteLastMapId(mapId);
    Open(kLoadMapSite);
    auto* pane = dynamic_cast<CAcDockMonitorPane*>(site->Pane(1));
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->Map().MapId(), mapId);
    const auto ofType = [pane](int type) -> const CMapElement2* {
        for (int i = 0; i < pane->Map().ElementCount(); ++i)
            if (pane->Map().Element(i)->Type() == type)
                return pane->Map().Element(i);
        return nullptr;
    };
    struct Case {
        const CMapElement2* element;
        // The first and last command ids are enough to tell the menus apart without fixing
        // everything between them.
        unsigned first, last;
        int camera;
        bool door;
    };
    // A door gets commands for itself plus playback, a camera gets its view plus playback. An
    // alarm input without a camera is treated like an empty spot of the map: only commands for all
    // doors, no playback camera (-1) and no target.
    const Case cases[] = {
        {ofType(kElemDoor), DoorCommands::kKeepOpen, camera_view::kPlaybackByTime, kLoadCamera, true},
        {ofType(kElemCamera), CAcDockMonitorPane::kCmdShowCamera, camera_view::kPlaybackByTime, kLoadCamera, false},
        {ofType(kElemAlarmInput), DoorCommands::kKeepAllOpen, DoorCommands::kOpenAll, -1, false},
        {nullptr, DoorCommands::kKeepAllOpen, DoorCommands::kOpenAll, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element ? c.element->Type() : -1);
        // Building a menu also aims the pane: it sets the playback camera and the door that later
        // commands act on. Both are therefore read after each call.
        const CMenuModel menu = pane->PrepareMenu(c.element);
        ASSERT_GT(menu.Count(), 0);
        EXPECT_EQ(menu.Item(0).id, c.first);
        EXPECT_EQ(menu.Item(menu.Count() - 1).id, c.last);
        EXPECT_EQ(pane->PlaybackCamera(), c.camera);
        EXPECT_EQ(pane->CommandTarget().IsSet(), c.door);
    }

    // A pop-up's menu: its camera's door when the map has one.
    for (const int camera : {kLoadCamera, kLoadCamera + 3}) {
        const CMenuModel menu = pane->PreparePopupMenu(camera);
        EXPECT_EQ(pane->CommandTarget().IsSet(), camera == kLoadCamera) << camera;
        EXPECT_EQ(menu.Item(0).id, camera == kLoadCamera ? DoorCommands::kKeepOpen : DoorCommands::kKeepAllOpen) << camera;
        EXPECT_EQ(menu.Item(menu.Count() - 1).id, camera_view::kPlaybackByTime) << camera;
        EXPECT_EQ(pane->PlaybackCamera(), camera);
    }

    // The door's camera plays back in the site's playback window from two minutes ago.
    auto* playback = qobject_cast<CVideoPlayback*>(site->PlaybackWindow());
    ASSERT_NE(playback, nullptr);
    // A fixed clock of 8:00:00 puts the start of the playback at 7:58:00.
    pane->SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0)); });
    // Needed again because the loop above left the pane aimed at camera 5 with no door.
    pane->PrepareMenu(ofType(kElemDoor));
    // Compared with a count taken beforehand, as streams may already be open for live pictures.
    const int streams = recorder->OpenStreams();
    pane->OnCmdMsg(camera_view::kPlayback);
    EXPECT_TRUE(playback->isVisible());
    EXPECT_TRUE(playback->windowTitle().contains(GetVideoManage()->GetChannelName(kLoadCamera)));
    EXPECT_TRUE(monitor_test::WaitFor([&] { return recorder->OpenStreams() > streams; })) << "the recording is asked for";
    // Closed so that being visible again below can only come from the camera view's own playback.
    playback->close();

    // The camera view plays back in the same window.
    auto* view = dynamic_cast<CAcDockMapVideo*>(site->Pane(5));
    ASSERT_NE(view, nullptr);
    // Camera 1 and not the door's 2, so the window title shows that the playback changed cameras.
    view->ShowChannel(1);
    view->PlayBack();
    EXPECT_TRUE(playback->isVisible());
    EXPECT_TRUE(playback->windowTitle().contains(GetVideoManage()->GetChannelName(1)));
    playback->close();
    g_user.m_strRight = rights;
}

TEST_F(MonitorMapLoadTest, TheBarsOpenTheOtherSitesForOperatorsWithTheRight)
{
    const QString rights = g_user.m_strRight;
    struct Case {
        int site;
        unsigned command;
        // The site the command leads to, and the index of the right the operator needs for it.
        int opens, right;
    };
    // Command 18 leads to site 30 from both sites under right 18. The map and camera sites lead to
    // each other under right 19, by command 26 one way and 5 the other.
    const Case cases[] = {{kLoadMapSite, 18, 30, 18},
                          {kLoadMapSite, 26, kLoadCctvSite, 19},
                          {kLoadCctvSite, 18, 30, 18},
                          {kLoadCctvSite, 5, kLoadMapSite, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.site) + " " + std::to_string(c.command));
        Reopen(c.site);
        auto* pane = dynamic_cast<CAcMonitorPaneBase*>(site->Pane(1));
        ASSERT_TRUE(pane);
        std::vector<int> opened;
        // Records the request under the site's command id, the base plus the target site, for
        // example base + 30 for the first case.
        site->AddCommand(kSiteCommandBase + unsigned(c.opens), [&opened, c] { opened.push_back(c.opens); });
        // The order matters: ending with 1 leaves the right held for the command sent after the
        // loop.
        for (const int held : {0, 1}) {
            g_user.SetRight(c.right, held);
            CCmdUI ui(c.command);
            pane->OnUpdateCmdMsg(ui);
            EXPECT_EQ(ui.Enabled(), held == 1);
        }
        pane->OnCmdMsg(c.command);
        // The request is carried out from the event loop, not inside the handler, so nothing is
        // recorded until WaitFor serves events.
        EXPECT_TRUE(opened.empty()) << "after the command has returned";
        ASSERT_TRUE(monitor_test::WaitFor([&opened] { return !opened.empty(); }));
        EXPECT_EQ(opened, std::vector<int>{c.opens});
    }
    g_user.m_strRight = rights;
}
