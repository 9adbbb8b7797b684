#pragma once

// One row of a table of workers held by their Stop question: the operator starts the work, clicks
// the pane's Stop button and answers once the worker waits at its gate; meanwhile the work must
// not move (no line, frame or row more).

#include "communication/tests/CommTestSupport.h"
#include "tools/ctrlsim/controller/ControllerSim.h"
#include "ui/panes/ListPaneShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace config_test {

// The requests the simulator has read: what a worker sent, the frames its Stop question must hold.
// A request is logged before it is answered; a reply or a close is logged once the simulator's
// thread has put it out, which can be after the worker took it and reached its gate.
inline size_t RequestsRead(const ctrlsim::ControllerSim& sim)
{
    const std::vector<ctrlsim::LogEntry> log = sim.Log();
    return size_t(std::count_if(log.begin(), log.end(),
                                [](const ctrlsim::LogEntry& e) { return e.kind == ctrlsim::LogEntry::Kind::Request; }));
}

// `start` is the operator's start (a menu choice, a button), false when it could not be made;
// `progress` reads what the work moves; `button` answers the question (0 OK, 2 Cancel). Returns
// once the worker has been collected.
inline void ExpectHeldByItsStopQuestion(CListPaneShell& pane, int button, const std::function<bool()>& start,
                                        const std::function<QString()>& progress)
{
    ASSERT_TRUE(start()) << "the work could not be started";
    ASSERT_TRUE(pane.Slot().busy()) << "the work ended before Stop";
    const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
        pane.Worker(), button, progress, [&] { EXPECT_TRUE(commtest::ClickButton(pane.Bar(), pane.StopCommand())); });
    ASSERT_TRUE(commtest::WaitUntil([&] { return !pane.Slot().busy(); }));
    EXPECT_TRUE(seen.held) << "the work went on under the question";
    EXPECT_FALSE(seen.ended) << "the work ended under the question";
    EXPECT_EQ(seen.beforeAnswer.toStdString(), seen.atGate.toStdString()) << "the work moved while the question was up";
}

// The lines of a walk of `items` items from its first line, after the question was answered with
// `button`: Cancel let it write a line for each item and its `done` line; OK ended it before its
// last item with `stopped`.
template <class Line>
void ExpectWalkEndedAsAnswered(const std::vector<Line>& lines, int button, size_t items, const Line& done,
                               const Line& stopped)
{
    ASSERT_FALSE(lines.empty());
    if (button == 2) {
        EXPECT_EQ(lines.size(), items + 2) << "a line for each item";
        EXPECT_EQ(lines.back(), done);
    } else {
        EXPECT_LT(lines.size(), items + 2);
        EXPECT_EQ(lines.back(), stopped);
    }
}

} // namespace config_test
