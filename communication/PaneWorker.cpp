/*
 * Runs one body at a time on a thread of its own. The body's wrapper sets the ended flag as its
 * last act, Reap joins only after that, so it hardly waits, and until then Start refuses another
 * body. Pausing is separate from stopping: a mutex and condition variable guard the gate, while
 * the stop flag is a plain atomic.
 */
#include "communication/PaneWorker.h"

#include <new>
#include <system_error>

CPaneWorker::~CPaneWorker()
{
    // The owner waits for the worker before it goes; this only covers a worker left behind.
    if (m_thread != nullptr) {
        // Stop is set before the gate opens, so a body woken at the gate already finds it.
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
