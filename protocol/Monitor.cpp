/*
 * Holds the step that keeps one monitored controller served, and the thread and waiting helpers
 * around it. ServeController does one piece of work per call: a pause, or a handshake if the
 * controller is off line, then a poll when one is due. Its progress lives in the controller's
 * MonitorSlot between calls. On the stopping side, a MonitorThread signals its end through an
 * event, and the waiting thread runs its own pump until then and joins afterwards.
 */
#include "protocol/Monitor.h"

#include "protocol/ErrorCodes.h"
#include "protocol/MonitorTurn.h"
#include "protocol/TamritController.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace pellogen {
namespace {

thread_local StopWaitPump tPump = nullptr;
thread_local void* tPumpUser = nullptr;
// The monitor thread the calling thread is, if any.
thread_local const MonitorThread* tMonitorThread = nullptr;

}  // namespace

// Sleeps until the time is up, the stop event is signalled or the wake event is signalled. With
// neither event it is a plain sleep. A negative time counts as 0, because poll would take it as no
// limit. Only the wake event is reset; the stop event stays set for later checks.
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

int ServeController(CTamritController& c, bool bus, Event* wake)
{
    MonitorSlot& s = c.Monitor();
    const MonitorTimings& timings = c.GetMonitorTimings();
    const ControllerClock& clock = c.Clock();
    // Counts 0 and 1 mean on line. Any other count needs a handshake first, and a negative one
    // marks that no failure has been reported yet.
    if (s.failures != 0 && s.failures != 1) {
        // The signed difference carries over a tick wrap: retryAt 0x10 at tick 0xFFFFFFF0 leaves
        // 32 ms.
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
            // Neither negative nor 0 or 1, so the next call tries the handshake again but a
            // further failure stays silent.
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
        // Returns after the pause without polling, so the caller regains control when a stop or
        // wake-up cuts it short.
        Pause(timings.pollIntervalMs - static_cast<int>(elapsed), c.Abort().stopEvent, wake);
        return kOk;
    }
    // Taken before the poll, so the interval runs from start to start and includes the time the
    // reply takes.
    s.lastPoll = now;
    const int r = c.MonitorPoll(bus ? timings.busReplyMs : timings.tcpReplyMs);
    if (r == kErrCancelled)
        return r;
    if (r >= 0) {
        // A single lost reply goes unreported: the count moves from 0 to 1 silently, then from 1
        // to 2 with a report, and the next call turns to the handshake.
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

void SetStopWaitPump(StopWaitPump pump, void* user)
{
    tPump = pump;
    tPumpUser = user;
}

void WaitPumping(const std::function<bool()>& done)
{
    // The condition is tested before the first pump run, so a wait that is already over returns at
    // once.
    while (!done()) {
        if (tPump)
            tPump(tPumpUser);
        poll(nullptr, 0, kStopWaitSliceMs);
    }
}

bool OnMonitorThread() { return tMonitorThread != nullptr; }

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
            // Set before the body runs, so that callbacks made from it are recognised as being on
            // this thread.
            tMonitorThread = this;
            body();
            done_.Set();
        });
    } catch (...) {
        return kErrOutOfMemory;
    }
    return kOk;
}

bool MonitorThread::IsCallingThread() const { return tMonitorThread == this; }

void MonitorThread::WaitEnd()
{
    // A bare join would block the caller's event loop, so the pumped wait comes first and the join
    // only covers the thread's last moments.
    WaitPumping([this] { return Ended(); });
    if (thread_.joinable())
        thread_.join();
}

CMonitorCtrl::CMonitorCtrl(std::unique_ptr<CTamritController> c) : controller(std::move(c)) {}
// Defined here because the header only declares CTamritController, and unique_ptr needs the full
// type to delete it.
CMonitorCtrl::~CMonitorCtrl() = default;

void ReturnQueuedCommands(ChannelMonitorState& state)
{
    // Each outcome is set before the queue drops its command, so no caller is left waiting for an
    // answer.
    for (MonitorCommand& command : state.queue)
        command.outcome->Set(CommandOutcome::kReturned);
    state.queue.clear();
}

bool MonitorTakesCommand(const ChannelMonitorState& state, uint16_t busAddress)
{
    // On a bus the address must belong to a controller that is still active; a network channel
    // ignores the address and looks only at whether its thread runs.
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

bool MonitorRunsOnCallingThread(const ChannelMonitorState& state)
{
    const MonitorThread* thread = state.bus ? state.bus->thread.get() : state.thread.get();
    return thread && thread->IsCallingThread();
}

}  // namespace pellogen
