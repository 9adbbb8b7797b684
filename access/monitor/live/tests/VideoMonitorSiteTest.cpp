// The video monitor: its paging and rotation rules, the wall's profile settings, full screen and
// back with Escape, and the CCTV site over a simulated recorder where a map reader's event pops
// up its camera titled after the wall pane. Renders build/test-output/video_monitor.png.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/VideoMonitorPane.h"
#include "access/monitor/video/VideoWindows.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "access/monitor/map/DockMapVideo.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/PopupMenuChoice.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/bars/MenuModel.h"
#include "ui/maskedit/MaskEdit.h"
#include "DoorCommandsAtStop.h"
#include "MonitorSiteFixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>

TEST(VideoMonitorRules, PagingWrapsAndTheIntervalIsClamped)
{
    struct Page {
        int first, perPage;
        bool forward;
        int expected;
    };
    const Page pages[] = {
        {32, 4, true, 0},   {0, 4, true, 4},    {0, 4, false, 32}, {8, 4, false, 4},  {30, 9, true, 0},
        {0, 9, false, 27},  {27, 9, true, 0},   {13, 4, true, 16}, {5, 16, false, 32}, {0, 36, true, 0},
    };
    for (const Page& p : pages)
        EXPECT_EQ(PagedFirstPicture(p.first, p.perPage, p.forward), p.expected)
            << p.first << " by " << p.perPage << (p.forward ? " forward" : " back");

    const std::pair<const char*, int> typed[] = {{"0", 1}, {"", 1}, {"5", 5}, {"999999", 360000}, {"-3", 1}};
    for (const auto& [text, seconds] : typed)
        EXPECT_EQ(RotationSeconds(QString::fromLatin1(text)), seconds) << text;

    CMemoryProfile profile;
    EXPECT_EQ(LoadVideoWallSettings(&profile).rotateSeconds, 5) << "no container";
    profile.FindContainer(QStringLiteral("MnVideo"), 1);
    profile.SetProperty(QStringLiteral("CurrentPic"), 99);
    profile.SetProperty(QStringLiteral("RotateScrInterval"), 0);
    profile.SetProperty(QStringLiteral("IsRotateScr"), 1);
    const VideoWallSettings s = LoadVideoWallSettings(&profile);
    EXPECT_EQ(s.currentPic, 35);
    EXPECT_EQ(s.rotateSeconds, 1);
    EXPECT_TRUE(s.rotate);
}

namespace {

constexpr int kCctvSite = 32;
constexpr uint16_t kVideoRecorderPort = 18732;
constexpr int kVideoCamera = 2;

class VideoMonitorSiteTest : public monitor_test::MonitorSiteFixture {
protected:
    VideoMonitorSiteTest() : MonitorSiteFixture(kVideoRecorderPort) {}
    void SetUp() override
    {
        MonitorSiteFixture::SetUp();
        hallId = AddController("Hall", "VN-610", monitor_test::kTypeVN610, 2, endpoint);
        Open(kCctvSite);
        pane = dynamic_cast<CAcDockVideo*>(site->Pane(1));
        events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
        ASSERT_TRUE(pane && events);
    }

    int endpoint = -1;
    int hallId = -1;
    CAcDockVideo* pane = nullptr;
    CAcDockEventList* events = nullptr;
};

} // namespace

TEST_F(VideoMonitorSiteTest, FullScreenHoldsTheWallAndEscapeBringsItBack)
{
    QWidget* home = pane->Wall().parentWidget();
    pane->OnCmdMsg(CAcDockVideo::kCmdFullScreen);
    ASSERT_TRUE(pane->FullScreen());
    EXPECT_EQ(pane->Wall().parentWidget(), pane->Container());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->Container(), &escape);
    EXPECT_FALSE(pane->FullScreen());
    EXPECT_EQ(pane->Wall().parentWidget(), home);
    EXPECT_TRUE(pane->Wall().geometry().top() > 0) << "back under the tool bar";

    // Rotation starts from the typed interval ("0" gives 1 s) and locks the split modes.
    pane->IntervalEdit()->SetWindowText(QStringLiteral("0"));
    pane->ToggleRotation();
    EXPECT_EQ(pane->Wall().Model().RotationState(), Rotation::Running);
    EXPECT_EQ(pane->Wall().Model().IntervalMs(), 1000);
    CCmdUI split(CAcDockVideo::kCmdFirstSplit);
    pane->OnUpdateCmdMsg(split);
    EXPECT_FALSE(split.Enabled());
    pane->ToggleRotation();
    EXPECT_EQ(pane->Wall().Model().RotationState(), Rotation::Off);
}

TEST_F(VideoMonitorSiteTest, AMapReadersEventPopsUpItsCameraTitledAfterTheWallPane)
{
    pane->OnCmdMsg(CAcDockVideo::kCmdFirstSplit + 2);
    EXPECT_EQ(pane->Wall().Model().Mode(), 2);

    std::vector<std::unique_ptr<CMapElement2>> map;
    map.push_back(std::make_unique<CElemDoor>(&pane->MapOwner(), 1, hallId, 0, 0, QStringLiteral("Front"), 0, 0, -1,
                                              QStringLiteral("Front in"), QString()));
    map.back()->SetVideoId(kVideoCamera);
    pane->SetMapElements(std::move(map));
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(monitor_test::WaitFor([this] { return Watching(pane->Engine(), 1); }));

    sim.PresentCardAt(endpoint, 1, 1, 4711, 2);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return events->Model().Count() == 1; }));
    const int popupIndex = pane->Engine().Popups().PopupOf(kVideoCamera);
    ASSERT_GE(popupIndex, 0);
    CVideoPopWnd* popup = pane->Engine().Popup(popupIndex);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), pane->Wall().Pane(kVideoCamera)->Caption());
    ASSERT_TRUE(monitor_test::WaitFor([popup] { return popup->HasFrame(); })) << "the recorder's live picture";

    // The site with the pop-up over it.
    QImage shot = site->grab().toImage();
    const QImage popped = popup->grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(QPoint(shot.width() - popped.width() - 20, 60), popped);
    }
    QDir().mkpath(TestOutputDir());
    ASSERT_TRUE(shot.save(TestOutputDir() + QStringLiteral("/video_monitor.png")));
    EXPECT_FALSE(popped.isNull());

    // Closed, the camera shows on the wall again and the pop-up is the next one taken.
    popup->close();
    EXPECT_EQ(pane->Engine().Popups().PopupOf(kVideoCamera), -1);
    EXPECT_EQ(pane->Engine().Popups().Number(popupIndex), 0);

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
}

// A right click on a wall pane whose camera has a linked door offers the door's four commands,
// then those of every door, then playback of its camera; a pane without a door offers every
// door's commands and playback. The commands run beside the window and say in red which door, or
// which controller's doors, they failed on: Gone does not answer.
TEST_F(VideoMonitorSiteTest, AWallPaneOffersItsLinkedDoorsCommandsThenEveryDoorsAndSaysWhatFailed)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    int goneEndpoint = -1;
    const int goneId = AddController("Gone", "QN-610", monitor_test::kTypeQN610, 2, goneEndpoint);
    ASSERT_TRUE(sim.SetAcceptMode(goneEndpoint, ctrlsim::AcceptMode::Refuse));
    const QString goneDoor = monitor_test::StoredDoorName(goneId, 0);
    ASSERT_FALSE(goneDoor.isEmpty());
    constexpr int kGoneCamera = 3;
    pane->OnCmdMsg(CAcDockVideo::kCmdFirstSplit + 2);
    pane->Wall().SetPaneInfo(kVideoCamera, hallId, 1, QString());
    pane->Wall().SetPaneInfo(kGoneCamera, goneId, 0, QString());
    const auto failures = [this] { return monitor_test::FailureLines(site->ReportPane()->Log()); };
    const auto hall = [this] { return sim.Controller(endpoint, 1); };

    using namespace DoorCommands;
    const std::vector<unsigned> linkedMenu{kKeepOpen,     kKeepClosed,    kEndKeep,    0, kOpen,
                                           0,             kKeepAllOpen,   kKeepAllClosed, kEndAllKeep,
                                           0,             kOpenAll,       0,           camera_view::kPlayback,
                                           camera_view::kPlaybackByTime};
    const std::vector<unsigned> unlinkedMenu{kKeepAllOpen, kKeepAllClosed, kEndAllKeep, 0, kOpenAll,
                                             0,            camera_view::kPlayback, camera_view::kPlaybackByTime};
    struct Case {
        int wallPane;
        unsigned command;
        const std::vector<unsigned>& menu;
        QString failed;  // the red line's text before "----" (empty: none)
        std::function<bool()> hallDone;
    };
    const Case cases[] = {
        {kVideoCamera, kOpen, linkedMenu, QString(), [&] { return hall().doors[1].openCount == 1; }},
        {kVideoCamera, kKeepAllOpen, linkedMenu, Fmt(LangText(1, 0xD000001A, 44), QStringLiteral("Gone")),
         [&] { return hall().doors[0].kept == ctrlsim::SimDoor::Open && hall().doors[1].kept == ctrlsim::SimDoor::Open; }},
        {kGoneCamera, kOpen, linkedMenu, Fmt(LangText(1, 0xD000001A, 21), QStringLiteral("Gone-") + goneDoor),
         [] { return true; }},
        {0, kEndAllKeep, unlinkedMenu, Fmt(LangText(1, 0xD000001A, 46), QStringLiteral("Gone")),
         [&] { return hall().doors[0].kept == ctrlsim::SimDoor::None && hall().doors[1].kept == ctrlsim::SimDoor::None; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallPane);
        SCOPED_TRACE(c.command);
        QWidget* surface = pane->Wall().Pane(c.wallPane);
        ASSERT_TRUE(surface->isVisible());
        const int before = int(failures().size());
        std::vector<unsigned> items;
        ASSERT_TRUE(popupmenu::Choose(
            [&] { SendMouseStep(surface, {MouseStep::Press, Qt::RightButton, surface->rect().center()}); },
            popupmenu::ByCommand(c.command), &items));
        EXPECT_EQ(items, c.menu);
        ASSERT_TRUE(monitor_test::WaitFor([this] { return pane->DoorCommandsRunning().Pending() == 0; }));
        const QStringList lines = failures().mid(0, int(failures().size()) - before);
        if (c.failed.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines.front().contains(c.failed + QStringLiteral("----"))) << lines.front().toStdString();
        }
        EXPECT_TRUE(monitor_test::WaitFor(c.hallDone));
    }
}

// A wall pane linked to a door whose camera the recorder no longer has (its channels were set
// fewer since the link was made, and the map opened since) offers the door's commands all the
// same, then every door's, and no playback without a camera; they run on that door.
TEST_F(VideoMonitorSiteTest, AWallPaneWithoutItsCameraStillOffersItsLinkedDoorsCommands)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    pane->OnCmdMsg(CAcDockVideo::kCmdFirstSplit + 2);
    GlobalDvrLink().AnalogChannels = kVideoCamera;   // the fixture puts the link back
    GlobalDvrLink().IpChannels = 0;
    ASSERT_EQ(VideoChannelRange(GetVideoManage()), kVideoCamera);
    // The map that links Hall's second door to that camera is opened with the fewer channels, as
    // at the next start.
    std::vector<std::unique_ptr<CMapElement2>> map;
    map.push_back(std::make_unique<CElemDoor>(&pane->MapOwner(), 1, hallId, 1, 0, QStringLiteral("Door 2"), 1, 1, -1,
                                              QStringLiteral("In 2"), QString()));
    map.back()->SetVideoId(kVideoCamera);
    pane->SetMapElements(std::move(map));
    QWidget* surface = pane->Wall().Pane(kVideoCamera);
    ASSERT_TRUE(surface->isVisible());
    using namespace DoorCommands;
    std::vector<unsigned> items;
    const bool chosen = popupmenu::Choose(
        [&] { SendMouseStep(surface, {MouseStep::Press, Qt::RightButton, surface->rect().center()}); },
        popupmenu::ByCommand(kOpen), &items);
    EXPECT_EQ(items, (std::vector<unsigned>{kKeepOpen, kKeepClosed, kEndKeep, 0, kOpen, 0, kKeepAllOpen, kKeepAllClosed,
                                            kEndAllKeep, 0, kOpenAll}));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(monitor_test::WaitFor([&] { return sim.Controller(endpoint, 1).doors[1].openCount == 1; }));
}

// The operator opens Hall's first door from one wall pane (its exchange held on the route) and its
// second door from another, then clicks Stop on the bar: the question shows once the first door
// has opened, and the second waits for the answer, Cancel and then OK.
TEST_F(VideoMonitorSiteTest, TheStopQuestionShowsOnceTheDoorCommandUnderWayWentOutAndHoldsTheNext)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    monitor_test::HeldRoute route(sim.Port(endpoint));
    ASSERT_EQ(monitor_test::StoreTcpPort(hallId, route.Port()), 0);
    constexpr int kBackCamera = 3;
    pane->OnCmdMsg(CAcDockVideo::kCmdFirstSplit + 2);
    // Hall's doors on the map, each with the camera of its wall pane.
    std::vector<std::unique_ptr<CMapElement2>> map;
    for (const auto& [door, camera] : {std::pair{0, kVideoCamera}, std::pair{1, kBackCamera}}) {
        map.push_back(std::make_unique<CElemDoor>(&pane->MapOwner(), 1, hallId, door, 0,
                                                  QStringLiteral("Door %1").arg(door + 1), door, door, -1,
                                                  QStringLiteral("In %1").arg(door + 1), QString()));
        map.back()->SetVideoId(camera);
    }
    pane->SetMapElements(std::move(map));
    ASSERT_TRUE(monitor_test::ClickOn(monitor_test::BarButtonOf(pane, CAcMonitorPaneBase::kCmdMonitor)));
    ASSERT_TRUE(monitor_test::WaitFor([this] { return Watching(pane->Engine(), 1); }));
    // Open chosen in the menu of a right click on a wall pane.
    const auto openFrom = [this](int wallPane) {
        QWidget* surface = pane->Wall().Pane(wallPane);
        return popupmenu::Choose(
            [&] { SendMouseStep(surface, {MouseStep::Press, Qt::RightButton, surface->rect().center()}); },
            popupmenu::ByCommand(DoorCommands::kOpen));
    };

    monitor_test::DoorCommandsAtStop t;
    t.route = &route;
    t.chooseFirst = [&] { return openFrom(kVideoCamera); };
    t.chooseSecond = [&] { return openFrom(kBackCamera); };
    t.firstDone = [this] { return sim.Controller(endpoint, 1).doors[0].openCount; };
    t.secondDone = [this] { return sim.Controller(endpoint, 1).doors[1].openCount; };
    t.pending = [this] { return pane->DoorCommandsRunning().Pending(); };
    t.stopButton = [this] { return monitor_test::BarButtonOf(pane, CAcMonitorPaneBase::kCmdMonitor); };
    t.monitoring = [this] { return pane->Engine().Running(); };
    monitor_test::ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNext(t);
}

TEST_F(VideoMonitorSiteTest, AFifthCameraKeepsThePopupItTookAndTheCameraItReplacedShowsOnTheWallAgain)
{
    int wingEndpoint = -1;
    const int wingId = AddController("Wing", "QN-630", access_test::kTypeQN630, 4, wingEndpoint);
    // Wing's four doors show cameras 1 to 4, Hall's door camera 5.
    std::vector<std::unique_ptr<CMapElement2>> map;
    for (int door = 0; door < 4; ++door) {
        map.push_back(std::make_unique<CElemDoor>(&pane->MapOwner(), 1, wingId, door, 0,
                                                  QStringLiteral("Wing %1").arg(door + 1), door, door, -1,
                                                  QStringLiteral("In %1").arg(door + 1), QString()));
        map.back()->SetVideoId(door + 1);
    }
    map.push_back(std::make_unique<CElemDoor>(&pane->MapOwner(), 1, hallId, 0, 0, QStringLiteral("Front"), 0, 0, -1,
                                              QStringLiteral("Front in"), QString()));
    map.back()->SetVideoId(5);
    pane->SetMapElements(std::move(map));
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(monitor_test::WaitFor([this] { return Watching(pane->Engine(), 2); }));
    // A card at the reader of the door of a camera, and its row in the list.
    const auto cardFor = [&](int camera) {
        const int rows = events->Model().Count();
        if (camera <= 4)
            sim.PresentCardAt(wingEndpoint, 1, camera, 4711, 2);
        else
            sim.PresentCardAt(endpoint, 1, 1, 4711, 2);
        return monitor_test::WaitFor([&] { return events->Model().Count() == rows + 1; });
    };
    for (int camera = 1; camera <= 5; ++camera)
        ASSERT_TRUE(cardFor(camera)) << camera;

    const MonitorEngine& engine = pane->Engine();
    const int popup = engine.Popups().PopupOf(5);
    ASSERT_GE(popup, 0) << "the fifth camera keeps the pop-up it took";
    EXPECT_EQ(engine.Popup(popup)->Channel(), 5);
    EXPECT_EQ(engine.Popups().Number(popup), 3) << "as the most recent one";
    EXPECT_EQ(engine.Popups().PopupOf(1), -1) << "the least recent camera gave it up";
    EXPECT_TRUE(monitor_test::WaitFor([this] { return pane->Wall().Pane(1)->HasFrame(); }))
        << "camera 1 shows on the wall again";
    EXPECT_TRUE(monitor_test::WaitFor([&] { return engine.Popup(popup)->HasFrame(); })) << "camera 5 in its pop-up";

    // Camera 5 again: its pop-up is raised, its video goes on.
    ASSERT_TRUE(cardFor(5));
    EXPECT_EQ(engine.Popups().PopupOf(5), popup);
    EXPECT_EQ(engine.Popups().Number(popup), 3);
    EXPECT_TRUE(engine.Popup(popup)->HasFrame());

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
}
