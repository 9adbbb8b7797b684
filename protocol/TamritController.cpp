/*
 * Carries out a controller's commands over its channel. Settings are packed into a payload and go
 * through SendWrite with the password in front; queries go through SendRead, after which
 * ReplyPayload shows the answer. Both build the frame and run the exchange while holding the
 * channel. Door commands take another route: RunDoorCommand sends them at once or queues them for
 * the monitor thread, and AwaitQueuedCommand then follows their outcome. ReadRecords fetches
 * stored events and alarms and has them decoded into the caller's batch buffer.
 */
#include "protocol/TamritController.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/FrameCodec.h"
#include "protocol/Monitor.h"
#include "protocol/TamritModels.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace pellogen {
namespace {

// Bytes of the identify reply that every model needs, and what the VX-630 and fingerprint
// models read further.
constexpr int kIdentifyBytes = 5;
// The same payload byte has two readings: fingerprint models give a capacity in hundreds there,
// the VX-630 two separate nibbles.
constexpr int kIdentifyCapacityByte = 5;
constexpr int kIdentifyFlagsByte = 6;

// Puts the high nibble in the upper half of the result and the low nibble in the lower: 0x12
// becomes 0x00010002.
int32_t Version(uint8_t b) { return (b >> 4) << 16 | (b & 0x0F); }

}  // namespace

CTamritController::CTamritController() { password = kDefaultCommPassword; }

CTamritController::~CTamritController()
{
    // The call names its class because virtual dispatch in a destructor no longer reaches a
    // derived override.
    if (monitor_.stop)
        CTamritController::StopMonitorEx();
}

int CTamritController::Open(const CommParams& params) { return AttachSharedChannel(params); }

// The length byte counts one byte more than the payload, so length 8 gives 7 bytes and length 0 an
// empty span. The span points into the receive buffer, so read it before the next reply arrives.
std::span<const uint8_t> CTamritController::ReplyPayload() const
{
    const int length = Received()[2];
    return {Received() + kShortPayloadOffset, size_t(length > 0 ? length - 1 : 0)};
}

// Takes address and password as arguments because a queued door command may belong to another
// controller than this object's. A `timeoutMs` of 0 or less selects the command's own time-out.
int CTamritController::SendWriteTo(uint16_t address, uint16_t pass, const CommandTiming& command,
                                   const Payload& payload, int timeoutMs)
{
    // A payload that outgrew its capacity is refused before anything is sent; the buffer below has
    // room for a full one plus the two password bytes.
    if (!payload.Fits())
        return kErrInvalidArgument;
    uint8_t data[Payload::kCapacity + 2];
    data[0] = static_cast<uint8_t>(pass & 0xFF);
    data[1] = static_cast<uint8_t>(pass >> 8);
    const auto bytes = payload.View();
    std::copy(bytes.begin(), bytes.end(), data + 2);
    return HoldingChannel([&](CCommunicator&) {
        int r = BuildShortFrame({Request(), kRequestSize}, address, false, command.code, {data, bytes.size() + 2});
        if (r >= 0)
            r = TransactShort(command.attempts, timeoutMs > 0 ? timeoutMs : command.timeoutMs, command.resend);
        // Positive results are folded into kOk, so callers such as ChangeCommPass can compare with
        // kOk directly.
        return r < 0 ? r : kOk;
    });
}

int CTamritController::SendWrite(const CommandTiming& command, const Payload& payload, int timeoutMs)
{
    return SendWriteTo(busAddress, password, command, payload, timeoutMs);
}

// The password bytes are prepared in either case, but without `withPassword` the span is given
// length 0 and none go out. An `attempts` of 0 or less selects the command's own count.
int CTamritController::SendRead(const CommandTiming& command, bool withPassword, int attempts)
{
    const uint8_t data[2] = {static_cast<uint8_t>(password & 0xFF), static_cast<uint8_t>(password >> 8)};
    return HoldingChannel([&](CCommunicator&) {
        int r = BuildShortFrame({Request(), kRequestSize}, busAddress, true, command.code,
                                {data, size_t(withPassword ? 2 : 0)});
        if (r >= 0)
            r = TransactShort(attempts > 0 ? attempts : command.attempts, command.timeoutMs);
        return r < 0 ? r : kOk;
    });
}

YearMonth CTamritController::Now() const
{
    const SystemTime t = clock_->LocalNow();
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// Identifies the controller by the model byte of its reply and fills `info`. The caller must have
// set `info->name` beforehand. The checks for model-specific bytes come late, so on
// kErrInvalidData `info` may already be partly filled.
int CTamritController::CommuncationTest(tagCtrlTypeInfo* info, int attempts)
{
    if (!info || !info->name)
        return kErrInvalidArgument;
    int r = SendRead(mcmd::kIdentify, false, attempts);
    if (r < 0)
        return r;
    const auto p = ReplyPayload();
    if (p.size() < kIdentifyBytes)
        return kErrInvalidData;
    const CtrlTypeRegistry& registry = CtrlTypeRegistry::Instance();
    const int type = registry.TypeOfModelByte(p[0]);
    if (type < 0)
        return kErrUnknownType;
    registry.TypeInfo(type, info, 0);
    // The reply holds the two versions in the opposite order: byte 2 is A, byte 1 is B.
    info->versionA = Version(p[2]);
    info->versionB = Version(p[1]);
    // Sent in hundreds: a byte of 20 means 2000.
    info->reportedCapacity = p[3] * 100;
    info->reportedValue = p[4] >> 4;
    const bool fingerprints = type >= kFingerprintTypeFirst && type <= kFingerprintTypeLast;
    // Only these models read past the first five bytes, so a shorter reply is still good for the
    // others.
    if ((fingerprints || type == kTypeVX630) && p.size() <= kIdentifyCapacityByte)
        return kErrInvalidData;
    info->fingerprintCapacity = fingerprints ? p[kIdentifyCapacityByte] * 100 : 0;
    if (type == kTypeVX630) {
        if (p.size() <= kIdentifyFlagsByte)
            return kErrInvalidData;
        info->highNibble = p[kIdentifyCapacityByte] >> 4;
        info->lowNibble = p[kIdentifyCapacityByte] & 0x0F;
        for (int i = 0; i < 4; ++i)
            info->optionFlags[i] = (p[kIdentifyFlagsByte] >> i) & 1;
    }
    return kOk;
}

int CTamritController::SetSupervisePlatform(uint32_t ipv4, uint32_t port, const char16_t* platformId)
{
    return SendWrite(mcmd::kSupervisePlatform, SupervisePlatformPayload(ipv4, port, platformId));
}

int CTamritController::SendControlDirection(uint8_t value)
{
    Payload p;
    return SendWrite(mcmd::kControlDirection, p.Byte(value));
}

// The request itself goes out under the old password. The object takes the new one only once the
// write has succeeded, so after a failure it keeps using the old one.
int CTamritController::ChangeCommPass(uint16_t newPassword)
{
    Payload p;
    int r = SendWrite(mcmd::kChangePassword, p.Le16(newPassword));
    if (r == kOk)
        password = newPassword;
    return r;
}

int CTamritController::InitController() { return SendWrite(mcmd::kInit, Payload()); }

// The reply is seven BCD bytes running from the second up to the year, with the weekday between
// month and year. A bad weekday is found only after the earlier fields are written, so `time` is
// meaningful only with kOk.
int CTamritController::GetTime(SystemTime* time)
{
    if (!time)
        return kErrInvalidArgument;
    int r = SendRead(mcmd::kGetTime, false);
    if (r < 0)
        return r;
    const auto p = ReplyPayload();
    if (p.size() < 7)
        return kErrInvalidData;
    time->second = static_cast<uint16_t>(UnpackBcd(p[0]));
    time->minute = static_cast<uint16_t>(UnpackBcd(p[1]));
    time->hour = static_cast<uint16_t>(UnpackBcd(p[2]));
    time->day = static_cast<uint16_t>(UnpackBcd(p[3]));
    time->month = static_cast<uint16_t>(UnpackBcd(p[4]));
    const int weekday = UnpackBcd(p[5]);
    if (weekday < 1 || weekday > 7)
        return kErrInvalidData;
    // The device counts weekdays 1 to 7; the remainder turns 7 into 0 and leaves 1 to 6 as they
    // are.
    time->dayOfWeek = static_cast<uint16_t>(weekday % 7);
    time->year = static_cast<uint16_t>(TwoDigitYear(UnpackBcd(p[6])));
    time->milliseconds = 0;
    return kOk;
}

int CTamritController::SetTime(const SystemTime* time)
{
    if (!time)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kSetTime, SetTimePayload(*time));
}

int CTamritController::SetPreventBack(int first, int second) { return SendWrite(mcmd::kPreventBack, PairPayload(first, second)); }
int CTamritController::SetInterlock(int first, int second) { return SendWrite(mcmd::kInterlock, PairPayload(first, second)); }

// Callers count protocols from 0, the device from 1. Doors and inputs are shifted the same way in
// the methods below.
int CTamritController::SetReaderProtocol(int protocol)
{
    Payload p;
    return SendWrite(mcmd::kReaderProtocol, p.Byte(protocol + 1));
}

// The sixth argument is accepted but not sent.
int CTamritController::CustomWiegandFormat(int a, int b, int c, int d, int e, int)
{
    return SendWrite(mcmd::kWiegand, WiegandPayload(a, b, c, d, e));
}

int CTamritController::SetGuard(int arm)
{
    Payload p;
    return SendWrite(mcmd::kGuard, p.Byte(arm ? mcmd::kGuardArm : 0));
}

int CTamritController::DismissAlarm() { return SendWrite(mcmd::kDismissAlarm, Payload()); }

int CTamritController::SetAlarmInput(int input, int flag)
{
    Payload p;
    return SendWrite(mcmd::kAlarmInput, p.Byte(input + 1).Byte(flag ? 1 : 0));
}

int CTamritController::AssociateInOut(int output, const InOutLinkMode* mode, const InOutLinkInputs* inputs)
{
    if (!mode || !inputs)
        return kErrInvalidArgument;
    // Works on a copy because the command code depends on the output, while the timing stays that
    // of the shared constant.
    CommandTiming command = mcmd::kInOutLink;
    command.code = InOutLinkCommand(output);
    return SendWrite(command, InOutLinkPayload(output, *mode, *inputs, false));
}

// The relay travels as a one-bit mask: door 1 with relay 3 is sent as the bytes 2 and 8.
int CTamritController::SetLockRelay(int door, int relay)
{
    Payload p;
    // Relays 0..7; another index selects none rather than shifting out of range.
    return SendWrite(mcmd::kLockRelay, p.Byte(door + 1).Byte(relay >= 0 && relay < 8 ? 1 << relay : 0));
}

int CTamritController::SetLockDelay(int door, int delay)
{
    Payload p;
    return SendWrite(mcmd::kLockDelay, p.Byte(door + 1).Byte(delay));
}

// The last two arguments change places on the wire: `third` goes out first, reduced to 0 or 1, and
// `second` follows unchanged.
int CTamritController::SetDoorStateInput(int door, int second, int third)
{
    Payload p;
    return SendWrite(mcmd::kDoorStateInput, p.Byte(door + 1).Byte(third ? 1 : 0).Byte(second));
}

// Both flags share one byte, `second` as 16 and `third` as 1, so setting both sends 17.
int CTamritController::SetDoorSwitch(int door, int second, int third)
{
    Payload p;
    return SendWrite(mcmd::kDoorSwitch, p.Byte(door + 1).Byte((second ? 16 : 0) + (third ? 1 : 0)));
}

// Switch and open schedules are ordinary week tables: a base number plus the door picks the table,
// and SetWeekSchedule writes it.
int CTamritController::SetSwitchSchedule(int door, const uint32_t* week)
{
    return SetWeekSchedule(mcmd::kSwitchScheduleTable + door, week);
}

int CTamritController::SetDoorOpenMode(int door, int mode)
{
    return SendWrite(mcmd::kDoorOpenMode, DoorOpenModePayload(door, DoorOpenModeCode(mode)));
}

int CTamritController::SetOpenSchedule(int door, const uint32_t* week)
{
    return SetWeekSchedule(mcmd::kOpenScheduleTable + door, week);
}

// Turns a command into its frame, both for the monitor thread working through its queue and for a
// caller sending directly. It uses the address and password inside the command, not the object's.
// Kinds without a case here, such as the relay ones, give kErrNotSupported.
int CTamritController::SendMonitorCommand(const MonitorCommand& command)
{
    const uint16_t address = command.busAddress;
    const uint16_t pass = command.password;
    switch (command.kind) {
    case kMonitorOpenDoor: {
        Payload p;
        return SendWriteTo(address, pass, mcmd::kOpenDoor, p.Byte(DoorMaskByte(command.argument)));
    }
    case kMonitorKeepOpen:
    case kMonitorKeepClosed:
        return SendWriteTo(address, pass, mcmd::kToggleDoorState,
                           ToggleDoorStatePayload(command.kind == kMonitorKeepOpen, command.argument));
    case kMonitorCancelKept:
        return SendWriteTo(address, pass, mcmd::kCancelToggleState, CancelToggleStatePayload(command.argument));
    default:
        return kErrNotSupported;
    }
}

// Chooses between sending now and queueing. With no monitor on the channel the command is sent
// under the channel mutex; if a monitor serves this address it is queued; in the remaining cases
// it is sent after the mutex is released. `command.outcome` stays null unless the command was
// queued, and the end of the method decides by that.
int CTamritController::RunDoorCommand(const CommandTiming& timing, int kind, uint32_t argument)
{
    CCommunicator* channel = Communicator();
    if (!channel)
        return kErrInvalidArgument;
    // A door the controller has changed stays changed whatever a stop says meanwhile: once
    // the command went out its answer is awaited, so that the caller learns it was done (a stop
    // still counts before each attempt).
    struct AwaitingAnswer {
        // Resets the setting in its destructor, so every return path below restores it.
        FrameSession& session;
        explicit AwaitingAnswer(FrameSession& s) : session(s) { session.SetAwaitAnswer(true); }
        ~AwaitingAnswer() { session.SetAwaitAnswer(false); }
    } awaiting(*this);
    MonitorCommand command{busAddress, password, kind, argument, nullptr};
    if (DoorCommandsBypassMonitor())
        return SendMonitorCommand(command);
    {
        // Held while sending directly, so that a monitor starting meanwhile finds the command done.
        std::unique_lock lock(channel->ChannelMutex());
        ChannelMonitorState& monitor = channel->MonitorState();
        if (MonitorTakesCommand(monitor, busAddress)) {
            // Asked in a callback of the thread that would send it: that thread sends it now.
            if (!pellogen::MonitorRunsOnCallingThread(monitor)) {
                // Must exist before the push: the queue receives a copy of the command, and the
                // shared outcome is what links that copy to this caller.
                command.outcome = std::make_shared<CommandOutcome>();
                monitor.queue.push_back(command);
                // Signalled with the mutex still held, since a stopping monitor clears `wakeFd`
                // under the same mutex.
                SignalEventFd(monitor.wakeFd);
            }
        } else if (!monitor.bus) {
            return SendMonitorCommand(command);
        }
    }
    // Another controller of the bus is monitored, or the monitor's own thread asks: the exchange
    // lock keeps the frames apart, and the bus thread may need the mutex meanwhile.
    if (!command.outcome)
        return SendMonitorCommand(command);
    return AwaitQueuedCommand(command, timing);
}

// Follows a queued command until it is done, handed back, cancelled or too late. It wakes in short
// slices because a cancel, the deadline or the end of the monitor does not itself change the
// outcome.
int CTamritController::AwaitQueuedCommand(const MonitorCommand& command, const CommandTiming& timing)
{
    using Clock = std::chrono::steady_clock;
    CCommunicator& channel = *Communicator();
    CommandOutcome& outcome = *command.outcome;
    // Limits only the wait to be taken, not the sending. A command with 3 attempts of 500 ms waits
    // up to 1500 ms; an attempt count of 0 counts as 1.
    const int waitMs = monitorTimings_.queuedCommandMs > 0 ? monitorTimings_.queuedCommandMs
                                                           : timing.timeoutMs * std::max(timing.attempts, 1);
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const CommandOutcome::State state = outcome.WaitChange(CommandOutcome::kQueued, kQueuedCommandSliceMs);
        if (state == CommandOutcome::kReturned)
            return SendMonitorCommand(command);
        // Cancel and deadline no longer count from here on, because the frame may already have
        // reached the door.
        if (state == CommandOutcome::kSending) {
            // On its way: the exchange's own time-outs bound the rest.
            while (outcome.WaitChange(CommandOutcome::kSending, kQueuedCommandSliceMs) == CommandOutcome::kSending) {
            }
            continue;
        }
        if (state == CommandOutcome::kDone)
            return outcome.Result();
        const int cancelled = AbortCheck(Abort(), kErrCancelled);
        const bool late = Clock::now() >= deadline;
        // The network monitor takes commands from the queue under this mutex, so the state checked
        // below cannot turn from queued to sending before the entry is erased.
        std::lock_guard lock(channel.ChannelMutex());
        ChannelMonitorState& monitor = channel.MonitorState();
        const bool monitored = MonitorTakesCommand(monitor, command.busAddress);
        if (!cancelled && !late && monitored)
            continue;
        // The thread took the command between the wait and the lock; going round again picks up
        // its result instead of reporting a cancel or time-out for a command being sent.
        if (outcome.Current() != CommandOutcome::kQueued)
            continue;
        // Matched by the outcome pointer, since another caller may have queued a command with the
        // same address, kind and mask.
        std::erase_if(monitor.queue, [&](const MonitorCommand& queued) { return queued.outcome == command.outcome; });
        if (cancelled)
            return kErrCancelled;
        if (late)
            return kErrNoAnswer;
        // No monitor serves this address any more. The next round sees kReturned at once and sends
        // the command directly, by then without the mutex.
        outcome.Set(CommandOutcome::kReturned);
    }
}

int CTamritController::OpenDoor(uint32_t doorMask) { return RunDoorCommand(mcmd::kOpenDoor, kMonitorOpenDoor, doorMask); }

int CTamritController::ToggleDoorState(int keepOpen, uint32_t doorMask)
{
    return RunDoorCommand(mcmd::kToggleDoorState, keepOpen ? kMonitorKeepOpen : kMonitorKeepClosed, doorMask);
}

int CTamritController::CancelToggleState(uint32_t doorMask)
{
    return RunDoorCommand(mcmd::kCancelToggleState, kMonitorCancelKept, doorMask);
}

int CTamritController::SetReader(int reader, const ReaderParam* param)
{
    if (!param)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kReader, ReaderPayload(reader, *param));
}

// `kind` is compared as the caller passed it, before 1 is added for the device. Clearing
// everything gets a time-out of its own.
int CTamritController::Clear_Memory(int kind)
{
    Payload p;
    return SendWrite(mcmd::kClearMemory, p.Byte(kind + 1),
                     kind == mcmd::kClearAllMemoryKind ? mcmd::kClearAllMemoryMs : mcmd::kClearMemory.timeoutMs);
}

// Also serves SetSwitchSchedule and SetOpenSchedule, so the null check here covers their `week`
// too.
int CTamritController::SetWeekSchedule(uint32_t table, const uint32_t* week)
{
    if (!week)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kWeekSchedule, WeekSchedulePayload(table, week));
}

int CTamritController::SetHolidaySchedule(uint32_t table, const uint8_t* holidays)
{
    if (!holidays)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kHolidaySchedule, HolidaySchedulePayload(table, holidays));
}

int CTamritController::SetGroup(int group, uint32_t readerMask, const int32_t* weekTables, const int32_t* holidayTables)
{
    if (!weekTables || !holidayTables)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kGroup, GroupPayload(group, readerMask, weekTables, holidayTables));
}

int CTamritController::SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                               const CardParam* card)
{
    if (!card)
        return kErrInvalidArgument;
    return SendWrite(mcmd::kCard, MCardPayload(record, cardLow, cardHigh, pinOnly, replace, *card));
}

// The two unnamed card arguments are dropped; the rest goes to SetCard unchanged.
int CTamritController::SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t, uint32_t, int pinOnly,
                                int replace, const CardParam* card)
{
    return SetCard(record, cardLow, cardHigh, pinOnly, replace, card);
}

int CTamritController::ParseRecords(MonitorRecord* batch, RecordLayout layout, int monitorReply)
{
    // Read once, so the whole batch gets its years from the same moment even if midnight passes
    // meanwhile.
    const YearMonth now = Now();
    auto payload = ReplyPayload();
    // A monitor reply has one byte ahead of its records. An empty payload is left as it is,
    // because subspan(1) on an empty span is undefined.
    if (monitorReply)
        payload = payload.empty() ? payload : payload.subspan(1);
    return DecodeRecordBatch(layout, payload, now, batch);
}

int CTamritController::ParseEventRecords(MonitorRecord* batch, int monitorReply)
{
    return ParseRecords(batch, monitorReply ? RecordLayout::MEventFlagged : RecordLayout::MEvent, monitorReply);
}

int CTamritController::ParseAlarmRecords(MonitorRecord* batch, int monitorReply)
{
    const int r = ParseRecords(batch, RecordLayout::MAlarm, monitorReply);
    // A result of 1 means no end marker was met and more alarms may follow, so the controller gets
    // a pause before the next request.
    if (r == 1)
        clock_->SleepMs(mcmd::kRecordPauseMs);
    return r;
}

// Fetches one batch of stored records. The result is 0 when the end marker was met, 1 when more
// may follow, kErrNoRecord when the memory is empty, or another negative error.
int CTamritController::ReadRecords(const CommandTiming& command, RecordLayout layout, MonitorRecord* batch)
{
    if (!batch)
        return kErrInvalidArgument;
    // The controller hands each batch out once: a cancel that comes while it answers would throw
    // the batch away, so it counts only before the request goes out.
    SetAwaitAnswer(true);
    // Compared again after the exchange: a changed count means a request went out without its
    // answer, and the batch it may have carried is counted in `unreceivedBatches_`.
    const int unanswered = UnansweredRequests();
    int r = SendRead(command, true);
    // Reset before the first return below, so that later commands can be cancelled as usual.
    SetAwaitAnswer(false);
    if (UnansweredRequests() != unanswered)
        ++unreceivedBatches_;
    if (r < 0)
        return r;
    // A reply of one payload byte (length 2) says the memory is empty.
    if (Received()[2] <= 2)
        return kErrNoRecord;
    // `layout` only chooses between the two parsers; they settle the exact record layout
    // themselves.
    const bool alarms = layout == RecordLayout::MAlarm || layout == RecordLayout::DAlarm;
    r = alarms ? ParseAlarmRecords(batch, 0) : ParseEventRecords(batch, 0);
    if (RecordPauseMs() > 0)
        clock_->SleepMs(RecordPauseMs());
    return r;
}

int CTamritController::GetEventRecord(MonitorRecord* batch) { return ReadRecords(mcmd::kGetEvents, RecordLayout::MEvent, batch); }
int CTamritController::GetAlarmRecord(MonitorRecord* batch) { return ReadRecords(mcmd::kGetAlarms, RecordLayout::MAlarm, batch); }
int CTamritController::ClearAllEventRecord() { return SendRead(mcmd::kClearEvents, false); }
int CTamritController::ClearAllAlarmRecord() { return SendRead(mcmd::kClearAlarms, false); }

// The tick is taken only on success, so after a failure ReadCard still goes by the previous one.
int CTamritController::StartReadCard()
{
    int r = SendRead(mcmd::kStartReadCard, false);
    if (r == kOk)
        armTick_ = clock_->TickMs();
    return r;
}

// Waits for one card report. Card reading is switched on again first when the last start or report
// is longer ago than the rearm interval.
int CTamritController::ReadCard(uint64_t* card)
{
    if (!card)
        return kErrInvalidArgument;
    if (clock_->TickMs() - armTick_ > mcmd::kCardReadingRearmMs) {
        int r = StartReadCard();
        if (r < 0)
            return r;
    }
    return HoldingChannel([&](CCommunicator&) {
        // No report within the wait is normal: the connection stays up for the next wait.
        int r = ReceiveShort(Abort(), mcmd::kReadCardMs, 1, 0);
        if (r < 0)
            return r;
        // A report counts as a fresh start, so a steady flow of cards causes no rearming.
        armTick_ = clock_->TickMs();
        const auto p = ReplyPayload();
        // The number is 40 bits, most significant byte first: 01 02 03 04 05 gives 0x0102030405.
        if (p.size() < 5)
            return kErrInvalidData;
        *card = uint64_t(p[0]) << 32 | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 8 | p[4];
        return kOk;
    });
}

int CTamritController::StopReadCard()
{
    // Without an open connection nothing is sent and the call still succeeds.
    CCommunicator* channel = Communicator();
    if (!channel || !channel->IsOpen())
        return kOk;
    return SendRead(mcmd::kStopReadCard, false);
}

int CTamritController::Handshake() { return SendRead(mcmd::kHandshake, false); }

}  // namespace pellogen
