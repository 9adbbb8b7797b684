/*
 * Carries out the D command set. Ordinary commands build a payload and pass it to the base class's
 * SendWrite or SendRead, while the fingerprint commands go through SendLong as long frames.
 * Monitor replies come back through the Parse methods, which fill the batch that the base class
 * keeps and delivers. On a non-serial link a PushMonitor held in push_ does the monitoring; push_
 * and the channel's threadRunning flag are changed under ChannelMutex, and a running monitor must
 * be stopped before another can start.
 */
#include "protocol/TamritV.h"

#include "protocol/FrameCodec.h"
#include "protocol/Monitor.h"

#include <algorithm>
#include <mutex>

namespace pellogen {

// Defined here, where PushMonitor is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to destroy it.
CTamritV::CTamritV() = default;

CTamritV::~CTamritV()
{
    // Inside a destructor this call binds to CTamritV's own version. It locks the channel's mutex
    // and clears its flag, so the channel must still exist here.
    if (push_)
        StopMonitorEx();
}

int CTamritV::SetGlobalPreventBack(uint32_t controllerId, uint32_t serviceIpv4, uint32_t servicePort)
{
    return SendWrite(dcmd::kGlobalPreventBack, GlobalPreventBackPayload(controllerId, serviceIpv4, servicePort));
}

int CTamritV::SetGlobalPreventBackGroup(int reader, int group)
{
    return SendWrite(dcmd::kGlobalPreventBackGroup, GlobalPreventBackGroupPayload(reader, group));
}

int CTamritV::SetProgramCardMode(int mode) { return SendWrite(dcmd::kProgramCardMode, ProgramCardModePayload(mode)); }

int CTamritV::AssociateInOut(int output, const InOutLinkMode* mode, const InOutLinkInputs* inputs)
{
    if (!mode || !inputs)
        return kErrInvalidArgument;
    // Copied because the command code depends on the output; the shared constant lends its timing
    // and stays unchanged.
    CommandTiming command = mcmd::kInOutLink;
    command.code = InOutLinkCommand(output);
    return SendWrite(command, InOutLinkPayload(output, *mode, *inputs, true));
}

// The table number is the base constant plus the door, so door 2 uses the base plus 2. The arm
// schedules have a single table and take no door.
int CTamritV::SetSwitchSchedule(int door, const uint32_t* week) { return SetWeekSchedule(kDSwitchScheduleTable + door, week); }
int CTamritV::SetOpenSchedule(int door, const uint32_t* week) { return SetWeekSchedule(kDOpenScheduleTable + door, week); }
int CTamritV::SetOpenHSchdulde(int door, const uint8_t* holidays) { return SetHolidaySchedule(kDOpenScheduleTable + door, holidays); }
int CTamritV::SetSwitchHSchedule(int door, const uint8_t* holidays) { return SetHolidaySchedule(kDSwitchScheduleTable + door, holidays); }
int CTamritV::SetDismissArmSchedule(const uint32_t* week) { return SetWeekSchedule(kDArmScheduleTable, week); }
int CTamritV::SetArmHSchedule(const uint8_t* holidays) { return SetHolidaySchedule(kDArmScheduleTable, holidays); }

int CTamritV::SetAlarmInputEx(int input, int flag) { return SendWrite(dcmd::kAlarmInputEx, AlarmInputExPayload(input, flag)); }

int CTamritV::SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam* card)
{
    if (!card)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kCard, DCardPayload(record, cardLow, cardHigh, pinOnly, replace, *card));
}

int CTamritV::SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                       int pinOnly, int replace, const CardParam* card)
{
    if (!card)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kCard, DCardMPayload(record, cardLow, cardHigh, secondLow, secondHigh, pinOnly, replace, *card));
}

int CTamritV::GetEventRecord(MonitorRecord* batch) { return ReadRecords(mcmd::kGetEvents, RecordLayout::DEvent, batch); }
int CTamritV::GetAlarmRecord(MonitorRecord* batch) { return ReadRecords(mcmd::kGetAlarms, RecordLayout::DAlarm, batch); }

int CTamritV::ParseEventRecords(MonitorRecord* batch, int monitorReply)
{
    // Events in a monitor reply are laid out differently from those GetEventRecord reads, so a
    // wrong flag would misread the fields. Alarms share one layout for both paths.
    return ParseRecords(batch, monitorReply ? RecordLayout::DEventFlagged : RecordLayout::DEvent, monitorReply);
}

int CTamritV::ParseAlarmRecords(MonitorRecord* batch, int monitorReply)
{
    return ParseRecords(batch, RecordLayout::DAlarm, monitorReply);
}

// The result is 1 even for a short reply: it tells MonitorPoll to read on, whereas 0 would end the
// poll.
int CTamritV::ParseStateRecord(MonitorRecord* batch, int)
{
    const auto p = ReplyPayload();
    batch->kind = PELLOGEN_BATCH_STATE;
    // The count stays 0 until a state is decoded. DispatchAndKeep keeps only batches with a count
    // above 0, so a short reply does not reach the callback.
    batch->count = 0;
    if (p.size() < 1 + kStatePayloadBytes)
        return 1;   // too short to be a state: passed over
    *BatchState(batch) = {};
    DecodeStateRecord(p.subspan<1, kStatePayloadBytes>(), *BatchState(batch));
    batch->count = 1;
    return 1;
}

int CTamritV::GetState(CtrlStateRecord* state)
{
    if (!state)
        return kErrInvalidArgument;
    int r = SendRead(dcmd::kGetState, false);
    if (r < 0)
        return r;
    const auto p = ReplyPayload();
    // Byte 0 is the reply kind and the state follows it, hence the extra 1. The size test comes
    // first because it covers both p[0] on an empty reply and the fixed-size subspan below. On
    // failure the caller's record is left as it was.
    if (p.size() < 1 + kStatePayloadBytes || p[0] != dcmd::kStateReply)
        return kErrInvalidData;
    DecodeStateRecord(p.subspan<1, kStatePayloadBytes>(), *state);
    return kOk;
}

int CTamritV::SendRelay(const CommandTiming& timing, bool open, const MonitorCommand& command)
{
    // Address and password are taken from the command, not from this object's own fields.
    return SendWriteTo(command.busAddress, command.password, timing, RelayPayload(open, command.argument));
}

int CTamritV::SendMonitorCommand(const MonitorCommand& command)
{
    switch (command.kind) {
    case kMonitorRelayOpen: return SendRelay(dcmd::kRelayOpen, true, command);
    case kMonitorRelayCancel: return SendRelay(dcmd::kRelayCancel, false, command);
    case kMonitorRelayOpenEx: return SendRelay(dcmd::kRelayOpenEx, true, command);
    case kMonitorRelayCancelEx: return SendRelay(dcmd::kRelayCancelEx, false, command);
    default: return CTamritController::SendMonitorCommand(command);
    }
}

int CTamritV::Handshake()
{
    // Greeting and reply form one exchange. Records in the reply go to the kept list and wait
    // there for DeliverKept.
    return MonitorExchange([&](CCommunicator&) {
        int r = WriteMonitorFrame(moncmd::kHandshake);
        if (r >= 0)
            r = ReceiveShort(Abort(), kMonitorDHandshakeReplyMs, 1, 1);
        return r < 0 ? r : DispatchAndKeep();
    });
}

int CTamritV::StartMonitorEx(PellogenMonitorCallback callback, void* user)
{
    if (OnSerialLink())
        return CTamritController::StartMonitorEx(callback, user);
    CCommunicator* channel = Communicator();
    if (!callback || !channel)
        return kErrInvalidArgument;
    // Held across the test, the start and the recording, so two threads starting at once cannot
    // both pass. The flag also catches a monitor started through another object on the same
    // channel.
    std::lock_guard lock(channel->ChannelMutex());
    if (push_ || channel->MonitorState().threadRunning)
        return kErrAlreadyMonitored;
    std::unique_ptr<PushMonitor> push;
    const int r = PushMonitor::Start(*this, callback, user, &push);
    if (r < 0)
        return r;
    push_ = std::move(push);
    // Recorded on the channel, so that a second start on it is refused.
    channel->MonitorState().threadRunning = true;
    return kOk;
}

int CTamritV::StopMonitorEx()
{
    if (OnSerialLink())
        return CTamritController::StopMonitorEx();
    CCommunicator* channel = Communicator();
    if (!channel)
        return kErrAlreadyMonitored;
    // The monitor is moved out under the lock but stopped after its release: the stop waits for
    // the push thread, and a callback there that calls LinkServedByCallingThread needs this same
    // mutex. A second stop meanwhile finds push_ empty and gets the same answer as when no monitor
    // runs.
    std::unique_ptr<PushMonitor> push;
    {
        std::lock_guard lock(channel->ChannelMutex());
        if (!push_)
            return kErrAlreadyMonitored;
        // The push thread cannot wait for itself.
        if (push_->RunsOnCallingThread())
            return kErrInMonitorCallback;
        push = std::move(push_);
    }
    push->Stop();
    push.reset();
    // Cleared only after the push monitor is gone; until then a new start is refused although
    // push_ is already empty.
    std::lock_guard lock(channel->ChannelMutex());
    channel->MonitorState().threadRunning = false;
    return kOk;
}

bool CTamritV::LinkServedByCallingThread() const
{
    CCommunicator* channel = Communicator();
    if (channel && !OnSerialLink()) {
        // The lock ends with this block, before the base version takes the same mutex.
        std::lock_guard lock(channel->ChannelMutex());
        if (push_ && push_->RunsOnCallingThread())
            return true;
    }
    return CTamritController::LinkServedByCallingThread();
}

int CTamritV::ProduceStateRecord()
{
    CCommunicator* channel = Communicator();
    if (!channel || OnSerialLink())
        return kErrAlreadyMonitored;
    // Keeps a concurrent stop from taking push_ away between the test and the request.
    std::lock_guard lock(channel->ChannelMutex());
    if (!push_)
        return kErrAlreadyMonitored;
    push_->RequestState();
    return kOk;
}

int CTamritV::SendLong(const CommandTiming& command, bool wantsData, const Payload& payload, int timeoutMs)
{
    // Leaves room for two password bytes ahead of a full payload. The low byte goes first: 0x1234
    // is sent as 34 12.
    uint8_t data[Payload::kCapacity + 2];
    data[0] = static_cast<uint8_t>(password & 0xFF);
    data[1] = static_cast<uint8_t>(password >> 8);
    const auto bytes = payload.View();
    // Must precede the copy, which relies on the payload being within its capacity.
    if (!payload.Fits())
        return kErrInvalidArgument;
    std::copy(bytes.begin(), bytes.end(), data + 2);
    int r = BuildLongFrame({Request(), kRequestSize}, wantsData, command.code, {data, bytes.size() + 2});
    if (r < 0)
        return r;
    r = ExchangeLong(timeoutMs);
    return r < 0 ? r : kOk;
}

int CTamritV::FingerprintClearAll()
{
    Payload p;
    // Shares command code 0xEE with FingerprintSet; the operation in the payload tells them apart.
    return SendLong(dcmd::kClearAllFingerprints, false, p.Byte(kFingerprintClearAll), dcmd::kClearAllFingerprints.timeoutMs);
}

int CTamritV::FingerprintSet(uint32_t employee, int finger, int modify, const uint8_t* fingerprint)
{
    // Whether a template was given helps choose the operation; a negative result is returned
    // before anything is sent.
    const int operation = FingerprintOperation(modify, fingerprint != nullptr);
    if (operation < 0)
        return operation;
    return SendLong(dcmd::kSetFingerprint, false, FingerprintPayload(operation, employee, finger, fingerprint),
                    dcmd::kSetFingerprint.timeoutMs);
}

int CTamritV::FingerprintRead(uint8_t* fingerprint)
{
    if (!fingerprint)
        return kErrInvalidArgument;
    // The channel is held for the whole capture, so other commands' frames stay out between the
    // start and the end frame. If the start fails, no end frame is sent.
    return HoldingChannel([&](CCommunicator& channel) {
        Payload start;
        int r = SendLong(dcmd::kReadFingerprint, true, start.Byte(0x00), dcmd::kReadFingerprint.timeoutMs);
        if (r < 0)
            return r;
        // The capture reports progress until the template comes; the connection stays up for 0xF0.
        for (;;) {
            // The limit applies to each reply, not to the whole capture: with the default of
            // 12000, a progress reply after 10 seconds grants another 12.
            r = ReceiveLong(Abort(), captureMs_, 1, 0);
            if (r < 0)
                break;
            // Low byte first: 04 02 gives 0x0204, or 516. Two of the counted bytes are not
            // payload, leaving 514 for the marker and the template. A reply that is too short or
            // lacks the marker counts as progress.
            const int length = Received()[2] | (Received()[3] << 8);
            const uint8_t* p = Received() + kLongPayloadOffset;
            if (length - 2 >= 1 + kFingerprintBytes && p[0] == dcmd::kTemplateFollows) {
                std::copy(p + 1, p + 1 + kFingerprintBytes, fingerprint);
                r = kOk;
                break;
            }
        }
        ResetReceive();
        // The capture is ended at the controller also after a stop: only a closing handle skips it.
        AbortContext ending = Abort();
        // Only the copy loses the caller's cancel; the stop fields stay in force for this write.
        ending.cancelFlag = nullptr;
        ending.cancelEvent = -1;
        const uint8_t pass[2] = {static_cast<uint8_t>(password & 0xFF), static_cast<uint8_t>(password >> 8)};
        int w = BuildLongFrame({Request(), kRequestSize}, true, dcmd::kEndFingerprintRead, pass);
        if (w >= 0)
            w = channel.Write(Request(), LongFrameSize(Request()), 0, ending);
        // A capture error outranks a failed end frame. If only the end frame fails, its error is
        // returned although the template has already been copied out.
        if (r < 0)
            return r;
        return w < 0 ? w : kOk;
    });
}

}  // namespace pellogen
