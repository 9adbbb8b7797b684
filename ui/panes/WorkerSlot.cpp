#include "ui/panes/WorkerSlot.h"

#include "core/WaitStopThread.h"
#include "ui/panes/UiThreadPost.h"

#include <QTimerEvent>

#include <memory>
#include <mutex>
#include <new>
#include <system_error>

CPaneWorker::~CPaneWorker()
{
    // The owner waits for the worker before it goes; this only covers a worker left behind.
    if (m_thread != nullptr) {
        SetStop(1);
        Release();
        m_thread->join();
        delete m_thread;
    }
}

int CPaneWorker::Start(std::function<void()> body)
{
    if (m_thread != nullptr)
        return -1;
    SetStop(0);
    m_ended.store(false);
    {
        std::lock_guard lock(m_gateLock);
        m_held = false;
    }
    try {
        m_thread = new std::thread([this, body = std::move(body)] {
            SetThreadWorkerGate(this);
            body();
            m_ended.store(true);
        });
    } catch (const std::system_error&) {
        m_thread = nullptr;
        return -1;
    } catch (const std::bad_alloc&) {
        m_thread = nullptr;
        return -1;
    }
    return 0;
}

bool CPaneWorker::Reap()
{
    if (m_thread == nullptr || !m_ended.load())
        return false;
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
    return true;
}

void CPaneWorker::Hold()
{
    std::lock_guard lock(m_gateLock);
    m_held = true;
}

void CPaneWorker::Release()
{
    {
        std::lock_guard lock(m_gateLock);
        m_held = false;
    }
    m_gateOpened.notify_all();
}

void CPaneWorker::WaitAtGate()
{
    std::unique_lock lock(m_gateLock);
    m_waiting = m_held;
    m_gateOpened.wait(lock, [this] { return !m_held; });
    m_waiting = false;
}

bool CPaneWorker::Held() const
{
    std::lock_guard lock(m_gateLock);
    return m_held;
}

bool CPaneWorker::WaitingAtGate() const
{
    std::lock_guard lock(m_gateLock);
    return m_waiting;
}

namespace {

// The end of a queued call: set when the call's functor goes, after it ran or when it was
// dropped with its receiver.
struct CallEnd {
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;
};

struct CallEndSignal {
    explicit CallEndSignal(std::shared_ptr<CallEnd> end) : end(std::move(end)) {}
    CallEndSignal(const CallEndSignal&) = delete;
    CallEndSignal& operator=(const CallEndSignal&) = delete;
    ~CallEndSignal()
    {
        {
            std::lock_guard guard(end->lock);
            end->over = true;
        }
        end->ended.notify_all();
    }
    std::shared_ptr<CallEnd> end;
};

// Qt's posting of a call is hidden from thread checkers too: the functor, made on the calling
// thread, is handed over under this lock, which the call takes before it reads anything of it.
std::mutex g_handOver;

// Queues call on context's thread.
template <class Call>
void PostCall(QObject* context, Call call)
{
    std::lock_guard publish(g_handOver);
    QMetaObject::invokeMethod(
        context,
        [call = std::move(call)] {
            { std::lock_guard published(g_handOver); }
            call();
        },
        Qt::QueuedConnection);
}

} // namespace

void RunOnUiThread(QObject* context, const std::function<void()>& call)
{
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    // A queued call waited for on a lock of our own rather than Qt's blocking connection: the
    // same hand-over, in a form that thread checkers can follow (Qt's own semaphore is hidden
    // from them, so every value handed back would look like a race).
    auto end = std::make_shared<CallEnd>();
    PostCall(context, [&call, signal = std::make_shared<CallEndSignal>(end)] { call(); });
    std::unique_lock guard(end->lock);
    end->ended.wait(guard, [&] { return end->over; });
}

void PostToUiThread(QObject* context, std::function<void()> call)
{
    PostCall(context, std::move(call));
}

WorkerSlot::Leave WorkerSlot::leaveRule(bool busy, bool firstLoad, bool stopAsked)
{
    if (!busy)
        return Leave::AskPage;
    if (firstLoad)
        return Leave::StopAndAllow;
    return stopAsked ? Leave::StopThenAskPage : Leave::Refuse;
}

WorkerSlot::WorkerSlot(QObject* parent) : QObject(parent) {}

WorkerSlot::~WorkerSlot()
{
    endNow();
}

void WorkerSlot::endNow()
{
    // A call served meanwhile may try to start another worker: it is refused.
    m_ended = true;
    // A worker may be inside a blocking call to this thread: keep serving it until it ends.
    if (m_worker.Exists()) {
        m_worker.SetStop(1);
        m_worker.Release();
        WaitWhileNoDeadLock([this] { return !m_worker.HasEnded(); });
        m_worker.Reap();
    }
    m_timer.stop();
}

int WorkerSlot::start(std::function<void()> body)
{
    if (m_ended || m_worker.Exists())
        return -1;
    if (m_disableSite)
        m_disableSite(1);
    const int r = m_worker.Start([this, body = std::move(body)] {
        body();
        PostCall(this, [this] { armTimer(kEndTimerMs); });
    });
    if (r < 0 && m_disableSite)
        m_disableSite(0);
    return r;
}

bool WorkerSlot::askStop(const std::function<bool()>& confirm, std::atomic<int>* sharedFlag)
{
    if (!m_worker.Exists())
        return false;
    m_worker.Hold();
    const bool stop = confirm();
    if (stop && m_worker.Exists()) {
        m_worker.SetStop(1);
        if (sharedFlag)
            sharedFlag->store(1);
        armTimer(kStopTimerMs);
    }
    m_worker.Release();
    return stop && m_worker.StopValue() == 1;
}

void WorkerSlot::stopAndWait()
{
    if (!m_worker.Exists())
        return;
    m_worker.SetStop(1);
    m_worker.Release();
    armTimer(kStopTimerMs);
    waitForEnd();
}

void WorkerSlot::waitForEnd()
{
    if (!m_worker.Exists())
        return;
    armTimer(kStopTimerMs);
    WaitWhileNoDeadLock([this] { return m_worker.Exists(); });
}

void WorkerSlot::armTimer(int ms)
{
    m_timer.start(ms, this);
}

void WorkerSlot::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QObject::timerEvent(e);
        return;
    }
    if (!m_worker.Exists() || m_ended) {
        m_timer.stop();   // collected already (a wait does that too), or its owner is going
        return;
    }
    if (!m_worker.Reap())
        return;   // still running: keep ticking
    m_timer.stop();
    collect();
}

void WorkerSlot::collect()
{
    m_firstLoad = false;
    if (m_disableSite)
        m_disableSite(0);
    if (m_collected)
        m_collected();
}

#include "moc_WorkerSlot.cpp"
