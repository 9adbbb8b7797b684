// The video monitor: its paging and rotation rules, the wall's profile settings, full screen and
// back with Escape, and the CCTV site over a simulated recorder where a map reader's event pops
// up its camera titled after the wall pane. Renders build/test-output/video_monitor.png.
#include "core/PropertiesManager.h"
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/VideoMonitorPane.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/shell/AcSites.h"
#include "communication/tests/CommTestSupport.h"
#include "tools/recsim/SimRecorder.h"
#include "ui/UiServices.h"
#include "ui/maskedit/MaskEdit.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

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
constexpr quint32 kTypeVN610 = 0x10222;
constexpr uint16_t kRecorderPort = 18732;
constexpr int kCamera = 2;

class VideoMonitorSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        savedLink = GlobalDvrLink();
        savedSystem = VideoSystemSetting();
        SimRecorderSettings recorderSettings;
        recorderSettings.port = kRecorderPort;
        recorderSettings.password = QStringLiteral("pw");
        recorder = std::make_unique<SimRecorder>(recorderSettings);
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([](RecorderDialect d) { return SimRecorderSdk(d); });
        DvrLinkParam& link = GlobalDvrLink();
        link.DVRAddress = QStringLiteral("127.0.0.1");
        link.Port = kRecorderPort;
        link.UserName = QStringLiteral("admin");
        link.Password = QStringLiteral("pw");
        link.NoDevice = 0;

        endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        CControllerData hall = access_test::TcpController(QStringLiteral("Hall"), sim.Port(endpoint), 1, kTypeVN610, 2);
        CAcServer server;
        ASSERT_EQ(server.CtrlAdd(hall), 0);
        hallId = hall.CtrlID;

        site = CreateAcSite(kCctvSite);
        ASSERT_TRUE(site);
        site->resize(1200, 760);
        ASSERT_EQ(site->Create(nullptr, kCctvSite), 1);
        site->show();
        pane = dynamic_cast<CAcDockVideo*>(site->Pane(1));
        events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
        ASSERT_TRUE(pane && events);
    }
    void TearDown() override
    {
        if (site)
            site->DestroySite();
        site.reset();
        SetRecorderSdkMaker(nullptr);
        GlobalDvrLink() = savedLink;
        SetVideoSystemSetting(savedSystem);
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    QTemporaryDir profileDir;
    DvrLinkParam savedLink;
    int savedSystem = 0;
    std::unique_ptr<SimRecorder> recorder;
    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    int hallId = -1;
    std::unique_ptr<CAcSite> site;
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
    map.back()->SetVideoId(kCamera);
    pane->SetMapElements(std::move(map));
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(commtest::WaitUntil([this] { return pane->Engine().Monitored().size() == 1; }));

    sim.PresentCardAt(endpoint, 1, 1, 4711, 2);
    ASSERT_TRUE(commtest::WaitUntil([this] { return events->Model().Count() == 1; }));
    const int popupIndex = pane->Engine().Popups().PopupOf(kCamera);
    ASSERT_GE(popupIndex, 0);
    CVideoPopWnd* popup = pane->Engine().Popup(popupIndex);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), pane->Wall().Pane(kCamera)->Caption());
    ASSERT_TRUE(commtest::WaitUntil([popup] { return popup->HasFrame(); })) << "the recorder's live picture";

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
    EXPECT_EQ(pane->Engine().Popups().PopupOf(kCamera), -1);
    EXPECT_EQ(pane->Engine().Popups().Number(popupIndex), 0);

    pane->StopMonitoring(true);
    ASSERT_TRUE(commtest::WaitUntil([this] { return !pane->Engine().Running(); }));
}
