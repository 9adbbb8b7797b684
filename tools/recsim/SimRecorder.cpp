/*
 * Plays the part of a video recorder inside the program: it draws numbered test pictures with a
 * running clock and keeps a list of recorded spans for each channel. Opening a stream puts it in
 * the pump's table; a thread takes the due streams every 40 ms, draws them and posts the frames to
 * the user-interface thread, which hands them to the surfaces. Playback frames look up the spans
 * to show whether their moment was recorded. Streams, clock and spans each have a lock of their
 * own, and the stream lock is taken before the other two. Recorders enter themselves in a
 * registry, where At() finds them by address and port.
 */
#include "tools/recsim/SimRecorder.h"

#include "access/monitor/video/VideoSurface.h"
#include "ui/panes/UiThreadPost.h"

#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QSettings>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kFrameMs = 40;  // 25 frames a second
constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 288;

// Never destroyed: a recorder kept in a static (the program's hosted one) leaves it at exit, after
// any list made later than that static would already be gone.
std::vector<SimRecorder*>& Registry()
{
    static auto* recorders = new std::vector<SimRecorder*>;
    return *recorders;
}

// Dotted addresses compare by value ("127.000.000.001" is "127.0.0.1"), names by text.
bool SameAddress(const QString& a, const QString& b)
{
    in_addr ia{};
    in_addr ib{};
    if (inet_pton(AF_INET, a.toLatin1().constData(), &ia) == 1 && inet_pton(AF_INET, b.toLatin1().constData(), &ib) == 1)
        return ia.s_addr == ib.s_addr;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace {

// What a channel's picture shows besides the clock line.
QImage PictureGround(int channel, const QString& name, bool recorded)
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    // The hue steps by 47 degrees, so neighbouring channels differ clearly: channel 0 gets 0,
    // channel 1 gets 47 and channel 8 gets 376 % 360 = 16. Grey marks a moment without a
    // recording.
    const QColor ground = recorded ? QColor::fromHsv((channel * 47) % 360, 140, 150) : QColor(60, 60, 60);
    picture.fill(ground);
    QPainter p(&picture);
    // Colour bars along the bottom, so that a picture is easy to tell from an empty pane.
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // 352 / 7 is 50, so the bars cover 350 pixels and the ground shows in the last two.
    const int barWidth = kPictureWidth / int(std::size(bars));
    for (int i = 0; i < int(std::size(bars)); ++i)
        p.fillRect(i * barWidth, kPictureHeight - 48, barWidth, 48, bars[i]);
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPixelSize(96);
    big.setBold(true);
    p.setFont(big);
    // Channels count from 0 inside the program and from 1 in the picture.
    p.drawText(QRect(0, 20, kPictureWidth, 150), Qt::AlignCenter, QString::number(channel + 1));
    QFont small = p.font();
    small.setPixelSize(18);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(8, 4, kPictureWidth - 16, 24), Qt::AlignLeft | Qt::AlignVCenter, name);
    return picture;
}

void DrawClockLine(QImage& picture, const QDateTime& time, bool playback, bool recorded)
{
    QPainter p(&picture);
    QFont small = p.font();
    small.setPixelSize(18);
    p.setFont(small);
    p.setPen(Qt::white);
    QString line = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Only playback says whether the moment was recorded; for a live picture the flag leaves the
    // line unchanged.
    if (playback)
        line = (recorded ? QStringLiteral("PLAYBACK ") : QStringLiteral("NO RECORDING ")) + line;
    // The strip covers rows 212 to 237, just above the colour bars, which begin at 240.
    const QRect strip(0, kPictureHeight - 76, kPictureWidth, 26);
    p.fillRect(strip, QColor(0, 0, 0));
    p.drawText(strip.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, line);
}

} // namespace

// One open picture. It is live or playback for its whole life; start, playedFrom and paused matter
// only for playback.
struct SimRecorder::Stream {
    int channel = 0;
    // Not owned, and may be null: the stream then runs without showing anything.
    VideoSurface* surface = nullptr;
    bool playback = false;
    bool paused = false;
    QDateTime start;                                   // playback: the recorded moment shown first
    std::chrono::steady_clock::time_point playedFrom;  // playback: when playing began
    // Allows one frame in flight for each stream, so a busy user-interface thread does not build
    // up a queue of old pictures.
    bool framePending = false;                         // a frame is on its way to the surface
};

// The drawing thread and the streams it draws. The stream table is shared with the thread under
// the lock; surfaces are only called on the user-interface thread.
class SimRecorder::Pump {
public:
    explicit Pump(SimRecorder& owner) : m_owner(owner), m_receiver(new QObject) {}
    ~Pump()
    {
        {
            // The flag is set under the lock so that the thread cannot test it, miss the
            // notification and then sleep on.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // The thread exists only once a stream has been opened.
        if (m_thread.joinable())
            m_thread.join();
        // Deleted after the join, since the thread posts with it until it ends.
        delete m_receiver;
    }

    int Open(Stream stream)
    {
        std::lock_guard lock(m_mutex);
        // Ids start at 1 and are not used again, so 0 is free to mean "no stream", and a frame
        // still under way for a closed stream cannot reach a newer one.
        const int id = ++m_lastId;
        m_streams[id] = std::move(stream);
        // Started by the first stream. Run() begins by taking the lock held here, so it finds the
        // stream in the table.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_all();
        return id;
    }

    // Takes the stream out and gives back its surface, so that the caller can clear it without
    // holding the lock. found is separate because a stream without a surface also returns null.
    VideoSurface* Remove(int id, bool* found)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_streams.find(id);
        *found = it != m_streams.end();
        if (!*found)
            return nullptr;
        VideoSurface* surface = it->second.surface;
        m_streams.erase(it);
        return surface;
    }

    // The live stream of a channel (0: none).
    int LiveOf(int channel) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, s] : m_streams)
            if (!s.playback && s.channel == channel)
                return id;
        return 0;
    }

    void Resume(int id)
    {
        std::lock_guard lock(m_mutex);
        // Acts only on a paused stream, so calling it for a running one does not make it jump back
        // to its start.
        if (const auto it = m_streams.find(id); it != m_streams.end() && it->second.paused) {
            it->second.paused = false;
            // Counting begins now, so the time spent paused is not skipped: playing begins exactly
            // at start.
            it->second.playedFrom = std::chrono::steady_clock::now();
        }
    }

    int Count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_streams.size());
    }

    // Atomic because the drawing thread counts made, the user-interface thread counts shown, and
    // both are read without a lock.
    std::atomic<uint64_t> made{0};
    std::atomic<uint64_t> shown{0};
    // Called with clockMutex held, and by the drawing thread with the stream lock held too. A
    // replacement must therefore not call back into the recorder's Now() or its stream methods,
    // which would lock up.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    mutable std::mutex clockMutex;

private:
    // Everything needed to draw one frame, copied out of the table so that drawing can go on
    // without the lock.
    struct Job {
        int id;
        int channel;
        QString name;
        QDateTime time;
        bool playback;
        bool recorded;
    };

    void Run()
    {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // The deadline moves in fixed steps, so drawing time does not add to the interval:
            // after 15 ms of work the thread sleeps for about 25.
            next += std::chrono::milliseconds(kFrameMs);
            const std::vector<Job> jobs = TakeJobs();
            // Released while drawing, so that opening or closing a stream need not wait for the
            // pictures.
            lock.unlock();
            for (const Job& job : jobs)
                Deliver(job.id, Draw(job));
            lock.lock();
            // A late round starts the next one at once rather than bunching frames.
            if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(kFrameMs))
                next = std::chrono::steady_clock::now();
            m_wake.wait_until(lock, next, [this] { return m_stop; });
        }
    }

    // The picture of a job: the channel's ground is drawn once, the clock line every frame.
    QImage Draw(const Job& job)
    {
        // A playback stream can pass in and out of recorded spans, so a channel may need both a
        // coloured and a grey ground; each is drawn when first asked for.
        const auto key = std::make_pair(job.channel, job.recorded);
        auto it = m_grounds.find(key);
        if (it == m_grounds.end())
            it = m_grounds.emplace(key, PictureGround(job.channel, job.name, job.recorded)).first;
        // The clock line goes on a copy, which keeps the stored ground free of old times.
        QImage picture = it->second.copy();
        DrawClockLine(picture, job.time, job.playback, job.recorded);
        return picture;
    }

    // Under the lock: what to draw this round. A stream whose last frame has not reached its
    // surface yet skips the round.
    std::vector<Job> TakeJobs()
    {
        std::vector<Job> jobs;
        QDateTime now;
        {
            std::lock_guard clockLock(clockMutex);
            // Read once, so that all live pictures of a round show the same time. The lock must be
            // released again before the loop, because WasRecorded() takes it once more through
            // Now().
            now = clock();
        }
        const auto steadyNow = std::chrono::steady_clock::now();
        for (auto& [id, s] : m_streams) {
            if (s.framePending || (s.playback && s.paused))
                continue;
            s.framePending = true;
            QDateTime time = now;
            bool recorded = true;
            if (s.playback) {
                // The position comes from the elapsed time, not from a count of frames, so skipped
                // rounds do not slow playback down. A start of 10:00:00 after 1500 ms gives
                // 10:00:01.5. The steady clock keeps this apart from changes to the system time or
                // the recorder's clock.
                const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow - s.playedFrom);
                time = s.start.addMSecs(played.count());
                recorded = m_owner.WasRecorded(s.channel, time);
            }
            jobs.push_back({id, s.channel, m_owner.ChannelName(s.channel), time, s.playback, recorded});
        }
        return jobs;
    }

    void Deliver(int id, const QImage& frame)
    {
        // Counts each drawn frame, even one whose stream is closed before it arrives.
        ++made;
        PostToUiThread(m_receiver, [this, id, frame] {
            VideoSurface* surface = nullptr;
            {
                std::lock_guard lock(m_mutex);
                const auto it = m_streams.find(id);
                // The stream was closed while the frame was on its way. Dropping it keeps the
                // frame from painting over a surface that Close() has just cleared.
                if (it == m_streams.end())
                    return;
                // Cleared even without a surface; otherwise the stream would get no further
                // frames.
                it->second.framePending = false;
                surface = it->second.surface;
            }
            if (surface) {
                // Called after the lock is released, so a surface that calls back into the stream
                // methods does not block itself.
                surface->ShowFrame(frame);
                ++shown;
            }
        });
    }

    SimRecorder& m_owner;
    QObject* m_receiver;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, Stream> m_streams;
    int m_lastId = 0;
    bool m_stop = false;
    std::thread m_thread;
    std::map<std::pair<int, bool>, QImage> m_grounds;  // the drawing thread's own

public:
    // Recorded spans, guarded by their own lock (the drawing thread reads them).
    mutable std::mutex recordMutex;
    // Pairs of start and end by channel, in the order recorded. Only the last one of a channel can
    // be open, because StartRecord() adds a span only when the one before it has ended.
    std::map<int, std::vector<std::pair<QDateTime, QDateTime>>> spans;  // open span: invalid end
};

SimRecorder::SimRecorder(SimRecorderSettings settings) : m_settings(std::move(settings)), m_pump(std::make_unique<Pump>(*this))
{
    Registry().push_back(this);
}

SimRecorder::~SimRecorder()
{
    auto& all = Registry();
    // remove only shifts the other entries forward; erase then cuts off the tail. From here on
    // At() no longer finds this recorder.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    m_pump.reset();
}

SimRecorder* SimRecorder::At(const QString& address, uint16_t port)
{
    const auto& all = Registry();
    // Searched from the newest, so that of two recorders with the same address and port the later
    // one answers.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->m_settings.port == port && SameAddress((*it)->m_settings.address, address))
            return *it;
    return nullptr;
}

QString SimRecorder::ChannelName(int channel) const
{
    // Analog channels come first and IP channels count from 1 again: with 4 analog channels,
    // channel 3 is "Camera 4" and channel 4 is "IP camera 1".
    return channel < m_settings.analogChannels ? QStringLiteral("Camera %1").arg(channel + 1)
                                               : QStringLiteral("IP camera %1").arg(channel - m_settings.analogChannels + 1);
}

QDateTime SimRecorder::Now() const
{
    std::lock_guard lock(m_pump->clockMutex);
    return m_pump->clock();
}

void SimRecorder::SetClock(std::function<QDateTime()> clock)
{
    // The drawing thread may be reading the clock at this moment; the lock makes it see either the
    // old function or the new one whole.
    std::lock_guard lock(m_pump->clockMutex);
    m_pump->clock = std::move(clock);
}

int SimRecorder::OpenLive(int channel, VideoSurface* surface)
{
    if (channel < 0 || channel >= ChannelCount())
        return 0;
    // A channel has at most one live stream. The old one is closed before the new one opens, so
    // that when both use the same surface, the clearing comes before the first new frame.
    if (const int previous = m_pump->LiveOf(channel))
        Close(previous);
    Stream s;
    s.channel = channel;
    s.surface = surface;
    return m_pump->Open(s);
}

int SimRecorder::OpenPlayback(int channel, const QDateTime& start, VideoSurface* surface, bool paused)
{
    // Returns 0 for an unknown channel or an invalid start. Unlike live, one channel may have
    // several playback streams at once.
    if (channel < 0 || channel >= ChannelCount() || !start.isValid())
        return 0;
    Stream s;
    s.channel = channel;
    s.surface = surface;
    s.playback = true;
    // A stream opened paused gets no picture at all until Resume().
    s.paused = paused;
    s.start = start;
    s.playedFrom = std::chrono::steady_clock::now();
    return m_pump->Open(s);
}

void SimRecorder::Resume(int stream)
{
    m_pump->Resume(stream);
}

bool SimRecorder::Close(int stream)
{
    bool found = false;
    // Must run on the user-interface thread, since it calls the surface. An unknown or already
    // closed id changes nothing and returns false.
    if (VideoSurface* surface = m_pump->Remove(stream, &found))
        surface->ClearFrame();
    return found;
}

int SimRecorder::OpenStreams() const
{
    return m_pump->Count();
}

void SimRecorder::StartRecord(int channel)
{
    if (channel < 0 || channel >= ChannelCount())
        return;
    // Read before recordMutex is taken, so the clock and span locks are not held together here.
    const QDateTime now = Now();
    std::lock_guard lock(m_pump->recordMutex);
    auto& list = m_pump->spans[channel];
    // An invalid end marks a span still being recorded. A second start during one is ignored, so
    // spans of a channel are not nested.
    if (list.empty() || list.back().second.isValid())
        list.push_back({now, QDateTime()});
}

void SimRecorder::StopRecord(int channel)
{
    const QDateTime now = Now();
    std::lock_guard lock(m_pump->recordMutex);
    auto& list = m_pump->spans[channel];
    // Without an open span there is nothing to end, and a second stop does not move the end
    // already set.
    if (!list.empty() && !list.back().second.isValid())
        list.back().second = now;
}

bool SimRecorder::IsRecording(int channel) const
{
    std::lock_guard lock(m_pump->recordMutex);
    const auto it = m_pump->spans.find(channel);
    return it != m_pump->spans.end() && !it->second.empty() && !it->second.back().second.isValid();
}

std::vector<std::pair<QDateTime, QDateTime>> SimRecorder::Recordings(int channel) const
{
    const QDateTime now = Now();
    std::lock_guard lock(m_pump->recordMutex);
    // A copy, so an open span can be given the present as its end for the caller while the stored
    // one stays open.
    auto list = m_pump->spans[channel];
    for (auto& span : list)
        if (!span.second.isValid())
            span.second = now;
    return list;
}

bool SimRecorder::WasRecorded(int channel, const QDateTime& time) const
{
    for (const auto& [from, to] : Recordings(channel))
        if (time >= from && time <= to)
            return true;
    return false;
}

uint64_t SimRecorder::FramesMade() const
{
    // May be ahead of FramesShown(): frames still under way, frames of closed streams and frames
    // without a surface count only here.
    return m_pump->made;
}

uint64_t SimRecorder::FramesShown() const
{
    return m_pump->shown;
}

QImage SimRecorder::TestPicture(int channel, const QString& name, const QDateTime& time, bool playback, bool recorded)
{
    // Uses the same two drawing steps as the thread, so the result can be compared with a
    // delivered frame.
    QImage picture = PictureGround(channel, name, recorded);
    DrawClockLine(picture, time, playback, recorded);
    return picture;
}

void HostSimRecorderFromSettings(const QString& iniPath)
{
    static std::unique_ptr<SimRecorder> hosted;
    // Only one recorder is hosted for the life of the program; later calls change nothing, even
    // with another file.
    if (hosted)
        return;
    QSettings ini(iniPath, QSettings::IniFormat);
    // Without a Simulator group nothing is hosted, and a later call may still do it.
    if (!ini.childGroups().contains(QStringLiteral("Simulator")))
        return;
    ini.beginGroup(QStringLiteral("Simulator"));
    SimRecorderSettings s;
    // Each missing key but Password keeps the default of SimRecorderSettings; a missing Password
    // gives an empty one.
    s.address = ini.value(QStringLiteral("Address"), s.address).toString();
    s.port = uint16_t(ini.value(QStringLiteral("Port"), s.port).toUInt());
    s.userName = ini.value(QStringLiteral("UserName"), s.userName).toString();
    s.password = ini.value(QStringLiteral("Password")).toString();
    s.analogChannels = ini.value(QStringLiteral("AnalogChannels"), s.analogChannels).toInt();
    s.ipChannels = ini.value(QStringLiteral("IpChannels"), s.ipChannels).toInt();
    hosted = std::make_unique<SimRecorder>(s);
}
