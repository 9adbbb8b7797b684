#pragma once

// The rules of the controller page's rows, free of widgets: which rows a selection of
// controllers shows and lets the operator edit, the type information of several models taken
// together, the door-count options and the reader-format text.

#include "access/service/DataService.h"
#include "controller/CtrlTypeInfo.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CControllerData;

namespace ctrl_rows {

// Bits of a row state.
constexpr uint8_t kShown = 0x1;
constexpr uint8_t kEditable = 0x2;
constexpr uint8_t kMixed = 0x4;

// Indexes of the 45 row states (groups and rows in grid order).
enum StateIndex : int {
    kFirstGroup = 0, kName, kType, kDoorCount, kReaderFormat, kProgCard, kCommGroup, kLinkKind, kComPort, kHost,
    kTcpPort, kBusAddress, kLed, kArmSchedule, kArmHoliday, kAlarmCtrl, kInterlockGroupA, kInterlock11,
    kInterlock12, kInterlock13, kInterlock14, kInterlockGroupB, kInterlock16, kInterlock17, kInterlock18,
    kInterlock19, kPassbackGroupA, kPassback21, kPassback22, kPassback23, kPassback24, kPassbackGroupB,
    kPassback26, kPassback27, kPassback28, kPassback29, kAttendanceGroup, kAttendance31, kAttendance32,
    kAttendance33, kAttendance34, kMonitorGroup, kMonitorIp, kMonitorPort, kMonitorId, kStateCount
};
using RowStates = std::array<uint8_t, kStateCount>;

// Row ids of the page (the property's data and its bit in the modified mask).
namespace row {
constexpr int kName = 1, kType = 2, kDoorCount = 3, kLinkKind = 5, kComPort = 6, kHost = 7, kTcpPort = 8,
              kBusAddress = 9, kReaderFormat = 30, kLed = 35, kProgCard = 36, kAlarmCtrl = 37, kArmSchedule = 38,
              kArmHoliday = 39, kMonitorIp = 41, kMonitorPort = 42, kMonitorId = 43;
// The fingerprint-controller page's row.
constexpr int kUseType = 44;
} // namespace row

// The row id a state stands for; 0 for the groups.
int RowIdOfState(int stateIndex);
// The state index of a row id; -1 for an id without a row.
int StateOfRowId(int rowId);

// Group data values (the group rows carry these, not row ids).
struct GroupOfState {
    int stateIndex;
    uint32_t data;
};
extern const GroupOfState kGroups[];
extern const int kGroupCount;

// The device family bits (SetDevPresent) that decide the optional rows.
constexpr uint32_t kFamilyVn6x0 = 1, kFamilyVn620 = 2, kFamilyLift = 4, kFamilyVb610 = 8, kFamilyQ = 16,
                   kFamilyVs = 32, kFamilyVt = 64;

// The type information of the models selected, taken together: link kinds ANDed; bus
// address, door capacity and reader count the smallest; reader pairs only when all allow
// them; code and name of the lowest code. All zero without a type.
_tagCtrlTypeInfo CombinedTypeInfo(const std::vector<uint32_t>& types);

// What the row states depend on.
struct SelectionSummary {
    int count = 0;                  // controllers selected
    int typeCount = 0;              // distinct types among them
    _tagCtrlTypeInfo info{};        // of the one type, or combined
    uint32_t lowestType = 0;
    uint32_t families = 0;          // the OR of SetDevPresent
    bool oneDoor = false;           // a selected controller has door count 1
    int doorNum = 0;                // the shown record's door count
    int commMode = 0;               // the shown record's link kind
    RowStates mixed{};              // kMixed where the selected controllers differ
};

// The summary of a selection (first record shown; the others compared with it).
SelectionSummary SummaryOf(const std::vector<const CControllerData*>& selection);

// The shown and editable bits of every row, with the summary's mixed bits kept. Attendance
// pages have rows 1 to 34 only, show the attendance-reader rows in expert mode and follow no
// family rule.
RowStates CtrlRowStates(const SelectionSummary& summary, bool expert,
                        ServiceFlavour flavour = ServiceFlavour::Access);

// The door counts offered for the type information (one per option, in order).
std::vector<int> DoorCountOptions(const _tagCtrlTypeInfo& info, bool sameCapacity);

// The reader-format row's text: the two fixed formats by name, a custom layout with its value.
QString ReaderFormatText(uint32_t value);

// The help topic of a row of the page.
unsigned RowHelpTopic(uint32_t rowId);

} // namespace ctrl_rows
