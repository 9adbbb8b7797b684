// The simulated recorder as each dialect's kit: its handles, device-information layout, error
// codes, channel numbers and time packing.

#include "tools/recsim/SimRecorder.h"

#include <QDataStream>
#include <QtEndian>
#include <map>
#include <memory>

namespace {

struct DialectCodes {
    int64_t none;
    int64_t handleBase;      // handles are handleBase + a serial number
    uint32_t badUser;
    uint32_t badPassword;
    uint32_t unreachable;
    uint32_t notStarted;
    int infoSize;
};

// handleBase plus a serial must never equal none. For Dahua none is 0 and the first handle is 0 +
// 1 = 1; Tvt handles start at 4294967297 and so do not fit in 32 bits.
DialectCodes CodesOf(RecorderDialect d)
{
    switch (d) {
    case RecorderDialect::Dvr:
        return {-1, 0, 47, 1, 7, 3, 80};
    case RecorderDialect::Dahua:
        return {0, 0, 0x80000065u, 0x80000064u, 0x80000002u, 0x80000003u, 64};
    case RecorderDialect::Tvt:
        return {-1, int64_t(1) << 32, 50, 1, 2, 3, 40};
    }
    // Reached only by a value outside the cases; the codes are then 0 and the device information
    // is empty.
    return {};
}

struct Session {
    QString address;
    uint16_t port = 0;
};

// State behind one kit table. The maps turn the handles a caller holds back into an address or a
// recorder stream; no pointer to a recorder is kept.
struct SimKit {
    RecorderDialect dialect;
    DialectCodes codes;
    bool started = false;
    uint32_t lastError = 0;
    int64_t serial = 0;
    std::map<int64_t, Session> logins;
    std::map<int64_t, std::pair<int64_t, int>> streams;  // handle -> (login, recorder stream)

    // Logins and streams draw on one serial, so a login handle is never also a stream handle.
    // Cleanup does not reset it, so an old handle is not given out again.
    int64_t NewHandle() { return codes.handleBase + ++serial; }

    // Looks the recorder up by address and port on each call, so one that has gone gives nullptr
    // instead of a dangling pointer. An unknown login gives nullptr as well.
    SimRecorder* RecorderOf(int64_t login)
    {
        const auto it = logins.find(login);
        return it == logins.end() ? nullptr : SimRecorder::At(it->second.address, it->second.port);
    }

    // The recorder's channel of a kit channel (-1: none).
    int ChannelOf(SimRecorder& r, int kitChannel) const
    {
        // These dialects count from 0 over all channels. A negative number passes through
        // unchanged, and callers catch it with their test for below 0.
        if (dialect != RecorderDialect::Dvr)
            return kitChannel < r.ChannelCount() ? kitChannel : -1;
        // Dvr numbers analog channels from 1 and IP channels from 33. With 16 analog and 4 IP
        // channels, 16 gives 15, 33 gives 16 and 36 gives 19, while 17 to 32 and 37 give -1.
        const int analog = r.Settings().analogChannels;
        if (kitChannel >= 1 && kitChannel <= analog)
            return kitChannel - 1;
        if (kitChannel >= 33 && kitChannel < 33 + r.Settings().ipChannels)
            return analog + kitChannel - 33;
        return -1;
    }

    QByteArray Info(const SimRecorder& r) const
    {
        QByteArray info(codes.infoSize, '\0');
        const int all = r.ChannelCount();
        switch (dialect) {
        case RecorderDialect::Dvr:
            info[52] = char(r.Settings().analogChannels);
            // The IP count is split over two bytes: 300 is stored as 44 here and 1 in byte 68.
            info[55] = char(r.Settings().ipChannels & 0xFF);
            info[68] = char(r.Settings().ipChannels >> 8);
            break;
        case RecorderDialect::Dahua:
            info[52] = char(all);
            break;
        case RecorderDialect::Tvt:
            qToLittleEndian<uint16_t>(uint16_t(all), info.data() + 28);
            break;
        }
        return info;
    }

    // Turns a packed start time into a QDateTime; a buffer shorter than the dialect's layout gives
    // an invalid one.
    QDateTime Unpack(const QByteArray& t) const
    {
        // Read through a stream rather than raw pointers: the sanitizer build's bounds analysis
        // cannot see the size checks.
        QDataStream in(t);
        in.setByteOrder(QDataStream::LittleEndian);
        if (dialect == RecorderDialect::Tvt) {
            if (t.size() < 8)
                return {};
            // The month counts from 0 and the year from 1900: month 4 and year 124 give May 2024.
            quint8 second = 0, minute = 0, hour = 0, unused = 0, day = 0, month = 0;
            quint16 year = 0;
            in >> second >> minute >> hour >> unused >> day >> month >> year;
            return QDateTime(QDate(year + 1900, month + 1, day), QTime(hour, minute, second));
        }
        if (t.size() < 24)
            return {};
        qint32 field[6] = {};
        for (qint32& value : field)
            in >> value;
        return QDateTime(QDate(field[0], field[1], field[2]), QTime(field[3], field[4], field[5]));
    }

    // The result serves directly as the caller's return value. The code stays until the next
    // failure, as no success clears it.
    int64_t Fail(uint32_t error)
    {
        lastError = error;
        return codes.none;
    }

    int64_t OpenStream(int64_t login, int stream)
    {
        // Recorder ids are positive, so 0 can stand for no stream; callers pass it for a channel
        // that does not exist.
        if (!stream)
            return Fail(codes.unreachable);
        const int64_t handle = NewHandle();
        streams[handle] = {login, stream};
        return handle;
    }

    // Returns 1 for a known handle even when the recorder has gone or has already ended the
    // stream, as it does when a newer live stream takes the channel.
    int CloseStream(int64_t handle)
    {
        const auto it = streams.find(handle);
        if (it == streams.end())
            return 0;
        if (SimRecorder* r = RecorderOf(it->second.first))
            r->Close(it->second.second);
        streams.erase(it);
        return 1;
    }
};

} // namespace

RecorderSdk SimRecorderSdk(RecorderDialect dialect)
{
    // Each lambda holds the shared kit, so its state lives as long as any of them. Tables from
    // separate calls share no handles or errors.
    auto kit = std::make_shared<SimKit>();
    kit->dialect = dialect;
    kit->codes = CodesOf(dialect);
    RecorderSdk sdk;
    sdk.init = [kit] {
        kit->started = true;
        return 1;
    };
    sdk.cleanup = [kit] {
        // Streams go before the logins because CloseStream finds the recorder through the login.
        // The iterator steps on before the call, which erases the entry it was on.
        for (auto it = kit->streams.begin(); it != kit->streams.end();)
            kit->CloseStream((it++)->first);
        kit->logins.clear();
        kit->started = false;
        return 1;
    };
    sdk.login = [kit](const QString& address, uint16_t port, const QString& user, const QString& password,
                      QByteArray& info) -> int64_t {
        if (!kit->started)
            return kit->Fail(kit->codes.notStarted);
        // The first check that fails decides the error code, and info is written only when all
        // have passed.
        SimRecorder* r = SimRecorder::At(address.trimmed(), port);
        if (!r)
            return kit->Fail(kit->codes.unreachable);
        if (user != r->Settings().userName)
            return kit->Fail(kit->codes.badUser);
        if (password != r->Settings().password)
            return kit->Fail(kit->codes.badPassword);
        const int64_t handle = kit->NewHandle();
        kit->logins[handle] = {address.trimmed(), port};
        info = kit->Info(*r);
        return handle;
    };
    sdk.logout = [kit](int64_t login) { return kit->logins.erase(login) ? 1 : 0; };
    sdk.realPlay = [kit](int64_t login, int channel, VideoSurface* window) -> int64_t {
        SimRecorder* r = kit->RecorderOf(login);
        if (!r)
            return kit->Fail(kit->codes.unreachable);
        const int c = kit->ChannelOf(*r, channel);
        return kit->OpenStream(login, c < 0 ? 0 : r->OpenLive(c, window));
    };
    sdk.stopRealPlay = [kit](int64_t stream) { return kit->CloseStream(stream); };
    // Shared by start and stop. Empty flags mean the one given channel; otherwise channel is
    // ignored and each nonzero byte selects the channel of its index.
    auto record = [kit](int64_t login, int channel, const QByteArray& flags, bool start) {
        SimRecorder* r = kit->RecorderOf(login);
        if (!r) {
            kit->lastError = kit->codes.unreachable;
            return 0;
        }
        std::vector<int> channels;
        if (flags.isEmpty())
            channels.push_back(kit->ChannelOf(*r, channel));
        // For Dvr, index 0 maps to -1 and is skipped below; index 1 is the first analog channel.
        for (int i = 0; i < flags.size(); ++i)
            if (flags[i])
                channels.push_back(kit->ChannelOf(*r, i));
        for (int c : channels) {
            if (c < 0)
                continue;
            start ? r->StartRecord(c) : r->StopRecord(c);
        }
        return 1;
    };
    sdk.startRecord = [record](int64_t login, int channel, const QByteArray& flags) {
        return record(login, channel, flags, true);
    };
    sdk.stopRecord = [record](int64_t login, int channel) { return record(login, channel, QByteArray(), false); };
    sdk.playBackByTime = [kit](int64_t login, int channel, const QByteArray& start, const QByteArray&,
                               VideoSurface* window) -> int64_t {
        SimRecorder* r = kit->RecorderOf(login);
        if (!r)
            return kit->Fail(kit->codes.unreachable);
        const int c = kit->ChannelOf(*r, channel);
        // This dialect's playback waits for its start command.
        const bool paused = kit->dialect == RecorderDialect::Dvr;
        return kit->OpenStream(login, c < 0 ? 0 : r->OpenPlayback(c, kit->Unpack(start), window, paused));
    };
    // The command number is not looked at: any command resumes the stream, which starts a playback
    // that was opened paused.
    sdk.playBackControl = [kit](int64_t playback, int) {
        const auto it = kit->streams.find(playback);
        if (it == kit->streams.end())
            return 0;
        if (SimRecorder* r = kit->RecorderOf(it->second.first))
            r->Resume(it->second.second);
        return 1;
    };
    sdk.stopPlayBack = [kit](int64_t playback) { return kit->CloseStream(playback); };
    sdk.lastError = [kit] { return kit->lastError; };
    return sdk;
}
