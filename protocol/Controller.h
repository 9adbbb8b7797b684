#pragma once

// A controller handle: one object of a model class. One virtual operation per controller command,
// in a fixed order; each backs the exported function of the same name with the prefix QV_CT_.

#include "protocol/FrameSession.h"
#include "protocol/MPayloads.h"
#include "protocol/include/Pellogen.h"

#include <cstdint>

namespace pellogen {

class CController : public FrameSession {
public:
    ~CController() override = default;   // FrameSession releases the channel

    virtual int GetType() const = 0;
    virtual int GetLinkKind() const = 0;
    // SetCommunicator is FrameSession's: takes a reference on the new channel, drops the old one.
    virtual int Open(const CommParams& params) = 0;

    virtual int CommuncationTest(tagCtrlTypeInfo* info, int attempts) = 0;
    virtual int SetGlobalPreventBack(uint32_t controllerId, uint32_t serviceIpv4, uint32_t servicePort) = 0;
    virtual int SetGlobalPreventBackGroup(int reader, int group) = 0;
    virtual int SetSupervisePlatform(uint32_t ipv4, uint32_t port, const char16_t* platformId) = 0;
    virtual int SetControlDirection(int flag) = 0;
    virtual int ChangeCommPass(uint16_t newPassword) = 0;
    virtual int InitController() = 0;
    virtual int GetTime(SystemTime* time) = 0;
    virtual int SetTime(const SystemTime* time) = 0;
    virtual int SetPreventBack(int first, int second) = 0;
    virtual int SetInterlock(int first, int second) = 0;
    virtual int SetReaderProtocol(int protocol) = 0;
    virtual int CustomWiegandFormat(int a, int b, int c, int d, int e, int custom) = 0;
    virtual int SetProgramCardMode(int mode) = 0;
    virtual int SetLED(const char16_t* text) = 0;
    virtual int SetGuard(int arm) = 0;
    virtual int DismissAlarm() = 0;
    virtual int SetAlarmInput(int input, int flag) = 0;
    virtual int AssociateInOut(int output, const InOutLinkMode* mode, const InOutLinkInputs* inputs) = 0;
    virtual int ToggleRelayOpen(uint32_t relayMask) = 0;
    virtual int CancelToggleRelay(uint32_t relayMask) = 0;
    virtual int ToggleRelayOpenEx(uint32_t relayMask) = 0;
    virtual int CancelToggleRelayEx(uint32_t relayMask) = 0;
    virtual int SetLockRelay(int door, int relay) = 0;
    virtual int SetLockDelay(int door, int delay) = 0;
    virtual int SetDoorStateInput(int door, int second, int third) = 0;
    virtual int SetDoorSwitch(int door, int second, int third) = 0;
    // Week schedules arrive converted: kWeekWords words, Monday first (MPayloads.h).
    virtual int SetSwitchSchedule(int door, const uint32_t* week) = 0;
    virtual int SetDoorOpenMode(int door, int mode) = 0;
    virtual int SetOpenSchedule(int door, const uint32_t* week) = 0;
    virtual int OpenDoor(uint32_t doorMask) = 0;
    virtual int ToggleDoorState(int keepOpen, uint32_t doorMask) = 0;
    virtual int CancelToggleState(uint32_t doorMask) = 0;
    virtual int SetReader(int reader, const ReaderParam* param) = 0;
    virtual int Clear_Memory(int kind) = 0;
    virtual int SetWeekSchedule(uint32_t table, const uint32_t* week) = 0;
    // Holiday lists: kHolidayBytes bytes, 32 x (month, day).
    virtual int SetHolidaySchedule(uint32_t table, const uint8_t* holidays) = 0;
    virtual int SetGroup(int group, uint32_t readerMask, const int32_t* weekTables, const int32_t* holidayTables) = 0;
    virtual int SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                        const CardParam* card) = 0;
    virtual int SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                         int pinOnly, int replace, const CardParam* card) = 0;
    // Batch buffers hold at least PELLOGEN_BATCH_BUFFER_SIZE bytes.
    virtual int GetEventRecord(MonitorRecord* batch) = 0;
    virtual int ClearAllEventRecord() = 0;
    virtual int GetAlarmRecord(MonitorRecord* batch) = 0;
    virtual int ClearAllAlarmRecord() = 0;
    virtual int StartReadCard() = 0;
    virtual int ReadCard(uint64_t* card) = 0;
    virtual int StopReadCard() = 0;
    virtual int StopMonitorEx() = 0;
    virtual int StartMonitorEx(PellogenMonitorCallback callback, void* user) = 0;
    virtual int SetOpenHSchdulde(int door, const uint8_t* holidays) = 0;
    virtual int SetAlarmInputEx(int input, int flag) = 0;
    virtual int SetDismissArmSchedule(const uint32_t* week) = 0;
    virtual int SetArmHSchedule(const uint8_t* holidays) = 0;
    virtual int GetState(CtrlStateRecord* state) = 0;
    virtual int SetSwitchHSchedule(int door, const uint8_t* holidays) = 0;
    virtual int ProduceStateRecord() = 0;
    virtual int ClearAllFingerprint() = 0;
    virtual int SetFingerprint(uint32_t employee, int finger, int modify, const uint8_t* fingerprint) = 0;
    virtual int ReadFingerprint(uint8_t* fingerprint) = 0;
    virtual int Reserved() = 0;

    // True on a monitor thread that serves this object's link (in one of its callbacks): a wait
    // there for the object's calls or its monitor could be a wait for that very thread.
    virtual bool LinkServedByCallingThread() const { return false; }

    // Record reads (events or alarms) whose batch went unreceived at least once: the controller
    // may have handed it out meanwhile.
    int UnreceivedBatches() const { return unreceivedBatches_; }

    uint16_t busAddress = 0;   // 0..127
    uint16_t password = 0;     // the communication password, sent low byte first

protected:
    int unreceivedBatches_ = 0;
};

}  // namespace pellogen
