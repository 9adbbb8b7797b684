#include "access/monitor/video/DockSnapshot.h"
#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoWindows.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/WidgetTestSupport.h"
#include "tools/recsim/SimRecorder.h"
#include "VideoTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t kWallPort = 18700;

// A 16-channel simulated recorder that the adapter in use is logged in to.
class VideoWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadEnglishTexts();
        SimRecorderSettings s;
        s.port = kWallPort;
        s.password = QStringLiteral("pw");
        s.analogChannels = 16;
        recorder = std::make_unique<SimRecorder>(s);
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([](RecorderDialect d) { return SimRecorderSdk(d); });
        GlobalDvrLink() = TestLink();
        GlobalDvrLink().DVRAddress = QStringLiteral("127.0.0.1");
        GlobalDvrLink().Port = kWallPort;
        GlobalDvrLink().Password = QStringLiteral("pw");
        GetVideoManage()->Init();
        ASSERT_EQ(GetVideoManage()->GetChannelCount(), 16);
    }
    void TearDown() override { SetRecorderSdkMaker(nullptr); }

    // A test picture of the channel stored as a snapshot of 2026-03-01 under the name, shown in
    // the pane at the size.
    static void ShowStoredSnapshot(CAcDockSnapshot& pane, const QString& base, const QString& name, int channel,
                                   const QString& label, QSize size)
    {
        QDir().mkpath(base + QStringLiteral("Snapshots/260301"));
        ASSERT_TRUE(SimRecorder::TestPicture(channel, label, QDateTime(QDate(2026, 3, 1), QTime(8, 0)))
                        .save(base + QStringLiteral("Snapshots/260301/") + name));
        pane.SetFolder(base);
        pane.resize(size);
        pane.show();
        pane.ShowSnapshot(name, true);
    }

    VideoStateGuard state;
    std::unique_ptr<SimRecorder> recorder;
};

// The middle of a pane's video area shows a picture (not the black of an empty pane).
bool ShowsPicture(const QImage& picture, const QRect& pane)
{
    const QColor c = picture.pixelColor(pane.center());
    return c != QColor(Qt::black);
}

} // namespace

TEST_F(VideoWindows, TheSplitScreenShowsSixteenChannelsInTwoLayouts)
{
    CVideoBackground wall(nullptr);
    wall.resize(705, 600);
    wall.show();
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(wall.ShowChannel(i), 0);
    EXPECT_EQ(wall.ShowChannel(16), -1);
    EXPECT_EQ(wall.SetPaneInfo(2, 4, 5, QStringLiteral("Main gate")), 0);
    EXPECT_EQ(wall.Pane(2)->Caption(), QStringLiteral("Channel 3 | Main gate"));
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 16; ++i)
            if (!wall.Pane(i)->HasFrame())
                return false;
        return true;
    }));

    struct Case {
        int mode;
        const char* file;
        int visible;
    };
    const Case cases[] = {{6, "video_wall_mode6.png", 16}, {2, "video_wall_mode2.png", 6}};
    for (const Case& c : cases) {
        wall.SetSplitMode(c.mode);
        const QImage picture = SaveAndGrabPicture(wall, c.file);
        ASSERT_FALSE(picture.isNull());
        int visible = 0;
        for (int i = 0; i < kVideoPanes; ++i) {
            if (!wall.Pane(i)->isVisible())
                continue;
            ++visible;
            EXPECT_TRUE(ShowsPicture(picture, wall.Pane(i)->geometry().adjusted(0, 18, 0, 0))) << c.file << " " << i;
        }
        EXPECT_EQ(visible, c.visible) << c.file;
        // The current pane wears the green frame.
        EXPECT_GT(CountPixels(picture, QRect(0, 0, 30, 30), QColor(0, 255, 0)), 20) << c.file;
    }
    // In the 2 x 2 corner layout the first pane takes two thirds of each side.
    EXPECT_EQ(wall.Pane(0)->geometry(), ToQRect(ComputePaneRects(705, 600, 2)[0]));
}

TEST_F(VideoWindows, APopupTakesTheChannelAwayAndReportsTheOneItLeaves)
{
    CVideoBackground wall(nullptr);
    wall.resize(400, 300);
    wall.show();
    wall.ShowChannel(3);
    ASSERT_TRUE(WaitUntil([&] { return wall.Pane(3)->HasFrame(); }));

    CVideoPopWnd popup(nullptr, 2);
    QSignalSpy closed(&popup, &CVideoPopWnd::popupClosed);
    popup.ShowChannel(3);
    EXPECT_FALSE(wall.Pane(3)->HasFrame());
    ASSERT_TRUE(WaitUntil([&] { return popup.HasFrame(); }));
    const QImage picture = SaveAndGrabPicture(popup, "video_popup.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(ShowsPicture(picture, popup.rect()));
    EXPECT_TRUE(closed.isEmpty());

    popup.ShowChannel(5);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0], (QList<QVariant>{2, 3}));
    popup.close();
    EXPECT_FALSE(popup.isVisible());
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[1], (QList<QVariant>{2, 5}));
    EXPECT_EQ(popup.Channel(), -1);
}

TEST_F(VideoWindows, APopupOrPlaybackWindowClosedIsHiddenAndLetsTheProgramEnd)
{
    // The program's quit closes every window and stops at the first one that refuses.
    QWidget owner;
    CVideoPopWnd popup(&owner, 0);
    popup.ShowChannel(1);
    CVideoPlayback playback(&owner);
    playback.Play(QStringLiteral("261215080000A.01l"));
    for (QWidget* window : {static_cast<QWidget*>(&popup), static_cast<QWidget*>(&playback)}) {
        SCOPED_TRACE(window->metaObject()->className());
        ASSERT_TRUE(window->isVisible());
        EXPECT_TRUE(window->close()) << "the close is accepted";
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_EQ(popup.Channel(), -1);
    popup.ShowChannel(2);
    EXPECT_TRUE(popup.isVisible()) << "shown again when needed";
}

TEST_F(VideoWindows, ClicksSelectZoomAndReachTheOwner)
{
    CVideoBackground wall(nullptr);
    wall.resize(400, 300);
    wall.show();
    QSignalSpy selected(&wall, &CVideoBackground::paneSelected);
    emit wall.Pane(4)->selectPane(5, 0);
    EXPECT_EQ(wall.Model().Current(), 4);
    EXPECT_TRUE(selected.isEmpty());
    emit wall.Pane(6)->selectPane(7, 1);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 6);
    emit wall.Pane(6)->zoomPane(7);
    EXPECT_EQ(wall.Pane(6)->geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(wall.Pane(0)->isVisible());
}

// The operator's clicks on the split screen: a left click selects, a right click also tells the
// owner, a double click zooms the pane to the whole screen and pauses a running rotation, and a
// second double click brings the page back and resumes it with its interval.
TEST_F(VideoWindows, ClicksOnTheSplitScreenSelectZoomAndPauseTheRotation)
{
    struct Timer : IRotationTimer {
        int running = 0;
        int interval = 0;
        bool Start(int ms) override
        {
            running = 1;
            interval = ms;
            return true;
        }
        void Stop() override { running = 0; }
    };
    auto owned = std::make_unique<Timer>();
    Timer& timer = *owned;
    CVideoBackground wall(nullptr, std::move(owned));
    wall.resize(401, 301);
    wall.show();
    ASSERT_EQ(wall.SetSplitMode(1), 6);  // 2 x 2
    QSignalSpy selected(&wall, &CVideoBackground::paneSelected);
    const auto centreOf = [&wall](int pane) { return wall.Pane(pane)->geometry().center(); };

    SendMouseStepsUnder(&wall, MouseClick(Qt::LeftButton, centreOf(3)));
    EXPECT_EQ(wall.Model().Current(), 3);
    EXPECT_TRUE(selected.isEmpty());
    SendMouseStepsUnder(&wall, MouseClick(Qt::RightButton, centreOf(2)));
    EXPECT_EQ(wall.Model().Current(), 2);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 2);

    ASSERT_EQ(wall.StartRotate(7), 0);
    ASSERT_EQ(timer.running, 1);
    SendMouseStepsUnder(&wall, MouseDoubleClick(Qt::LeftButton, centreOf(1)));
    EXPECT_TRUE(wall.Model().Zoomed());
    EXPECT_EQ(wall.Pane(1)->geometry(), wall.rect());
    for (int i : {0, 2, 3})
        EXPECT_FALSE(wall.Pane(i)->isVisible()) << i;
    EXPECT_EQ(wall.Model().RotationState(), Rotation::Paused);
    EXPECT_EQ(timer.running, 0);

    SendMouseStepsUnder(&wall, MouseDoubleClick(Qt::LeftButton, QPoint(200, 150)));
    EXPECT_FALSE(wall.Model().Zoomed());
    EXPECT_EQ(wall.Pane(1)->geometry(), ToQRect(ComputePaneRects(401, 301, 1)[1]));
    EXPECT_TRUE(wall.Pane(0)->isVisible());
    EXPECT_EQ(wall.Model().RotationState(), Rotation::Running);
    EXPECT_EQ(timer.running, 1);
    EXPECT_EQ(timer.interval, 7000);
    wall.OnRotateTick();
    EXPECT_EQ(wall.Model().Current(), 4);
    EXPECT_TRUE(wall.Pane(4)->isVisible());
    EXPECT_FALSE(wall.Pane(1)->isVisible());
}

TEST_F(VideoWindows, TheSnapshotPaneShowsPicturesAndPlaysClips)
{
    QTemporaryDir folder;
    const QString base = folder.path() + QLatin1Char('/');
    const QString picture = QStringLiteral("2603010800001.jpg");
    CAcDockSnapshot pane;
    ASSERT_NO_FATAL_FAILURE(ShowStoredSnapshot(pane, base, picture, 4, QStringLiteral("Camera 5"), QSize(400, 250)));
    EXPECT_FALSE(pane.View().Picture().isNull());
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("Snapshot-") + picture);
    const QImage shot = SaveAndGrabPicture(pane.View(), "snapshot_pane.png");
    ASSERT_FALSE(shot.isNull());
    // The picture is narrower than the pane: button-face strips left and right of it.
    const QColor face = pane.View().palette().color(QPalette::Button);
    EXPECT_EQ(shot.pixelColor(1, shot.height() / 2), face);
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() / 2), face);
    EXPECT_NE(shot.pixelColor(shot.width() / 2, shot.height() / 2 + 40), face);

    // The same name again does not reload (the file is gone, the picture stays).
    QFile::remove(base + QStringLiteral("Snapshots/260301/") + picture);
    pane.ShowSnapshot(picture.toUpper(), true);
    EXPECT_FALSE(pane.View().Picture().isNull());

    // A name from the database that is not bare never becomes a path.
    pane.ShowSnapshot(QStringLiteral("../../260301/") + picture, true);
    EXPECT_TRUE(pane.View().Picture().isNull());
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("Snapshot"));

    // A clip: nothing without play; with play it plays in the pane, and plays again.
    const QString clip = RecorderSnapshotName(QDateTime::currentDateTime().addSecs(-60), 1, 2);
    pane.ShowSnapshot(clip, false);
    EXPECT_EQ(pane.CurrentName(), QStringLiteral("../../260301/") + picture);
    EXPECT_EQ(recorder->OpenStreams(), 0);
    pane.ShowSnapshot(clip, true);
    EXPECT_TRUE(pane.CurrentName().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return pane.View().HasFrame(); }));
    pane.ShowSnapshot(clip, true);
    EXPECT_EQ(recorder->OpenStreams(), 1);  // the first playback stopped, the second runs
}

TEST_F(VideoWindows, ASnapshotPaneLargerThanThePictureShowsTheButtonFaceAllAroundIt)
{
    QTemporaryDir folder;
    const QString base = folder.path() + QLatin1Char('/');
    // Wider and higher than the largest picture the pane draws (704 x 576), as a floating pane may be.
    CAcDockSnapshot pane;
    ASSERT_NO_FATAL_FAILURE(
        ShowStoredSnapshot(pane, base, QStringLiteral("2603010800002.jpg"), 1, QStringLiteral("Camera 2"), QSize(1000, 800)));
    CSnapshotView& view = pane.View();
    ASSERT_FALSE(view.Picture().isNull());
    ASSERT_GT(view.width(), kVideoWidth);
    ASSERT_GT(view.height(), kVideoHeight);

    // What the view paints over a ground of its own: nothing of the ground may show through.
    const QColor ground(1, 2, 3);
    QImage shot(view.size(), QImage::Format_RGB32);
    shot.fill(ground);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor face = view.palette().color(QPalette::Button);
    const int w = shot.width();
    const int h = shot.height();
    for (const QPoint at : {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(1, 1)})
        EXPECT_EQ(shot.pixelColor(at), face) << at.x() << "," << at.y();
    EXPECT_EQ(CountPixels(shot, shot.rect(), ground), 0);
    EXPECT_NE(shot.pixelColor(w / 2, h / 2 + 40), face);
}
