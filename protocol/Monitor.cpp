#include "protocol/Monitor.h"

#include "protocol/Communicator.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/RecordFormats.h"
#include "protocol/TamritController.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>

namespace pellogen {
namespace {

thread_local StopWaitPump tPump = nullptr;
thread_local void* tPumpUser = nullptr;

// Every monitor thread's batch buffer holds the largest batch of a reply and the state record.
constexpr size_t kBatchBytes =
    std::max(PELLOGEN_BATCH_BUFFER_SIZE, sizeof(MonitorRecord) + sizeof(CtrlStateRecord));

struct BatchBuffer {
    alignas(CtrlEventRecord) unsigned char bytes[kBatchBytes];
    MonitorRecord* Get() { return reinterpret_cast<MonitorRecord*>(bytes); }
};

// Waits up to `ms` for the stop event or the wake event; a wake is used up.
void Pause(int ms, int stopFd, Event* wake)
{
    pollfd p[2];
    int n = 0;
    if (stopFd >= 0)
        p[n++] = pollfd{stopFd, POLLIN, 0};
    if (wake)
        p[n++] = pollfd{wake->Fd(), POLLIN, 0};
    int r;
    do {
        r = poll(p, n, std::max(ms, 0));
    } while (r < 0 && errno == EINTR);
    if (wake && wake->IsSet())
        wake->Reset();
}

bool Stopped(const CTamritController& c) { return AbortCheck(c.Abort(), kErrCancelled) != kOk; }

// One turn of a controller's monitor: the greeting when it is due, else the poll when the poll
// interval has passed, else a pause for the rest of it. -1 when the controller's monitor must end.
int ServeController(CTamritController& c, bool bus, Event* wake)
{
    MonitorSlot& s = c.Monitor();
    const MonitorTimings& timings = c.GetMonitorTimings();
    const ControllerClock& clock = c.Clock();
    if (s.failures != 0 && s.failures != 1) {
        const int32_t wait = static_cast<int32_t>(s.retryAt - clock.TickMs());
        if (wait > 0) {
            Pause(wait, c.Abort().stopEvent, wake);
            return kOk;
        }
        const int r = c.Handshake();
        if (r == kErrCancelled)
            return r;
        if (r < 0) {
            // Reported on the first attempt only; later ones wait for an on-line spell.
            if (s.failures < 0)
                c.DeliverStatus(r);
            s.failures = 4;
            s.retryAt = clock.TickMs() + static_cast<uint32_t>(timings.retryPauseMs);
            return kOk;
        }
        s.failures = 0;
        // A bus controller whose greeting says more follows is on line without saying so.
        if (!(bus && r == 1))
            c.DeliverStatus(PELLOGEN_BATCH_ONLINE);
    }
    const uint32_t now = clock.TickMs();
    const uint32_t elapsed = now - s.lastPoll;
    if (elapsed < static_cast<uint32_t>(timings.pollIntervalMs)) {
        Pause(timings.pollIntervalMs - static_cast<int>(elapsed), c.Abort().stopEvent, wake);
        return kOk;
    }
    s.lastPoll = now;
    const int r = c.MonitorPoll(bus ? kMonitorBusReplyMs : kMonitorTcpReplyMs);
    if (r == kErrCancelled)
        return r;
    if (r >= 0) {
        s.failures = 0;
    } else if (s.failures++ == 1) {
        c.DeliverStatus(r);   // the second failure in a row
    }
    return kOk;
}

void StartSlot(CTamritController& c, MonitorRecord* batch)
{
    MonitorSlot& s = c.Monitor();
    s.batch = batch;
}

// The queued commands of a network link, in order; the first failure ends the run (the rest wait).
void SendQueuedCommands(CTamritController& c, CCommunicator& channel)
{
    for (;;) {
        MonitorCommand command{};
        {
            std::lock_guard lock(channel.ChannelMutex());
            auto& queue = channel.MonitorState().queue;
            if (queue.empty())
                return;
            command = queue.front();
            queue.pop_front();
        }
        int r;
        if (command.busAddress == c.busAddress) {
            r = c.SendMonitorCommand(command);
        } else {
            // Another controller behind the same link (a converter): its address, our object.
            const uint16_t own = c.busAddress;
            c.busAddress = command.busAddress;
            r = c.SendMonitorCommand(command);
            c.busAddress = own;
        }
        if (r < 0)
            return;
    }
}

void RunNetworkThread(CTamritController& c, Event& wake)
{
    BatchBuffer buffer;
    StartSlot(c, buffer.Get());
    CCommunicator& channel = *c.Communicator();
    while (!Stopped(c)) {
        SendQueuedCommands(c, channel);
        if (ServeController(c, false, &wake) == kErrCancelled)
            break;
    }
    c.DeliverStatus(PELLOGEN_BATCH_ENDED);
    c.SendEndFrame();
    c.Monitor().batch = nullptr;
}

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
            const MonitorCommand command = state.queue.front();
            state.queue.pop_front();
            auto it = bus->byAddress.find(command.busAddress);
            if (it == bus->byAddress.end() || it->second->state != CMonitorCtrl::kActive)
                continue;   // its controller is not (or no longer) monitored here
            const auto entry = it->second;
            lock.unlock();
            const int r = entry->controller->SendMonitorCommand(command);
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

void SetStopWaitPump(StopWaitPump pump, void* user)
{
    tPump = pump;
    tPumpUser = user;
}

void WaitPumping(const std::function<bool()>& done)
{
    while (!done()) {
        if (tPump)
            tPump(tPumpUser);
        poll(nullptr, 0, kStopWaitSliceMs);
    }
}

MonitorThread::~MonitorThread()
{
    if (thread_.joinable())
        thread_.join();
}

int MonitorThread::Start(std::function<void()> body)
{
    if (!done_.IsValid() || !wake_.IsValid())
        return kErrOutOfMemory;
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            done_.Set();
        });
    } catch (...) {
        return kErrOutOfMemory;
    }
    return kOk;
}

void MonitorThread::WaitEnd()
{
    WaitPumping([this] { return Ended(); });
    if (thread_.joinable())
        thread_.join();
}

bool MonitorTakesCommand(const ChannelMonitorState& state, uint16_t busAddress)
{
    if (state.bus) {
        const BusMonitor& bus = *state.bus;
        auto it = bus.byAddress.find(busAddress);
        return !bus.closing && !bus.threadEnded && it != bus.byAddress.end() &&
            it->second->state == CMonitorCtrl::kActive;
    }
    if (state.thread)
        return !state.thread->Ended();
    return state.threadRunning;
}

int StartNetworkMonitor(CTamritController& c)
{
    CCommunicator* channel = c.Communicator();
    std::lock_guard lock(channel->ChannelMutex());
    ChannelMonitorState& state = channel->MonitorState();
    if (state.threadRunning)
        return kErrAlreadyMonitored;
    std::shared_ptr<MonitorThread> thread(new (std::nothrow) MonitorThread);
    if (!thread)
        return kErrOutOfMemory;
    MonitorSlot& s = c.Monitor();
    s.failures = -1;
    s.lastPoll = s.retryAt = c.Clock().TickMs();
    Event& wake = thread->Wake();
    const int r = thread->Start([&c, &wake] { RunNetworkThread(c, wake); });
    if (r < 0)
        return r;
    s.thread = thread;
    state.thread = thread;
    state.threadRunning = true;
    state.wakeFd = wake.Fd();
    return kOk;
}

int StopNetworkMonitor(CTamritController& c)
{
    CCommunicator* channel = c.Communicator();
    const std::shared_ptr<MonitorThread> thread = std::move(c.Monitor().thread);
    if (!thread)
        return kErrAlreadyMonitored;
    // Waits first and locks afterwards: the thread takes the mutex for its queue.
    thread->WaitEnd();
    std::lock_guard lock(channel->ChannelMutex());
    ChannelMonitorState& state = channel->MonitorState();
    if (state.thread == thread) {
        state.thread.reset();
        state.threadRunning = false;
        state.queue.clear();
        state.wakeFd = -1;
    }
    return kOk;
}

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
    std::shared_ptr<CMonitorCtrl> entry(new (std::nothrow) CMonitorCtrl(&c));
    if (!entry)
        return kErrOutOfMemory;

    MonitorSlot& s = c.Monitor();
    s.failures = -1;
    s.lastPoll = s.retryAt = c.Clock().TickMs();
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
                state.queue.clear();
                state.wakeFd = -1;
            }
        }
    }
    // The last controller is gone: the thread finds its lists empty and leaves.
    if (ending)
        ending->WaitEnd();
    return kOk;
}

int PushMonitor::Start(CTamritController& first, PellogenMonitorCallback callback, void* user,
                       std::unique_ptr<PushMonitor>* out)
{
    std::unique_ptr<PushMonitor> push(new (std::nothrow) PushMonitor);
    if (!push || !push->wake_.IsValid())
        return kErrOutOfMemory;
    CController* object = nullptr;
    int r = CtrlTypeRegistry::Instance().Create(first.GetType(), &object);
    if (r < 0)
        return r;
    push->object_.reset(dynamic_cast<CTamritController*>(object));
    if (!push->object_) {
        delete object;
        return kErrOutOfMemory;
    }
    CCommunicatorFactory* factory = nullptr;
    const CommParams params = first.Communicator()->Params();
    r = FindChannelFactory(params.linkKind, &factory);
    if (r < 0)
        return r;
    // A connection of its own, outside the factory's map: nobody else uses it.
    CCommunicator* channel = nullptr;
    r = factory->Create(params, &channel, 0);
    if (r < 0)
        return r;
    CTamritController& o = *push->object_;
    o.SetCommunicator(channel);
    channel->Release();
    o.busAddress = first.busAddress;
    o.password = first.password;
    o.Abort() = first.Abort();
    o.Abort().stopEvent = push->wake_.Fd();
    o.SetClock(&first.Clock());
    o.SetMonitorTimings(first.GetMonitorTimings());
    o.Monitor().callback = callback;
    o.Monitor().user = user;
    PushMonitor* raw = push.get();
    r = push->thread_.Start([raw] { raw->Run(); });
    if (r < 0)
        return r;
    *out = std::move(push);
    return kOk;
}

PushMonitor::~PushMonitor()
{
    if (!thread_.Ended()) {
        stop_ = true;
        wake_.Set();
    }
    // thread_ joins before object_ goes (members end in reverse order).
}

void PushMonitor::Stop()
{
    stop_ = true;
    wake_.Set();
    thread_.WaitEnd();
}

void PushMonitor::RequestState()
{
    stateRequested_ = true;
    wake_.Set();
}

bool PushMonitor::CallerCancelled() const
{
    AbortContext caller = object_->Abort();
    caller.stopEvent = -1;
    return AbortCheck(caller, kErrCancelled) != kOk;
}

bool PushMonitor::ServeWake()
{
    if (stop_ || CallerCancelled())
        return false;
    wake_.Reset();
    if (stateRequested_.exchange(false))
        object_->WriteStateRequest();   // a failure shows in the next wait
    return true;
}

int PushMonitor::ReceivePushed()
{
    CTamritController& o = *object_;
    const ControllerClock& clock = o.Clock();
    const int silence = o.GetMonitorTimings().pushSilenceMs;
    uint32_t deadline = clock.TickMs() + static_cast<uint32_t>(silence);
    for (;;) {
        const int left = std::max(0, static_cast<int32_t>(deadline - clock.TickMs()));
        const int r = o.ReceiveShort(o.Abort(), left, 1, 1);
        if (r == kErrCancelled) {
            if (ServeWake())
                continue;
            return r;
        }
        if (r < 0) {
            if (r == kErrNoAnswer)
                o.Communicator()->Disconnect();
            return r;
        }
        deadline = clock.TickMs() + static_cast<uint32_t>(silence);
        o.DispatchAndDeliver();
    }
}

void PushMonitor::Run()
{
    BatchBuffer buffer;
    CTamritController& o = *object_;
    StartSlot(o, buffer.Get());
    // -1 never connected, 1 a good connection was lost, 4 reopening fails.
    int s = -1;
    while (!stop_) {
        int r = o.RequestPush();
        if (r == kErrCancelled) {
            if (ServeWake())
                continue;
            break;
        }
        if (r < 0) {
            if (s < 0 || s == 1)
                o.DeliverStatus(r);
            s = 4;
            Pause(o.GetMonitorTimings().retryPauseMs, -1, &wake_);
            if (CallerCancelled())
                break;
            continue;
        }
        if (stateRequested_.exchange(false))
            o.WriteStateRequest();
        if (ReceivePushed() == kErrCancelled)
            break;
        s = 1;
    }
    o.DeliverStatus(PELLOGEN_BATCH_ENDED);
    o.SendEndFrame();
    o.Monitor().batch = nullptr;
}

}  // namespace pellogen
