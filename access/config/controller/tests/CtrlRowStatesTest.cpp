// The controller page's rules as values: the row states of a selection, the door-count options,
// the reader-format text, and the change mask of a save with the record it writes.
#include "access/config/controller/CtrlChangeMask.h"
#include "access/config/controller/CtrlRowStates.h"
#include "access/service/ControllerRules.h"
#include "communication/tests/CommTestSupport.h"
#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ctrl_rows;

constexpr uint32_t kRowsVn610 = 0x10222;   // two doors, family 1
constexpr uint32_t kRowsVn630 = 0x10244;   // four doors, four readers
constexpr uint32_t kRowsQb610 = 0x10022;   // family 16, serial bus
constexpr uint32_t kRowsQn610 = 0x10122;   // family 16, network
constexpr uint32_t kVt = 0x10312;      // family 64

// Starts from the model's defaults and overrides only what a case asks for. A failed default
// lookup is reported with the type in hex but does not stop the test, so later failures in the
// same case may only follow from it.
CControllerData Controller(uint32_t type, int doors = 0, int commMode = -1)
{
    CControllerData c;
    EXPECT_EQ(GetControllerDefault(type, &c), 1) << std::hex << type;
    c.CtrlID = 1;
    // Zero keeps the model's own door count. Controller(kRowsVn610, 1) gives a two-door model set
    // to one door, which the interlock cases depend on.
    if (doors)
        c.DoorNum = doors;
    // The "keep the default" value is -1 here, not 0, because 0 is a real link mode: the serial
    // cases pass it explicitly.
    if (commMode >= 0)
        c.CommMode = commMode;
    return c;
}

// Takes the selection by value because it renames the records. The pointers handed to SummaryOf
// point into this local copy, so they hold only until the function returns, and the vector must
// not grow while they are collected.
RowStates StatesOf(std::vector<CControllerData> selection, bool expert = true,
                   ServiceFlavour flavour = ServiceFlavour::Access)
{
    std::vector<const CControllerData*> pointers;
    for (size_t i = 0; i < selection.size(); ++i) {
        // Gives each record its own name, C0, C1 and so on. Without this, two controllers of one
        // model would have equal names and the name row would not come out as kMixed.
        selection[i].CtrlName = QStringLiteral("C%1").arg(i);
        pointers.push_back(&selection[i]);
    }
    return CtrlRowStates(SummaryOf(pointers), expert, flavour);
}

struct StateCase {
    const char* name;
    std::vector<CControllerData> selection;
    bool expert;
    ServiceFlavour flavour;
    // Lists only the states a case is about; an index left out is not checked.
    std::vector<std::pair<int, uint8_t>> expected;   // state index, state
};

TEST(CtrlRowStates, FollowTheSelectedModelsFamiliesAndExpertMode)
{
    const uint8_t shownEdit = kShown | kEditable;
    // States are compared as whole flag sets, so each entry also says which flags must be absent.
    // kEditable alone means a hidden row that still carries the editable flag, kShown alone a
    // visible read-only row, and 0 neither. One network controller, for example, expects
    // kBusAddress as kEditable, while two of them expect 0.
    const StateCase cases[] = {
        {"two of one model", {Controller(kRowsQn610), Controller(kRowsQn610)}, true, ServiceFlavour::Access,
         {{kName, kShown | kMixed}, {kType, shownEdit}, {kLinkKind, kShown}, {kHost, kShown}, {kTcpPort, kShown},
          {kComPort, 0}, {kBusAddress, 0}, {kReaderFormat, shownEdit}, {kLed, 0}}},
        {"one network controller", {Controller(kRowsQn610)}, true, ServiceFlavour::Access,
         {{kName, shownEdit}, {kLinkKind, kShown}, {kHost, shownEdit}, {kComPort, 0}, {kBusAddress, kEditable}}},
        {"one serial controller", {Controller(kRowsQb610, 0, 0)}, true, ServiceFlavour::Access,
         {{kLinkKind, shownEdit}, {kComPort, shownEdit}, {kHost, kEditable}, {kBusAddress, shownEdit}}},
        {"family 64 with family 16", {Controller(kVt), Controller(kRowsQb610)}, true, ServiceFlavour::Access,
         {{kLed, 0}, {kReaderFormat, kShown}, {kArmHoliday, 0}, {kArmSchedule, shownEdit}, {kProgCard, shownEdit}}},
        {"family 64 alone", {Controller(kVt)}, true, ServiceFlavour::Access, {{kLed, shownEdit}, {kReaderFormat, kShown}}},
        {"two-door model with one door", {Controller(kRowsVn610, 1)}, true, ServiceFlavour::Access,
         {{kDoorCount, shownEdit}, {kInterlockGroupA, kShown}, {kInterlock11, kShown}, {kInterlock12, kShown},
          {kInterlock13, kEditable}, {kInterlock16, kEditable}, {kProgCard, shownEdit}, {kArmSchedule, shownEdit}}},
        {"two-door model with two doors", {Controller(kRowsVn610, 2)}, true, ServiceFlavour::Access,
         {{kInterlock11, shownEdit}, {kInterlock12, shownEdit}, {kPassback21, shownEdit}, {kPassback23, kEditable}}},
        {"reader count 4", {Controller(kRowsVn630, 2)}, true, ServiceFlavour::Access,
         {{kPassbackGroupA, kShown | kEditable}, {kPassback21, shownEdit}, {kPassback22, shownEdit},
          {kPassbackGroupB, kShown | kEditable}, {kPassback23, shownEdit}, {kPassback24, shownEdit},
          {kPassback26, shownEdit}, {kPassback27, shownEdit}, {kPassback28, shownEdit}, {kPassback29, shownEdit},
          {kInterlock11, shownEdit}, {kInterlock13, kShown}, {kInterlock16, kShown}, {kAttendance31, kEditable}}},
        {"differing link kinds", {Controller(kRowsQb610, 0, 0), Controller(kRowsQb610, 0, 1)}, true, ServiceFlavour::Access,
         {{kLinkKind, kShown | kMixed}, {kComPort, kShown}, {kHost, 0}, {kTcpPort, 0}}},
        {"expert off", {Controller(kRowsVn630)}, false, ServiceFlavour::Access,
         {{kReaderFormat, kEditable}, {kProgCard, kEditable}, {kInterlockGroupA, kEditable}, {kPassback21, kEditable},
          {kName, shownEdit}}},
        {"attendance, expert", {Controller(kVt)}, true, ServiceFlavour::Attendance,
         {{kReaderFormat, shownEdit}, {kAttendanceGroup, kShown}, {kAttendance31, shownEdit}, {kAttendance32, shownEdit},
          {kAttendance33, 0}, {kLed, 0}, {kProgCard, 0}, {kMonitorGroup, 0}}},
        {"attendance, expert off", {Controller(kRowsVn630)}, false, ServiceFlavour::Attendance,
         {{kAttendanceGroup, 0}, {kAttendance33, kEditable}}},
        {"nothing selected", {}, true, ServiceFlavour::Access, {{kName, 0}, {kType, 0}, {kCommGroup, 0}}},
    };
    for (const StateCase& c : cases) {
        const RowStates states = StatesOf(c.selection, c.expert, c.flavour);
        // The expectation does not abort, so one run reports each wrong state of each case, with
        // the case name and state index to find it by.
        for (const auto& [index, state] : c.expected)
            EXPECT_EQ(int(states[size_t(index)]), int(state)) << c.name << ", state " << index;
    }
}

TEST(CtrlRowStates, SeveralTypesCombineTheirInformation)
{
    // One type appears twice and the lowest code stands in the middle, so the result can't come
    // from taking the first or last entry. 0x10022 is lower than 0x10244 and becomes the combined
    // type.
    const _tagCtrlTypeInfo info = CombinedTypeInfo({kRowsVn630, kRowsQb610, kRowsVn630});
    EXPECT_EQ(info.type, kRowsQb610) << "the lowest code";
    EXPECT_EQ(info.linkKinds, kLinkTcpIp) << "the kinds all of them have";
    EXPECT_EQ(info.linkKindCount, 1u);
    EXPECT_EQ(info.maxBusAddress, 0u);
    EXPECT_EQ(info.doorCount, 2u);
    EXPECT_EQ(info.oneReaderDoorCount, 2u);
    EXPECT_EQ(CombinedTypeInfo({0x10245, kRowsVn610}).twoReadersPerDoor, 0u) << "pairs only when all allow them";
    EXPECT_EQ(CombinedTypeInfo({}).type, 0u);
}

TEST(CtrlRowStates, DoorCountOptionsAndReaderFormatText)
{
    // The field same is passed on as the second argument of DoorCountOptions. With false, only the
    // larger count is left: kRowsVn630 offers 2 and 4 with true, but just 4 with false.
    struct Case { uint32_t type; bool same; std::vector<int> options; };
    const Case cases[] = {{0x10245, true, {1}}, {kRowsVn610, true, {1, 2}}, {kRowsVn610, false, {2}},
                          {kRowsVn630, true, {2, 4}}, {kRowsVn630, false, {4}}};
    for (const Case& c : cases) {
        _tagCtrlTypeInfo info{};
        // Stops the test on failure, since the options would otherwise be computed from a zeroed
        // type record.
        ASSERT_EQ(GetControllerTypeInfo(c.type, info, 0), 1);
        EXPECT_EQ(DoorCountOptions(info, c.same), c.options) << std::hex << c.type << " " << c.same;
    }
    commtest::ProgramEnvironment environment;
    // The expected texts are looked up, not spelled out, so the checks do not depend on the
    // wording. Two of the values have a text of their own; the other two get string 37, a dash and
    // the value in upper-case hex.
    EXPECT_EQ(ReaderFormatText(0x1A600681), LangText(1, 0xD0000003, 35));
    EXPECT_EQ(ReaderFormatText(0x62200881), LangText(1, 0xD0000003, 36));
    EXPECT_EQ(ReaderFormatText(0x80000000), LangText(1, 0xD0000003, 37) + QStringLiteral("-80000000"));
    EXPECT_EQ(ReaderFormatText(0xDA6006BF), LangText(1, 0xD0000003, 37) + QStringLiteral("-DA6006BF"));
}

TEST(CtrlRowStates, RowIdsAndStatesMapBothWays)
{
    for (int index = 0; index < kStateCount; ++index) {
        // An id of 0 marks a state without a row; such states are skipped, as there is nothing to
        // map back.
        if (const int id = RowIdOfState(index)) {
            EXPECT_EQ(StateOfRowId(id), index) << id;
        }
    }
    EXPECT_EQ(StateOfRowId(10), -1);
    EXPECT_EQ(RowHelpTopic(6), 1088u);
    EXPECT_EQ(RowHelpTopic(17), 1092u);
    EXPECT_EQ(RowHelpTopic(39), 1287u);
    EXPECT_EQ(RowHelpTopic(41), 1082u);
}

// ---- the change mask ----

uint64_t Rows(std::initializer_list<int> ids)
{
    uint64_t mask = 0;
    // The one is widened before the shift because ids such as 33, 37, 41 and 44 lie beyond a
    // 32-bit integer.
    for (int id : ids)
        mask |= uint64_t(1) << id;
    return mask;
}

// A case edits a copy of the stored record, marks some rows as modified and names the change mask
// expected. The edit and the marked rows are independent, so a case can change a field without
// marking its row, or mark a row without changing anything.
struct MaskCase {
    const char* name;
    uint64_t modified;
    std::function<void(CControllerData&)> edit;
    uint32_t mask;
};

TEST(CompareControllerData, SetsTheBitsOfTheModifiedRowsThatDiffer)
{
    // A bit needs both conditions: its row is marked and the value differs. For packed fields only
    // the row's own bits count. Row 12 covers interlock bit 0x2, so flipping 0x1 under it gives no
    // change; row 33 covers attendance bits 0x30, so flipping 0x03 gives none either.
    const MaskCase cases[] = {
        {"nothing modified", 0, [](CControllerData& c) { c.CtrlName = QStringLiteral("X"); }, 0},
        {"rename", Rows({1}), [](CControllerData& c) { c.CtrlName = QStringLiteral("X"); }, CtrlChange::Name},
        {"name in other case", Rows({1}), [](CControllerData& c) { c.CtrlName = c.CtrlName.toUpper(); }, CtrlChange::Name},
        {"row marked, value equal", Rows({1, 6, 30}), [](CControllerData&) {}, 0},
        {"type and doors", Rows({2, 3}), [](CControllerData& c) { c.CtrlType = kRowsVn630; c.DoorNum = 4; },
         CtrlChange::Type | CtrlChange::DoorNum},
        {"link fields", Rows({5, 6, 7, 8, 9}),
         [](CControllerData& c) { c.CommMode = 0; c.CommData1 = 3; c.CommString = QStringLiteral("h"); c.CommData2 = 9; c.CommAddress = 5; },
         CtrlChange::LinkBits},
        {"COM port changed, row not marked", Rows({5}), [](CControllerData& c) { c.CommData1 = 3; }, 0},
        {"interlock bit of row 12", Rows({12}), [](CControllerData& c) { c.Interlock ^= 0x2; }, 0x100},
        {"interlock bit of an unmarked row", Rows({12}), [](CControllerData& c) { c.Interlock ^= 0x1; }, 0},
        {"passback bit of row 29", Rows({29}), [](CControllerData& c) { c.Passback ^= 0x800; }, 0x200},
        {"attendance pair of row 33", Rows({33}), [](CControllerData& c) { c.AtReader ^= 0x30; }, CtrlChange::AtReader},
        {"attendance pair of another row", Rows({33}), [](CControllerData& c) { c.AtReader ^= 0x03; }, 0},
        {"parameters", Rows({30}), [](CControllerData& c) { c.ReaderProtocol = 0x80000000; }, CtrlChange::Parameters},
        {"monitoring id under the address row", Rows({41}), [](CControllerData& c) { c.MonPltID = QStringLiteral("7"); },
         CtrlChange::Parameters},
        {"alarm controller", Rows({37}), [](CControllerData& c) { c.IsAlarmCtrl = 1; }, CtrlChange::AlarmCtrl},
        {"use type under interlock row 12", Rows({12}), [](CControllerData& c) { c.UseType = 0; }, 0},
        {"use type under its own row", Rows({44}), [](CControllerData& c) { c.UseType = 0; }, CtrlChange::FingerprintUse},
    };
    for (const MaskCase& c : cases) {
        CControllerData stored = Controller(kRowsQn610);
        // Mixed case, so that upper-casing it really changes the value and shows that the name
        // comparison is case-sensitive.
        stored.CtrlName = QStringLiteral("Gate");
        stored.MonPltID = QStringLiteral("1");
        CControllerData save = stored;
        // A leftover mask that must be replaced, not added to; the cases expecting 0 would fail if
        // any of it survived.
        save.ChangeMask = 0xDEAD;
        c.edit(save);
        // Leaves the mask in the second record and returns 1 if any bit was set, otherwise 0.
        const int changed = CompareControllerData(stored, save, c.modified);
        EXPECT_EQ(save.ChangeMask, c.mask) << c.name;
        EXPECT_EQ(changed, c.mask != 0 ? 1 : 0) << c.name;
    }
}

// Packed fields are merged bit by bit: a marked row takes its bits from the page, and the
// remaining bits stay as stored even where the page differs.
TEST(CompareControllerData, TheRecordToWriteTakesOnlyTheBitsOfTheModifiedRows)
{
    CControllerData stored = Controller(kRowsVn630);
    stored.Interlock = 0x0A02;
    stored.Passback = 0x0001;
    stored.AtReader = 0x99;
    stored.CtrlName = QStringLiteral("Stored");
    CControllerData page = stored;
    page.Interlock = 0x0001;       // row 11 yes, the others as the first record shows them
    page.Passback = 0x0F0F;
    page.AtReader = 0x00;
    page.CtrlName = QStringLiteral("Page");
    // Row 11 brings in interlock bit 0x0001, so 0x0A02 becomes 0x0A03, and 0x0002 stays although
    // the page has it clear. Row 26 brings in passback bit 0x0100, turning 0x0001 into 0x0101. Row
    // 32 covers attendance bits 0x0C, which the page has clear, so 0x99 becomes 0x91.
    const CControllerData written = CtrlFields().recordToWrite(stored, page, Rows({11, 26, 32}));
    EXPECT_EQ(written.Interlock, 0x0A03);
    EXPECT_EQ(written.Passback, 0x0101);
    EXPECT_EQ(written.AtReader, 0x91);
    // Row 1 is not among the marked rows, so the page's name is left out.
    EXPECT_EQ(written.CtrlName, QStringLiteral("Stored"));
}

TEST(ControllerDefaults, ARecordStartsAsAnOrdinaryController)
{
    EXPECT_EQ(CControllerData().UseType, 2);
}

} // namespace
