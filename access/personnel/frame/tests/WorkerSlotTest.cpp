// The worker slot over a slow fake worker, offscreen: Stop during the first load, the stop
// question while the worker waits at its gate, leaving the site, and the sinks' hand-over to the
// user-interface thread.
#include "access/personnel/frame/WorkerSinks.h"
#include "ui/panes/UiThreadPost.h"
#include "ui/panes/WorkerSlot.h"
#include "tests/support/HangLimit.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace record_frame {
namespace {

constexpr int kWaitMs = korvtest::kHangMs;

// A worker that counts items until it is stopped, looking at its gate before each; the site's
// disable calls are recorded.
struct SlowPane {
    WorkerSlot slot;
    std::vector<int> siteDisabled;
    int collected = 0;
    std::atomic<int> items{0};

    SlowPane()
    {
        slot.setSiteDisable([this](int flag) { siteDisabled.push_back(flag); });
        slot.setCollected([this] { ++collected; });
    }
    int startSlow()
    {
        return slot.start([this, stop = slot.stopFlag()] {
            for (;;) {
                WaitAtWorkerGate();
                if (stop->load() != 0)
                    break;
                ++items;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    bool runsOn()
    {
        const int seen = items.load();
        return QTest::qWaitFor([&] { return items.load() > seen; }, kWaitMs);
    }
    // The worker waits at its gate (the item under way when it was held ends first) and does no
    // item for a while.
    bool standsStill()
    {
        if (!QTest::qWaitFor([this] { return slot.worker().WaitingAtGate(); }, kWaitMs))
            return false;
        const int seen = items.load();
        QTest::qWait(kStillMs);
        return items.load() == seen && slot.worker().WaitingAtGate();
    }
    static constexpr int kStillMs = 150;
};

TEST(WorkerSlot, FirstLoadOffersNoStopAndLeavingStopsAndWaits)
{
    SlowPane pane;
    ASSERT_EQ(pane.startSlow(), 0);
    EXPECT_TRUE(pane.slot.busy());
    EXPECT_FALSE(pane.slot.canStop()) << "Stop is off in the first load";
    EXPECT_EQ(WorkerSlot::leaveRule(pane.slot.busy(), pane.slot.firstLoad(), pane.slot.stopAsked()),
              WorkerSlot::Leave::StopAndAllow);
    pane.slot.stopAndWait();
    EXPECT_FALSE(pane.slot.busy());
    EXPECT_FALSE(pane.slot.firstLoad());
    EXPECT_EQ(pane.siteDisabled, (std::vector<int>{1, 0}));
    EXPECT_EQ(pane.collected, 1);
}

TEST(WorkerSlot, TheStopQuestionHoldsTheWorkerAtItsGateAndCancelLetsItGoOn)
{
    SlowPane pane;
    ASSERT_EQ(pane.startSlow(), 0);
    pane.slot.stopAndWait();   // the first load is over

    ASSERT_EQ(pane.startSlow(), 0);
    EXPECT_TRUE(pane.slot.canStop());
    EXPECT_EQ(WorkerSlot::leaveRule(true, pane.slot.firstLoad(), pane.slot.stopAsked()), WorkerSlot::Leave::Refuse);

    bool heldDuringQuestion = false;
    EXPECT_FALSE(pane.slot.askStop([&] {
        heldDuringQuestion = pane.standsStill();
        return false;   // Cancel
    }));
    EXPECT_TRUE(heldDuringQuestion) << "no item is done while the question is up";
    EXPECT_TRUE(pane.runsOn()) << "Cancel lets the worker go on";
    EXPECT_TRUE(pane.slot.canStop());

    // OK: the flag is set before the gate opens, so no further item is done.
    int itemsAtAnswer = -1;
    EXPECT_TRUE(pane.slot.askStop([&] {
        pane.standsStill();
        itemsAtAnswer = pane.items.load();
        return true;
    }));
    EXPECT_TRUE(pane.slot.stopAsked());
    EXPECT_FALSE(pane.slot.canStop()) << "Stop is locked once asked";
    EXPECT_EQ(WorkerSlot::leaveRule(true, false, true), WorkerSlot::Leave::StopThenAskPage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.slot.busy(); }, kWaitMs)) << "the stop timer collects it";
    EXPECT_EQ(pane.items.load(), itemsAtAnswer);
    EXPECT_EQ(pane.siteDisabled, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(pane.collected, 2);
}

TEST(WorkerSlot, EndedWorkerIsCollectedOnceAndOneSlotRunsOneWorker)
{
    SlowPane pane;
    std::atomic<bool> release{false};
    ASSERT_EQ(pane.slot.start([&] {
        for (int ms = 0; ms < kWaitMs && !release.load(); ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }), 0);
    EXPECT_EQ(pane.slot.start([] {}), -1) << "one worker per slot";
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.slot.busy(); }, kWaitMs));
    pane.slot.waitForEnd();
    QTest::qWait(3 * WorkerSlot::kEndTimerMs);
    EXPECT_EQ(pane.collected, 1);
    EXPECT_EQ(pane.siteDisabled, (std::vector<int>{1, 0}));
    EXPECT_EQ(WorkerSlot::leaveRule(false, false, false), WorkerSlot::Leave::AskPage);
}

TEST(WorkerSlot, EndNowStopsAndJoinsWithoutCollectingAndRefusesLaterStarts)
{
    // The owner is about to go: a timer or a call served while its site ends the other panes'
    // workers must not start this slot again.
    SlowPane pane;
    ASSERT_EQ(pane.startSlow(), 0);
    ASSERT_TRUE(pane.runsOn());
    pane.slot.endNow();
    EXPECT_FALSE(pane.slot.busy());
    EXPECT_EQ(pane.collected, 0) << "nothing of the pane is called";
    EXPECT_EQ(pane.startSlow(), -1);
    EXPECT_FALSE(pane.slot.busy());
    EXPECT_EQ(pane.siteDisabled, (std::vector<int>{1})) << "a refused start leaves the site alone";
}

TEST(WorkerSinks, LinesAndRowsReachTheUiThreadAsValuesInOrder)
{
    QObject context;
    std::vector<std::pair<QString, uint32_t>> lines;
    std::vector<std::vector<int>> batches;
    bool allOnUiThread = true;
    int tops = 0;
    ReportSink report(
        &context,
        [&](const QString& text, uint32_t colour) {
            allOnUiThread = allOnUiThread && OnUiThread();
            lines.emplace_back(text, colour);
        },
        [&] {
            allOnUiThread = allOnUiThread && OnUiThread();
            ++tops;
        });
    WorkerSlot slot;
    ASSERT_EQ(slot.start([&] {
        report.toTop();
        RowSink<int> rows(&context, [&](std::vector<int>&& batch) {
            allOnUiThread = allOnUiThread && OnUiThread();
            batches.push_back(std::move(batch));
        }, 2);
        for (int i = 1; i <= 5; ++i)
            rows.add(i);
        rows.flush();
        report.line({{}, {}, -3001, kRed});
    }), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slot.busy(); }, kWaitMs));
    EXPECT_TRUE(allOnUiThread);
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(batches, (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, kRed);
    EXPECT_FALSE(lines[0].first.isEmpty()) << "the error's text";
}

TEST(WorkerSinks, PostsArriveInOrderOnTheUiThreadAndGoWithTheirReceiver)
{
    auto context = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    std::vector<int> arrived;
    bool allOnUiThread = true;
    int reachedTheGone = 0;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            PostToUiThread(context.get(), [&, i] {
                allOnUiThread = allOnUiThread && OnUiThread();
                arrived.push_back(i);
            });
        PostToUiThread(gone.get(), [&] { ++reachedTheGone; });
    });
    worker.join();
    gone.reset();   // its queued call goes with it, never run
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 3; }, kWaitMs));
    EXPECT_EQ(arrived, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(allOnUiThread);
    EXPECT_EQ(reachedTheGone, 0);
}

TEST(WorkerSinks, AskOnUiThreadReturnsTheAnswerToTheWorker)
{
    QObject context;
    WorkerSlot slot;
    int answer = 0;
    bool askedOnUi = false;
    ASSERT_EQ(slot.start([&] {
        answer = askOnUiThread<int>(&context, [&] {
                     askedOnUi = OnUiThread();
                     return 2;
                 }).value_or(-1);
    }), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slot.busy(); }, kWaitMs));
    EXPECT_TRUE(askedOnUi);
    EXPECT_EQ(answer, 2);
}

// A worker's question that comes just before the Stop click is not shown over the Stop question:
// the worker waits at its gate, then asks (Cancel) or gets no answer and no question (OK).
TEST(WorkerSinks, AQuestionNeverOpensOverTheStopQuestionAndAStoppedWorkerIsNotAsked)
{
    for (const bool stopIt : {false, true}) {
        SCOPED_TRACE(stopIt ? "OK" : "Cancel");
        QObject context;
        WorkerSlot slot;
        std::atomic<bool> asking{false};
        int asked = 0;
        std::optional<int> answer = 0;
        ASSERT_EQ(slot.start([&] {
            asking = true;
            answer = askOnUiThread<int>(&context, [&] { return ++asked, 7; });
        }), 0);
        // The question is on its way before the click is served (nothing is served meanwhile).
        while (!asking.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int askedUnderTheQuestion = -1;
        slot.askStop([&] {
            // The Stop question's own loop serves the worker's question meanwhile.
            EXPECT_TRUE(QTest::qWaitFor([&] { return slot.worker().WaitingAtGate(); }, kWaitMs));
            QTest::qWait(50);
            askedUnderTheQuestion = asked;
            return stopIt;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !slot.busy(); }, kWaitMs));
        EXPECT_EQ(askedUnderTheQuestion, 0) << "nothing opened over the Stop question";
        EXPECT_EQ(asked, stopIt ? 0 : 1);
        EXPECT_EQ(answer, stopIt ? std::nullopt : std::optional<int>(7));
    }
}

} // namespace
} // namespace record_frame
