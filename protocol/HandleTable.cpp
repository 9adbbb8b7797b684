#include "protocol/HandleTable.h"

#include <new>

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
        std::unique_lock lock(entry->mutex);
        entry->closed = true;
        entry->closingRaised.store(true, std::memory_order_release);
        entry->closing.Set();
        entry->changed.notify_all();
        entry->changed.wait(lock, [&] { return !entry->busy; });
    }
    // No call is inside and none can enter: calls still waiting see `closed` and leave.
    entry->object.reset();
}

HandleTable::Turn::Turn(Entry& entry) : entry_(entry)
{
    std::unique_lock lock(entry_.mutex);
    entry_.changed.wait(lock, [&] { return !entry_.busy || entry_.closed; });
    if (entry_.closed)
        return;
    entry_.busy = true;
    taken_ = true;
}

HandleTable::Turn::~Turn()
{
    if (!taken_)
        return;
    {
        std::lock_guard lock(entry_.mutex);
        entry_.busy = false;
    }
    entry_.changed.notify_all();
}

}  // namespace pellogen
