/*
 * Names the step the walk is at, collects findings, ends a hung run and cuts off handlers that
 * call themselves. InputNesting takes the text of the StepLog for its findings, and the thread of
 * HangWatch takes its count as the sign of progress. InputNesting is the notify observer for as
 * long as it lives and keeps the open deliveries in m_frames, by which Enter judges the next one.
 */
#include "tests/walk/WalkGuards.h"

#include <QMetaEnum>
#include <QObject>

#include <cxxabi.h>
#include <typeinfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace walk {

void Findings::Add(const QString& step, const QString& what)
{
    // A duplicate has both the same step and the same text. A new finding is printed before it is
    // kept, so it is on stderr even if the run is aborted later.
    const Finding finding{step, what};
    for (const Finding& known : m_all)
        if (known == finding)
            return;
    std::fprintf(stderr, "[walk] finding at %s: %s\n", qPrintable(step), qPrintable(what));
    m_all.push_back(finding);
}

void StepLog::Set(const QString& step)
{
    // KORVEL_WALK_TRACE=1 prints every step.
    static const bool trace = qEnvironmentVariableIntValue("KORVEL_WALK_TRACE") != 0;
    if (trace)
        std::fprintf(stderr, "[walk] step: %s\n", qPrintable(step));
    {
        std::lock_guard lock(m_lock);
        m_step = step;
    }
    // Raised after the text is stored, so that a watcher that sees the new count reads this step
    // or a later one. Setting the same text again counts as progress too.
    ++m_count;
}

QString StepLog::Current() const
{
    std::lock_guard lock(m_lock);
    return m_step;
}

HangWatch::HangWatch(const StepLog& steps, int boundMs) : m_steps(steps), m_boundMs(boundMs)
{
    m_thread = std::thread([this] { Run(); });
}

HangWatch::~HangWatch()
{
    {
        // Set under the lock, so that Run cannot miss it between testing m_stop and going to
        // sleep.
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HangWatch::Run()
{
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = m_steps.Count();
    Clock::time_point since = Clock::now();
    std::unique_lock lock(m_lock);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop; })) {
        const std::uint64_t now = m_steps.Count();
        if (now != seen) {
            seen = now;
            // The time the change was noticed, not made: the step may be some 200 ms old by now,
            // so the bound is stretched a little but not cut short.
            since = Clock::now();
            continue;
        }
        if (Clock::now() - since > std::chrono::milliseconds(m_boundMs)) {
            std::fprintf(stderr, "[walk] HANG: no progress for %d ms at step: %s\n", m_boundMs,
                         qPrintable(m_steps.Current()));
            std::fflush(stderr);
            std::abort();
        }
    }
}

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

QString ClassName(const QObject* object)
{
    // Classes without a meta-object of their own go by their C++ name (its last part).
    const QString meta = QString::fromLatin1(object->metaObject()->className());
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    QString own = status == 0 && demangled ? QString::fromLatin1(demangled) : QString();
    std::free(demangled);
    // In "walk::Bouncer" lastIndexOf finds the first of the two colons, mid leaves ":Bouncer" and
    // remove takes the colon off. Without "::" the index is -1 and the whole name stays.
    own = own.mid(own.lastIndexOf(QLatin1String("::")) + 1).remove(u':');
    return own.isEmpty() || own == meta ? meta : own;
}

QString Describe(const QObject* receiver)
{
    if (!receiver)
        return QStringLiteral("<none>");
    QString text = ClassName(receiver);
    if (!receiver->objectName().isEmpty())
        text += QStringLiteral(" '%1'").arg(receiver->objectName());
    return text;
}

namespace {

QString TypeName(QEvent::Type type)
{
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(int(type));
}

} // namespace

InputNesting::InputNesting(Findings& findings, const StepLog& steps) : m_findings(findings), m_steps(steps)
{
    testsupport::SetNotifyObserver(this);
}

InputNesting::~InputNesting()
{
    testsupport::SetNotifyObserver(nullptr);
}

void InputNesting::Report(const QString& what)
{
    m_findings.Add(m_steps.Current(), what);
}

bool InputNesting::Enter(QObject* receiver, QEvent* event)
{
    // The address of a local marks how deep the stack is. The base is taken at the outermost
    // delivery and the stack grows downwards, so base minus here is the number of bytes used
    // since.
    const char here = 0;
    if (m_frames.empty())
        m_base = &here;
    const std::ptrdiff_t depth = m_base - &here;
    if (depth > kStackBound || m_frames.size() > kMostDeliveries) {
        Report(QStringLiteral("the stack grew past %1 KB (%2 deliveries nested) with %3 to %4: a handler calls itself")
                   .arg(depth / 1024)
                   .arg(m_frames.size())
                   .arg(TypeName(event->type()), Describe(receiver)));
        return false;
    }
    // The window that hands an input event to its widget is no step of the chain.
    const bool input = IsInputEvent(event->type()) && receiver->isWidgetType();
    // The mark is spent on the first input event that reaches a widget; a delivery to the window
    // object before it leaves the mark standing.
    const bool walkOwn = input && m_nextIsWalk;
    if (walkOwn)
        m_nextIsWalk = false;
    if (input && !walkOwn) {
        int passedOn = 0;
        bool reentered = false;
        // Counts the open input deliveries from the innermost out to the walk's own, that one
        // included.
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it) {
            if (!it->input)
                continue;
            ++passedOn;
            if (it->receiver == receiver && it->type == event->type())
                reentered = true;
            if (it->walkOwn)
                break;
        }
        static const bool trace = qEnvironmentVariableIntValue("KORVEL_WALK_TRACE") != 0;
        if (trace && passedOn > 0)
            std::fprintf(stderr, "[walk] passed on (%d): %s to %s\n", passedOn, qPrintable(TypeName(event->type())),
                         qPrintable(Describe(receiver)));
        if (passedOn > 0) {
            if (reentered)
                Report(QStringLiteral("%1 got a %2 while still handling one: a handler entered again from itself")
                           .arg(Describe(receiver), TypeName(event->type())));
            if (passedOn > kMostPassedOn)
                Report(QStringLiteral("a %1 was passed on more than %2 time(s) in one click (again to %3)")
                           .arg(TypeName(event->type()))
                           .arg(kMostPassedOn)
                           .arg(Describe(receiver)));
            // With 8 open the ninth is refused, so a handler that resends its press to itself runs
            // 8 times.
            if (passedOn >= kRefusedNesting) {
                Report(QStringLiteral("a %1 was passed on %2 times in one click: the walk refused it to end the loop")
                           .arg(TypeName(event->type()))
                           .arg(kRefusedNesting));
                return false;
            }
        }
    }
    // Deliveries that are no input are pushed too, since Leave pops the last frame whatever it
    // was.
    m_frames.push_back({receiver, event->type(), input, walkOwn});
    return true;
}

void InputNesting::Leave()
{
    if (!m_frames.empty())
        m_frames.pop_back();
}

} // namespace walk
