// The door page's rules without widgets: how a selection of doors is shown, which rows it offers,
// what a save checks and writes into each door.
#include "access/config/door/GateRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace gate;

constexpr uint32_t kVn610 = 0x10222;   // family 1
constexpr uint32_t kVn620 = 0x10245;   // family 2
constexpr uint32_t kQn610 = 0x10122;   // family 16
// The lowest type of the fingerprint range, so it also tests that the lower bound is included.
constexpr uint32_t kVr620 = 0x10260;   // fingerprint, family 2

// Sets just the fields the rules read from a controller and its door; the rest keeps the defaults
// of CGateData. Latch mode 0 means a door that does not open by schedule unless a test asks for
// it.
CGateData Door(uint32_t type, int readers, int relays, quint8 latch = 0, const char* name = "Door")
{
    CGateData g;
    g.CtrlType = type;
    g.ReaderNum = readers;
    g.RelayNum = relays;
    g.LatchMode = latch;
    g.DoorName = QString::fromLatin1(name);
    return g;
}

// Asks for all 32 ids, also those no row uses, so an id that is shown by mistake turns up as an
// extra element when the sets are compared.
std::set<int> ShownRows(const GateSelection& s, bool expert)
{
    std::set<int> shown;
    for (int id = 0; id < 32; ++id)
        if (DoorRowState(id, s, expert).shown)
            shown.insert(id);
    return shown;
}

// Uses three doors whose counts, families and latch modes differ, so that each pair exposes
// another part of the merge. The last lines cover a single fingerprint door and the empty
// selection.
TEST(GateSelection, ShowsTheFewestReadersAndRelaysAndEveryFamily)
{
    const CGateData hall = Door(kVn610, 2, 3, 2);
    const CGateData side = Door(kVn620, 1, 2, 3);
    const CGateData gate = Door(kQn610, 2, 6, 1);
    // Hall comes first with the larger counts (2 and 3), so the expected 1 and 2 can only come
    // from lowering the first door's values.
    GateSelection s = SelectGates({&hall, &side});
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.shown.ReaderNum, 1);
    EXPECT_EQ(s.shown.RelayNum, 2);
    EXPECT_EQ(s.families, 1u | 2u);
    // Latch modes 2 and 3 both count as opening by schedule, since the rule is "2 or more".
    EXPECT_TRUE(s.allLatchOnSchedule);
    EXPECT_FALSE(s.allFingerprint);

    s = SelectGates({&side, &gate});
    EXPECT_EQ(s.shown.ReaderNum, 1) << "the first door's own count when it is the fewest";
    // The mask removes Side's family bit 2 and leaves the 16 of the third door.
    EXPECT_EQ(s.families & kFamiliesWithoutHoliday, 16u);
    EXPECT_FALSE(s.allLatchOnSchedule) << "one door does not open by schedule";
    EXPECT_EQ(LatchModeOptions(s.families).size(), 3u);
    // Hall alone is of family 1, which has holidays, so the fourth latch mode is offered again.
    EXPECT_EQ(LatchModeOptions(SelectGates({&hall}).families).size(), 4u);

    const CGateData finger = Door(kVr620, 1, 2);
    EXPECT_TRUE(SelectGates({&finger}).allFingerprint);
    EXPECT_EQ(SelectGates({}).count, 0);
}

// Compares whole sets of row ids outside expert mode, so a missing row and a surplus row both
// fail. In expert mode it checks the added rows by name.
TEST(GateRows, ExpertModeFamiliesAndReadersDecideWhatIsShown)
{
    const CGateData hall = Door(kVn610, 2, 3, 2);
    const CGateData side = Door(kVn620, 1, 2, 2);
    const CGateData gate = Door(kQn610, 2, 6, 2);
    // The three group rows have no case of their own in DoorRowState; they are shown through its
    // default branch whenever a door is selected.
    const std::set<int> doorGroups = {kDoorGroup, kSwitchGroup, kSensorGroup};
    const std::set<int> plainDoor = {kName, kDoorNumber, kSwitchType, kSensorType, kOpenTimeout, kLockDelay};
    const std::set<int> plainReader0 = {ReaderGroupId(0), ReaderRowId(kReaderName, 0), ReaderNumberId(0),
                                        ReaderRowId(kAuthLow, 0), ReaderRowId(kAuthHigh, 0)};
    const std::set<int> plainReader1 = {ReaderGroupId(1), ReaderRowId(kReaderName, 1), ReaderNumberId(1),
                                        ReaderRowId(kAuthLow, 1), ReaderRowId(kAuthHigh, 1)};
    // Merges the named sets into one expected set, so each expectation reads as a list of row
    // groups.
    const auto join = [](std::initializer_list<std::set<int>> sets) {
        std::set<int> all;
        for (const auto& s : sets)
            all.insert(s.begin(), s.end());
        return all;
    };

    // Out of expert mode: names, numbers, switch and sensor, time-out, delay and the two halves.
    EXPECT_EQ(ShownRows(SelectGates({&hall}), false), join({doorGroups, plainDoor, plainReader0, plainReader1}));
    // Two doors with two and one reader: the first reader alone.
    EXPECT_EQ(ShownRows(SelectGates({&hall, &side}), false), join({doorGroups, plainDoor, plainReader0}));

    std::set<int> expert = ShownRows(SelectGates({&hall}), true);
    // Rows of both readers are included, because the ids of the second reader must be mapped back
    // to their row kind before the expert rule applies to them.
    for (int id : {int(kLockRelay), int(kLatchMode), int(kOpenSchedule), int(kOpenHSchedule), int(kSwitchSchedule),
                   ReaderRowId(kFirstAuth, 1), ReaderRowId(kUrgencyCode, 0), ReaderRowId(kUrgencyCode, 1)})
        EXPECT_TRUE(expert.count(id)) << id;
    // A controller of family 16 among them hides the holiday schedule.
    expert = ShownRows(SelectGates({&hall, &gate}), true);
    EXPECT_FALSE(expert.count(kOpenHSchedule));
    EXPECT_TRUE(expert.count(kOpenSchedule));
    // With no door selected nothing is shown, not even the group rows and not even in expert mode.
    EXPECT_TRUE(ShownRows(SelectGates({}), true).empty());
}

// Checks the enabled half of the row state in a table. The two doors differ only in latch mode, 2
// against 1, so the schedule rows change through that difference alone.
TEST(GateRows, NamesNumbersAndSchedulesAreEnabledByTheSelection)
{
    const CGateData open = Door(kVn610, 2, 3, 2);
    const CGateData normal = Door(kVn610, 2, 3, 1);
    const struct {
        std::vector<const CGateData*> doors;
        int id;
        bool enabled;
    } cases[] = {
        {{&open}, kName, true},
        {{&open, &normal}, kName, false},                 // several doors: the name is read-only
        {{&open}, kDoorNumber, false},
        {{&open}, ReaderNumberId(1), false},
        {{&open}, ReaderRowId(kReaderName, 1), true},
        {{&open}, kOpenSchedule, true},
        {{&open}, kOpenHSchedule, true},
        {{&open, &normal}, kOpenSchedule, false},         // a door that does not open by schedule
        {{&open, &normal}, kOpenHSchedule, false},
        {{&open, &normal}, kSwitchSchedule, true},
        {{&open, &normal}, kLockDelay, true},
    };
    // Expert mode is on for all cases, though the enabled state does not depend on it.
    for (const auto& c : cases)
        EXPECT_EQ(DoorRowState(c.id, SelectGates(c.doors), true).enabled, c.enabled)
            << "row " << c.id << " with " << c.doors.size() << " doors";
}

// Compares the data values and their order, because the list order is the order of the options.
// The high half adds 4 and a fingerprint type adds 5 to 9.
TEST(GateRows, AuthenticationChoicesFollowTheControllerTypes)
{
    const auto data = [](const Options& options) {
        std::vector<uint32_t> d;
        for (const auto& o : options)
            d.push_back(o.second);
        return d;
    };
    EXPECT_EQ(data(AuthModeOptions(false, false)), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(data(AuthModeOptions(true, false)), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(data(AuthModeOptions(false, true)), (std::vector<uint32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
    // Checks the text id together with the data at the end of the longest list: 70 + 9 - 5 = 74.
    EXPECT_EQ(AuthModeOptions(true, true).back(), (std::pair<unsigned, uint32_t>{74, 9}));
}

// Shows that the comparison kind of a field decides whether two doors count as different: exact
// for the door name, without case for the reader name, by half byte for the authentication mode.
TEST(GateFields, SelectedDoorsDifferByTheirOwnComparison)
{
    CGateData a = Door(kVn610, 2, 3, 0, "Front");
    a.AuthMode[0] = 0x21;
    a.ReaderName[0] = QStringLiteral("Entry");
    a.UrgencyCode[1] = QStringLiteral("123456");
    // Starting from a full copy means that only the three fields changed next can be marked as
    // mixed.
    CGateData b = a;
    b.DoorName = QStringLiteral("front");             // case counts for door names
    b.ReaderName[0] = QStringLiteral("ENTRY");        // not for reader names
    b.AuthMode[0] = 0x31;                             // the high half differs, the low does not
    const uint32_t mixed = GateFields().mixedMarks({&a, &b});
    EXPECT_TRUE(mixed & GateFields().bitOf(kName));
    EXPECT_FALSE(mixed & GateFields().bitOf(ReaderRowId(kReaderName, 0)));
    EXPECT_FALSE(mixed & GateFields().bitOf(ReaderRowId(kAuthLow, 0)));
    EXPECT_TRUE(mixed & GateFields().bitOf(ReaderRowId(kAuthHigh, 0)));
    // The codes are equal here, so this guards against a mark on a field that was left alone.
    EXPECT_FALSE(mixed & GateFields().bitOf(ReaderRowId(kUrgencyCode, 1)));

    // Writing the low half keeps the stored high half.
    CGateData page = a;
    // The page holds 0 in the high half and 5 in the low one. Only the low row's bit is passed on,
    // so the 3 of the stored 0x31 survives and the result is 0x35.
    page.AuthMode[0] = 0x05;
    const CGateData written = GateFields().recordToWrite(b, page, GateFields().bitOf(ReaderRowId(kAuthLow, 0)));
    EXPECT_EQ(written.AuthMode[0], 0x35);
}

// Each case gives both codes, the number of readers and the edited rows, so that the three reasons
// for not checking a code can be told apart: it is empty, it was not edited, or its reader is not
// there.
TEST(GateSave, LocalChecksRefuseEmptyNamesAndShortUrgencyCodes)
{
    // Widens to 64 bits before the shift, to match the mask type that CheckGateValues takes.
    const auto bit = [](int id) { return uint64_t(1) << id; };
    const int code0 = ReaderRowId(kUrgencyCode, 0);
    const int code1 = ReaderRowId(kUrgencyCode, 1);
    const struct {
        const char* name;
        const char* code0;
        const char* code1;
        int readers;
        uint64_t modified;
        uint32_t flags;
    } cases[] = {
        {"Front", "1234", "", 2, bit(code0), kUrgencyCodeFlag},
        {"Front", "", "", 2, bit(code0), 0},                          // an emptied code is accepted
        {"Front", "123456", "", 2, bit(code0), 0},
        {"Front", "1234567", "", 2, bit(code0), kUrgencyCodeFlag},
        {"Front", "1234", "", 2, 0, 0},                               // not edited: not checked
        {"Front", "", "12", 2, bit(code1), kUrgencyCodeFlag},
        {"Front", "", "12", 1, bit(code1), 0},                        // a reader the doors lack
        {"", "", "", 2, bit(kName), kEmptyNameFlag},
        {"", "1", "", 2, bit(kName) | bit(code0), kEmptyNameFlag | kUrgencyCodeFlag},
    };
    for (const auto& c : cases) {
        CGateData g = Door(kVn610, c.readers, 3, 0, c.name);
        g.UrgencyCode[0] = QString::fromLatin1(c.code0);
        g.UrgencyCode[1] = QString::fromLatin1(c.code1);
        // The flags are compared as a whole, so the last case proves that a name error and a code
        // error are reported together.
        EXPECT_EQ(CheckGateValues(g, c.modified), c.flags) << c.name << "/" << c.code0 << "/" << c.code1;
    }
}

// Runs each edit on a fresh copy of the stored door and checks two separate results: the change
// mask for the controller, and whether the record needs writing at all. A real rename has mask 0
// and is still a change.
TEST(GateSave, OnlyDeviceSettingsMarkTheDoorOrItsReadersChanged)
{
    CGateData stored = Door(kVn610, 2, 3, 0, "Front");
    stored.ReaderName[0] = QStringLiteral("Entry");
    stored.LockDelay = 3;
    const struct {
        const char* what;
        std::function<void(CGateData&)> edit;
        uint32_t mask;
        bool unchanged;
    } cases[] = {
        {"case-only rename", [](CGateData& g) { g.DoorName = QStringLiteral("FRONT"); }, 0, true},
        {"rename", [](CGateData& g) { g.DoorName = QStringLiteral("Back"); }, 0, false},
        {"reader rename in case", [](CGateData& g) { g.ReaderName[0] = QStringLiteral("entry"); }, 0, true},
        {"lock delay", [](CGateData& g) { g.LockDelay = 9; }, kGateChangedDoor, false},
        {"latch mode", [](CGateData& g) { g.LatchMode = 2; }, kGateChangedDoor, false},
        {"second reader's authentication", [](CGateData& g) { g.AuthMode[1] = 0x10; }, GateChangedReader(1), false},
        {"first reader's urgency code", [](CGateData& g) { g.UrgencyCode[0] = QStringLiteral("123456"); },
         GateChangedReader(0), false},
        {"both", [](CGateData& g) { g.OpenTimeout = 7; g.RemoteAuth[0] = 1; },
         kGateChangedDoor | GateChangedReader(0), false},
    };
    for (const auto& c : cases) {
        CGateData written = stored;
        c.edit(written);
        // Must run before both checks: it puts case-only edits back to the stored text, and that
        // is what lets nothingChanged see the record as equal.
        PrepareGateWrite(stored, written);
        EXPECT_EQ(written.ChangeMask, c.mask) << c.what;
        EXPECT_EQ(GateFields().nothingChanged(stored, written), c.unchanged) << c.what;
    }
}

// Takes both ends of each id range, where an off-by-one would show, and ends with a group row that
// has no topic of its own.
TEST(GateRows, HelpTopicsOfTheRows)
{
    const std::pair<uint32_t, unsigned> cases[] = {{0, 123}, {14, 137}, {15, 131}, {21, 137}, {22, 1283},
                                                    {23, 1284}, {24, 139}, {25, 139}, {30, 138}, {31, 0}};
    for (const auto& [id, topic] : cases)
        EXPECT_EQ(GateRowHelpTopic(id), topic) << id;
}

} // namespace
