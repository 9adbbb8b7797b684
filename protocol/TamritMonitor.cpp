// The monitor operations of the controller objects: starting and stopping, the monitor frames and
// the dispatch of their replies. The threads live in NetworkMonitor.cpp, BusMonitor.cpp and PushMonitor.cpp.
#include "protocol/TamritController.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/FrameCodec.h"
#include "protocol/Monitor.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>

namespace pellogen {

static_assert(kErrInMonitorCallback == PELLOGEN_ERR_IN_MONITOR_CALLBACK);

bool CTamritController::OnSerialLink() const
{
    const CCommunicator* channel = Communicator();
    return channel && channel->Params().linkKind == PELLOGEN_LINK_SERIAL;
}

int CTamritController::StartMonitorEx(PellogenMonitorCallback callback, void* user)
{
    if (!callback || !Communicator())
        return kErrInvalidArgument;
    if (monitor_.stop)
        return kErrAlreadyMonitored;
    auto stop = std::make_unique<Event>();
    if (!stop->IsValid())
        return kErrOutOfMemory;
    monitor_.callback = callback;
    monitor_.user = user;
    monitor_.stop = std::move(stop);
    const int r = OnSerialLink() ? StartBusMonitor(*this) : StartNetworkMonitor(*this);
    if (r < 0)
        monitor_.stop.reset();
    return r;
}

int CTamritController::StopMonitorEx()
{
    if (!monitor_.stop)
        return kErrAlreadyMonitored;
    // A stop waits for the monitor's thread: from that thread (in a callback) it would wait for ever.
    if (MonitorRunsOnCallingThread())
        return kErrInMonitorCallback;
    monitor_.stop->Set();
    const int r = OnSerialLink() ? StopBusMonitor(*this) : StopNetworkMonitor(*this);
    monitor_.stop.reset();
    return r;
}

bool CTamritController::MonitorRunsOnCallingThread() const
{
    if (monitor_.thread)
        return monitor_.thread->IsCallingThread();
    CCommunicator* channel = Communicator();
    std::lock_guard lock(channel->ChannelMutex());
    return pellogen::MonitorRunsOnCallingThread(channel->MonitorState());
}

bool CTamritController::LinkServedByCallingThread() const
{
    CCommunicator* channel = Communicator();
    if (!channel)
        return false;
    std::lock_guard lock(channel->ChannelMutex());
    return pellogen::MonitorRunsOnCallingThread(channel->MonitorState());
}

std::unique_ptr<CTamritController> CTamritController::MakeMonitorObject(CCommunicator* channel) const
{
    CController* object = nullptr;
    if (GetType() == kProbeType)
        object = new (std::nothrow) CTamritController;
    else if (CtrlTypeRegistry::Instance().Create(GetType(), &object) < 0)
        return nullptr;
    std::unique_ptr<CTamritController> o(dynamic_cast<CTamritController*>(object));
    if (!o) {
        delete object;
        return nullptr;
    }
    o->SetCommunicator(channel);
    o->busAddress = busAddress;
    o->password = password;
    // The caller's cancel reaches the monitor too; the monitor's own stop ends it.
    o->Abort() = Abort();
    o->Abort().stopEvent = monitor_.stop ? monitor_.stop->Fd() : -1;
    o->Abort().stopRaised = nullptr;
    o->SetClock(clock_);
    o->SetMonitorTimings(monitorTimings_);
    o->monitor_.callback = monitor_.callback;
    o->monitor_.user = monitor_.user;
    o->monitor_.failures = -1;
    o->monitor_.lastPoll = o->monitor_.retryAt = clock_->TickMs();
    return o;
}

void CTamritController::Deliver(MonitorRecord* batch)
{
    if (monitor_.callback)
        monitor_.callback(batch, monitor_.user);
}

void CTamritController::DeliverStatus(int kind)
{
    MonitorRecord status{kind, 1};
    Deliver(&status);
}

int CTamritController::DispatchMonitorReply(MonitorRecord* batch)
{
    batch->kind = 0;
    batch->count = 0;
    const auto payload = ReplyPayload();
    if (payload.empty())
        return 1;
    switch (payload[0]) {
    case moncmd::kReplyAlarms: return ParseAlarmRecords(batch, 1);
    case moncmd::kReplyState: return ParseStateRecord(batch, 1);
    case moncmd::kReplyEvents: return ParseEventRecords(batch, 1);
    case moncmd::kReplyNothing:
    case moncmd::kReplyNothingD: return 0;
    default: return 1;   // a reply the monitor does not know is passed over
    }
}

int CTamritController::DispatchAndKeep()
{
    MonitorRecord* batch = monitor_.batch;
    const int r = DispatchMonitorReply(batch);
    const bool records = batch->kind >= PELLOGEN_BATCH_EVENTS && batch->kind <= PELLOGEN_BATCH_STATE && batch->count > 0;
    if (!records)
        return r;
    monitor_.failures = 0;
    try {
        monitor_.kept.emplace_back();
    } catch (const std::bad_alloc&) {
        // Out of memory: what came goes out now, in order, though the channel is still held.
        DeliverKept();
        Deliver(batch);
        return r;
    }
    std::memcpy(monitor_.kept.back().bytes, batch, kBatchBytes);
    return r;
}

void CTamritController::DeliverKept()
{
    for (BatchBuffer& kept : monitor_.kept)
        Deliver(kept.Get());
    monitor_.kept.clear();
}

int CTamritController::WriteMonitorFrame(uint8_t command)
{
    CCommunicator* channel = Communicator();
    if (!channel)
        return kErrInvalidArgument;
    int r = BuildShortFrame({Request(), kRequestSize}, busAddress, true, command, {});
    if (r < 0)
        return r;
    ResetReceive();
    if (!channel->IsOpen()) {
        r = channel->Open(Abort());
        if (r < 0)
            return r;
    }
    channel->Purge(kPurgeReceive | kPurgeSend, Abort());
    r = channel->Write(Request(), ShortFrameSize(Request()), 0, Abort());
    return r < 0 ? r : kOk;
}

namespace {

// A wait that neither the monitor's stop nor the caller's cancel cuts short.
AbortContext Unstoppable(const AbortContext& ctx)
{
    AbortContext u = ctx;
    u.cancelFlag = nullptr;
    u.cancelEvent = -1;
    u.stopEvent = -1;
    u.stopRaised = nullptr;
    return u;
}

bool CarriesRecords(uint8_t replyKind)
{
    return replyKind == moncmd::kReplyEvents || replyKind == moncmd::kReplyAlarms || replyKind == moncmd::kReplyState;
}

}  // namespace

int CTamritController::MonitorPoll(int replyWaitMs)
{
    bool cut = false;
    // The poll and all its replies form one exchange: nobody else's frames come between.
    const int result = MonitorExchange([&](CCommunicator&) {
        int r = WriteMonitorFrame(moncmd::kPoll);
        if (r < 0)
            return r;
        // Once the poll is out the controller has handed its records over: its replies are read
        // to their end though a stop comes meanwhile (each wait is short).
        const AbortContext reading = Unstoppable(Abort());
        for (;;) {
            r = ReceiveShort(reading, replyWaitMs, 1, 1);
            if (r < 0) {
                cut = ReplyBegun();
                return r;
            }
            if (DispatchAndKeep() == 0)
                return kOk;
        }
    });
    if (cut)
        DeliverStatus(PELLOGEN_BATCH_RECORDS_CUT);
    return result;
}

int CTamritController::RequestPush()
{
    CCommunicator* channel = Communicator();
    if (!channel)
        return kErrInvalidArgument;
    const uint8_t data[3] = {static_cast<uint8_t>(password & 0xFF), static_cast<uint8_t>(password >> 8), moncmd::kPushOn};
    int r = BuildShortFrame({Request(), kRequestSize}, busAddress, false, moncmd::kPushRequest, data);
    if (r < 0)
        return r;
    // A late acknowledgement still comes over this connection, with the records pushed behind it.
    r = ExchangeShort(0, kPushRequestMs, false);
    return r < 0 ? r : WritePushGreeting(*channel);
}

int CTamritController::AwaitPushAcknowledgement(int ms)
{
    CCommunicator* channel = Communicator();
    if (!channel)
        return kErrInvalidArgument;
    // The push request is still in the request buffer: the acknowledgement is matched against it.
    const int r = ReceiveShort(Abort(), ms, Request()[2] & 1, 1);
    return r < 0 ? r : WritePushGreeting(*channel);
}

int CTamritController::WritePushGreeting(CCommunicator& channel)
{
    int r = BuildShortFrame({Request(), kRequestSize}, busAddress, true, moncmd::kHandshake, {});
    if (r >= 0)
        r = channel.Write(Request(), ShortFrameSize(Request()), 0, Abort());
    return r < 0 ? r : kOk;
}

int CTamritController::WriteStateRequest()
{
    CCommunicator* channel = Communicator();
    if (!channel || !channel->IsOpen())
        return kErrSend;
    // Built apart from the request buffer's use by the receive side: data replies are not matched
    // against the request.
    int r = BuildShortFrame({Request(), kRequestSize}, busAddress, true, moncmd::kStateRequest, {});
    if (r >= 0)
        r = channel->Write(Request(), ShortFrameSize(Request()), 0, Abort());
    return r < 0 ? r : kOk;
}

int CTamritController::EndPush(int boundMs)
{
    CCommunicator* channel = Communicator();
    if (!channel || !channel->IsOpen())
        return kOk;
    // The stop (and the caller's cancel) are raised by now; the farewell must still go out, and
    // what is on its way (pushed before the controller read the farewell) is received, not purged.
    const AbortContext ending = Unstoppable(Abort());
    int r = BuildShortFrame({Request(), kRequestSize}, busAddress, true, moncmd::kEnd, {});
    if (r >= 0)
        r = channel->Write(Request(), ShortFrameSize(Request()), 0, ending);
    if (r < 0)
        return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return kErrNoAnswer;
        r = ReceiveShort(ending, static_cast<int>(left.count()), 1, 0);
        if (r < 0) {
            if (ReplyBegun())
                DeliverStatus(PELLOGEN_BATCH_RECORDS_CUT);
            return r;
        }
        const auto payload = ReplyPayload();
        const uint8_t kind = payload.empty() ? 0 : payload[0];
        if (CarriesRecords(kind)) {
            DispatchAndKeep();
            DeliverKept();
        } else if (kind != moncmd::kReplyNothingD && kind != moncmd::kReplyNothing) {
            return kOk;   // the answer to the farewell: nothing more comes
        }
    }
}

void CTamritController::SendEndFrame()
{
    CCommunicator* channel = Communicator();
    if (!channel || !channel->IsOpen())
        return;
    // The stop event is set by now; the farewell must still go out.
    const AbortContext kept = Abort();
    Abort().stopEvent = -1;
    Abort().stopRaised = nullptr;
    if (BuildShortFrame({Request(), kRequestSize}, busAddress, true, moncmd::kEnd, {}) >= 0)
        ExchangeShort(0, kMonitorEndFrameMs);
    Abort() = kept;
}

}  // namespace pellogen
