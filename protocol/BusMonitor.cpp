// The bus thread of a serial port: every monitored controller of the bus served in turn.
#include "protocol/Monitor.h"

#include "protocol/Communicator.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/MonitorTurn.h"
#include "protocol/TamritController.h"

#include <mutex>
#include <new>

namespace pellogen {
namespace {

// Under the channel mutex: an active entry moves to the removed list.
void MarkRemoved(BusMonitor& bus, const std::shared_ptr<CMonitorCtrl>& entry)
{
    int expected = CMonitorCtrl::kActive;
    if (!entry->state.compare_exchange_strong(expected, CMonitorCtrl::kRemoved))
        return;
    bus.active.remove(entry);
    bus.removed.push_back(entry);
}

void RunBusThread(CCommunicator& channel, const std::shared_ptr<BusMonitor>& bus, Event& wake)
{
    BatchBuffer buffer;
    ChannelMonitorState& state = channel.MonitorState();
    std::unique_lock lock(channel.ChannelMutex());
    while (!bus->active.empty() || !bus->removed.empty()) {
        while (!bus->removed.empty()) {
            const auto entry = bus->removed.front();
            bus->removed.pop_front();
            lock.unlock();
            CTamritController& c = *entry->controller;
            c.SendEndFrame();
            c.DeliverStatus(PELLOGEN_BATCH_ENDED);
            c.Monitor().batch = nullptr;
            entry->state.store(CMonitorCtrl::kAcknowledged);
            lock.lock();
        }
        while (state.bus == bus && !state.queue.empty()) {
            const MonitorCommand command = std::move(state.queue.front());
            state.queue.pop_front();
            auto it = bus->byAddress.find(command.busAddress);
            if (it == bus->byAddress.end() || it->second->state != CMonitorCtrl::kActive) {
                // Its controller is not (or no longer) monitored here: the caller sends it.
                command.outcome->Set(CommandOutcome::kReturned);
                continue;
            }
            const auto entry = it->second;
            command.outcome->Set(CommandOutcome::kSending);
            lock.unlock();
            const int r = entry->controller->SendMonitorCommand(command);
            command.outcome->Set(CommandOutcome::kDone, r);
            lock.lock();
            if (r == kErrCancelled)
                MarkRemoved(*bus, entry);
        }
        if (bus->active.empty())
            continue;
        const auto entry = bus->active.front();
        bus->active.splice(bus->active.end(), bus->active, bus->active.begin());
        CTamritController& c = *entry->controller;
        if (Stopped(c)) {
            MarkRemoved(*bus, entry);
            continue;
        }
        lock.unlock();
        StartSlot(c, buffer.Get());
        const int r = ServeController(c, true, &wake);
        lock.lock();
        if (r == kErrCancelled)
            MarkRemoved(*bus, entry);
    }
    bus->threadEnded = true;
}

}  // namespace

int StartBusMonitor(CTamritController& c)
{
    CCommunicator* channel = c.Communicator();
    std::lock_guard lock(channel->ChannelMutex());
    ChannelMonitorState& state = channel->MonitorState();
    std::shared_ptr<BusMonitor> bus = state.bus;
    const bool created = !bus || bus->closing;
    if (created) {
        bus.reset(new (std::nothrow) BusMonitor);
        if (!bus)
            return kErrOutOfMemory;
    }
    if (auto it = bus->byAddress.find(c.busAddress);
        it != bus->byAddress.end() && it->second->state == CMonitorCtrl::kActive)
        return kErrAlreadyMonitored;
    // The bus thread talks through an object of its own: the caller's object stays the caller's.
    std::unique_ptr<CTamritController> served = c.MakeMonitorObject(channel);
    if (!served)
        return kErrOutOfMemory;
    std::shared_ptr<CMonitorCtrl> entry(new (std::nothrow) CMonitorCtrl(std::move(served)));
    if (!entry)
        return kErrOutOfMemory;

    MonitorSlot& s = c.Monitor();
    // A thread that has left its loop ends at once: its object goes, a new thread takes over.
    if (bus->thread && bus->threadEnded)
        bus->thread.reset();
    if (!bus->thread) {
        std::shared_ptr<MonitorThread> thread(new (std::nothrow) MonitorThread);
        if (!thread)
            return kErrOutOfMemory;
        Event& wake = thread->Wake();
        // The new entry is in the list before the thread first looks (it needs this mutex).
        bus->active.push_front(entry);
        const int r = thread->Start([channel, bus, &wake] { RunBusThread(*channel, bus, wake); });
        if (r < 0) {
            bus->active.pop_front();
            return r;
        }
        bus->thread = thread;
        bus->threadEnded = false;
    } else {
        bus->active.push_front(entry);
    }
    bus->byAddress[c.busAddress] = entry;
    s.busEntry = entry;
    state.bus = bus;
    state.threadRunning = true;
    state.wakeFd = bus->thread->Wake().Fd();
    bus->thread->Wake().Set();
    return kOk;
}

int StopBusMonitor(CTamritController& c)
{
    CCommunicator* channel = c.Communicator();
    const std::shared_ptr<CMonitorCtrl> entry = std::move(c.Monitor().busEntry);
    if (!entry)
        return kErrAlreadyMonitored;
    ChannelMonitorState& state = channel->MonitorState();
    std::shared_ptr<BusMonitor> bus;
    {
        std::lock_guard lock(channel->ChannelMutex());
        bus = state.bus;
        if (!bus)
            return kErrAlreadyMonitored;
        MarkRemoved(*bus, entry);
        bus->thread->Wake().Set();
    }
    // The thread says farewell (0xD9 and the kind -1 batch) before it lets go of the entry.
    WaitPumping([&entry] { return entry->state.load() == CMonitorCtrl::kAcknowledged; });

    std::shared_ptr<MonitorThread> ending;
    {
        std::lock_guard lock(channel->ChannelMutex());
        if (auto it = bus->byAddress.find(c.busAddress); it != bus->byAddress.end() && it->second == entry)
            bus->byAddress.erase(it);
        if (bus->active.empty() && bus->removed.empty()) {
            bus->closing = true;
            ending = bus->thread;
            if (state.bus == bus) {
                state.bus.reset();
                state.threadRunning = false;
                ReturnQueuedCommands(state);
                state.wakeFd = -1;
            }
        }
    }
    // The last controller is gone: the thread finds its lists empty and leaves.
    if (ending)
        ending->WaitEnd();
    return kOk;
}

}  // namespace pellogen
