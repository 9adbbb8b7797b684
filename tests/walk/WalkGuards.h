#pragma once

// What the click walk watches while it sends its input: the step it is at (every finding and a
// hang name it), a watchdog thread that ends a hung run with that step, and the nesting of input
// deliveries, which shows a handler entered again from itself before the stack runs out.

#include "tests/support/NotifyObserver.h"

#include <QEvent>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace walk {

// A finding: the step that shows it and what happened.
struct Finding {
    QString step;
    QString what;
    bool operator==(const Finding&) const = default;
};

// The findings of one run, each once.
class Findings {
public:
    void Add(const QString& step, const QString& what);
    const std::vector<Finding>& All() const { return m_all; }

private:
    std::vector<Finding> m_all;
};

// The step the walk is at: site, pane, widget, item and input.
class StepLog {
public:
    void Set(const QString& step);
    QString Current() const;
    std::uint64_t Count() const { return m_count.load(); }

private:
    mutable std::mutex m_lock;
    QString m_step;
    std::atomic<std::uint64_t> m_count{0};
};

// Ends the process, naming the step, when the walk has not moved on for boundMs: a timer of the
// user-interface thread cannot see that thread hang.
class HangWatch {
public:
    HangWatch(const StepLog& steps, int boundMs);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    void Run();

    const StepLog& m_steps;
    const int m_boundMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Watches every delivery of the user-interface thread. Each input event the walk sends starts a
// chain; an input event delivered inside a chain was passed on by a handler. Findings: a widget
// that gets an input event while it is still handling one of the same kind (a handler entered
// again from itself), an input event passed on more than kMostPassedOn times, and a stack deeper
// than kStackBound bytes. Deliveries past the bounds are refused, so that the loop ends and the
// walk goes on.
class InputNesting : public testsupport::NotifyObserver {
public:
    static constexpr int kMostPassedOn = 1;
    static constexpr int kRefusedNesting = 8;
    static constexpr std::ptrdiff_t kStackBound = 3 * 1024 * 1024;
    static constexpr std::size_t kMostDeliveries = 4000;

    InputNesting(Findings& findings, const StepLog& steps);
    ~InputNesting() override;
    InputNesting(const InputNesting&) = delete;
    InputNesting& operator=(const InputNesting&) = delete;

    // The next input event is the walk's own: a new chain.
    void MarkWalkInput() { m_nextIsWalk = true; }

    bool Enter(QObject* receiver, QEvent* event) override;
    void Leave() override;

private:
    struct Frame {
        const QObject* receiver;
        QEvent::Type type;
        bool input;
        bool walkOwn;
    };
    void Report(const QString& what);

    Findings& m_findings;
    const StepLog& m_steps;
    std::vector<Frame> m_frames;
    const char* m_base = nullptr;
    bool m_nextIsWalk = false;
};

bool IsInputEvent(QEvent::Type type);
// The class of an object: its own C++ class where it has no meta-object of its own.
QString ClassName(const QObject* object);
// "CPropList 'name'": the class and object name of a receiver.
QString Describe(const QObject* receiver);

} // namespace walk
