// The split screen with 36 simulated channels at 25 frames a second: the share of frames that
// reach their panes, and the longest gap of the user-interface thread.
//   build/bench/video_wall [--seconds S] [--channels N] [--size WxH]

#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoWindows.h"
#include "tools/recsim/SimRecorder.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kProbeMs = 5;
constexpr uint16_t kBenchPort = 18900;

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int seconds = 10;
    int channels = 36;
    int width = 1280;
    int height = 960;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--channels"))
            channels = std::clamp(std::atoi(argv[i + 1]), 1, kVideoPanes);
        else if (!std::strcmp(argv[i], "--size"))
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }

    SimRecorderSettings settings;
    settings.port = kBenchPort;
    settings.password = QStringLiteral("bench");
    settings.analogChannels = channels;
    SimRecorder recorder(settings);
    SetRecorderSdkMaker([](RecorderDialect d) { return SimRecorderSdk(d); });
    SetVideoSystemSetting(kVideoDvr);
    DvrLinkParam& link = GlobalDvrLink();
    link.DVRAddress = settings.address;
    link.Port = settings.port;
    link.UserName = settings.userName;
    link.Password = settings.password;
    link.NoDevice = 0;
    GetVideoManage()->Init();
    if (GetVideoManage()->GetChannelCount() != channels) {
        std::fprintf(stderr, "the simulated recorder did not answer\n");
        return 1;
    }

    // Frames are counted over the measured run alone, timed by its own clock: the settle second
    // before it and the tear-down after it do not count, and a late timer widens the frames due.
    uint64_t shownAtStart = 0;
    uint64_t shownAtEnd = 0;
    qint64 measuredMs = 0;
    std::vector<qint64> gaps;
    {
        CVideoBackground wall(nullptr);
        wall.SetSplitMode(channels > 16 ? 7 : 6);
        wall.resize(width, height);
        wall.show();
        for (int i = 0; i < channels; ++i)
            wall.ShowChannel(i);

        // One second to settle, then the measured run.
        QElapsedTimer run;
        QElapsedTimer probe;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        bool measuring = false;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (measuring)
                gaps.push_back(probe.restart());
        });
        QTimer::singleShot(1000, [&] {
            shownAtStart = recorder.FramesShown();
            measuring = true;
            probe.start();
            run.start();
            // A coarse timer may end the run 5 % early or late; the run is as long as asked.
            QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&] {
                shownAtEnd = recorder.FramesShown();
                measuredMs = run.elapsed();
                measuring = false;
                app.quit();
            });
        });
        ticker.start(kProbeMs);
        app.exec();
    }

    const double due = double(channels) * kFramesPerSecond * double(measuredMs) / 1000.0;
    const double shown = double(shownAtEnd - shownAtStart);
    const qint64 longest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::sort(gaps.begin(), gaps.end());
    const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    const double share = 100.0 * shown / due;
    std::printf("channels %d, %.2f s, %dx%d: frames due %.0f, shown %.0f (%.1f%%)\n", channels, double(measuredMs) / 1000.0,
                width, height, due, shown, share);
    std::printf("user-interface thread: longest gap %lld ms, 99th percentile %lld ms (probe every %d ms)\n",
                static_cast<long long>(longest), static_cast<long long>(p99), kProbeMs);
    const bool met = share >= 95.0 && longest <= 40;
    std::printf("goal (>= 95%% of frames, no gap over 40 ms): %s\n", met ? "met" : "missed");
    SetRecorderSdkMaker(nullptr);
    return met ? 0 : 2;
}
