#pragma once

// The Stop question of a monitor, clicked on its bar while door commands of its site run: the
// first command under way, its exchange held on a route, and a second one queued behind it. The
// question shows once the first has gone out; the second waits at the door command gate until
// the question is answered, and goes out then (the door menus' commands are the operator's own,
// whichever the answer).

#include "access/monitor/map/DoorCommandGate.h"
#include "communication/tests/CommTestSupport.h"
#include "MonitorTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/ExButton.h"
#include "ui/frame/CommandTarget.h"

#include <QTimer>
#include <functional>

namespace monitor_test {

// The shown button of a bar command among a pane's children (null: none).
inline CExButton* BarButtonOf(QWidget* pane, unsigned command)
{
    CIdleUpdate::RunNow();
    for (CExButton* button : pane->findChildren<CExButton*>())
        if (ControlId(button) == command && button->isVisible())
            return button;
    return nullptr;
}

// A left click in the middle of an enabled button; false when there is none.
inline bool ClickOn(CExButton* button)
{
    if (!button || !button->isEnabled())
        return false;
    Click(button);
    return true;
}

struct DoorCommandsAtStop {
    HeldRoute* route = nullptr;
    // Door commands chosen in the door menus of one runner: the first on the route's controller,
    // the second anywhere (it waits behind the first).
    std::function<bool()> chooseFirst, chooseSecond;
    // How often each command's door has taken it so far (the simulator counts).
    std::function<int()> firstDone, secondDone;
    // Commands the site's door command runners have pending.
    std::function<int()> pending;
    // The monitor's start and stop button.
    std::function<CExButton*()> stopButton;
    // Monitoring runs.
    std::function<bool()> monitoring;
};

// One try, answered by a click on the question's button with the text `answer`.
inline void ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNextOnce(const DoorCommandsAtStop& t,
                                                                               const QString& answer)
{
    const int first = t.firstDone(), second = t.secondDone(), pending = t.pending();
    t.route->HoldNext();
    ASSERT_TRUE(t.chooseFirst());
    // Under way: begun, and it cannot end while the route holds what goes to its controller.
    ASSERT_TRUE(monitor_test::WaitFor([&] { return t.route->Held() && DoorCommandGate::CommandUnderWay(); }));
    ASSERT_TRUE(t.chooseSecond());
    ASSERT_EQ(t.pending(), pending + 2);

    int firstAtQuestion = -1;
    const auto isQuestion = [&](QWidget* window) {
        if (!testsupport::IsWindowOf<CExMessageBox>(window))
            return false;
        firstAtQuestion = t.firstDone();
        t.route->LetGo();
        return true;
    };
    const auto answerIt = [&](QWidget* box) {
        // The second command waits at the gate, or (were it not held) has gone out.
        if (DoorCommandGate::Waiting() == 0 && t.secondDone() == second)
            return false;
        EXPECT_EQ(t.secondDone(), second) << "a door command went out while the question was up";
        Click(ButtonOf(box, answer));
        return true;
    };
    testsupport::ModalAnswer question("the stop question", isQuestion, answerIt);
    CExButton* stop = t.stopButton();
    ASSERT_NE(stop, nullptr);
    // The route lets go while the question waits for the first command to go out.
    QTimer::singleShot(0, [route = t.route] { route->LetGo(); });
    Click(stop);
    EXPECT_EQ(question.Seen(), 1);
    EXPECT_EQ(firstAtQuestion, first + 1) << "the command under way went out before the question showed";
    EXPECT_TRUE(monitor_test::WaitFor([&] { return t.secondDone() == second + 1 && t.pending() == pending; }))
        << "the command held goes out once the question is answered";
}

// A try answered with Cancel (monitoring goes on), then one answered with OK (it stops).
inline void ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNext(const DoorCommandsAtStop& t)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "OK" : "Cancel");
        ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNextOnce(t, LangText(1, 2, stop ? 1 : 2));
        EXPECT_TRUE(monitor_test::WaitFor([&] { return t.monitoring() != stop; }))
            << (stop ? "OK stops the monitoring" : "Cancel goes on monitoring");
    }
}

} // namespace monitor_test
