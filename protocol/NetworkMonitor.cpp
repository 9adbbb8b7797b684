// The poll thread of a network link: one controller object polled over the channel, with the
// door commands of the channel's handles sent between its polls.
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

// The queued commands of a network link, in order, each with its own address and password; the
// first failure ends the run (the rest wait for the next turn).
void SendQueuedCommands(CTamritController& c, CCommunicator& channel)
{
    for (;;) {
        MonitorCommand command;
        {
            std::lock_guard lock(channel.ChannelMutex());
            auto& queue = channel.MonitorState().queue;
            if (queue.empty())
                return;
            command = std::move(queue.front());
            queue.pop_front();
            command.outcome->Set(CommandOutcome::kSending);
        }
        const int r = c.SendMonitorCommand(command);
        command.outcome->Set(CommandOutcome::kDone, r);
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


}  // namespace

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
    // The thread talks through an object of its own: the caller's object stays the caller's.
    std::shared_ptr<CTamritController> polled = c.MakeMonitorObject(c.Communicator());
    if (!polled)
        return kErrOutOfMemory;
    Event& wake = thread->Wake();
    const int r = thread->Start([polled, &wake] { RunNetworkThread(*polled, wake); });
    if (r < 0)
        return r;
    c.Monitor().thread = thread;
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
        ReturnQueuedCommands(state);
        state.wakeFd = -1;
    }
    return kOk;
}

}  // namespace pellogen
