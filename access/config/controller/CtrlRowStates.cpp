/*
 * Works out which rows of the controller page are shown, editable or marked as mixed for a
 * selection. SummaryOf reduces the selected records to what they have in common, using
 * CombinedTypeInfo for the model limits, and CtrlRowStates turns that summary into one set of
 * flags per row, depending on expert mode and flavour. States are addressed by index and rows by
 * id, with kRowIds translating between the two. The remaining functions supply the door-count
 * choices, the reader-format text and the help topic. Nothing is kept between calls.
 */
#include "access/config/controller/CtrlRowStates.h"

#include "access/config/controller/CtrlChangeMask.h"
#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"

#include <algorithm>
#include <bit>
#include <set>

namespace ctrl_rows {
namespace {

constexpr unsigned kPageSection = 0xD0000003;
constexpr uint32_t kCustomLayout = 0x80000000u;
constexpr uint32_t kFixedFormat1 = 0x40000000u;

// Row id of each state, 0 for the groups.
constexpr int kRowIds[kStateCount] = {
    0,  1,  2,  3,  30, 36, 0,  5,  6,  7,  8,  9,  35, 38, 39, 37, 0,  11, 12, 13, 14, 0,  16,
    17, 18, 19, 0,  21, 22, 23, 24, 0,  26, 27, 28, 29, 0,  31, 32, 33, 34, 0,  41, 42, 43,
};

} // namespace

// None of the non-zero numbers here occurs in kRowIds, so a group cannot be mistaken for a row:
// StateOfRowId(4) gives -1.
const GroupOfState kGroups[] = {
    {kFirstGroup, 0},     {kCommGroup, 4},       {kMonitorGroup, 40},  {kInterlockGroupA, 10},
    {kInterlockGroupB, 15}, {kPassbackGroupA, 20}, {kPassbackGroupB, 25}, {kAttendanceGroup, 0},
};
const int kGroupCount = int(std::size(kGroups));

int RowIdOfState(int stateIndex)
{
    return stateIndex >= 0 && stateIndex < kStateCount ? kRowIds[stateIndex] : 0;
}

int StateOfRowId(int rowId)
{
    // 0 has to be refused before the search, since it stands in the table for every group and
    // would match index 0. For example, row 36 gives state 5 and row 5 gives state 7.
    if (rowId <= 0)
        return -1;
    const auto it = std::find(std::begin(kRowIds), std::end(kRowIds), rowId);
    return it == std::end(kRowIds) ? -1 : int(it - std::begin(kRowIds));
}

_tagCtrlTypeInfo CombinedTypeInfo(const std::vector<uint32_t>& types)
{
    _tagCtrlTypeInfo combined{};
    bool first = true;
    // The set drops duplicates and sorts, so each model is looked up once, lowest type first.
    // Types without info are skipped; if none has any, the result stays all zero.
    for (uint32_t type : std::set<uint32_t>(types.begin(), types.end())) {
        _tagCtrlTypeInfo info{};
        if (!GetControllerTypeInfo(type, info, 0))
            continue;
        // The first known model is taken whole, because narrowing from the zeroed start would
        // leave every limit at 0. Fields not narrowed below keep this model's values.
        if (first) {
            combined = info;
            first = false;
            continue;
        }
        combined.linkKinds &= info.linkKinds;
        combined.maxBusAddress = std::min(combined.maxBusAddress, info.maxBusAddress);
        combined.doorCount = std::min(combined.doorCount, info.doorCount);
        combined.oneReaderDoorCount = std::min(combined.oneReaderDoorCount, info.oneReaderDoorCount);
        combined.twoReadersPerDoor = combined.twoReadersPerDoor && info.twoReadersPerDoor ? 1 : 0;
    }
    // Counted again after the masks are combined: link kinds 3 and 1 leave 1, so one kind remains.
    combined.linkKindCount = quint32(std::popcount(combined.linkKinds));
    return combined;
}

SelectionSummary SummaryOf(const std::vector<const CControllerData*>& selection)
{
    SelectionSummary s;
    if (selection.empty())
        return s;
    std::vector<uint32_t> types;
    std::set<int> capacities;
    for (const CControllerData* c : selection) {
        types.push_back(c->CtrlType);
        SetDevPresent(s.families, c->CtrlType);
        // True as soon as one selected controller has a single door.
        s.oneDoor = s.oneDoor || c->DoorNum == 1;
    }
    const std::set<uint32_t> distinct(types.begin(), types.end());
    s.count = int(selection.size());
    s.typeCount = int(distinct.size());
    s.lowestType = *distinct.begin();
    s.info = CombinedTypeInfo(types);
    // Door count and link come from the first record only. Where the records differ, the mixed
    // marks on those rows tell CtrlRowStates so.
    s.doorNum = selection.front()->DoorNum;
    s.commMode = selection.front()->CommMode;
    // The bit number is the row id, not the state index. Ids therefore have to stay below 64; the
    // highest in the table is 43. Groups have id 0 and are skipped.
    const uint64_t mixedRows = CtrlFields().mixedMarks(selection);
    for (int i = 0; i < kStateCount; ++i)
        if (const int id = kRowIds[i]; id != 0 && (mixedRows >> id & 1U))
            s.mixed[size_t(i)] = kMixed;
    // Names differ by nature: mixed whenever several are shown.
    if (s.count > 1)
        s.mixed[kName] = kMixed;
    return s;
}

RowStates CtrlRowStates(const SelectionSummary& s, bool expert, ServiceFlavour flavour)
{
    // The states start with the mixed marks and set only adds bits, so a row keeps its mark
    // whatever is decided below. An empty selection clears everything.
    RowStates states = s.mixed;
    if (s.typeCount == 0 || s.count == 0) {
        states.fill(0);
        return states;
    }
    const bool attendance = flavour == ServiceFlavour::Attendance;
    const auto set = [&states](int index, bool shown, bool editable) {
        states[size_t(index)] |= uint8_t((shown ? kShown : 0) | (editable ? kEditable : 0));
    };
    const auto setAll = [&set](std::initializer_list<int> indexes, bool shown, bool editable) {
        for (int index : indexes)
            set(index, shown, editable);
    };
    const _tagCtrlTypeInfo& info = s.info;
    const uint32_t f = s.families;
    const bool one = s.count == 1;
    const bool any = s.count >= 1;
    // True when at least one family is present and none lies outside allowed. With families 3 and
    // allowed 1, bit 2 is left over and the answer is false.
    const auto onlyOf = [f](uint32_t allowed) { return f != 0 && (f & ~allowed) == 0; };
    // Several types whose lowest is not of the first family keep rows 36 and 38.
    uint32_t lowestFamily = 0;
    SetDevPresent(lowestFamily, s.lowestType);
    const bool severalBeyondFirst = s.typeCount > 1 && lowestFamily != kFamilyVn6x0;

    set(kFirstGroup, true, false);
    set(kName, true, one);
    set(kType, true, true);
    set(kDoorCount, true, info.twoReadersPerDoor != 0);
    const bool readerFormatFamily = attendance || (f & (kFamilyVn620 | kFamilyVs | kFamilyVt)) == 0;
    set(kReaderFormat, expert && any, any && readerFormatFamily);
    if (!attendance) {
        // Shown depends on expert mode but editable does not, so a hidden row can still carry the
        // editable mark.
        const bool progCard = onlyOf(kFamilyVn6x0 | kFamilyLift | kFamilyVb610) || severalBeyondFirst;
        set(kProgCard, expert && progCard, progCard);
        set(kAlarmCtrl, false, one);
        // One controller of a listed family is enough to rule this out, whereas onlyOf looks at
        // the whole mix. The holiday row has no exception for several types, unlike the schedule
        // row.
        const bool scheduleFamily = (f & (kFamilyQ | kFamilyVs | kFamilyVt)) == 0;
        set(kArmSchedule, expert && any && (scheduleFamily || severalBeyondFirst),
            any && (scheduleFamily || severalBeyondFirst));
        set(kArmHoliday, expert && any && scheduleFamily, any && scheduleFamily);
        set(kLed, onlyOf(kFamilyVt), onlyOf(kFamilyVt));
        setAll({kMonitorGroup, kMonitorIp, kMonitorPort, kMonitorId}, false, false);
    }

    // With different links, commMode speaks for the first record only. The port row is then shown
    // read-only and the host rows are hidden.
    const bool linksDiffer = (s.mixed[kLinkKind] & kMixed) != 0;
    const bool serial = s.commMode == 0;
    set(kCommGroup, true, false);
    set(kLinkKind, true, one && !linksDiffer && info.linkKindCount == 2);
    set(kComPort, serial || linksDiffer, one && serial);
    setAll({kHost, kTcpPort}, !serial && !linksDiffer, one);
    set(kBusAddress, info.maxBusAddress > 0, one);

    const bool doorsDiffer = (s.mixed[kDoorCount] & kMixed) != 0;
    const uint32_t capacity = info.doorCount;
    // The first interlock pair needs two doors. A two-door model run with one door shows the pair
    // read-only and with two doors lets it be edited; a four-door model allows it in either mode.
    const bool pairEditable = capacity == 4 || !(s.oneDoor || s.doorNum == 1 || doorsDiffer);
    setAll({kInterlockGroupA, kInterlock11, kInterlock12}, expert && (capacity == 2 || capacity == 4), pairEditable);
    setAll({kInterlockGroupB, kInterlock13, kInterlock14, kInterlock16, kInterlock17, kInterlock18, kInterlock19},
           expert && capacity == 4, !(s.doorNum == 2 || doorsDiffer));

    // Passback follows the door count with one reader per door: 2 shows the first group, 4 shows
    // both, and other counts show neither.
    const uint32_t readers = info.oneReaderDoorCount;
    setAll({kPassbackGroupA, kPassback21, kPassback22}, expert && (readers == 2 || readers == 4), true);
    setAll({kPassbackGroupB, kPassback23, kPassback24, kPassback26, kPassback27, kPassback28, kPassback29},
           expert && readers == 4, true);

    // Attendance readers: never shown on the access page.
    const bool attendanceRows = attendance && expert;
    set(kAttendanceGroup, attendanceRows, false);
    set(kAttendance31, attendanceRows, true);
    set(kAttendance32, attendanceRows && readers >= 2, readers >= 2);
    setAll({kAttendance33, kAttendance34}, attendanceRows && readers == 4, readers == 4);
    return states;
}

std::vector<int> DoorCountOptions(const _tagCtrlTypeInfo& info, bool sameCapacity)
{
    // Half the doors is a choice only if the model can put two readers on a door and the selection
    // shares one capacity. Four doors then give 2 and 4, otherwise just 4. A count other than 1, 2
    // or 4, including the 0 of unknown models, gives no choices.
    const bool halves = info.twoReadersPerDoor != 0 && sameCapacity;
    switch (info.doorCount) {
    case 1:
        return {1};
    case 2:
        return halves ? std::vector<int>{1, 2} : std::vector<int>{2};
    case 4:
        return halves ? std::vector<int>{2, 4} : std::vector<int>{4};
    default:
        return {};
    }
}

QString ReaderFormatText(uint32_t value)
{
    // The top bit is tested first, so it wins when both bits are set. The value follows as eight
    // hex digits, for example 8000001A; toUpper applies to the digits alone and leaves the
    // language text as it is.
    if (value & kCustomLayout)
        return LangText(1, kPageSection, 37) + QLatin1Char('-')
               + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
    return LangText(1, kPageSection, (value & kFixedFormat1) ? 36 : 35);
}

unsigned RowHelpTopic(uint32_t rowId)
{
    constexpr unsigned kPageTopic = 1082;
    switch (rowId) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9:
        // Rows up to 9 have their own topic, counted from the page's: row 5 gives 1087. Row 30
        // fills the gap at 1086, and the interlock, passback and attendance rows share one topic
        // per kind.
        return kPageTopic + rowId;
    case 11: case 12: case 13: case 14: case 16: case 17: case 18: case 19:
        return 1092;
    case 21: case 22: case 23: case 24: case 26: case 27: case 28: case 29:
        return 1093;
    case 30:
        return 1086;
    case 31: case 32: case 33: case 34:
        return 1094;
    case 35:
        return 1281;
    case 36:
        return 1282;
    case 37:
        return 1285;
    case 38:
        return 1286;
    case 39:
        return 1287;
    default:
        return kPageTopic;
    }
}

} // namespace ctrl_rows
