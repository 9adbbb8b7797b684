#pragma once

// The M command set: the controller class of the M family and the base of every model.

#include "protocol/Controller.h"
#include "protocol/ControllerClock.h"
#include "protocol/ErrorCodes.h"
#include "protocol/MonitorCommand.h"
#include "protocol/RecordFormats.h"

#include <span>

namespace pellogen {

// A command's byte, reply time-out and attempt count.
struct CommandTiming {
    uint8_t code;
    int timeoutMs;
    int attempts;
};

namespace mcmd {
constexpr CommandTiming kIdentify{0xD1, 200, 0};   // attempts come from the caller
constexpr CommandTiming kSupervisePlatform{0xEB, 300, 3};
constexpr CommandTiming kControlDirection{0xC7, 500, 3};
constexpr CommandTiming kChangePassword{0xCE, 150, 3};
constexpr CommandTiming kInit{0xB0, 2000, 3};
constexpr CommandTiming kGetTime{0xDB, 200, 3};
constexpr CommandTiming kSetTime{0xBE, 1000, 3};
constexpr CommandTiming kPreventBack{0xB4, 500, 3};
constexpr CommandTiming kInterlock{0xB5, 500, 3};
constexpr CommandTiming kReaderProtocol{0xC9, 300, 3};
constexpr CommandTiming kWiegand{0xC8, 300, 3};
constexpr CommandTiming kGuard{0xBB, 500, 3};
constexpr CommandTiming kDismissAlarm{0xC1, 200, 3};
constexpr CommandTiming kAlarmInput{0xB7, 1000, 3};
constexpr CommandTiming kInOutLink{0xC5, 1000, 3};   // 0xC4 for outputs 8 and up
constexpr CommandTiming kLockRelay{0xCA, 1000, 3};
constexpr CommandTiming kLockDelay{0xB2, 1000, 3};
constexpr CommandTiming kDoorStateInput{0xB3, 1000, 3};
constexpr CommandTiming kDoorSwitch{0xB6, 1000, 3};
constexpr CommandTiming kDoorOpenMode{0xBD, 1000, 3};
constexpr CommandTiming kOpenDoor{0xBF, 1000, 3};
constexpr CommandTiming kToggleDoorState{0xC0, 200, 3};
constexpr CommandTiming kCancelToggleState{0xC2, 200, 3};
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
constexpr CommandTiming kHandshake{0xD7, 300, 1};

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

// Type code and link kind of the plain object that detection sends out.
constexpr int kProbeType = 0x10000;
// The communication password of a new object until the caller's replaces it.
constexpr uint16_t kDefaultCommPassword = 0x0000;

class CTamritController : public CController {
public:
    CTamritController();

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
    // Monitoring is not built in this library yet.
    int StopMonitorEx() override { return kErrNotSupported; }
    int StartMonitorEx(PellogenMonitorCallback, void*) override { return kErrNotSupported; }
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

    void SetClock(const ControllerClock* clock) { clock_ = clock ? clock : &SystemClock(); }
    const ControllerClock& Clock() const { return *clock_; }

    // The payload of the data reply at the start of the receive buffer.
    std::span<const uint8_t> ReplyPayload() const;

protected:
    // A write frame (password first) with the payload; 0 or an error.
    int SendWrite(const CommandTiming& command, const Payload& payload, int timeoutMs = 0);
    // A read frame, with the password when asked; 0 (a data reply is in the receive buffer) or an error.
    int SendRead(const CommandTiming& command, bool withPassword, int attempts = 0);
    int SendControlDirection(uint8_t value);
    // The low nibble of the door open mode byte of this family.
    virtual int DoorOpenModeCode(int mode) const { return MDoorOpenModeCode(mode); }
    // Door commands go to the monitor's queue while a monitor thread polls the channel.
    int RunDoorCommand(int kind, uint32_t argument);
    int ReadRecords(const CommandTiming& command, RecordLayout layout, MonitorRecord* batch);
    int ParseRecords(MonitorRecord* batch, RecordLayout layout, int monitorReply);
    YearMonth Now() const;

private:
    const ControllerClock* clock_ = &SystemClock();
    uint32_t armTick_ = 0;   // when card reading was last entered or a card last reported
};

}  // namespace pellogen
