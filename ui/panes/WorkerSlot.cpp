#include "ui/panes/WorkerSlot.h"

#include "core/WaitStopThread.h"

#include <QTimerEvent>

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
    m_gateOpened.wait(lock, [this] { return !m_held; });
}

void RunOnUiThread(QObject* context, const std::function<void()>& call)
{
    if (QThread::currentThread() == context->thread())
        call();
    else
        QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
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
    // A worker may be inside a blocking call to this thread: keep serving it until it ends.
    if (m_worker.Exists()) {
        m_worker.SetStop(1);
        m_worker.Release();
        WaitWhileNoDeadLock([this] { return !m_worker.HasEnded(); });
        m_worker.Reap();
    }
}

int WorkerSlot::start(std::function<void()> body)
{
    if (m_worker.Exists())
        return -1;
    if (m_disableSite)
        m_disableSite(1);
    const int r = m_worker.Start([this, body = std::move(body)] {
        body();
        QMetaObject::invokeMethod(this, [this] { armTimer(kEndTimerMs); }, Qt::QueuedConnection);
    });
    if (r < 0 && m_disableSite)
        m_disableSite(0);
    return r;
}

bool WorkerSlot::askStop(const std::function<bool()>& confirm, WhileAsking whileAsking)
{
    if (!m_worker.Exists())
        return false;
    if (whileAsking == WhileAsking::HoldAtGate)
        m_worker.Hold();
    const bool stop = confirm();
    if (stop && m_worker.Exists()) {
        m_worker.SetStop(1);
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
    if (!m_worker.Exists()) {
        m_timer.stop();   // collected already (a wait does that too)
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
