/*
 * Tests the adapters for the three recorder dialects and the one for a capture card. Many cases
 * hand an adapter the function table of a FakeKit, let Init log in from the global link, and
 * compare the calls the kit wrote down with exact texts. Init also writes the channel counts into
 * that link, so a case that checks them resets the link for each adapter. Later cases run the same
 * adapters against a simulated recorder on a local port, where frames arrive while events are
 * processed and must be waited for. Recording time comes from SetClock, so a recording ends
 * without real waiting.
 */
#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoManage.h"
#include "tools/recsim/SimRecorder.h"
#include "VideoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes the function table by value and moves it into the adapter, so each adapter has a table of
// its own even when two tables point back to the same kit.
std::unique_ptr<CVideoManageNet> MakeAdapter(RecorderDialect dialect, RecorderSdk sdk)
{
    switch (dialect) {
    case RecorderDialect::Dvr:
        return std::make_unique<CVideoManageDVR>(std::move(sdk));
    case RecorderDialect::Dahua:
        return std::make_unique<CVideoManageDahua>(std::move(sdk));
    case RecorderDialect::Tvt:
        return std::make_unique<CVideoManageTVT>(std::move(sdk));
    }
    // Reached when the value is none of the three enumerators; the callers use the result without
    // a null check, so a new dialect needs its own case above.
    return nullptr;
}

const char* NameOf(RecorderDialect d)
{
    return d == RecorderDialect::Dvr ? "dvr" : d == RecorderDialect::Dahua ? "dahua" : "tvt";
}

class VideoAdapter : public ::testing::Test {
protected:
    // Runs after the members are built, so the guard below has already saved the earlier link when
    // this line replaces it.
    void SetUp() override { GlobalDvrLink() = TestLink(); }
    VideoStateGuard state;
    // The tables made from the kit point back to it. As a fixture member it outlives the adapters,
    // which are locals of the test bodies.
    FakeKit kit;
};

} // namespace

TEST_F(VideoAdapter, ChannelsOfAnAnalogAndIpRecorderMapToTheKitsNumbers)
{
    // Byte 52 holds the analog count and byte 55 the low part of the IP count, so 4 + 2 gives 6
    // channels. Indexes 0 to 3 become kit channels 1 to 4, while the IP channels start at 33:
    // index 4 becomes 33 and index 5 becomes 34.
    kit.info[52] = 4;
    kit.info[55] = 2;
    auto adapter = MakeAdapter(RecorderDialect::Dvr, kit.Table());
    adapter->Init();
    ASSERT_EQ(adapter->GetChannelCount(), 6);
    StubSurface surface;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(adapter->StartPaneLive(i, &surface), 0);
    EXPECT_EQ(kit.CallsOf(QStringLiteral("realPlay")),
              QStringList({"realPlay 7 1", "realPlay 7 2", "realPlay 7 3", "realPlay 7 4", "realPlay 7 33", "realPlay 7 34"}));
    // Names came for every channel: table Video first, "Channel n" otherwise.
    EXPECT_EQ(adapter->GetChannelName(4), QStringLiteral("Channel 5"));
    // Index 6 is one past the last channel. Reading it gives an empty name, and setting it below
    // is dropped before the name store, which ends up with the entry for channel 1 alone.
    EXPECT_EQ(adapter->GetChannelName(6), QString());
    adapter->SetChannelName(1, QStringLiteral("Gate"));
    adapter->SetChannelName(6, QStringLiteral("Nowhere"));
    EXPECT_EQ(adapter->GetChannelName(1), QStringLiteral("Gate"));
    EXPECT_EQ(state.names, (std::map<int, QString>{{1, QStringLiteral("Gate")}}));
}

TEST_F(VideoAdapter, DeviceInformationGivesTheCountsAtEachDialectsOffsets)
{
    struct Case {
        RecorderDialect dialect;
        std::vector<std::pair<int, char>> bytes;
        int analog, ip, count;
    };
    // Dvr builds the IP count from two bytes: 5 + 1 * 256 = 261, and with 4 analog channels that
    // makes 265. Dahua takes byte 52 and ignores byte 55. Tvt reads a little-endian number at byte
    // 28, 0x10 + 0x01 * 256 = 272, and ignores the 3 at byte 52.
    const Case cases[] = {
        {RecorderDialect::Dvr, {{52, 4}, {55, 5}, {68, 1}}, 4, 261, 265},
        {RecorderDialect::Dahua, {{52, 9}, {55, 5}}, 9, 0, 9},
        {RecorderDialect::Tvt, {{28, 0x10}, {29, 0x01}, {52, 3}}, 272, 0, 272},
    };
    for (const Case& c : cases) {
        FakeKit k;
        for (auto [at, value] : c.bytes)
            k.info[at] = value;
        // Init stores the counts in the global link, so without a fresh one the counts of the
        // dialect before would still be there.
        GlobalDvrLink() = TestLink();
        auto adapter = MakeAdapter(c.dialect, k.Table());
        adapter->Init();
        EXPECT_EQ(GlobalDvrLink().AnalogChannels, c.analog) << NameOf(c.dialect);
        EXPECT_EQ(GlobalDvrLink().IpChannels, c.ip) << NameOf(c.dialect);
        EXPECT_EQ(adapter->GetChannelCount(), c.count) << NameOf(c.dialect);
    }
}

TEST_F(VideoAdapter, EachDialectKnowsItsValueMeaningNoHandle)
{
    struct Case {
        RecorderDialect dialect;
        int64_t handle;
        bool loggedIn;
    };
    // Dvr compares the handle as 32 bits, so 0xFFFFFFFF equals -1 and means no login. Tvt compares
    // all 64 bits: a value with just its upper or just its lower half set is a real handle. Dahua
    // turns the rule round, with 0 as no handle and -1 as a valid one.
    const Case cases[] = {
        {RecorderDialect::Dvr, -1, false},
        {RecorderDialect::Dvr, 0, true},
        {RecorderDialect::Dvr, 0xFFFFFFFFll, false},  // a 32-bit handle
        {RecorderDialect::Dahua, 0, false},
        {RecorderDialect::Dahua, -1, true},
        {RecorderDialect::Tvt, -1, false},
        {RecorderDialect::Tvt, 0, true},
        {RecorderDialect::Tvt, int64_t(0xFFFFFFFF00000000ull), true},
        {RecorderDialect::Tvt, 0x00000000FFFFFFFFll, true},
    };
    for (const Case& c : cases) {
        FakeKit k;
        k.loginHandle = c.handle;
        auto adapter = MakeAdapter(c.dialect, k.Table());
        adapter->Init();
        EXPECT_EQ(adapter->LoggedIn(), c.loggedIn) << NameOf(c.dialect) << " " << c.handle;
        StubSurface surface;
        // The kit's device information is all zeros in this test, so the result depends on the
        // handle and not on a channel count.
        EXPECT_EQ(adapter->StartPaneLive(0, &surface), c.loggedIn ? 0 : -1) << NameOf(c.dialect) << " " << c.handle;
    }
}

TEST_F(VideoAdapter, PlaybackOfAnEventNamePacksAYearFromItsMomentInTheDialectsTimes)
{
    // An event of 6 May 2013 12:30:00 on channel 3, snapshot number 7; the year takes this century.
    const QString name = QStringLiteral("1305061230007.03l");
    // The name carries a two-digit year that is completed with the current century, so the
    // expected 2013 holds from 2000 to 2099.
    if (QDate::currentDate().year() / 100 != 20)
        GTEST_SKIP() << "the example's century";
    struct Case {
        RecorderDialect dialect;
        QString call;
    };
    // Six little-endian 32-bit fields: dd07 is 0x07dd = 2013, followed by month 5, day 6, hour 12
    // (0c), minute 30 (1e) and second 0. The end time differs in the year alone, de07 = 2014.
    const QString sixFields2013 = QStringLiteral("dd07000005000000060000000c0000001e00000000000000");
    const QString sixFields2014 = QStringLiteral("de07000005000000060000000c0000001e00000000000000");
    // Dvr counts kit channels from 1, so channel 3 of the name is sent as 4; the other two send 3.
    // Tvt packs its time into single bytes from the second upwards: 00, 1e = 30, 0c = 12, then day
    // 06, the month from zero (04 is May) and the years since 1900 (0x71 = 113 is 2013, 0x72 is
    // 2014).
    const Case cases[] = {
        {RecorderDialect::Dvr, QStringLiteral("playBack 7 4 ") + sixFields2013 + " " + sixFields2014},
        {RecorderDialect::Dahua, QStringLiteral("playBack 7 3 ") + sixFields2013 + " " + sixFields2014},
        {RecorderDialect::Tvt, QStringLiteral("playBack 7 3 001e0c0006047100 001e0c0006047200")},
    };
    for (const Case& c : cases) {
        FakeKit k;
        // Gives every dialect four channels, whichever of the two offsets it reads, so channel 3
        // of the name exists.
        k.info[52] = 4;
        k.info[28] = 4;
        auto adapter = MakeAdapter(c.dialect, k.Table());
        adapter->Init();
        StubSurface surface;
        EXPECT_EQ(adapter->PlayBack(name, &surface), 0);
        EXPECT_EQ(k.CallsOf(QStringLiteral("playBack")), QStringList(c.call)) << NameOf(c.dialect);
        // Only the dialect that waits for a start command gets one.
        EXPECT_EQ(k.CallsOf(QStringLiteral("playBackControl")).size(), c.dialect == RecorderDialect::Dvr ? 1 : 0);
        // A second playback stops the first.
        adapter->PlayBack(name, &surface);
        EXPECT_EQ(k.CallsOf(QStringLiteral("stopPlayBack")).size(), 1) << NameOf(c.dialect);
    }
}

TEST_F(VideoAdapter, RefusedLoginsGiveOneAndOtherFailuresTwo)
{
    struct Case {
        RecorderDialect dialect;
        uint32_t error;
        int result;
    };
    // The same number means different things by dialect: 47 is a refusal for Dvr but another
    // failure for Tvt, and 1 is a refusal for Dvr and Tvt but not for Dahua.
    const Case cases[] = {
        {RecorderDialect::Dvr, 1, 1},           {RecorderDialect::Dvr, 47, 1},          {RecorderDialect::Dvr, 7, 2},
        {RecorderDialect::Dahua, 0x80000064u, 1}, {RecorderDialect::Dahua, 0x80000065u, 1},
        {RecorderDialect::Dahua, 1, 2},         {RecorderDialect::Tvt, 1, 1},           {RecorderDialect::Tvt, 50, 1},
        {RecorderDialect::Tvt, 47, 2},
    };
    for (const Case& c : cases) {
        FakeKit k;
        // A failed login has to return the dialect's own value for no handle; otherwise the
        // adapter would take the login as successful and not look at the error.
        k.loginHandle = c.dialect == RecorderDialect::Dahua ? 0 : -1;
        k.lastError = c.error;
        auto adapter = MakeAdapter(c.dialect, k.Table());
        EXPECT_EQ(adapter->Relogin(), c.result) << NameOf(c.dialect) << " " << c.error;
        // The connection test sorts errors by the same rule as Relogin, so both must give the same
        // result for each code.
        const DvrLinkParam candidate = TestLink();
        EXPECT_EQ(adapter->TestConnection(&candidate), c.result) << NameOf(c.dialect) << " " << c.error;
    }
}

TEST_F(VideoAdapter, TestConnectionLogsTheCandidateInAndOutAndLeavesTheLinkAlone)
{
    auto adapter = MakeAdapter(RecorderDialect::Dvr, kit.Table());
    DvrLinkParam candidate = TestLink();
    candidate.DVRAddress = QStringLiteral("10.0.0.9");
    candidate.Port = 9000;
    candidate.Password = QStringLiteral("other");
    EXPECT_EQ(adapter->TestConnection(&candidate), 0);
    // The adapter was not initialised here, so the kit's init comes from the test itself. The
    // temporary login is closed by its own handle 7 and does not become the adapter's session.
    EXPECT_EQ(kit.calls, QStringList({"init", "login 10.0.0.9:9000 admin other", "logout 7"}));
    EXPECT_FALSE(adapter->LoggedIn());
    EXPECT_EQ(GlobalDvrLink().DVRAddress, QStringLiteral("10.0.0.5"));

    kit.calls.clear();
    // A candidate without a recorder succeeds at once: the kit is not even initialised.
    candidate.NoDevice = 1;
    EXPECT_EQ(adapter->TestConnection(&candidate), 0);
    EXPECT_TRUE(kit.calls.isEmpty());
}

TEST_F(VideoAdapter, WithoutARecorderNothingLogsInAndReloginZeroesTheCounts)
{
    for (RecorderDialect d : {RecorderDialect::Dvr, RecorderDialect::Dahua, RecorderDialect::Tvt}) {
        FakeKit k;
        GlobalDvrLink() = TestLink(1);
        GlobalDvrLink().AnalogChannels = 4;
        GlobalDvrLink().IpChannels = 2;
        auto adapter = MakeAdapter(d, k.Table());
        adapter->Init();
        // Without a recorder a login counts as done although no handle exists; live video still
        // fails, and the kit sees no login call at all.
        EXPECT_TRUE(adapter->Login(0)) << NameOf(d);
        StubSurface surface;
        EXPECT_FALSE(adapter->StartLive(&surface, 0)) << NameOf(d);
        EXPECT_EQ(adapter->Relogin(), 0) << NameOf(d);
        EXPECT_EQ(GlobalDvrLink().AnalogChannels, 0) << NameOf(d);
        // Dvr is the dialect that writes both counts. The other two clear the analog count and
        // leave the stored IP count of 2 as it was.
        EXPECT_EQ(GlobalDvrLink().IpChannels, d == RecorderDialect::Dvr ? 0 : 2) << NameOf(d);
        EXPECT_TRUE(k.CallsOf(QStringLiteral("login")).isEmpty()) << NameOf(d);
    }
}

TEST_F(VideoAdapter, AnEventsRecordingStopsASpanAfterTheChannelsLastEvent)
{
    kit.info[52] = 4;
    auto adapter = MakeAdapter(RecorderDialect::Dvr, kit.Table());
    const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0, 0));
    QDateTime now = t0;
    // The adapter reads this variable through the reference, so assigning to now moves its time.
    adapter->SetClock([&now] { return now; });
    adapter->Init();
    EXPECT_EQ(adapter->StartRecord(2, QString()), 0);
    now = t0.addSecs(20);
    // The second event on the same channel sends another start to the kit and moves the end of the
    // recording: 20 + 30 = 50 seconds after t0. The check at 49 therefore stops nothing and the
    // one at 50 stops it, whereas the first event alone would have ended at 30.
    EXPECT_EQ(adapter->StartRecord(2, QString()), 0);
    EXPECT_EQ(kit.CallsOf(QStringLiteral("startRecord")), QStringList({"startRecord 7 3 ", "startRecord 7 3 "}));
    adapter->CheckRecordings(t0.addSecs(49));
    EXPECT_TRUE(kit.CallsOf(QStringLiteral("stopRecord")).isEmpty());
    adapter->CheckRecordings(t0.addSecs(50));
    EXPECT_EQ(kit.CallsOf(QStringLiteral("stopRecord")), QStringList({"stopRecord 7 3"}));
    EXPECT_EQ(adapter->RecordingCount(), 0);
}

TEST_F(VideoAdapter, TheFlagDialectRecordsByChannelFlagsAndReportsRefusals)
{
    kit.loginHandle = 5;
    kit.info[52] = 4;
    auto adapter = MakeAdapter(RecorderDialect::Dahua, kit.Table());
    adapter->Init();
    EXPECT_EQ(adapter->StartRecord(2, QString()), 0);
    // This dialect passes -1 as the channel and names the channel in the flags, one byte each:
    // index 2 sets the third byte to 01.
    EXPECT_EQ(kit.CallsOf(QStringLiteral("startRecord")),
              QStringList(QStringLiteral("startRecord 5 -1 0000010000000000000000000000000000000000000000000000000000000000")));
    // A result of 0 from the kit is a refused start. The error code then decides between 1 and 2
    // by the same split as for logins.
    kit.startRecordResult = 0;
    kit.lastError = 0x80000064u;
    EXPECT_EQ(adapter->StartRecord(2, QString()), 1);
    kit.lastError = 0x80000001u;
    EXPECT_EQ(adapter->StartRecord(2, QString()), 2);
}

// ---- the capture card ----

namespace {

// A card with two channels whose handles are 10 + channel, so a handle passed where a channel
// belongs, or the reverse, shows up in the results. It writes down just the calls that release
// something.
struct FakeCard : ICaptureCard {
    int channels = 2;
    int jpegResult = 0;
    QStringList calls;
    int InitDSPs() override { return channels; }
    void DeInitDSPs() override { calls << QStringLiteral("deinit"); }
    int ChannelOpen(int channel) override { return 10 + channel; }
    int ChannelClose(int handle) override
    {
        calls << QStringLiteral("close %1").arg(handle);
        return 0;
    }
    int StartVideoPreview(int, VideoSurface*, const QRect&) override { return 0; }
    int StopVideoPreview(int) override { return 0; }
    int GetJpegImage(int handle, QByteArray& jpeg, int quality) override
    {
        jpeg = QStringLiteral("JPEG %1 %2").arg(handle).arg(quality).toLatin1();
        return jpegResult;
    }
};

} // namespace

TEST_F(VideoAdapter, TheCaptureCardWritesItsSnapshotUnderTheDaysFolder)
{
    QTemporaryDir folder;
    const QString base = folder.path() + QLatin1Char('/');
    // Shared with the adapter, so the card's list of calls can still be read after the adapter is
    // gone.
    auto card = std::make_shared<FakeCard>();
    {
        CVideoManageCard adapter(card, base);
        adapter.Init();
        ASSERT_TRUE(adapter.Login(1));
        // The first six characters, 260301, name the day's folder. The expected bytes show that
        // the picture was asked for with handle 11, which is channel 1, at quality 100.
        const QString name = QStringLiteral("2603010800001.jpg");
        EXPECT_EQ(adapter.StartRecord(1, name), 0);
        QFile written(base + QStringLiteral("Snapshots/260301/") + name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("JPEG 11 100"));

        EXPECT_EQ(adapter.StartRecord(2, name), kSnapshotBadChannel);
        EXPECT_EQ(adapter.StartRecord(-1, name), kSnapshotBadChannel);
        // A name with path parts is refused as a failed write instead of leading out of the
        // snapshot folder.
        EXPECT_EQ(adapter.StartRecord(0, QStringLiteral("../../etc/x.jpg")), kSnapshotWriteFailed);
        // The day's folder cannot be made where a file stands.
        QFile blocker(base + QStringLiteral("Snapshots/260302"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EXPECT_EQ(adapter.StartRecord(0, QStringLiteral("2603020800001.jpg")), kSnapshotWriteFailed);
        // Set last, because the card gives no picture from here on and the write failures above
        // need one to be possible.
        card->jpegResult = 1;
        EXPECT_EQ(adapter.StartRecord(0, name), kSnapshotNoPicture);
    }
    // Going away closes the open channel and releases the card.
    EXPECT_EQ(card->calls, QStringList({"close 11", "deinit"}));
}

// ---- the simulated recorder ----

namespace {

// The next port up must have no listener, because a case below uses it as an unreachable recorder.
constexpr uint16_t kSimPort = 18600;

SimRecorderSettings SimSettings(uint16_t port)
{
    SimRecorderSettings s;
    s.address = QStringLiteral("127.0.0.1");
    s.port = port;
    s.userName = QStringLiteral("admin");
    s.password = QStringLiteral("pw");
    s.analogChannels = 4;
    s.ipChannels = 2;
    return s;
}

// Keeps the user name admin from TestLink, which is the one the simulated recorder accepts.
DvrLinkParam LinkTo(uint16_t port, const QString& password = QStringLiteral("pw"))
{
    DvrLinkParam link = TestLink();
    link.DVRAddress = QStringLiteral("127.0.0.1");
    link.Port = port;
    link.Password = password;
    return link;
}

} // namespace

TEST_F(VideoAdapter, EveryDialectReachesTheSimulatedRecorderOnlyWithItsSettings)
{
    SimRecorder recorder(SimSettings(kSimPort));
    for (RecorderDialect d : {RecorderDialect::Dvr, RecorderDialect::Dahua, RecorderDialect::Tvt}) {
        GlobalDvrLink() = LinkTo(kSimPort);
        auto adapter = MakeAdapter(d, SimRecorderSdk(d));
        adapter->Init();
        ASSERT_TRUE(adapter->LoggedIn()) << NameOf(d);
        EXPECT_EQ(adapter->GetChannelCount(), 6) << NameOf(d);

        // Relogin reads the global link anew, so each step changes one setting there and logs in
        // again. A wrong password or user name reaches the recorder and is refused with 1; a wrong
        // port or address finds no recorder and gives 2.
        GlobalDvrLink() = LinkTo(kSimPort, QStringLiteral("wrong"));
        EXPECT_EQ(adapter->Relogin(), 1) << NameOf(d);
        GlobalDvrLink() = LinkTo(kSimPort);
        GlobalDvrLink().UserName = QStringLiteral("guest");
        EXPECT_EQ(adapter->Relogin(), 1) << NameOf(d);
        GlobalDvrLink() = LinkTo(kSimPort + 1);
        EXPECT_EQ(adapter->Relogin(), 2) << NameOf(d);
        GlobalDvrLink() = LinkTo(kSimPort);
        GlobalDvrLink().DVRAddress = QStringLiteral("127.0.0.2");
        EXPECT_EQ(adapter->Relogin(), 2) << NameOf(d);
        GlobalDvrLink() = LinkTo(kSimPort);
        // With the right settings back, the same adapter recovers from the failures and has its 4
        // + 2 channels again.
        EXPECT_EQ(adapter->Relogin(), 0) << NameOf(d);
        EXPECT_EQ(adapter->GetChannelCount(), 6) << NameOf(d);
    }
}

TEST_F(VideoAdapter, TheSimulatedRecorderStreamsEachChannelToOneSurface)
{
    SimRecorder recorder(SimSettings(kSimPort));
    GlobalDvrLink() = LinkTo(kSimPort);
    auto adapter = MakeAdapter(RecorderDialect::Dvr, SimRecorderSdk(RecorderDialect::Dvr));
    adapter->Init();
    StubSurface pane;
    StubSurface popup;
    // Index 5 is the last of the six channels, the second IP one.
    ASSERT_EQ(adapter->StartPaneLive(5, &pane), 0);
    ASSERT_TRUE(WaitUntil([&] { return pane.frames > 0; }));
    EXPECT_EQ(pane.last.size(), QSize(352, 288));
    // The same channel in a second window takes the stream away from the first.
    ASSERT_TRUE(adapter->StartLive(&popup, 5));
    // The pane that loses the stream is cleared once, so it does not keep a stale picture, and the
    // recorder still counts a single stream.
    EXPECT_EQ(pane.clears, 1);
    EXPECT_EQ(recorder.OpenStreams(), 1);
    ASSERT_TRUE(WaitUntil([&] { return popup.frames > 0; }));
    adapter->StopLive(5);
    adapter->StopPaneLive(5);
    EXPECT_EQ(recorder.OpenStreams(), 0);
}

TEST_F(VideoAdapter, TheSimulatedRecorderPlaysBackWhatItRecorded)
{
    SimRecorder recorder(SimSettings(kSimPort));
    // An hour in the past, so the moments played back below are already over by the real clock
    // too.
    const QDateTime event = QDateTime::currentDateTime().addSecs(-3600);
    QDateTime now = event;
    recorder.SetClock([&now] { return now; });
    GlobalDvrLink() = LinkTo(kSimPort);
    for (RecorderDialect d : {RecorderDialect::Dvr, RecorderDialect::Tvt}) {
        auto adapter = MakeAdapter(d, SimRecorderSdk(d));
        adapter->SetClock([&now] { return now; });
        adapter->Init();
        // The pass before left the shared clock at the end of its recording; it has to go back
        // before the next one starts.
        now = event;
        ASSERT_EQ(adapter->StartRecord(1, QString()), 0) << NameOf(d);
        EXPECT_TRUE(recorder.IsRecording(1)) << NameOf(d);
        now = event.addSecs(RecordSecondsSetting());
        adapter->CheckRecordings(now);
        EXPECT_FALSE(recorder.IsRecording(1)) << NameOf(d);

        struct Case {
            QDateTime moment;
            QColor ground;
        };
        const Case cases[] = {
            {event.addSecs(5), QColor::fromHsv(47, 140, 150)},  // recorded: the channel's colour
            {event.addSecs(-600), QColor(60, 60, 60)},           // nothing recorded then
        };
        for (const Case& c : cases) {
            StubSurface surface;
            adapter->PlayBack(RecorderSnapshotName(c.moment, 1, 1), &surface);
            ASSERT_TRUE(WaitUntil([&] { return surface.frames > 0; })) << NameOf(d);
            EXPECT_EQ(surface.last.pixelColor(10, 150).rgb(), c.ground.rgb()) << NameOf(d);
            // Stops the playback while the surface it draws on still exists; the surface is a
            // local of this loop.
            adapter->StopPlayBack();
        }
    }
}
