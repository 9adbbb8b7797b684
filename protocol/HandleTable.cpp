#include "protocol/HandleTable.h"

#include "protocol/Monitor.h"

#include <new>
#include <system_error>
#include <thread>

namespace pellogen {

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

CtrlHandle HandleTable::Add(std::unique_ptr<CController> object)
{
    std::shared_ptr<Entry> entry(new (std::nothrow) Entry);
    if (!entry || !entry->closing.IsValid())
        return nullptr;
    object->Abort().stopEvent = entry->closing.Fd();
    object->Abort().stopRaised = &entry->closingRaised;
    entry->object = std::move(object);
    std::lock_guard lock(mutex_);
    const uintptr_t id = next_++;
    entries_.emplace(id, std::move(entry));
    return reinterpret_cast<CtrlHandle>(id);
}

std::shared_ptr<HandleTable::Entry> HandleTable::Find(CtrlHandle handle)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    return it == entries_.end() ? nullptr : it->second;
}

void HandleTable::Close(CtrlHandle handle)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == entries_.end())
            return;
        entry = std::move(it->second);
        entries_.erase(it);
    }
    {
        std::lock_guard lock(entry->mutex);
        entry->closed = true;
        entry->closingRaised.store(true, std::memory_order_release);
        entry->closing.Set();
    }
    entry->changed.notify_all();
    // In a callback of the monitor thread that serves the handle's link the wait could be for this
    // very thread: the object's monitor stop waits for it, or the call inside waits for a stop or a
    // queued command that does. The handle is gone already; its object goes once the callback has
    // returned. A handle of a link the thread does not serve is freed at once.
    if (OnMonitorThread() && entry->object->LinkServedByCallingThread()) {
        try {
            std::thread(FreeWhenIdle, entry).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the object stays until the library unloads rather than wait here.
            std::lock_guard lock(mutex_);
            unfreed_.push_back(entry);
        }
        return;
    }
    FreeWhenIdle(entry);
}

void HandleTable::FreeWhenIdle(const std::shared_ptr<Entry>& entry)
{
    {
        std::unique_lock lock(entry->mutex);
        entry->changed.wait(lock, [&] { return !entry->busy; });
    }
    // No call is inside and none can enter: calls still waiting see `closed` and leave.
    entry->object.reset();
}

HandleTable::Turn::Turn(Entry& entry, bool stopsMonitor) : entry_(entry)
{
    const bool monitorThread = OnMonitorThread();
    std::unique_lock lock(entry_.mutex);
    entry_.changed.wait(lock, [&] { return !entry_.busy || entry_.closed || (monitorThread && entry_.stopping); });
    if (entry_.closed || entry_.busy)
        return;
    entry_.busy = true;
    entry_.stopping = stopsMonitor;
    taken_ = true;
    if (stopsMonitor) {
        lock.unlock();
        entry_.changed.notify_all();   // monitor threads waiting for their turn leave
    }
}

HandleTable::Turn::~Turn()
{
    if (!taken_)
        return;
    {
        std::lock_guard lock(entry_.mutex);
        entry_.busy = false;
        entry_.stopping = false;
    }
    entry_.changed.notify_all();
}

}  // namespace pellogen
