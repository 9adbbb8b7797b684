#pragma once

// A simulated video recorder: the only recorder kit of this build. It answers only at its
// address and port, to its user name and password, with set channel counts. Its live picture is
// a test picture per channel (channel, name, clock), one live stream per channel; it keeps the
// spans it recorded and plays them back by time with the time drawn over the picture.
//
// Streams are drawn on a thread of the recorder at 25 frames a second and handed to the
// user-interface thread as pictures; every call below runs on the user-interface thread.

#include "access/monitor/video/RecorderSdk.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class VideoSurface;

struct SimRecorderSettings {
    QString address = QStringLiteral("127.0.0.1");
    uint16_t port = 8000;
    QString userName = QStringLiteral("admin");
    QString password;
    int analogChannels = 16;
    int ipChannels = 0;
};

class SimRecorder {
public:
    // Registers the recorder at its address and port (a second one there replaces the first
    // until it goes).
    explicit SimRecorder(SimRecorderSettings settings);
    ~SimRecorder();
    SimRecorder(const SimRecorder&) = delete;
    SimRecorder& operator=(const SimRecorder&) = delete;

    // The recorder registered at address and port, or nullptr.
    static SimRecorder* At(const QString& address, uint16_t port);

    const SimRecorderSettings& Settings() const { return m_settings; }
    int ChannelCount() const { return m_settings.analogChannels + m_settings.ipChannels; }
    QString ChannelName(int channel) const;

    // Streams; ids are positive. A live stream of a channel ends the channel's previous one.
    int OpenLive(int channel, VideoSurface* surface);
    int OpenPlayback(int channel, const QDateTime& start, VideoSurface* surface, bool paused);
    void Resume(int stream);
    // False when the stream is not open.
    bool Close(int stream);
    int OpenStreams() const;

    void StartRecord(int channel);
    void StopRecord(int channel);
    bool IsRecording(int channel) const;
    // The recorded spans of a channel (an open span ends now).
    std::vector<std::pair<QDateTime, QDateTime>> Recordings(int channel) const;

    // Frames drawn by the recorder and frames shown on a surface so far.
    uint64_t FramesMade() const;
    uint64_t FramesShown() const;

    // The clock of recordings and pictures (tests set one).
    void SetClock(std::function<QDateTime()> clock);

    // The test picture of a channel at a time; playback pictures say so, and say when nothing
    // was recorded then.
    static QImage TestPicture(int channel, const QString& name, const QDateTime& time, bool playback = false,
                              bool recorded = true);

private:
    class Pump;
    struct Stream;
    QDateTime Now() const;
    bool WasRecorded(int channel, const QDateTime& time) const;

    SimRecorderSettings m_settings;
    std::unique_ptr<Pump> m_pump;
};

// The kit table of a dialect over the simulated recorders.
RecorderSdk SimRecorderSdk(RecorderDialect dialect);

// The recorder the program hosts, made once from the [Simulator] section of "video.ini" in the
// program folder (nothing when the section is missing).
void HostSimRecorderFromSettings(const QString& iniPath);
