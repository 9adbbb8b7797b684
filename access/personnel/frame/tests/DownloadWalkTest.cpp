// The download walk's lines around the service's progress reports.
#include "access/personnel/frame/DownloadWalk.h"

#include "ui/panes/WorkerSlot.h"
#include "tests/support/HangLimit.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <string>
#include <vector>

namespace record_frame {
namespace {

// Records what the walk sends, in order of arrival. Lines are kept whole so that a test can
// compare every field; of an operator log entry only the string id is kept.
struct Sink : StatusSink {
    std::vector<StatusLine> lines;
    std::vector<unsigned> logs;
    int tops = 0;
    void toTop() override { ++tops; }
    void line(const StatusLine& l) override { lines.push_back(l); }
    void operatorLog(const TextRef& t, const QString&) override { logs.push_back(t.stringId); }
};

TEST(DownloadWalk, ProgressLinesByCode)
{
    struct Case {
        int code, error;
        StatusLine line;
    };
    const QString door = QStringLiteral("Door 1");
    // The string id is not always the code: 3 gives 10 and 11 gives 18 (code plus 7), while from
    // 120 on the id is the code itself. The error also has two places: 2 and 250 go into the
    // trailing field with the middle one left at 0, while -3001 and -5002 go into the middle
    // field.
    const Case cases[] = {
        {3, 0, {{1, kDownloadSection, 10}, door, 0, kBlack}},
        {11, 2, {{1, kDownloadSection, 18}, door, 0, kBlack, 2}},
        {120, 0, {{1, kDownloadSection, 120}, door, 0, kBlue}},
        {121, 250, {{1, kDownloadSection, 121}, door, 0, kBlue, 250}},
        {2001, -3001, {{1, kDownloadSection, 2001}, door, -3001, kUnchanged}},
        {2005, 0, {{1, kDownloadSection, 2005}, door, 0, kUnchanged}},
        {2006, -5002, {{1, kDownloadSection, 2006}, door, -5002, kRed}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadProgressLine(c.code, door, c.error), c.line) << c.code;
}

TEST(DownloadWalk, ClosingLineAndLogFollowTheResult)
{
    struct Case {
        int result;
        StatusLine last;
        unsigned log;
    };
    // Only a result of 0 closes in green. Of the red endings, only -106 puts its number into the
    // line; 1 and -53 have texts of their own and show 0.
    const Case cases[] = {
        {0, {{0, 0, 104}, {}, 0, kGreen}, 122},
        {1, {{0, 0, 107}, {}, 0, kRed}, 123},  // a controller failed: logged as a failure
        {-53, {{0, 0, 106}, {}, 0, kRed}, 123},
        {-106, {{0, 0, 105}, {}, -106, kRed}, 123},
    };
    for (const auto& c : cases) {
        Sink sink;
        // The lambda stands in for the service: it reports one step and returns the case's result,
        // which the walk must hand back unchanged.
        EXPECT_EQ(runDownloadWalk(sink, [&](const DownloadProgress& progress) {
            progress(120, QStringLiteral("Lobby"), 0);
            return c.result;
        }), c.result);
        // Opening line, one progress line, closing line. It is an ASSERT because the checks below
        // index into the vector.
        ASSERT_EQ(sink.lines.size(), 3u) << c.result;
        EXPECT_EQ(sink.tops, 1);
        EXPECT_EQ(sink.lines[0].text, (TextRef{0, 0, 103}));
        EXPECT_EQ(sink.lines[1].colour, kBlue);
        EXPECT_EQ(sink.lines[2], c.last) << c.result;
        EXPECT_EQ(sink.logs, std::vector<unsigned>{c.log}) << c.result;
    }
}

TEST(DownloadWalk, TheDownloadOfEveryControllerCountsItsFailures)
{
    struct Case {
        int result;
        StatusLine last;
        unsigned log;
    };
    const Case cases[] = {
        {0, {{0, 0, 109}, {}, 0, kGreen}, 124},
        {2, {{0, 0, 112}, {}, 0, kRed}, 125},
        {-53, {{0, 0, 111}, {}, 0, kRed}, 125},
        {-3001, {{0, 0, 110}, {}, -3001, kRed}, 125},
    };
    for (const auto& c : cases) {
        Sink sink;
        // The lambda reports no step, so only the opening and the closing line are left.
        runDownloadWalk(sink, [&](const DownloadProgress&) { return c.result; }, kAllDownloadTexts);
        ASSERT_EQ(sink.lines.size(), 2u) << c.result;
        EXPECT_EQ(sink.lines[0].text, (TextRef{0, 0, 108}));
        EXPECT_EQ(sink.lines[1], c.last) << c.result;
        EXPECT_EQ(sink.logs, std::vector<unsigned>{c.log}) << c.result;
    }
}

} // namespace
// The Stop question holds the download after a progress step, before its next device; the
// stop set meanwhile is what the service sees there.
TEST(DownloadWalk, TheStopQuestionHoldsItBeforeItsNextDevice)
{
    std::atomic<int> stop{0};
    std::atomic<int> devices{0};
    std::atomic<bool> go{false};
    Sink sink;
    CPaneWorker worker;
    int result = 0;
    ASSERT_EQ(worker.Start([&] {
        result = runDownloadWalk(sink, [&](const DownloadProgress& progress) {
            for (int i = 0; i < 3; ++i) {
                // The worker spins here until go is set, so it cannot pass a device before Hold is
                // in force.
                while (!go.load())
                    std::this_thread::yield();
                if (stop.load() != 0)
                    return -53;
                ++devices;
                // The device is counted before this call, so a worker held in the report has a
                // count of 1.
                progress(120, QStringLiteral("Door %1").arg(i), 0);
            }
            return 0;
        });
    }), 0);
    worker.Hold();
    go = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.WaitingAtGate(); }, korvtest::kHangMs)) << "held after its first device";
    EXPECT_EQ(devices.load(), 1);
    // Set before Release, so the check ahead of the second device already sees it and returns -53.
    stop = 1;
    worker.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.HasEnded(); }, korvtest::kHangMs));
    worker.Reap();
    EXPECT_EQ(result, -53);
    EXPECT_EQ(devices.load(), 1);
}

} // namespace record_frame
