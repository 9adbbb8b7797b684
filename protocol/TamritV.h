#pragma once

// The D command set: the base class of the D-family models. Every M command it does not override
// is kept; network models are monitored over a second connection that pushes their records.

#include "protocol/DPayloads.h"
#include "protocol/TamritController.h"

#include <memory>

namespace pellogen {

class PushMonitor;

namespace dcmd {
constexpr CommandTiming kGlobalPreventBack{0xE4, 1000, 3};
constexpr CommandTiming kGlobalPreventBackGroup{0xE6, 1000, 3};
constexpr CommandTiming kProgramCardMode{0x10, 300, 3};
constexpr CommandTiming kRelayOpen{0xE7, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kRelayCancel{0xE8, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kRelayOpenEx{0xE9, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kRelayCancelEx{0xEA, 200, 3, CommandTiming::Resend::kSameState};
constexpr CommandTiming kAlarmInputEx{0xE5, 1000, 3};
constexpr CommandTiming kGetState{0xE2, 300, 3};
constexpr CommandTiming kClearAllFingerprints{0xEE, 1000, 3};
constexpr CommandTiming kSetFingerprint{0xEE, 2000, 3};
constexpr CommandTiming kReadFingerprint{0xEF, 200, 3};
constexpr uint8_t kEndFingerprintRead = 0xF0;
// Each reply of a fingerprint read is awaited this long.
constexpr int kFingerprintCaptureMs = 12000;
// The first payload byte of the reply that carries the template.
constexpr uint8_t kTemplateFollows = 1;
constexpr uint8_t kStateReply = 0xB2;
}  // namespace dcmd

class CTamritV : public CTamritController {
public:
    CTamritV();
    ~CTamritV() override;   // ends a push monitor that is still running

    int SetGlobalPreventBack(uint32_t controllerId, uint32_t serviceIpv4, uint32_t servicePort) override;
    int SetGlobalPreventBackGroup(int reader, int group) override;
    int SetProgramCardMode(int mode) override;
    int AssociateInOut(int output, const InOutLinkMode* mode, const InOutLinkInputs* inputs) override;
    int ToggleRelayOpen(uint32_t relayMask) override { return RunDoorCommand(dcmd::kRelayOpen, kMonitorRelayOpen, relayMask); }
    int CancelToggleRelay(uint32_t relayMask) override { return RunDoorCommand(dcmd::kRelayCancel, kMonitorRelayCancel, relayMask); }
    int ToggleRelayOpenEx(uint32_t relayMask) override { return RunDoorCommand(dcmd::kRelayOpenEx, kMonitorRelayOpenEx, relayMask); }
    int CancelToggleRelayEx(uint32_t relayMask) override { return RunDoorCommand(dcmd::kRelayCancelEx, kMonitorRelayCancelEx, relayMask); }
    int SetSwitchSchedule(int door, const uint32_t* week) override;
    int SetOpenSchedule(int door, const uint32_t* week) override;
    int SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                const CardParam* card) override;
    int SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                 int pinOnly, int replace, const CardParam* card) override;
    int GetEventRecord(MonitorRecord* batch) override;
    int GetAlarmRecord(MonitorRecord* batch) override;
    int StopMonitorEx() override;
    int StartMonitorEx(PellogenMonitorCallback callback, void* user) override;
    bool LinkServedByCallingThread() const override;
    int SetOpenHSchdulde(int door, const uint8_t* holidays) override;
    int SetAlarmInputEx(int input, int flag) override;
    int SetDismissArmSchedule(const uint32_t* week) override;
    int SetArmHSchedule(const uint8_t* holidays) override;
    int GetState(CtrlStateRecord* state) override;
    int SetSwitchHSchedule(int door, const uint8_t* holidays) override;
    int ProduceStateRecord() override;

    // The D greeting: written like a poll, its one reply dispatched; the dispatch result or an error.
    int Handshake() override;
    int ParseAlarmRecords(MonitorRecord* batch, int monitorReply) override;
    int ParseEventRecords(MonitorRecord* batch, int monitorReply) override;
    int ParseStateRecord(MonitorRecord* batch, int monitorReply) override;
    int SendMonitorCommand(const MonitorCommand& command) override;

    // Tests shorten the wait for each reply of a fingerprint read.
    void SetFingerprintCaptureMs(int ms) { captureMs_ = ms; }

protected:
    int DoorOpenModeCode(int mode) const override { return DDoorOpenModeCode(mode); }
    // Network models: the monitor has a connection of its own, so commands go out at once.
    bool DoorCommandsBypassMonitor() const override { return !OnSerialLink(); }
    int RecordPauseMs() const override { return 0; }

    // The fingerprint commands of the VR models (long frames).
    int FingerprintClearAll();
    int FingerprintSet(uint32_t employee, int finger, int modify, const uint8_t* fingerprint);
    int FingerprintRead(uint8_t* fingerprint);

private:
    int SendRelay(const CommandTiming& timing, bool open, const MonitorCommand& command);
    int SendLong(const CommandTiming& command, bool wantsData, const Payload& payload, int timeoutMs);
    std::unique_ptr<PushMonitor> push_;
    int captureMs_ = dcmd::kFingerprintCaptureMs;
};

// The fingerprint models: template transfer, and the fingerprint capacity always read.
template <class Base>
class WithFingerprints : public Base {
public:
    int CommuncationTest(tagCtrlTypeInfo* info, int attempts) override
    {
        const int r = Base::CommuncationTest(info, attempts);
        const auto p = this->ReplyPayload();
        if (r == kOk && p.size() > kFingerprintCapacityByte)
            info->fingerprintCapacity = p[kFingerprintCapacityByte] * 100;
        return r;
    }
    int ClearAllFingerprint() override { return this->FingerprintClearAll(); }
    int SetFingerprint(uint32_t employee, int finger, int modify, const uint8_t* fingerprint) override
    {
        return this->FingerprintSet(employee, finger, modify, fingerprint);
    }
    int ReadFingerprint(uint8_t* fingerprint) override { return this->FingerprintRead(fingerprint); }

private:
    static constexpr size_t kFingerprintCapacityByte = 5;
};

}  // namespace pellogen
