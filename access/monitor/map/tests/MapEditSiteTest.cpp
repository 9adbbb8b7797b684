// The map-edit site in a frame of the test's own, with a stored map and a simulated recorder: the
// panes the site makes, the last map opened, cameras chosen from the map and the list, the camera
// view's menu beside the map monitor's, and a picture of the whole site
// (build/test-output/map_edit_site.png).
#include "access/monitor/map/DockMapPane.h"
#include "access/monitor/live/tests/MonitorTestSupport.h"
#include "access/monitor/map/DockMapVList.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/MapStore.h"
#include "ui/bars/PaneToolBar.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/monitor/video/tests/VideoTestSupport.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/shell/SystemAccess.h"
#include "access/shell/tests/SiteTestSupport.h"
#include "tools/recsim/SimRecorder.h"
#include "MapTestSupport.h"
#include "tests/support/HelpTopicHost.h"

#include "core/ProgramFolder.h"
#include "core/User.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sitetest;

namespace {

constexpr uint16_t kRecorderPort = 18720;

class MapEditSite : public WorkspaceTest<CSystemAccess> {
protected:
    void SetUp() override
    {
        WorkspaceTest<CSystemAccess>::SetUp();
        // The camera list's images come from the program folder.
        QFile::copy(TestProgramDir() + QStringLiteral("/TreeIcon.bmp"), ProgramFolder() + QStringLiteral("TreeIcon.bmp"));
        SimRecorderSettings s;
        s.port = kRecorderPort;
        s.password = QStringLiteral("pw");
        s.analogChannels = 8;
        recorder = std::make_unique<SimRecorder>(s);
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([](RecorderDialect d) { return SimRecorderSdk(d); });
        GlobalDvrLink() = TestLink();
        GlobalDvrLink().DVRAddress = QStringLiteral("127.0.0.1");
        GlobalDvrLink().Port = kRecorderPort;
        GlobalDvrLink().Password = QStringLiteral("pw");
    }

    // A floor plan with the Hall controller's door 1 (linked to camera 3), an input and camera 2.
    int StorePlan()
    {
        CAcServer server;
        CControllerData hall = access_test::TcpController(QStringLiteral("Hall"), 5005, 1, access_test::kTypeQN630, 4);
        EXPECT_EQ(server.CtrlAdd(hall), 0);
        const QString picture = ProgramFolder() + QStringLiteral("plan.png");
        QImage plan(540, 360, QImage::Format_RGB32);
        plan.fill(QColor(235, 225, 200));
        {
            QPainter p(&plan);
            p.setPen(QPen(QColor(90, 70, 50), 6));
            p.drawRect(20, 20, 500, 320);
            p.drawLine(270, 20, 270, 200);
        }
        EXPECT_TRUE(plan.save(picture));
        MapSaveInput in;
        in.name = QStringLiteral("Ground floor");
        in.picturePath = picture;
        in.channelCount = 8;
        const int ctrl = hall.CtrlID;
        in.points = {map_test::StoredPoint(kElemDoor, ctrl, 0, {15000, 20000}, 3),
                     map_test::StoredPoint(kElemAlarmInput, ctrl, 1, {45000, 40000}),
                     map_test::StoredPoint(kElemCamera, 0, 2, {30000, 50000})};
        MapSaveOutcome out;
        EXPECT_EQ(MapStore().Save(in, out), 0);
        return out.mapId;
    }

    // Opens the site on the stored plan, in a frame that shows its panes whole.
    void OpenOnPlan()
    {
        planId = StorePlan();
        WriteLastMapId(planId);
        frame->resize(1200, 760);
        subsystem.ChangeSite(30);
        ASSERT_NE(AccessSite(), nullptr);
        mapPane = dynamic_cast<CAcDockMapPane*>(AccessSite()->Pane(1));
        cameras = dynamic_cast<CAcDockMapVList*>(AccessSite()->Pane(2));
        view = dynamic_cast<CAcDockMapVideo*>(AccessSite()->Pane(3));
        ASSERT_TRUE(mapPane && cameras && view);
    }

    VideoStateGuard video;
    std::unique_ptr<SimRecorder> recorder;
    int planId = -1;
    CAcDockMapPane* mapPane = nullptr;
    CAcDockMapVList* cameras = nullptr;
    CAcDockMapVideo* view = nullptr;
};

} // namespace

TEST_F(MapEditSite, TheSiteOpensTheLastMapAndShowsTheChosenCamera)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnPlan());
    QApplication::processEvents();

    CMapWnd& map = mapPane->Map();
    EXPECT_EQ(map.MapId(), planId);
    EXPECT_EQ(map.ElementCount(), 3);
    EXPECT_EQ(cameras->Tree().topLevelItemCount(), 8);
    ASSERT_NE(cameras->ChannelItem(3), nullptr);
    ASSERT_EQ(cameras->ChannelItem(3)->childCount(), 1) << "the door's link";
    EXPECT_EQ(view->Channel(), 0) << "the list's first camera";

    // A press on the linked door selects camera 3 in the list, and the view shows it.
    const QRect mapRect = map.GetMapRect();
    const QPoint door = map.Element(0)->GetIconRectOnMap(mapRect).center();
    map_test::Press(map.viewport(), door);
    map_test::Release(map.viewport(), door);
    EXPECT_EQ(cameras->Tree().currentItem(), cameras->ChannelItem(3));
    EXPECT_EQ(view->Channel(), 3);
    EXPECT_TRUE(view->windowTitle().endsWith(GetVideoManage()->GetChannelName(3)));

    // The bar shows the status line; Save waits for a change.
    EXPECT_EQ(mapPane->Bar().InfoText(), map.StatusText());
    CCmdUI save(map_pane::kSave);
    mapPane->OnUpdateCmdMsg(save);
    EXPECT_EQ(save.Enabled(), 0);

    ASSERT_TRUE(WaitUntil([this] { return view->Surface().HasFrame(); }));
    const QImage picture = Render(QStringLiteral("map_edit_site.png"));
    // The camera view shows the recorder's picture: many colours, not the black of no video.
    const QRect surface(view->Surface().mapTo(frame.get(), QPoint()), view->Surface().size());
    QSet<QRgb> colours;
    for (int x = surface.left(); x < surface.right(); x += 5)
        for (int y = surface.top() + 20; y < surface.bottom(); y += 5)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The map shows its plan.
    const QRect mapArea(map.viewport()->mapTo(frame.get(), mapRect.topLeft()), mapRect.size());
    EXPECT_GT(CountPixels(picture, mapArea, QColor(235, 225, 200)), mapArea.width() * mapArea.height() / 3);
}

TEST_F(MapEditSite, TheMapAsksOnAnyPressAndTheCameraPanesOnTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnPlan());
    CMapWnd& map = mapPane->Map();
    map.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    const QPoint plain = map.GetMapRect().topLeft() + QPoint(3, 3);   // no element there
    const QPoint frameAt = OutsideClient(*mapPane);
    ASSERT_NE(frameAt, QPoint(-1, -1));
    const QPoint barEnd(mapPane->Bar().width() - 3, 3);
    const QPoint channel = cameras->Tree().visualItemRect(cameras->ChannelItem(2)).center();
    ExpectHelpTopics(frame->topics, {
        {"left on the map", map.viewport(), plain, Qt::LeftButton, {251}},
        {"middle on the map", map.viewport(), plain, Qt::MiddleButton, {251}},
        {"right on the map's scroll bar", map.verticalScrollBar(), QPoint(5, 30), Qt::RightButton, {251}},
        {"left on the map pane's frame", mapPane, frameAt, Qt::LeftButton, {251}},
        {"right on the tool bar", &mapPane->Bar(), barEnd, Qt::RightButton, {252}},
        {"left on a camera of the list", cameras->Tree().viewport(), channel, Qt::LeftButton, {253}},
        {"middle on the camera view", &view->Surface(), QPoint(20, 20), Qt::MiddleButton, {254}},
    });
}

TEST_F(MapEditSite, LeavingTheSiteOffersToSaveTheMap)
{
    subsystem.ChangeSite(30);
    auto* mapPane = dynamic_cast<CAcDockMapPane*>(AccessSite()->Pane(1));
    ASSERT_NE(mapPane, nullptr);
    mapPane->Map().SetChanged(true);
    struct Case {
        int button;  // Yes, No, Cancel
        int leaves;
    };
    const Case cases[] = {{2, 0}, {1, 1}};
    for (const Case& c : cases) {
        commtest::BoxAnswer answer(c.button);
        EXPECT_EQ(AccessSite()->OnSwitching(), c.leaves) << c.button;
        EXPECT_EQ(answer.Seen(), 1) << c.button;
        EXPECT_EQ(answer.Text(), LangText(1, kMapTexts, 49));
    }
    EXPECT_FALSE(mapPane->Map().IsChanged()) << "No drops the changes";
    EXPECT_EQ(AccessSite()->OnSwitching(), 1) << "nothing left to ask";
}

TEST_F(MapEditSite, TheEditorsCameraViewHasNoMenuAndTheMonitorsOffersItsDoor)
{
    monitor_test::KeptRights rightsBack;
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    WriteLastMapId(StorePlan());
    frame->resize(1200, 760);
    struct Case {
        int site;
        unsigned viewPane;
        unsigned firstItem;  // 0: no menu
    };
    // Camera 3 is the door's: on the monitored map its commands come first.
    const Case cases[] = {{30, 3, 0}, {31, 5, DoorCommands::kKeepOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        subsystem.ChangeSite(c.site);
        ASSERT_NE(AccessSite(), nullptr);
        auto* view = dynamic_cast<CAcDockMapVideo*>(AccessSite()->Pane(c.viewPane));
        ASSERT_NE(view, nullptr);
        view->ShowChannel(3);
        ASSERT_EQ(view->Channel(), 3);
        QApplication::processEvents();

        // A right click on the picture; a menu that comes up is read and closed.
        unsigned shown = 0;
        QTimer::singleShot(0, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = menu->actions().value(0)->data().toUInt();
                menu->close();
            }
        });
        QWidget& surface = view->Surface();
        const QPoint at = surface.rect().center();
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, surface.mapToGlobal(at));
        QApplication::sendEvent(&surface, &press);
        QApplication::processEvents();
        EXPECT_EQ(shown, c.firstItem);
    }
}

TEST_F(MapEditSite, TheBarsButtonsOpenTheOtherMonitoringSitesThroughTheFrame)
{
    monitor_test::KeptRights rightsBack;
    g_user.SetRight(18, 1);  // the map editor
    g_user.SetRight(19, 1);  // the monitoring sites
    struct Case {
        int from;
        unsigned command;
        int to;
    };
    // The map editor, the map monitor and the CCTV site, each from the button on the main pane's bar.
    const Case cases[] = {{30, map_pane::kOpenMonitor, 31}, {30, map_pane::kOpenCctv, 32}, {31, 18, 30},
                          {31, 26, 32},                     {32, 18, 30},                   {32, 5, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "site " << c.from << " command " << c.command);
        frame->OnCmdMsg(kSiteCommandBase + unsigned(c.from));
        ASSERT_EQ(subsystem.CurrentSite(), c.from);
        ASSERT_NE(AccessSite(), nullptr);
        auto* bar = AccessSite()->Pane(1)->findChild<CExPaneToolBar*>();
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->GetCtrlByID(c.command);
        ASSERT_NE(button, nullptr);
        CIdleUpdate::RunNow();
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(WaitUntil([&] { return subsystem.CurrentSite() == c.to; }));
    }
}
