/*
 * Shared helpers for the video tests: a recorder kit that records its calls, a surface that counts
 * frames, and a guard for the global video state. A test passes the kit's table to an adapter and
 * later compares the call texts, so their exact wording and spacing are part of what the tests
 * rely on.
 */
#pragma once

#include "access/monitor/video/RecorderSdk.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "access/monitor/video/VideoSurface.h"
#include "communication/tests/CommTestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// A recorder kit that writes down every call and answers as told.
struct FakeKit {
    QStringList calls;
    int64_t loginHandle = 7;
    // Zeroed device information; a test sets the bytes at the offsets its dialect reads before the
    // login copies them out.
    QByteArray info = QByteArray(80, '\0');
    uint32_t lastError = 0;
    // Counted up by live video and playback alike, so no two streams of a kit share a handle.
    int64_t streamHandle = 100;
    int startRecordResult = 1;

    // The functions hold a pointer to this kit and read its fields at each call. A test can thus
    // change an answer after the adapter is made, but the kit must stay in place and outlive the
    // table.
    RecorderSdk Table()
    {
        RecorderSdk sdk;
        sdk.init = [this] { return Log(QStringLiteral("init"), 1); };
        sdk.cleanup = [this] { return Log(QStringLiteral("cleanup"), 1); };
        sdk.login = [this](const QString& a, uint16_t port, const QString& user, const QString& password,
                           QByteArray& out) {
            // Filled in even when loginHandle stands for a failed login; the adapter has to judge
            // by the handle.
            out = info;
            Log(QStringLiteral("login %1:%2 %3 %4").arg(a).arg(port).arg(user, password), 0);
            return loginHandle;
        };
        sdk.logout = [this](int64_t h) { return Log(QStringLiteral("logout %1").arg(h), 1); };
        sdk.realPlay = [this](int64_t login, int channel, VideoSurface*) {
            Log(QStringLiteral("realPlay %1 %2").arg(login).arg(channel), 0);
            return streamHandle++;
        };
        sdk.stopRealPlay = [this](int64_t h) { return Log(QStringLiteral("stopRealPlay %1").arg(h), 1); };
        // The flags are written as hex. Without flags the text ends in a space, as in "startRecord
        // 7 3 ".
        sdk.startRecord = [this](int64_t login, int channel, const QByteArray& flags) {
            return Log(QStringLiteral("startRecord %1 %2 %3").arg(login).arg(channel).arg(QString::fromLatin1(flags.toHex())),
                       startRecordResult);
        };
        sdk.stopRecord = [this](int64_t login, int channel) {
            return Log(QStringLiteral("stopRecord %1 %2").arg(login).arg(channel), 1);
        };
        sdk.playBackByTime = [this](int64_t login, int channel, const QByteArray& start, const QByteArray& end,
                                    VideoSurface*) {
            Log(QStringLiteral("playBack %1 %2 %3 %4")
                    .arg(login)
                    .arg(channel)
                    .arg(QString::fromLatin1(start.toHex()), QString::fromLatin1(end.toHex())),
                0);
            return streamHandle++;
        };
        sdk.playBackControl = [this](int64_t h, int command) {
            return Log(QStringLiteral("playBackControl %1 %2").arg(h).arg(command), 1);
        };
        sdk.stopPlayBack = [this](int64_t h) { return Log(QStringLiteral("stopPlayBack %1").arg(h), 1); };
        sdk.lastError = [this] { return lastError; };
        return sdk;
    }

    // Arguments follow the name after a space, and CallsOf needs that space: "playBack" does not
    // match "playBackControl", and a bare "init" is found in calls alone.
    int Log(const QString& call, int result)
    {
        calls << call;
        return result;
    }
    // The calls that start with a word.
    QStringList CallsOf(const QString& word) const { return calls.filter(QRegularExpression(QLatin1Char('^') + word + QLatin1Char(' '))); }
};

// A surface that counts what reaches it.
struct StubSurface : VideoSurface {
    int frames = 0;
    int clears = 0;
    QImage last;
    void ShowFrame(const QImage& frame) override
    {
        ++frames;
        last = frame;
    }
    void ClearFrame() override { ++clears; }
};

// Bounded waits that keep events flowing.
using commtest::WaitUntil;

// The global video state of a test: a link, the setting, names in memory; restored afterwards.
class VideoStateGuard {
public:
    // Copies the link and the setting before a test changes them, then puts a name store in memory
    // in place of the current one.
    VideoStateGuard()
        : m_link(GlobalDvrLink()), m_system(VideoSystemSetting())
    {
        SetVideoNameStore({[this](int channel, QString& name) {
                               // Looks before it reads, because indexing the map directly would
                               // add an empty entry and spoil a test that compares all the names.
                               // An unknown channel succeeds with an empty name.
                               name = names.count(channel) ? names[channel] : QString();
                               return 0;
                           },
                           [this](int channel, const QString& name) {
                               names[channel] = name;
                               return 0;
                           }});
    }
    ~VideoStateGuard()
    {
        SetRecorderSdkMaker(nullptr);
        // The name store points into this guard, so it has to be removed before the guard is gone.
        SetVideoNameStore({});
        GlobalDvrLink() = m_link;
        SetVideoSystemSetting(m_system);
    }
    std::map<int, QString> names;

private:
    DvrLinkParam m_link;
    int m_system;
};

// A link to a recorder at 10.0.0.5:8000 as admin.
inline DvrLinkParam TestLink(int noDevice = 0)
{
    DvrLinkParam link;
    link.DVRAddress = QStringLiteral("10.0.0.5");
    link.Port = 8000;
    link.UserName = QStringLiteral("admin");
    link.Password = QStringLiteral("secret");
    link.NoDevice = noDevice;
    return link;
}
