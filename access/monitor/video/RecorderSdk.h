#pragma once

// A recorder kit as its adapter calls it: one table of operations. The simulated recorder gives
// one table per dialect (handles, device-information layout, error codes and time packing of that
// dialect), and tests give a recording fake. Handles travel as 64 bits; each dialect keeps its own
// width and its own value meaning none. Every call runs on the user-interface thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class VideoSurface;

enum class RecorderDialect { Dvr, Dahua, Tvt };

struct RecorderSdk {
    // Non-zero when the kit started.
    std::function<int()> init;
    // The kit's clean-up result.
    std::function<int()> cleanup;
    // Logs in; info receives the dialect's device-information record. The login handle.
    std::function<int64_t(const QString& address, uint16_t port, const QString& user, const QString& password,
                          QByteArray& info)>
        login;
    // Non-zero on success (as every call below that answers with an int).
    std::function<int(int64_t login)> logout;
    // A live stream of a kit channel into window (nullptr: none). The stream handle.
    std::function<int64_t(int64_t login, int channel, VideoSurface* window)> realPlay;
    std::function<int(int64_t stream)> stopRealPlay;
    // Starts recording a kit channel; channelFlags (one byte per channel, 1 = record) instead of
    // channel where the dialect takes flags.
    std::function<int(int64_t login, int channel, const QByteArray& channelFlags)> startRecord;
    std::function<int(int64_t login, int channel)> stopRecord;
    // Plays a kit channel back from start to end (times packed by the dialect). The playback handle.
    std::function<int64_t(int64_t login, int channel, const QByteArray& start, const QByteArray& end,
                          VideoSurface* window)>
        playBackByTime;
    // A playback command (1: start playing); non-zero on success.
    std::function<int(int64_t playback, int command)> playBackControl;
    std::function<int(int64_t playback)> stopPlayBack;
    // The code of the last failure.
    std::function<uint32_t()> lastError;
};
