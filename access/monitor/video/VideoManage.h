#pragma once

// The video adapter: every camera of the access plug-in is reached through the one adapter that
// GetVideoManage hands out. Channels count from 0; each adapter maps them to its kit. All calls
// run on the user-interface thread.

#include "access/monitor/video/RecorderSdk.h"
#include "access/monitor/video/VideoParam.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class VideoSurface;

// Camera names of table Video: read (negative or empty: none) and write.
struct VideoNameStore {
    std::function<int(int channel, QString& name)> get;
    std::function<int(int channel, const QString& name)> update;
};
// The store the adapters use; an empty store restores the database's.
void SetVideoNameStore(VideoNameStore store);

class CVideoManage {
public:
    virtual ~CVideoManage();

    virtual void Init() = 0;
    virtual int Uninit() = 0;
    virtual int GetChannelCount() = 0;
    virtual bool Login(int channel) = 0;
    virtual bool StopLive(int channel) = 0;
    virtual bool StartLive(VideoSurface* window, int channel) = 0;
    virtual int StartRecord(int channel, const QString& snapshotName) = 0;
    // The stored name, or an empty text out of range.
    QString GetChannelName(int channel);
    // Stores and writes a name; out of range nothing changes.
    void SetChannelName(int channel, const QString& name);
    virtual int PlayBack(const QString& snapshotName, VideoSurface* window) = 0;
    virtual int StopPlayBack() = 0;
    // 0 ok, 1 login refused, 2 any other failure.
    virtual int Relogin() = 0;
    virtual int TestConnection(const DvrLinkParam* candidate) = 0;
    // 0, or -1 when not logged in.
    virtual int StartPaneLive(int channel, VideoSurface* window) = 0;
    virtual void StopPaneLive(int channel) = 0;

    // Names for channels 0 .. count - 1 from table Video, else "Channel n".
    void LoadChannelNames();

protected:
    QStringList m_channelNames;
};

inline constexpr int kLiveChannels = 36;

// What the three network adapters share; each dialect gives its handles, channel numbers,
// device information, refusal codes and time packing.
class CVideoManageNet : public CVideoManage {
public:
    CVideoManageNet(RecorderSdk sdk, int64_t none);
    ~CVideoManageNet() override;

    void Init() override;
    int Uninit() override;
    bool Login(int channel) override;
    bool StopLive(int channel) override;
    bool StartLive(VideoSurface* window, int channel) override;
    int StartRecord(int channel, const QString& snapshotName) override;
    int PlayBack(const QString& snapshotName, VideoSurface* window) override;
    int StopPlayBack() override;
    int Relogin() override;
    int TestConnection(const DvrLinkParam* candidate) override;
    int StartPaneLive(int channel, VideoSurface* window) override;
    void StopPaneLive(int channel) override;

    // Stops the recordings whose span after their channel's last event has passed at now.
    void CheckRecordings(const QDateTime& now);
    // The clock of the recording spans (tests set one).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    bool LoggedIn() const { return Runs(m_login); }
    int RecordingCount() const;

protected:
    virtual bool Runs(int64_t handle) const { return Narrow(handle) != m_none; }
    // The handle as the dialect keeps it (32-bit dialects drop the upper half).
    virtual int64_t Narrow(int64_t handle) const { return int32_t(handle); }
    virtual int SdkChannel(int channel) const { return channel; }
    // Stores the channel counts of a device-information record.
    virtual void ReadCounts(const QByteArray& info, DvrLinkParam& link) const = 0;
    virtual void ZeroCounts(DvrLinkParam& link) const { link.AnalogChannels = 0; }
    virtual bool IsRefusal(uint32_t error) const = 0;
    virtual QByteArray PackTime(const QDateTime& time) const;
    // The dialect's start-recording call; 0, 1 refused, 2 other failure.
    virtual int StartRecordCall(int channel);
    // Starts a playback handle; the DVR dialect also starts playing.
    virtual int64_t PlayBackCall(int channel, const QDateTime& start, const QDateTime& end, VideoSurface* window);

    RecorderSdk& Sdk() { return m_sdk; }
    int64_t LoginHandle() const { return m_login; }

private:
    // Logs in with the global link; counts and names on success.
    bool LogIn();
    void LogOut();
    int FailureCode();

    RecorderSdk m_sdk;
    int64_t m_none;
    bool m_initialised = false;
    int64_t m_login;
    int64_t m_playback;
    int64_t m_live;
    std::array<int64_t, kLiveChannels> m_paneLive;
    std::array<QDateTime, kLiveChannels> m_recordUntil;
    std::function<QDateTime()> m_clock;
    class RecordTimer;
    std::unique_ptr<RecordTimer> m_recordTimer;
};

class CVideoManageDVR : public CVideoManageNet {
public:
    explicit CVideoManageDVR(RecorderSdk sdk);
    int GetChannelCount() override;

protected:
    int SdkChannel(int channel) const override;
    void ReadCounts(const QByteArray& info, DvrLinkParam& link) const override;
    void ZeroCounts(DvrLinkParam& link) const override;
    bool IsRefusal(uint32_t error) const override { return error == 1 || error == 47; }
    int64_t PlayBackCall(int channel, const QDateTime& start, const QDateTime& end, VideoSurface* window) override;
};

class CVideoManageDahua : public CVideoManageNet {
public:
    explicit CVideoManageDahua(RecorderSdk sdk);
    int GetChannelCount() override;

protected:
    int64_t Narrow(int64_t handle) const override { return int32_t(handle); }
    void ReadCounts(const QByteArray& info, DvrLinkParam& link) const override;
    bool IsRefusal(uint32_t error) const override { return error == 0x80000064u || error == 0x80000065u; }
    int StartRecordCall(int channel) override;
};

class CVideoManageTVT : public CVideoManageNet {
public:
    explicit CVideoManageTVT(RecorderSdk sdk);
    int GetChannelCount() override;

protected:
    bool Runs(int64_t handle) const override;
    int64_t Narrow(int64_t handle) const override { return handle; }
    void ReadCounts(const QByteArray& info, DvrLinkParam& link) const override;
    bool IsRefusal(uint32_t error) const override { return error == 1 || error == 50; }
    QByteArray PackTime(const QDateTime& time) const override;
};

// A local capture card: the card's calls as an interface.
class ICaptureCard {
public:
    virtual ~ICaptureCard() = default;
    virtual int InitDSPs() = 0;  // channel count
    virtual void DeInitDSPs() = 0;
    virtual int ChannelOpen(int channel) = 0;  // handle, -1 failed
    virtual int ChannelClose(int handle) = 0;  // 0 ok
    virtual int StartVideoPreview(int handle, VideoSurface* window, const QRect& place) = 0;
    virtual int StopVideoPreview(int handle) = 0;
    // 0 and the JPEG in jpeg, else non-zero.
    virtual int GetJpegImage(int handle, QByteArray& jpeg, int quality) = 0;
};

inline constexpr int kSnapshotNoPicture = -3505;
inline constexpr int kSnapshotBadChannel = -3506;
inline constexpr int kSnapshotWriteFailed = -3507;

class CVideoManageCard : public CVideoManage {
public:
    // folder: where "Snapshots/" goes (ending in '/'; empty: the program folder).
    explicit CVideoManageCard(std::shared_ptr<ICaptureCard> card, QString folder = QString());
    ~CVideoManageCard() override;

    void Init() override;
    int Uninit() override { return 0; }
    int GetChannelCount() override { return int(m_handles.size()); }
    bool Login(int channel) override;
    bool StopLive(int channel) override;
    bool StartLive(VideoSurface* window, int channel) override;
    // Saves a JPEG of the channel as snapshot name: 0, or -3505, -3506, -3507.
    int StartRecord(int channel, const QString& snapshotName) override;
    int PlayBack(const QString&, VideoSurface*) override { return 0; }
    int StopPlayBack() override { return 0; }
    int Relogin() override { return 0; }
    int TestConnection(const DvrLinkParam*) override { return 0; }
    int StartPaneLive(int, VideoSurface*) override { return 0; }
    void StopPaneLive(int) override {}

private:
    std::shared_ptr<ICaptureCard> m_card;
    QString m_folder;
    std::vector<int> m_handles;
    bool m_initialised = false;
};

// The adapter the VideoSystem setting selects; a value out of range is set to 1 first.
CVideoManage* GetVideoManage();
// Tests hand the adapters their own kit tables (an empty table restores the simulated recorder's);
// the adapters are made again with them.
void SetRecorderSdkMaker(std::function<RecorderSdk(RecorderDialect)> maker);
