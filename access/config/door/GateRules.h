#pragma once

// The rules of the door page, free of widgets: its row ids, how a selection of doors is shown
// (the fewest readers and relays, the device families), which rows a selection shows and
// enables, what the option rows offer, and what a save writes into each door.

#include "access/personnel/frame/FieldTable.h"
#include "controller/ControllerData.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace gate {

// Door rows; the property id is the row's bit in the page's modified mask.
enum DoorRow : int {
    kName = 0,
    kLockRelay = 1,
    kOpenSchedule = 2,
    kSwitchType = 3,
    kSwitchSchedule = 4,
    kSensorType = 5,
    kOpenTimeout = 6,
    kLockDelay = 7,
    kLatchMode = 22,
    kOpenHSchedule = 23,
    kSensorGroup = 28,
    kSwitchGroup = 29,
    kDoorNumber = 30,
    kDoorGroup = 31,
};

// Reader rows of reader r (0 or 1).
enum ReaderRow : int {
    kReaderName = 8,
    kAuthLow = 9,
    kAuthHigh = 10,
    kFirstAuth = 11,
    kExtraAuth = 12,
    kRemoteAuth = 13,
    kUrgencyCode = 14,
};
constexpr int kReaderRowStep = 7;
constexpr int ReaderRowId(ReaderRow row, int reader) { return int(row) + kReaderRowStep * reader; }
constexpr int ReaderGroupId(int reader) { return 27 - reader; }
constexpr int ReaderNumberId(int reader) { return 25 - reader; }

constexpr unsigned kPaneSection = 0xD000000B;
constexpr unsigned kPageSection = 0xD000000C;
constexpr unsigned kRelaySection = 0xD000000A;

constexpr int kNameMaxLength = 30;
constexpr int kUrgencyCodeLength = 6;
constexpr int kMaxOpenTimeout = 50;
constexpr int kMaxLockDelay = 255;
constexpr int kLatchOnSchedule = 2;          // latch modes from 2 open by schedule

// Error flags the page sets before a save (the service sets 1 and 0x10).
constexpr uint32_t kEmptyNameFlag = kGateErrEmptyName;
constexpr uint32_t kUrgencyCodeFlag = 0x20;

// The controller families whose doors have three latch modes and no holiday schedule.
constexpr uint32_t kFamiliesWithoutHoliday = 16 | 32 | 64;
// The fingerprint controllers, whose readers offer further authentication modes.
constexpr uint32_t kFirstFingerprintType = 0x10260;
constexpr uint32_t kLastFingerprintType = 0x10280;

// The fields the page edits and how selected doors are compared.
const record_frame::FieldTable<CGateData>& GateFields();

// What a selection of doors shows.
struct GateSelection {
    CGateData shown;                 // the first door, with the fewest readers and relays
    int count = 0;
    uint32_t families = 0;           // device family bits of the controllers
    bool allFingerprint = true;      // every controller type is a fingerprint controller
    bool allLatchOnSchedule = true;  // every door's latch mode opens by schedule
};
GateSelection SelectGates(const std::vector<const CGateData*>& doors);

// Whether a row is shown and enabled for a selection (expert: expert mode).
struct RowState {
    bool shown = false;
    bool enabled = false;
};
RowState DoorRowState(int id, const GateSelection& selection, bool expert);

// The options of the choice rows, as (text id of the page section, data), in list order.
using Options = std::vector<std::pair<unsigned, uint32_t>>;
Options LatchModeOptions(uint32_t families);
Options AuthModeOptions(bool highHalf, bool fingerprint);
Options FirstAuthOptions();
Options ExtraAuthOptions();

// The local checks of a save (page values of the modified rows): error flags, 0 when none.
uint32_t CheckGateValues(const CGateData& values, uint64_t modified);

// The door a save writes from a stored one (which already holds the page's modified values):
// names changed only in letter case stay as stored, and the change mask marks the door
// (bit 0) and each reader r (bit 1 + r) whose device settings changed; a rename alone sets none.
void PrepareGateWrite(const CGateData& stored, CGateData& written);

// The help topic of a row (0: the page's).
unsigned GateRowHelpTopic(uint32_t id);

} // namespace gate
