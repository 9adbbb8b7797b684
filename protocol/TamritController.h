#pragma once

// The M command set: the controller class of the M family and the base of every model.

#include "protocol/Controller.h"
#include "protocol/ControllerClock.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Event.h"
#include "protocol/MonitorCommand.h"
#include "protocol/MonitorTimings.h"
#include "protocol/RecordFormats.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace pellogen {

// A command's byte, reply time-out, attempt count and whether it may go out again after an
// attempt that got no answer.
struct CommandTiming {
    using Resend = CommandResend;
    uint8_t code;
    int timeoutMs;
    int attempts;
    Resend resend = Resend::kFree;
};

namespace mcmd {
constexpr CommandTiming kIdentify{0xD1, 200, 0};   // attempts come from the caller
constexpr CommandTiming kSupervisePlatform{0xEB, 300, 3};
constexpr CommandTiming kControlDirection{0xC7, 500, 3};
constexpr CommandTiming kChangePassword{0xCE, 150, 3, CommandTiming::Resend::kNever};
constexpr CommandTiming kInit{0xB0, 2000, 3};
constexpr CommandTiming kGetTime{0xDB, 200, 3};
constexpr CommandTiming kSetTime{0xBE, 1000, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kPreventBack{0xB4, 500, 3};
constexpr CommandTiming kInterlock{0xB5, 500, 3};
constexpr CommandTiming kReaderProtocol{0xC9, 300, 3};
constexpr CommandTiming kWiegand{0xC8, 300, 3};
constexpr CommandTiming kGuard{0xBB, 500, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kDismissAlarm{0xC1, 200, 3, CommandTiming::Resend::kNever};
constexpr CommandTiming kAlarmInput{0xB7, 1000, 3};
constexpr CommandTiming kInOutLink{0xC5, 1000, 3};   // 0xC4 for outputs 8 and up
constexpr CommandTiming kLockRelay{0xCA, 1000, 3};
constexpr CommandTiming kLockDelay{0xB2, 1000, 3};
constexpr CommandTiming kDoorStateInput{0xB3, 1000, 3};
constexpr CommandTiming kDoorSwitch{0xB6, 1000, 3};
constexpr CommandTiming kDoorOpenMode{0xBD, 1000, 3};
constexpr CommandTiming kOpenDoor{0xBF, 1000, 3, CommandTiming::Resend::kNever};
constexpr CommandTiming kToggleDoorState{0xC0, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kCancelToggleState{0xC2, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kReader{0xB1, 1000, 3};
constexpr CommandTiming kClearMemory{0xC6, 1000, 3};
constexpr int kClearAllMemoryMs = 3000;              // kind 3
constexpr CommandTiming kWeekSchedule{0xB8, 1000, 3};
constexpr CommandTiming kHolidaySchedule{0xB9, 1000, 3};
constexpr CommandTiming kGroup{0xBA, 1000, 3};
constexpr CommandTiming kCard{0xBC, 2000, 3};
constexpr CommandTiming kGetEvents{0xD3, 300, 3};
constexpr CommandTiming kClearEvents{0xDD, 150, 4000};   // the device may be busy for minutes
constexpr CommandTiming kGetAlarms{0xD4, 300, 3};
constexpr CommandTiming kClearAlarms{0xDE, 4000, 3};
constexpr CommandTiming kStartReadCard{0xD5, 200, 3};
constexpr int kReadCardMs = 300;
constexpr CommandTiming kStopReadCard{0xD6, 200, 3};
constexpr CommandTiming kHandshake{0xD7, kMonitorHandshakeMs, 1};

// Week tables of the door schedules: 184 + door opens, 188 + door switches.
constexpr uint32_t kOpenScheduleTable = 184;
constexpr uint32_t kSwitchScheduleTable = 188;
constexpr int kClearAllMemoryKind = 3;
constexpr uint8_t kGuardArm = 0x10;
// Card reading mode lapses on the device; it is entered again after this long without a report.
constexpr uint32_t kCardReadingRearmMs = 10000;
// The pause after each batch of records, and in the M alarm parser before "more follow".
constexpr int kRecordPauseMs = 50;
}  // namespace mcmd

// Frames and reply kinds of the monitor.
namespace moncmd {
constexpr uint8_t kHandshake = 0xD7;
constexpr uint8_t kPoll = 0xD8;
constexpr uint8_t kEnd = 0xD9;
constexpr uint8_t kPushRequest = 0xA2;
constexpr uint8_t kStateRequest = 0xE2;
constexpr uint8_t kPushOn = 0x00;            // the byte after the password of the push request
constexpr uint8_t kReplyAlarms = 0xB1;
constexpr uint8_t kReplyState = 0xB2;
constexpr uint8_t kReplyEvents = 0xCA;
constexpr uint8_t kReplyNothing = 0xBF;
constexpr uint8_t kReplyNothingD = 0xE0;
}  // namespace moncmd

struct CMonitorCtrl;
class MonitorThread;

// A controller object's part in a monitor.
struct MonitorSlot {
    PellogenMonitorCallback callback = nullptr;
    void* user = nullptr;
    std::unique_ptr<Event> stop;          // manual reset; present while monitored (not on D network links)
    // -1 never reached, 0 on line, 1 one failed poll, 2 reported off line, 4 greeting failing.
    int failures = -1;
    uint32_t lastPoll = 0;                // tick of the last poll
    uint32_t retryAt = 0;                 // a failed greeting is not tried again before this tick
    MonitorRecord* batch = nullptr;       // the serving thread's batch buffer
    // The batches of records of one exchange, in arrival order, until the channel is let go.
    std::vector<BatchBuffer> kept;
    std::shared_ptr<CMonitorCtrl> busEntry;      // serial bus
    std::shared_ptr<MonitorThread> thread;       // network link
};

// How often a caller waiting for its queued command looks at its cancel and its deadline.
constexpr int kQueuedCommandSliceMs = 20;

// Type code and link kind of the plain object that detection sends out.
constexpr int kProbeType = 0x10000;
// The communication password of a new object until the caller's replaces it.
constexpr uint16_t kDefaultCommPassword = 0x0000;

class CTamritController : public CController {
public:
    CTamritController();
    ~CTamritController() override;   // ends a monitor that is still running

    int GetType() const override { return kProbeType; }
    int GetLinkKind() const override { return PELLOGEN_LINK_TCP; }
    int Open(const CommParams& params) override;

    int CommuncationTest(tagCtrlTypeInfo* info, int attempts) override;
    int SetGlobalPreventBack(uint32_t, uint32_t, uint32_t) override { return kOk; }
    int SetGlobalPreventBackGroup(int, int) override { return kOk; }
    int SetSupervisePlatform(uint32_t ipv4, uint32_t port, const char16_t* platformId) override;
    int SetControlDirection(int) override { return kOk; }
    int ChangeCommPass(uint16_t newPassword) override;
    int InitController() override;
    int GetTime(SystemTime* time) override;
    int SetTime(const SystemTime* time) override;
    int SetPreventBack(int first, int second) override;
    int SetInterlock(int first, int second) override;
    int SetReaderProtocol(int protocol) override;
    int CustomWiegandFormat(int a, int b, int c, int d, int e, int custom) override;
    int SetProgramCardMode(int) override { return kOk; }
    int SetLED(const char16_t*) override { return kOk; }
    int SetGuard(int arm) override;
    int DismissAlarm() override;
    int SetAlarmInput(int input, int flag) override;
    int AssociateInOut(int output, const InOutLinkMode* mode, const InOutLinkInputs* inputs) override;
    int ToggleRelayOpen(uint32_t) override { return kOk; }
    int CancelToggleRelay(uint32_t) override { return kOk; }
    int ToggleRelayOpenEx(uint32_t) override { return kOk; }
    int CancelToggleRelayEx(uint32_t) override { return kOk; }
    int SetLockRelay(int door, int relay) override;
    int SetLockDelay(int door, int delay) override;
    int SetDoorStateInput(int door, int second, int third) override;
    int SetDoorSwitch(int door, int second, int third) override;
    int SetSwitchSchedule(int door, const uint32_t* week) override;
    int SetDoorOpenMode(int door, int mode) override;
    int SetOpenSchedule(int door, const uint32_t* week) override;
    int OpenDoor(uint32_t doorMask) override;
    int ToggleDoorState(int keepOpen, uint32_t doorMask) override;
    int CancelToggleState(uint32_t doorMask) override;
    int SetReader(int reader, const ReaderParam* param) override;
    int Clear_Memory(int kind) override;
    int SetWeekSchedule(uint32_t table, const uint32_t* week) override;
    int SetHolidaySchedule(uint32_t table, const uint8_t* holidays) override;
    int SetGroup(int group, uint32_t readerMask, const int32_t* weekTables, const int32_t* holidayTables) override;
    int SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                const CardParam* card) override;
    int SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                 int pinOnly, int replace, const CardParam* card) override;
    int GetEventRecord(MonitorRecord* batch) override;
    int ClearAllEventRecord() override;
    int GetAlarmRecord(MonitorRecord* batch) override;
    int ClearAllAlarmRecord() override;
    int StartReadCard() override;
    int ReadCard(uint64_t* card) override;
    int StopReadCard() override;
    // Network links: a poll thread on the channel; serial links: the bus thread of the port.
    int StopMonitorEx() override;
    int StartMonitorEx(PellogenMonitorCallback callback, void* user) override;
    int SetOpenHSchdulde(int, const uint8_t*) override { return kOk; }
    int SetAlarmInputEx(int, int) override { return kOk; }
    int SetDismissArmSchedule(const uint32_t*) override { return kOk; }
    int SetArmHSchedule(const uint8_t*) override { return kOk; }
    int GetState(CtrlStateRecord*) override { return kOk; }
    int SetSwitchHSchedule(int, const uint8_t*) override { return kOk; }
    int ProduceStateRecord() override { return kOk; }
    int ClearAllFingerprint() override { return kOk; }
    int SetFingerprint(uint32_t, int, int, const uint8_t*) override { return kOk; }
    int ReadFingerprint(uint8_t*) override { return kErrNotSupported; }
    int Reserved() override { return kOk; }

    // The monitor's greeting (0xD7): 0 or an error.
    virtual int Handshake();
    // Decode the data reply at the start of the receive buffer into `batch`. A monitor reply
    // names its record kind in its first payload byte and adds a flag byte to each event.
    // 0 at the device's end marker, 1 when more may follow.
    virtual int ParseAlarmRecords(MonitorRecord* batch, int monitorReply);
    virtual int ParseEventRecords(MonitorRecord* batch, int monitorReply);
    virtual int ParseStateRecord(MonitorRecord*, int) { return kOk; }

    // Sends a door (or relay) command now, as a monitor thread does with its queue.
    virtual int SendMonitorCommand(const MonitorCommand& command);

    // A second object of this model on `channel` for a monitor thread, so that the thread never
    // touches the caller's object: same address, password, cancel, clock, timings and callback,
    // stopped by this object's monitor stop event (-1 before a start). Null when out of memory.
    std::unique_ptr<CTamritController> MakeMonitorObject(CCommunicator* channel) const;
    // What the monitor threads use of their object.
    MonitorSlot& Monitor() { return monitor_; }
    const MonitorTimings& GetMonitorTimings() const { return monitorTimings_; }
    // Tests shorten the poll interval, the push silence and the retry pause.
    void SetMonitorTimings(const MonitorTimings& timings) { monitorTimings_ = timings; }
    // Decodes the data reply in the receive buffer by its first payload byte into `batch` (count 0
    // when it holds no records): 0 when the controller has nothing more to send, 1 when more follows.
    int DispatchMonitorReply(MonitorRecord* batch);
    // Decodes the reply into the slot's batch and keeps a copy when it holds records.
    int DispatchAndKeep();
    // Hands the kept batches to the callback in order. Never called with the channel held: the
    // callback may wait for a call on the link.
    void DeliverKept();
    // Runs a monitor exchange holding the channel, then delivers what it kept.
    template <class Exchange>
    int MonitorExchange(Exchange&& exchange)
    {
        const int r = HoldingChannel(std::forward<Exchange>(exchange));
        DeliverKept();
        return r;
    }
    // The poll and the replies it brings; each batch with records goes to the callback.
    int MonitorPoll(int replyWaitMs);
    // A monitor frame (short read frame, no password) written without waiting for its reply, with
    // the receive state reset and both sides purged first.
    int WriteMonitorFrame(uint8_t command);
    // Switches this (second) connection to pushing: 0xA2 acknowledged, then 0xD7 written. An
    // acknowledgement that does not come in time leaves the connection open (-106).
    int RequestPush();
    // Waits up to `ms` more on that open connection for the acknowledgement of the push request,
    // then writes 0xD7 as RequestPush does; -106 and the connection closed when none comes.
    int AwaitPushAcknowledgement(int ms);
    // Writes a state request behind whatever is being received; no reply is awaited here.
    int WriteStateRequest();
    // The farewell frame, when the channel is open; sent even though the stop event is set.
    void SendEndFrame();
    // The farewell on a push connection: 0xD9 written without purging, then the records pushed
    // before the controller read it are received and delivered until its answer comes (at most
    // `boundMs`). A frame broken off meanwhile is delivered as PELLOGEN_BATCH_RECORDS_CUT.
    int EndPush(int boundMs);
    void Deliver(MonitorRecord* batch);
    void DeliverStatus(int kind);
    bool OnSerialLink() const;
    // True when the thread that serves this object's monitor is the calling one (a callback).
    bool MonitorRunsOnCallingThread() const;
    bool LinkServedByCallingThread() const override;

    void SetClock(const ControllerClock* clock) { clock_ = clock ? clock : &SystemClock(); }
    const ControllerClock& Clock() const { return *clock_; }

    // The payload of the data reply at the start of the receive buffer.
    std::span<const uint8_t> ReplyPayload() const;

protected:
    // A write frame (password first) with the payload, built and exchanged under the channel's
    // lock; 0 or an error.
    int SendWrite(const CommandTiming& command, const Payload& payload, int timeoutMs = 0);
    // The same to another address with another password (a queued command of another handle).
    int SendWriteTo(uint16_t address, uint16_t pass, const CommandTiming& command, const Payload& payload,
                    int timeoutMs = 0);
    // A read frame, with the password when asked; 0 (a data reply is in the receive buffer) or an error.
    int SendRead(const CommandTiming& command, bool withPassword, int attempts = 0);
    int SendControlDirection(uint8_t value);
    // The low nibble of the door open mode byte of this family.
    virtual int DoorOpenModeCode(int mode) const { return MDoorOpenModeCode(mode); }
    // Door commands go to the monitor's queue while a monitor thread polls the channel; the caller
    // waits for the thread's result, for at most as long as the command itself may take (timing).
    int RunDoorCommand(const CommandTiming& timing, int kind, uint32_t argument);
    // True where door and relay commands never wait for a monitor (it has a connection of its own).
    virtual bool DoorCommandsBypassMonitor() const { return false; }
    // The pause after a batch of records read from memory.
    virtual int RecordPauseMs() const { return mcmd::kRecordPauseMs; }
    int ReadRecords(const CommandTiming& command, RecordLayout layout, MonitorRecord* batch);
    int ParseRecords(MonitorRecord* batch, RecordLayout layout, int monitorReply);
    YearMonth Now() const;

private:
    // The greeting that follows an acknowledged push request.
    int WritePushGreeting(CCommunicator& channel);
    int AwaitQueuedCommand(const MonitorCommand& command, const CommandTiming& timing);

    const ControllerClock* clock_ = &SystemClock();
    uint32_t armTick_ = 0;   // when card reading was last entered or a card last reported
    MonitorSlot monitor_;
    MonitorTimings monitorTimings_;
};

}  // namespace pellogen
