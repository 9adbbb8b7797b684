// The push thread of a D-family network controller: a second object on a connection of its own.
#include "protocol/Monitor.h"

#include "protocol/Communicator.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/MonitorTurn.h"
#include "protocol/TamritController.h"

#include <algorithm>
#include <new>

namespace pellogen {

int PushMonitor::Start(CTamritController& first, PellogenMonitorCallback callback, void* user,
                       std::unique_ptr<PushMonitor>* out)
{
    std::unique_ptr<PushMonitor> push(new (std::nothrow) PushMonitor);
    if (!push || !push->wake_.IsValid() || !push->stopEvent_.IsValid())
        return kErrOutOfMemory;
    CCommunicatorFactory* factory = nullptr;
    const CommParams params = first.Communicator()->Params();
    int r = FindChannelFactory(params.linkKind, &factory);
    if (r < 0)
        return r;
    // A connection of its own, outside the factory's map: nobody else uses it.
    CCommunicator* channel = nullptr;
    r = factory->Create(params, &channel, 0);
    if (r < 0)
        return r;
    push->object_ = first.MakeMonitorObject(channel);
    channel->Release();
    if (!push->object_)
        return kErrOutOfMemory;
    CTamritController& o = *push->object_;
    // The object's own waits (connecting, the push request) end on a stop only; the wait for
    // pushed records ends on a state request too (ReceivePushed).
    o.Abort().stopEvent = push->stopEvent_.Fd();
    o.Abort().stopRaised = nullptr;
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
    if (!thread_.Ended())
        RaiseStop();
    // thread_ joins before object_ goes (members end in reverse order).
}

void PushMonitor::RaiseStop()
{
    stop_ = true;
    stopEvent_.Set();
    wake_.Set();
}

void PushMonitor::Stop()
{
    RaiseStop();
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
    caller.stopRaised = nullptr;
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
        AbortContext wakeable = o.Abort();
        wakeable.stopEvent = wake_.Fd();
        const int r = o.ReceiveShort(wakeable, left, 1, 1);
        if (r == kErrCancelled) {
            if (ServeWake())
                continue;
            return r;
        }
        if (r < 0) {
            // A frame broken off by the fault: the records it carried did not come.
            if (o.ReplyBegun())
                o.DeliverStatus(PELLOGEN_BATCH_RECORDS_CUT);
            if (r == kErrNoAnswer)
                o.Communicator()->Disconnect();
            return r;
        }
        deadline = clock.TickMs() + static_cast<uint32_t>(silence);
        // No lock is held here: the connection is this thread's alone.
        o.DispatchAndKeep();
        o.DeliverKept();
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
        // A state request asked for meanwhile waits for the acknowledgement: cutting the push
        // request short would ask again on the same connection and lose what it already carries.
        int r = o.RequestPush();
        if (r == kErrCancelled)
            break;
        if (r < 0) {
            if (s < 0 || s == 1)
                o.DeliverStatus(r);
            s = 4;
            // An acknowledgement that comes late is still awaited through the pause, on the
            // connection that asked: the records the controller pushes behind it would go with it.
            const int pauseMs = o.GetMonitorTimings().retryPauseMs;
            if (r == kErrNoAnswer && o.Communicator()->IsOpen())
                r = o.AwaitPushAcknowledgement(pauseMs);
            else
                Pause(pauseMs, stopEvent_.Fd(), nullptr);
            if (r == kErrCancelled || CallerCancelled())
                break;
            if (r < 0)
                continue;
        }
        if (stateRequested_.exchange(false))
            o.WriteStateRequest();
        if (ReceivePushed() == kErrCancelled)
            break;
        s = 1;
    }
    // What the controller pushed before it read the farewell comes before the end.
    o.EndPush(kPushEndMs);
    o.DeliverStatus(PELLOGEN_BATCH_ENDED);
    o.Monitor().batch = nullptr;
}


}  // namespace pellogen
