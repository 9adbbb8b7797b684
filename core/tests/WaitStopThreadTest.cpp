/*
 * Checks how the UI thread waits for a worker that itself calls back into the UI thread. The wait
 * has to keep processing events, or the worker's blocking call and the wait would hold each other
 * up forever, and it ends when the owner's variable becomes null. Meanwhile key input is swallowed
 * and a wait cursor shown, unless a message box is up.
 */
#include "core/WaitStopThread.h"
#include "core/MessageBoxState.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace {

class KeyCounter : public QObject {
public:
    int keys = 0;

protected:
    // Counts key presses that reach the watched widget and passes them on, so a press swallowed
    // earlier leaves the count unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return QObject::eventFilter(watched, event);
    }
};

struct Seen {
    // Stays -1 if the halfway call did not run, which neither test accepts.
    int keys = -1;
    bool waitCursor = false;
};

// A worker that makes blocking calls into the UI thread, and an owner whose check timer deletes
// it once it has ended and clears the variable, as panes do.
Seen RunWorkerAndWait(int calls, bool messageBoxUp)
{
    QWidget target;
    target.show();
    KeyCounter counter;
    target.installEventFilter(&counter);
    // Lives in the test's thread, so calls queued to it run there, from inside the wait.
    QObject uiSide;
    std::atomic<int> served{0};
    Seen seen;
    std::optional<MessageBoxPopupGuard> box;
    if (messageBoxUp)
        box.emplace();

    QThread* worker = QThread::create([&] {
        for (int i = 0; i < calls; ++i) {
            QMetaObject::invokeMethod(
                &uiSide,
                [&] {
                    // True for one call: with 50 calls, the one that finds served at 25.
                    if (served++ == calls / 2) { // meanwhile the user types
                        QTest::keyClick(&target, Qt::Key_A);
                        seen.keys = counter.keys;
                        const QCursor* c = QGuiApplication::overrideCursor();
                        seen.waitCursor = c && c->shape() == Qt::WaitCursor;
                    }
                },
                Qt::BlockingQueuedConnection);
        }
    });
    QTimer check;
    // This timer fires only while the wait processes events; clearing the variable after the
    // delete is what lets the wait return.
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (worker && worker->isFinished()) {
            delete worker;
            worker = nullptr;
        }
    });
    check.start(10);
    worker->start();

    WaitStopThreadNoDeadLock(&worker);

    EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(served.load(), calls);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "cursor restored";
    // The box is taken down first, so the next key tests what the wait itself left behind.
    box.reset();
    QTest::keyClick(&target, Qt::Key_B);
    EXPECT_EQ(counter.keys, seen.keys + 1) << "input flows again after the wait";
    return seen;
}

TEST(WaitStopThread, ServesBlockingCallsAndSwallowsInputUntilTheWorkerIsGone)
{
    const Seen seen = RunWorkerAndWait(50, false);
    EXPECT_EQ(seen.keys, 0);
    EXPECT_TRUE(seen.waitCursor);
}

TEST(WaitStopThread, LeavesCursorAndInputToAMessageBox)
{
    const Seen seen = RunWorkerAndWait(10, true);
    EXPECT_EQ(seen.keys, 1);
    EXPECT_FALSE(seen.waitCursor);
}

// Waits for the variable as WaitStopThreadNoDeadLock does; a wait that would never end is ended
// by clearing the variable after a bounded time, and reported.
template <class Worker>
bool WaitReturnedByItself(Worker** variable)
{
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        *variable = nullptr;
    });
    rescue.start(korvtest::kHangMs);
    // The rescue timer needs the wait to process events too; on a normal return it is destroyed
    // before it fires.
    WaitStopThreadNoDeadLock(variable);
    return !rescued;
}

TEST(WaitStopThread, ReturnsAtOnceWithoutAWorker)
{
    WaitStopThreadNoDeadLock(static_cast<QThread* const*>(nullptr));
    QThread* none = nullptr;
    EXPECT_TRUE(WaitReturnedByItself(&none));
    // The pointer is set but no thread runs, and nobody will clear the variable.
    QThread neverStarted;
    QThread* idle = &neverStarted;
    EXPECT_TRUE(WaitReturnedByItself(&idle)) << "no thread behind it: must not wait for the variable";
    // A default-constructed std::thread is the same case for the other worker type: it has nothing
    // to join.
    std::thread empty;
    std::thread* unjoinable = &empty;
    EXPECT_TRUE(WaitReturnedByItself(&unjoinable));
}

} // namespace
