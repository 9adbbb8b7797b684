/*
 * Drives video recorders through a table of kit calls and hands out one adapter for the dialect
 * the setting selects, made on first request. The network base class does the shared work and asks
 * the dialect for channel numbers, handle tests, packed times and refusal codes. Init or Relogin
 * starts the kit and logs in; the login reply fills the channel counts in the global link, and
 * these decide how many names are loaded. Live view, recording and playback then need a running
 * login handle. The capture card class keeps one handle per channel instead and saves still
 * pictures where the others record.
 */
#include "access/monitor/video/VideoManage.h"

#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoLayout.h"
#include "access/monitor/video/VideoSurface.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/SafeFileWrite.h"
#include "core/TextFormat.h"
#include "tools/recsim/SimRecorder.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

// ---- channel names ----

namespace {

VideoNameStore DatabaseNameStore()
{
    return {[](int channel, QString& name) { return CAcServer().VideoGetName(channel, name); },
            [](int channel, const QString& name) { return CAcServer().VideoUpdateName(channel, name); }};
}

VideoNameStore& NameStore()
{
    static VideoNameStore store = DatabaseNameStore();
    return store;
}

} // namespace

// Only get decides whether a store counts as empty, so a store that has it must bring update too:
// SetChannelName calls update without a test. Names already loaded stay until LoadChannelNames
// runs again.
void SetVideoNameStore(VideoNameStore store)
{
    NameStore() = store.get ? std::move(store) : DatabaseNameStore();
}

CVideoManage::~CVideoManage() = default;

QString CVideoManage::GetChannelName(int channel)
{
    // Both upper limits are needed. The count can change without the names being reloaded: after
    // Relogin with NoDevice set it is zero while the old names are still in the list.
    if (channel < 0 || channel >= GetChannelCount() || channel >= m_channelNames.size())
        return {};
    return m_channelNames[channel];
}

void CVideoManage::SetChannelName(int channel, const QString& name)
{
    if (channel < 0 || channel >= GetChannelCount())
        return;
    // The list can be shorter than the channel count, so it is padded with blanks first. With an
    // empty list and channel 2, three blanks are appended and the third is overwritten.
    while (m_channelNames.size() <= channel)
        m_channelNames.append(QString());
    m_channelNames[channel] = name;
    NameStore().update(channel, name);
}

void CVideoManage::LoadChannelNames()
{
    m_channelNames.clear();
    const QString format = LangText(0, 0, 18, QStringLiteral("Channel %d"));
    const int count = GetChannelCount();
    for (int i = 0; i < count; ++i) {
        QString name;
        // Each pass appends exactly one name, so list index and channel stay equal. The fallback
        // counts from 1: channel 0 becomes "Channel 1" in the default text.
        if (NameStore().get(i, name) < 0 || name.isEmpty())
            name = FormatText(format, {FormatArg(i + 1)});
        m_channelNames.append(name);
    }
}

// ---- network adapters ----

class CVideoManageNet::RecordTimer {
public:
    explicit RecordTimer(CVideoManageNet& owner)
    {
        constexpr int kRecordCheckMs = 1000;
        m_timer.setInterval(kRecordCheckMs);
        // The owner outlives this connection: it owns the RecordTimer, and the connection ends
        // with m_timer.
        QObject::connect(&m_timer, &QTimer::timeout, [&owner] { owner.CheckRecordings(owner.m_clock()); });
    }
    void Run()
    {
        // Starting an active QTimer restarts its interval, so events arriving faster than once a
        // second would keep putting the check off.
        if (!m_timer.isActive())
            m_timer.start();
    }
    void Halt() { m_timer.stop(); }

private:
    QTimer m_timer;
};

CVideoManageNet::CVideoManageNet(RecorderSdk sdk, int64_t none)
    : m_sdk(std::move(sdk)), m_none(none), m_login(none), m_playback(none), m_live(none),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // The elements of the array have no defined value until they are filled; StopPaneLive could
    // otherwise take a stray number for a running handle.
    m_paneLive.fill(none);
}

CVideoManageNet::~CVideoManageNet()
{
    Uninit();
}

bool CVideoManageNet::LogIn()
{
    const DvrLinkParam& link = GlobalDvrLink();
    QByteArray info;
    m_login = Narrow(m_sdk.login(link.DVRAddress, link.Port, link.UserName, link.Password, info));
    if (!Runs(m_login))
        return false;
    // The counts must be in the global link before the names are loaded, because GetChannelCount
    // reads them from there.
    ReadCounts(info, GlobalDvrLink());
    if (GetChannelCount() > 0)
        LoadChannelNames();
    return true;
}

void CVideoManageNet::LogOut()
{
    // The handle is dropped only when the kit confirms the logout; until then LoggedIn stays true.
    if (Runs(m_login) && m_sdk.logout(m_login))
        m_login = m_none;
}

// Must follow the failed call directly, before another kit call can replace the last error.
int CVideoManageNet::FailureCode()
{
    return IsRefusal(m_sdk.lastError()) ? 1 : 2;
}

void CVideoManageNet::Init()
{
    if (m_initialised)
        return;
    // A failed start leaves the flag false, so a later Init tries again. With NoDevice set the kit
    // is started but no login is made.
    m_initialised = m_sdk.init() != 0;
    if (m_initialised && !GlobalDvrLink().NoDevice)
        LogIn();
}

int CVideoManageNet::Uninit()
{
    if (!m_initialised)
        return 0;
    // Recordings, playback and live view are stopped while the login handle still runs; LogOut and
    // then cleanup come last.
    CheckRecordings(QDateTime());
    StopPlayBack();
    StopLive(0);
    LogOut();
    const int result = m_sdk.cleanup();
    m_initialised = false;
    return result;
}

// Ends the single live view first, so that a following StartLive finds it free. With NoDevice set
// it returns true without a login, and StartLive then refuses.
bool CVideoManageNet::Login(int channel)
{
    StopLive(channel);
    if (Runs(m_login) || GlobalDvrLink().NoDevice)
        return true;
    return LogIn();
}

bool CVideoManageNet::StopLive(int)
{
    if (Runs(m_live)) {
        // A failed stop keeps the handle, so the call can be repeated; StartLive refuses until it
        // succeeds.
        if (!m_sdk.stopRealPlay(m_live))
            return false;
        m_live = m_none;
    }
    return true;
}

bool CVideoManageNet::StartLive(VideoSurface* window, int channel)
{
    if (Runs(m_live) || !Runs(m_login))
        return false;
    m_live = Narrow(m_sdk.realPlay(m_login, SdkChannel(channel), window));
    return Runs(m_live);
}

int CVideoManageNet::StartRecordCall(int channel)
{
    m_sdk.startRecord(m_login, SdkChannel(channel), QByteArray());
    return 0;
}

int CVideoManageNet::StartRecord(int channel, const QString&)
{
    if (!Runs(m_login))
        return 2;
    const int result = StartRecordCall(channel);
    // With 30 seconds set, an event at 10:00:00 gives an end of 10:00:30, and another at 10:00:20
    // moves it to 10:00:50.
    if (result == 0 && channel >= 0 && channel < kLiveChannels) {
        // Each event on the channel moves the end of its recording further out.
        m_recordUntil[size_t(channel)] = m_clock().addSecs(RecordSecondsSetting());
        if (!m_recordTimer)
            m_recordTimer = std::make_unique<RecordTimer>(*this);
        m_recordTimer->Run();
    }
    return result;
}

void CVideoManageNet::CheckRecordings(const QDateTime& now)
{
    // An invalid now stops every recording (the adapter shuts down).
    for (int i = 0; i < kLiveChannels; ++i) {
        QDateTime& until = m_recordUntil[size_t(i)];
        // An end equal to now counts as passed. As the check runs once a second, a recording can
        // go on for about a second past its end.
        if (!until.isValid() || (now.isValid() && until > now))
            continue;
        // The slot is cleared even when no stop call can be made, so that RecordingCount falls and
        // the timer can halt. The next StartRecord starts it again.
        until = QDateTime();
        if (Runs(m_login) && m_sdk.stopRecord)
            m_sdk.stopRecord(m_login, SdkChannel(i));
    }
    if (RecordingCount() == 0 && m_recordTimer)
        m_recordTimer->Halt();
}

int CVideoManageNet::RecordingCount() const
{
    return int(std::count_if(m_recordUntil.begin(), m_recordUntil.end(), [](const QDateTime& t) { return t.isValid(); }));
}

// Six 32-bit numbers, lowest byte first, 24 bytes in all. The year 2024 is 0x7E8 and becomes E8 07
// 00 00.
QByteArray CVideoManageNet::PackTime(const QDateTime& time) const
{
    const QDate d = time.date();
    const QTime t = time.time();
    QByteArray packed;
    for (int field : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})
        for (int b = 0; b < 4; ++b)
            packed.append(char((uint32_t(field) >> (8 * b)) & 0xFF));
    return packed;
}

int64_t CVideoManageNet::PlayBackCall(int channel, const QDateTime& start, const QDateTime& end, VideoSurface* window)
{
    return Narrow(m_sdk.playBackByTime(m_login, SdkChannel(channel), PackTime(start), PackTime(end), window));
}

int CVideoManageNet::PlayBack(const QString& snapshotName, VideoSurface* window)
{
    SnapshotClip clip;
    if (!Runs(m_login) || !ParseRecorderSnapshot(snapshotName, QDate::currentDate().year(), clip))
        return 0;
    StopPlayBack();
    // A snapshot gives only a start, so the end is set a year later to leave the playback open.
    // The result is 0 whether or not the handle runs.
    m_playback = PlayBackCall(clip.channel, clip.start, clip.start.addYears(1), window);
    return 0;
}

int CVideoManageNet::StopPlayBack()
{
    if (Runs(m_playback)) {
        m_sdk.stopPlayBack(m_playback);
        m_playback = m_none;
    }
    return 0;
}

// Brings a changed global link into use. A running kit is kept and only its sessions are closed; a
// kit not yet started is started here. With NoDevice set the counts are zeroed, so no channel is
// in range.
int CVideoManageNet::Relogin()
{
    if (m_initialised) {
        StopPlayBack();
        StopLive(0);
        LogOut();
    } else {
        m_initialised = m_sdk.init() != 0;
    }
    if (GlobalDvrLink().NoDevice) {
        ZeroCounts(GlobalDvrLink());
        return 0;
    }
    return LogIn() ? 0 : FailureCode();
}

int CVideoManageNet::TestConnection(const DvrLinkParam* candidate)
{
    if (!candidate || candidate->NoDevice)
        return 0;
    if (!m_initialised)
        m_initialised = m_sdk.init() != 0;
    QByteArray info;
    // The trial login has its own handle and is closed again, so m_login and the global link stay
    // as they were.
    const int64_t handle =
        Narrow(m_sdk.login(candidate->DVRAddress, candidate->Port, candidate->UserName, candidate->Password, info));
    if (!Runs(handle))
        return FailureCode();
    m_sdk.logout(handle);
    return 0;
}

int CVideoManageNet::StartPaneLive(int channel, VideoSurface* window)
{
    if (!Runs(m_login) || channel < 0 || channel >= kLiveChannels)
        return -1;
    // Each channel has one slot; a view still running there must be stopped before its handle is
    // overwritten. A refused realPlay also returns 0 and leaves a handle that does not run.
    StopPaneLive(channel);
    m_paneLive[size_t(channel)] = Narrow(m_sdk.realPlay(m_login, SdkChannel(channel), window));
    return 0;
}

void CVideoManageNet::StopPaneLive(int channel)
{
    if (!Runs(m_login) || channel < 0 || channel >= kLiveChannels)
        return;
    int64_t& handle = m_paneLive[size_t(channel)];
    if (Runs(handle)) {
        m_sdk.stopRealPlay(handle);
        handle = m_none;
    }
}

// ---- the three dialects ----

namespace {

// A record shorter than the offset reads as 0. The unsigned cast keeps a byte such as 200 from
// turning negative.
int InfoByte(const QByteArray& info, int offset)
{
    return offset < info.size() ? uint8_t(info[offset]) : 0;
}

} // namespace

CVideoManageDVR::CVideoManageDVR(RecorderSdk sdk) : CVideoManageNet(std::move(sdk), -1) {}

int CVideoManageDVR::GetChannelCount()
{
    return GlobalDvrLink().AnalogChannels + GlobalDvrLink().IpChannels;
}

// Analog channels are numbered from 1 and IP channels from 33. With 16 analog channels, channel 3
// becomes 4, channel 16 becomes 33 and channel 17 becomes 34.
int CVideoManageDVR::SdkChannel(int channel) const
{
    const int analog = GlobalDvrLink().AnalogChannels;
    constexpr int kFirstAnalog = 1;
    constexpr int kFirstIp = 33;
    return channel < analog ? channel + kFirstAnalog : channel - analog + kFirstIp;
}

void CVideoManageDVR::ReadCounts(const QByteArray& info, DvrLinkParam& link) const
{
    link.AnalogChannels = InfoByte(info, 52);
    // The IP count is split over two bytes, the high one at the later offset: 1 and 4 give 260.
    link.IpChannels = InfoByte(info, 68) * 256 + InfoByte(info, 55);
}

void CVideoManageDVR::ZeroCounts(DvrLinkParam& link) const
{
    link.AnalogChannels = 0;
    link.IpChannels = 0;
}

int64_t CVideoManageDVR::PlayBackCall(int channel, const QDateTime& start, const QDateTime& end, VideoSurface* window)
{
    constexpr int kPlayStart = 1;
    const int64_t handle = CVideoManageNet::PlayBackCall(channel, start, end, window);
    if (Runs(handle))
        Sdk().playBackControl(handle, kPlayStart);
    return handle;
}

CVideoManageDahua::CVideoManageDahua(RecorderSdk sdk) : CVideoManageNet(std::move(sdk), 0) {}

int CVideoManageDahua::GetChannelCount()
{
    return GlobalDvrLink().AnalogChannels;
}

void CVideoManageDahua::ReadCounts(const QByteArray& info, DvrLinkParam& link) const
{
    link.AnalogChannels = InfoByte(info, 52);
}

int CVideoManageDahua::StartRecordCall(int channel)
{
    constexpr int kFlagCount = 32;
    QByteArray flags(kFlagCount, '\0');
    // The channel is passed as a position in the flags, not as a number: channel 5 sets flags[5],
    // and the channel argument stays -1.
    if (channel >= 0 && channel < kFlagCount)
        flags[channel] = 1;
    if (Sdk().startRecord(LoginHandle(), -1, flags))
        return 0;
    return IsRefusal(Sdk().lastError()) ? 1 : 2;
}

CVideoManageTVT::CVideoManageTVT(RecorderSdk sdk) : CVideoManageNet(std::move(sdk), -1) {}

int CVideoManageTVT::GetChannelCount()
{
    return GlobalDvrLink().AnalogChannels;
}

// Handles use all 64 bits here, so only a value with every bit set means none. The two halves are
// ANDed: 0x00000000FFFFFFFF gives 0 and still counts as running.
bool CVideoManageTVT::Runs(int64_t handle) const
{
    const uint64_t h = uint64_t(handle);
    return (uint32_t(h >> 32) & uint32_t(h)) != 0xFFFFFFFFu;
}

void CVideoManageTVT::ReadCounts(const QByteArray& info, DvrLinkParam& link) const
{
    link.AnalogChannels = InfoByte(info, 28) | InfoByte(info, 29) << 8;
}

// Eight bytes, with months from 0 and years from 1900, low byte first. In March 2024 the month
// byte is 2 and the year is 124, stored as 7C 00.
QByteArray CVideoManageTVT::PackTime(const QDateTime& time) const
{
    const QDate d = time.date();
    const QTime t = time.time();
    const int year = d.year() - 1900;
    const char packed[] = {char(t.second()), char(t.minute()), char(t.hour()), 0,
                           char(d.day()),    char(d.month() - 1), char(year & 0xFF), char((year >> 8) & 0xFF)};
    return QByteArray(packed, int(sizeof packed));
}

// ---- capture card ----

CVideoManageCard::CVideoManageCard(std::shared_ptr<ICaptureCard> card, QString folder)
    : m_card(std::move(card)), m_folder(std::move(folder))
{
}

// Uninit does nothing for the card, so the channels are closed and the card released here.
CVideoManageCard::~CVideoManageCard()
{
    if (!m_initialised)
        return;
    for (int i = 0; i < GetChannelCount(); ++i)
        StopLive(i);
    m_card->DeInitDSPs();
}

void CVideoManageCard::Init()
{
    if (m_initialised)
        return;
    // The size of this list is the channel count, so it must be set before LoadChannelNames. A
    // negative count from the card gives no channels, and -1 marks a channel as closed.
    m_handles.assign(size_t(std::max(0, m_card->InitDSPs())), -1);
    LoadChannelNames();
    m_initialised = true;
}

bool CVideoManageCard::Login(int channel)
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    int& handle = m_handles[size_t(channel)];
    // An open channel keeps its handle, so repeated logins do not open it twice; a failed open
    // leaves -1 and is tried again next time.
    if (handle == -1)
        handle = m_card->ChannelOpen(channel);
    return handle != -1;
}

bool CVideoManageCard::StopLive(int channel)
{
    if (channel < 0 || channel >= GetChannelCount())
        return false;
    int& handle = m_handles[size_t(channel)];
    if (handle == -1)
        return true;
    m_card->StopVideoPreview(handle);
    // The preview is stopped before its channel is closed. A failed close keeps the handle for
    // another try.
    if (m_card->ChannelClose(handle) != 0)
        return false;
    handle = -1;
    return true;
}

bool CVideoManageCard::StartLive(VideoSurface* window, int channel)
{
    if (channel < 0 || channel >= GetChannelCount() || !window)
        return false;
    // Login must have opened the channel, as the handle goes to the card untested.
    const int handle = m_handles[size_t(channel)];
    const QSize area = window->SurfaceSize();
    m_card->StopVideoPreview(handle);
    // An area of 800 x 600 holds the full 704 x 576 picture, with margins of 48 at the sides and
    // 12 above and below.
    m_card->StartVideoPreview(handle, window, ToQRect(FitVideoRect(0, 0, area.width(), area.height())));
    return true;
}

int CVideoManageCard::StartRecord(int channel, const QString& snapshotName)
{
    if (channel < 0 || channel >= GetChannelCount())
        return kSnapshotBadChannel;
    constexpr int kJpegQuality = 100;
    QByteArray jpeg;
    if (m_card->GetJpegImage(m_handles[size_t(channel)], jpeg, kJpegQuality) != 0)
        return kSnapshotNoPicture;
    const QString path = SnapshotFilePath(m_folder.isEmpty() ? ProgramFolder() : m_folder, snapshotName);
    if (path.isEmpty())
        return kSnapshotWriteFailed;
    // The name can lead into a folder that does not exist yet, so the folder is made before
    // writing.
    QDir().mkpath(QFileInfo(path).path());
    return WriteFileSafely(path, jpeg) ? 0 : kSnapshotWriteFailed;
}

// ---- the adapter in use ----

namespace {

std::function<RecorderSdk(RecorderDialect)>& SdkMaker()
{
    static std::function<RecorderSdk(RecorderDialect)> maker;
    return maker;
}

struct Adapters {
    std::unique_ptr<CVideoManageDVR> dvr;
    std::unique_ptr<CVideoManageDahua> dahua;
    std::unique_ptr<CVideoManageTVT> tvt;
};

Adapters& TheAdapters()
{
    static Adapters adapters;
    return adapters;
}

RecorderSdk MakeSdk(RecorderDialect dialect)
{
    if (SdkMaker())
        return SdkMaker()(dialect);
    HostSimRecorderFromSettings(ProgramFolder() + QStringLiteral("video.ini"));
    return SimRecorderSdk(dialect);
}

} // namespace

// Replacing the adapters destroys the old ones, which shut down their kits, so pointers from an
// earlier GetVideoManage must not be used afterwards. The new maker is called when an adapter is
// next requested.
void SetRecorderSdkMaker(std::function<RecorderSdk(RecorderDialect)> maker)
{
    SdkMaker() = std::move(maker);
    TheAdapters() = Adapters{};
}

// The adapters keep ownership of the result. Each is made once and stays with its login and
// handles when the setting changes, so switching back returns the same object. The caller still
// has to call Init.
CVideoManage* GetVideoManage()
{
    SetVideoSystemSetting(NormalVideoSystem(VideoSystemSetting()));
    Adapters& a = TheAdapters();
    switch (VideoSystemSetting()) {
    case kVideoDahua:
        if (!a.dahua)
            a.dahua = std::make_unique<CVideoManageDahua>(MakeSdk(RecorderDialect::Dahua));
        return a.dahua.get();
    case kVideoTvt:
        if (!a.tvt)
            a.tvt = std::make_unique<CVideoManageTVT>(MakeSdk(RecorderDialect::Tvt));
        return a.tvt.get();
    default:
        if (!a.dvr)
            a.dvr = std::make_unique<CVideoManageDVR>(MakeSdk(RecorderDialect::Dvr));
        return a.dvr.get();
    }
}
