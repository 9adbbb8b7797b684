// The monitor's rules on values: event and alarm types against the type mask, the elements they
// touch, the owner lookup, the camera, the map filter, lock slots, error lines and the pop-ups.
#include "access/monitor/live/MonitorCore.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

using namespace MonitorElem;

// One controller id serves the whole fixture: Add stores under it, Context reports it and the
// expected states carry it. A lookup under another id therefore finds nothing in FakeElements.
constexpr int kCtrl = 7;

// Elements by (CtrlID, ordinal, type).
class FakeElements : public IMonitorElements {
public:
    // The key's controller part is fixed here, so callers give only ordinal and type. A second Add
    // for the same pair replaces the first entry.
    void Add(int ordinal, int type, MonitorElementInfo info) { m_items[{kCtrl, ordinal, type}] = std::move(info); }
    // On a miss the caller's info stays as it was, so the return value has to be checked before
    // info is used.
    bool Find(int ctrlId, int ordinal, int type, MonitorElementInfo& info) const override
    {
        const auto it = m_items.find({ctrlId, ordinal, type});
        if (it == m_items.end())
            return false;
        info = it->second;
        return true;
    }

private:
    std::map<std::tuple<int, int, int>, MonitorElementInfo> m_items;
};

// Door 0 with reader 0 (camera 3 on the map), reader 1 without camera, button and door alarm;
// input 2 named "Hall-Smoke", with camera 5 of its own on the map.
void AddPoints(FakeElements& grid, FakeElements& map)
{
    const QString front = QStringLiteral("Front");
    // In the grid lookup the camera is -1 for each point, while the map lookup holds cameras 3 and
    // 5. A row that expects camera 3 can thus only have got it from the map.
    const MonitorElementInfo door{front, 0, front, -1, {}};
    grid.Add(0, kDoor, door);
    grid.Add(0, kReader, {QStringLiteral("In"), 0, front, -1, {}});
    grid.Add(1, kReader, {QStringLiteral("Out"), 0, front, -1, {}});
    grid.Add(0, kButton, {QString(), 0, front, -1, {}});
    grid.Add(0, kDoorAlarm, {QString(), 0, front, -1, {}});
    // Input 2 belongs to no door: it has -1 and an empty string where the door's own points have 0
    // and "Front". The relay in the next line is built the same way.
    grid.Add(2, kInput, {QStringLiteral("Hall-Smoke"), -1, QString(), -1, {}});
    grid.Add(0, kRelay, {QStringLiteral("Hall-Lock"), -1, QString(), -1, {}});
    grid.Add(0, kLock, {QString(), 0, front, -1, {}});
    // Reader 1, the button, the relay and the lock get no map entry. That gap is what makes the
    // "Out" row expect camera -1.
    map.Add(0, kDoor, {front, 0, front, 3, front});
    map.Add(0, kReader, {QStringLiteral("In"), 0, front, 3, front});
    map.Add(0, kDoorAlarm, {QString(), 0, front, 3, front});
    map.Add(2, kInput, {QStringLiteral("Hall-Smoke"), -1, QString(), 5, QStringLiteral("Hall-Smoke")});
}

// Masks is left at its default here; only the map filter test fills it in, on its own copy.
MonitorContext Context()
{
    MonitorContext c;
    c.CtrlID = kCtrl;
    c.CtrlName = QStringLiteral("Hall");
    return c;
}

// The high card word is 0x12 even when low is passed as 0, so the card words of an event made here
// are not both 0. A row with both words 0 has had them cleared by the core.
CtrlEventRecord EventOf(int type, int index, int result, uint32_t low = 0x1234, int flag = 0)
{
    CtrlEventRecord e{};
    e.type = type;
    e.index = index;
    e.cardLow = low;
    e.cardHigh = 0x12;
    // SystemTime runs year, month, day of week, day, hour, minute, second, millisecond. The 2 is
    // Tuesday and the 15 is the day, which gives the text "2026-12-15 09:30:05" that the rows are
    // compared with.
    e.time = SystemTime{2026, 12, 2, 15, 9, 30, 5, 0};
    e.flag = uint32_t(flag);
    e.state = result;
    return e;
}

MonitorBatch Events(std::vector<CtrlEventRecord> events)
{
    MonitorBatch b;
    b.kind = kBatchEvents;
    b.events = std::move(events);
    return b;
}

MonitorBatch Alarms(std::vector<CtrlAlarmRecord> alarms)
{
    MonitorBatch b;
    b.kind = kBatchAlarms;
    b.alarms = std::move(alarms);
    return b;
}

CtrlAlarmRecord AlarmOf(int type, int index, int result)
{
    CtrlAlarmRecord a{};
    a.type = type;
    a.index = index;
    a.time = SystemTime{2026, 12, 2, 15, 9, 31, 5, 0};
    a.state = result;
    return a;
}

} // namespace

TEST(MonitorCore, EventTypesGiveTheirStateRowAndSoundUnlessTheirMaskBitIsCleared)
{
    FakeElements grid, map;
    AddPoints(grid, map);
    struct Case {
        int type, index, result;
        int elementType, ordinal, state; // elementType -1: none
        bool row, sound;
        OwnerBy owner;
    };
    // Button, door and relay events turn result 0 into state 1 and result 1 into state 2, and the
    // button's -1 into 3. For readers the type decides instead: types 0, 2 and 11 give 2, types 1,
    // 3, 5, 6 and 12 give 3. In the cases with a row, sound is true exactly when the result is not
    // 0, so type 1 with result 0 is silent.
    const Case cases[] = {
        {0, 0, 1, kReader, 0, 2, true, true, OwnerBy::Card},
        {1, 1, 0, kReader, 1, 3, true, false, OwnerBy::Card},
        {2, 0, 1, kReader, 0, 2, true, true, OwnerBy::Pin},
        {3, 0, 1, kReader, 0, 3, true, true, OwnerBy::Pin},
        {4, 0, -1, kButton, 0, 3, true, true, OwnerBy::None},
        {4, 0, 0, kButton, 0, 1, true, false, OwnerBy::None},
        {4, 0, 1, kButton, 0, 2, true, true, OwnerBy::None},
        {5, 0, -1, kReader, 0, 3, true, true, OwnerBy::None},
        {6, 0, -1, kReader, 0, 3, true, true, OwnerBy::Card},
        {7, 0, 1, kDoor, 0, 2, false, false, OwnerBy::None},
        {7, 0, 0, kDoor, 0, 1, false, false, OwnerBy::None},
        {8, 0, 1, kRelay, 0, 2, false, false, OwnerBy::None},
        {9, 0, 1, -1, 0, 0, true, true, OwnerBy::None},
        {10, 2, 0, kExtRelay, 2, 1, false, false, OwnerBy::None},
        {11, 0, 1, kReader, 0, 2, true, true, OwnerBy::EmployeeId},
        {12, 0, 1, kReader, 0, 3, true, true, OwnerBy::EmployeeId},
        {13, 0, 1, -1, 0, 0, false, false, OwnerBy::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " result " << c.result);
        // Each case gets its own core, because the mask cleared at the end of the loop body would
        // otherwise still apply to the next case.
        MonitorCore core(MonitorVariant::List, &grid, &map);
        MonitorOutput out = core.Handle(Context(), Events({EventOf(c.type, c.index, c.result)}));
        if (c.elementType < 0) {
            EXPECT_TRUE(out.states.empty());
        } else {
            ASSERT_FALSE(out.states.empty());
            // Only the first state is compared, so further states after it would not fail the
            // case. The two last fields of StateIntent are omitted and take their defaults.
            EXPECT_EQ(out.states[0], (StateIntent{kCtrl, c.ordinal, c.elementType, c.state}));
        }
        ASSERT_EQ(out.records.size(), c.row ? 1u : 0u);
        if (c.row) {
            const RecordIntent& r = out.records[0];
            EXPECT_EQ(r.sound, c.sound);
            EXPECT_EQ(r.owner, c.owner);
            EXPECT_EQ(r.time, QStringLiteral("2026-12-15 09:30:05"));
            EXPECT_EQ(r.controllerEvent, c.type == 9);
            // A PIN is never kept: its row stores card words 0.
            if (c.owner == OwnerBy::Pin) {
                EXPECT_EQ(r.cardLow | r.cardHigh, 0u);
            }
        }

        // A cleared bit: nothing at all, not even the state.
        core.Settings().typeMask = ~(1u << (c.type % 32));
        // The same event is sent again, now with the bit numbered like its type cleared: type 4
        // gives the mask 0xFFFFFFEF. Only the mask differs from the first call.
        out = core.Handle(Context(), Events({EventOf(c.type, c.index, c.result)}));
        EXPECT_TRUE(out.states.empty());
        EXPECT_TRUE(out.records.empty());
    }
}

TEST(MonitorCore, EventRowsNameTheirPlaceAndTakeTheDoorsCameraFromTheMap)
{
    FakeElements grid, map;
    AddPoints(grid, map);
    MonitorCore list(MonitorVariant::List, &grid, &map);
    list.Settings().mayOpenRemotely = true;
    // All four events carry flag 1 and the right to open is on, so neither explains a missing
    // prompt below. They travel in one batch, and the records are read back in the order sent.
    MonitorOutput out = list.Handle(Context(), Events({EventOf(0, 0, 1, 0x1234, 1), EventOf(1, 1, 0, 0x1234, 1),
                                                        EventOf(0, 5, 1, 0x1234, 1), EventOf(4, 0, 1, 0, 1)}));
    ASSERT_EQ(out.records.size(), 4u);
    EXPECT_EQ(out.records[0].doorName, QStringLiteral("Front"));
    EXPECT_EQ(out.records[0].pointName, QStringLiteral("In"));
    EXPECT_EQ(out.records[0].camera, 3);
    EXPECT_EQ(out.records[0].cameraElement, QStringLiteral("Front"));
    EXPECT_TRUE(out.records[0].remoteOpen);
    EXPECT_EQ(out.records[0].remoteDoor, 0);
    EXPECT_FALSE(out.records[0].refused);
    EXPECT_EQ(out.records[1].pointName, QStringLiteral("Out"));
    EXPECT_EQ(out.records[1].camera, -1) << "a reader without camera";
    EXPECT_TRUE(out.records[1].refused);
    // A reader that is nowhere: still stored and listed, without names, camera or remote open.
    EXPECT_TRUE(out.records[2].doorName.isEmpty());
    EXPECT_EQ(out.records[2].camera, -1);
    EXPECT_FALSE(out.records[2].remoteOpen);
    EXPECT_FALSE(out.records[3].remoteOpen) << "the exit button never asks";

    // Without right 22 there is no prompt.
    list.Settings().mayOpenRemotely = false;
    // This repeats the first event above, which did ask for remote opening. Only the right has
    // changed, so the right alone turns the prompt off.
    out = list.Handle(Context(), Events({EventOf(0, 0, 1, 0x1234, 1)}));
    EXPECT_FALSE(out.records[0].remoteOpen);
}

TEST(MonitorCore, AlarmTypesSetDoorAndPointStatesAndNameThePoint)
{
    FakeElements grid, map;
    AddPoints(grid, map);
    struct Case {
        int type, index, result;
        bool row;
        std::vector<StateIntent> states;
        const char* point;
        int camera;
        const char* cameraElement; // the pop-up's title names it
    };
    // Types 0 and 2 set the door and its door alarm, type 4 the door alarm alone, type 1 the
    // input; type 3 gives a row without states and type 5 nothing. Results -1, 0 and 1 become
    // states 5, 1 and 2. Input 2 is listed as "Smoke", without the leading "Hall-", but its camera
    // element keeps the full name.
    const Case cases[] = {
        {0, 0, -1, true, {{kCtrl, 0, kDoor, 5}, {kCtrl, 0, kDoorAlarm, 5}}, "Front", 3, "Front"},
        {2, 0, 1, true, {{kCtrl, 0, kDoor, 2}, {kCtrl, 0, kDoorAlarm, 2}}, "Front", 3, "Front"},
        {4, 0, 0, true, {{kCtrl, 0, kDoorAlarm, 1}}, "Front", 3, "Front"},
        {1, 2, -1, true, {{kCtrl, 2, kInput, 5}}, "Smoke", 5, "Hall-Smoke"},
        {3, 1, -1, true, {}, "", -1, ""},
        {5, 0, -1, false, {}, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alarm type " << c.type);
        MonitorCore core(MonitorVariant::List, &grid, &map);
        MonitorOutput out = core.Handle(Context(), Alarms({AlarmOf(c.type, c.index, c.result)}));
        // The whole list is compared, so order counts: the door's state comes before the door
        // alarm's.
        EXPECT_EQ(out.states, c.states);
        ASSERT_EQ(out.records.size(), c.row ? 1u : 0u);
        if (c.row) {
            EXPECT_TRUE(out.records[0].alarm);
            EXPECT_EQ(out.records[0].pointName, QString::fromUtf8(c.point));
            EXPECT_EQ(out.records[0].camera, c.camera);
            EXPECT_EQ(out.records[0].cameraElement, QString::fromUtf8(c.cameraElement));
            EXPECT_EQ(out.records[0].sound, c.result != 0);
        }
        // Alarm types use the mask bits from 16 up, above the event bits: alarm type 2 clears bit
        // 18, which leaves 0xFFFBFFFF.
        core.Settings().typeMask = ~(1u << (16 + c.type));
        out = core.Handle(Context(), Alarms({AlarmOf(c.type, c.index, c.result)}));
        EXPECT_TRUE(out.states.empty() && out.records.empty());
    }
}

TEST(MonitorCore, MapMonitorsKeepOnlyThePointsOfTheirMap)
{
    FakeElements map, none;
    // The names are swapped on purpose of the arguments: "map" receives the full set of grid
    // entries, relay and second reader included, and "none" takes the entries with cameras and is
    // not used again.
    AddPoints(map, none);
    MonitorContext c = Context();
    // Bit n of a mask stands for ordinal n. An extended relay mask of 0b10 therefore keeps the
    // type 10 event at index 1 and drops the one at index 0.
    c.Masks[MonitorContext::kReaders] = 0b01;   // reader 0
    c.Masks[MonitorContext::kDoors] = 0b01;     // door 0
    c.Masks[MonitorContext::kInputs] = 0b100;   // input 2
    c.Masks[MonitorContext::kRelays] = 0b01;    // relay 0
    c.Masks[MonitorContext::kExtRelays] = 0b10; // extended relay 1
    struct Case {
        bool alarm;
        int type, index;
        // Event type 9, which touches no element, passes the filter, whereas alarm type 3, which
        // also sets no state, is dropped here although the list monitor gives it a row.
        bool kept;
    };
    // Relay events (8, 10) give no row, only the relay's state: the map monitor shows whether one
    // was kept.
    const Case cases[] = {
        {false, 0, 0, true},  {false, 0, 1, false},  {false, 12, 1, false}, {false, 4, 0, true},
        {false, 4, 1, false}, {false, 9, 0, true},   {false, 8, 0, true},   {false, 8, 1, false},
        {false, 10, 1, true}, {false, 10, 0, false}, {true, 0, 0, true},    {true, 2, 1, false},
        {true, 1, 2, true},   {true, 1, 1, false},   {true, 3, 0, false},
    };
    for (MonitorVariant variant : {MonitorVariant::Map, MonitorVariant::Video}) {
        MonitorCore core(variant, &map, &map);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << (k.alarm ? "alarm " : "event ") << k.type << " at " << k.index);
            const MonitorOutput out = k.alarm ? core.Handle(c, Alarms({AlarmOf(k.type, k.index, 1)}))
                                              : core.Handle(c, Events({EventOf(k.type, k.index, 1)}));
            // A relay event yields no row and the video monitor yields no states, so for that pair
            // kept and dropped look the same. It is left out of the comparison for Video.
            const bool relayEvent = !k.alarm && (k.type == 8 || k.type == 10);
            if (variant == MonitorVariant::Map) {
                EXPECT_EQ(!out.records.empty() || !out.states.empty(), k.kept);
            } else if (!relayEvent) {
                EXPECT_EQ(!out.records.empty(), k.kept);
            }
            // The video monitor draws no states at all.
            if (variant == MonitorVariant::Video) {
                EXPECT_TRUE(out.states.empty());
            }
        }
    }
    // The list monitor has no map filter.
    MonitorCore list(MonitorVariant::List, &map, nullptr);
    // The context is the one with the masks, and reader 1 is outside them, yet the list monitor
    // still gives its row.
    EXPECT_EQ(list.Handle(c, Events({EventOf(0, 1, 1)})).records.size(), 1u);
}

TEST(MonitorCore, StateBlocksSetPointsAndLocksFromTheVariantsSlots)
{
    MonitorBatch state;
    state.kind = kBatchState;
    state.state[0] = 3;   // door 0 open with an alarm
    state.state[1] = 1;   // door 1 open
    state.state[17] = 1;  // input 1
    state.state[49] = 1;  // relay 1 (the map's lock 1)
    state.state[98] = 1;  // lock 2 of the list monitor
    // Returns the first state for this ordinal and type, so the checks do not depend on where in
    // the output it stands.
    const auto find = [](const MonitorOutput& out, int ordinal, int type) {
        for (const StateIntent& s : out.states)
            if (s.ordinal == ordinal && s.type == type)
                return s;
        // When no state matches, the -1 values differ from each expected one, so a missing state
        // shows up as a failed comparison.
        return StateIntent{-1, -1, -1, -1};
    };
    MonitorCore list(MonitorVariant::List, nullptr, nullptr);
    MonitorOutput out = list.Handle(Context(), state);
    // Slot value 3 gives state 2 with the alarm field set, and the door alarm becomes 2 as well.
    // Door 1, with value 1, leaves its door alarm at 1. Points whose slot was not set, such as
    // door 2, report state 1.
    EXPECT_EQ(find(out, 0, kDoor), (StateIntent{kCtrl, 0, kDoor, 2, true}));
    EXPECT_EQ(find(out, 0, kDoorAlarm).state, 2);
    EXPECT_EQ(find(out, 1, kDoorAlarm).state, 1) << "slot value 1 is no door alarm";
    EXPECT_EQ(find(out, 2, kDoor).state, 1);
    EXPECT_EQ(find(out, 1, kInput).state, 2);
    EXPECT_EQ(find(out, 1, kRelay).state, 2);
    // Slot 98 minus the base 96 is lock 2. Lock 1 would be slot 97, which was not set, so it stays
    // at 1 even though relay slot 49 is on.
    EXPECT_EQ(find(out, 2, kLock).state, 2) << "list locks are slots 96..103";
    EXPECT_EQ(find(out, 1, kLock).state, 1);

    MonitorCore map(MonitorVariant::Map, nullptr, nullptr);
    out = map.Handle(Context(), state);
    // Here lock 1 is read from slot 48 + 1 = 49, the slot that also drives relay 1. Slot 98 has no
    // effect on lock 2, whose slot would be 50.
    EXPECT_EQ(find(out, 1, kLock).state, 2) << "map locks follow the relay slots 48..55";
    EXPECT_EQ(find(out, 2, kLock).state, 1);

    MonitorCore video(MonitorVariant::Video, nullptr, nullptr);
    EXPECT_TRUE(video.Handle(Context(), state).states.empty());
}

TEST(MonitorCore, AnErrorIsReportedOnceAndTheNextStateOrOnlineRecordBringsTheGreenLine)
{
    MonitorCore core(MonitorVariant::List, nullptr, nullptr);
    MonitorBatch error;
    // An error batch carries its negative code in kind itself.
    error.kind = -106;
    MonitorBatch online;
    online.kind = kBatchOnline;
    MonitorBatch stopped;
    stopped.kind = kMonitorStopped;

    // One core takes all the batches of this test, since it remembers whether an error was already
    // reported. The steps build on each other and cannot be reordered.
    MonitorOutput out = core.Handle(Context(), error);
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_EQ(out.reports[0].colour, kColourRed);
    EXPECT_TRUE(out.reports[0].text.startsWith(QStringLiteral("Hall - ")));
    ASSERT_FALSE(out.states.empty());
    // The error puts door 0 at state 0 and sets the last field of StateIntent, which the state
    // block's doors leave at its default.
    EXPECT_EQ(out.states[0], (StateIntent{kCtrl, 0, kDoor, 0, false, true}));
    EXPECT_TRUE(core.Handle(Context(), error).reports.empty()) << "one red line per outage";

    out = core.Handle(Context(), online);
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_EQ(out.reports[0].colour, kColourGreen);
    EXPECT_EQ(out.states[0].state, 1);
    // The green line answers a red one, so a second online record, with no error in between, adds
    // no report.
    EXPECT_TRUE(core.Handle(Context(), online).reports.empty());

    out = core.Handle(Context(), stopped);
    EXPECT_TRUE(out.reports.empty()) << "a stop goes offline silently";
    EXPECT_EQ(out.states[0].state, 0);

    // The last batch of a monitor that was stopped or closed says nothing either.
    MonitorBatch ended;
    ended.kind = PELLOGEN_BATCH_ENDED;
    // This brings the monitor online again, so that the batch below really takes it offline. No
    // green line appears either, because the stop before it reported no error.
    EXPECT_TRUE(core.Handle(Context(), online).reports.empty());
    out = core.Handle(Context(), ended);
    EXPECT_TRUE(out.reports.empty()) << "the monitor's end goes offline silently";
    ASSERT_FALSE(out.states.empty());
    EXPECT_EQ(out.states[0].state, 0);
}

TEST(PopupRecency, TakesTheLeastRecentPopupAndRaisesWhatItShows)
{
    PopupRecency pops;
    struct Step {
        char op;    // 't' take a camera, 'c' a pop-up's notice that it stopped showing a camera
        int arg;    // the camera taken, or the pop-up of the notice
        int camera; // the camera of the notice
        int result; // taken: the pop-up; notice: the camera the pop-up shows afterwards (-1 none)
        bool flag;  // taken: a fresh pop-up; notice: the pop-up was closed
        std::array<int, 4> numbers;
    };
    // The numbers are always a permutation of 0 to 3, with 3 the most recent and 0 the next to be
    // reused. Taking a pop-up sets it to 3 and lowers those that stood above it: raising camera 10
    // turns {2, 3, 0, 1} into {3, 2, 0, 1}. Closing sets it to 0 and raises those below: {0, 3, 1,
    // 2} becomes {1, 3, 0, 2}.
    const Step steps[] = {
        {'t', 10, -1, 0, true, {3, 0, 1, 2}},
        {'t', 11, -1, 1, true, {2, 3, 0, 1}},  // the retargeted pop-up is the most recent now
        {'t', 10, -1, 0, false, {3, 2, 0, 1}}, // camera 10 shows already: raised
        {'t', 12, -1, 2, true, {2, 1, 3, 0}},
        {'t', 13, -1, 3, true, {1, 0, 2, 3}},
        {'t', 14, -1, 1, true, {0, 3, 1, 2}},  // camera 11's pop-up was the least recent
        // Its notice of camera 11, which it no longer shows, changes nothing.
        {'c', 1, 11, 14, false, {0, 3, 1, 2}},
        {'t', 14, -1, 1, false, {0, 3, 1, 2}}, // camera 14 shows already
        {'c', 2, 12, -1, true, {1, 3, 0, 2}},  // pop-up 2 was closed: it forgets camera 12
        {'c', 2, 12, -1, false, {1, 3, 0, 2}}, // a second notice changes nothing
        {'t', 15, -1, 2, true, {0, 2, 3, 1}},
    };
    // The steps share one PopupRecency, so each expected result depends on all the steps before
    // it.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.op << " " << s.arg << " " << s.camera);
        if (s.op == 't') {
            bool fresh = false;
            EXPECT_EQ(pops.Take(s.arg, fresh), s.result);
            EXPECT_EQ(fresh, s.flag);
            EXPECT_EQ(pops.PopupOf(s.arg), s.result);
        } else {
            // The notice names both pop-up and camera because it may arrive after the pop-up was
            // given another camera. It only counts when the pop-up still shows that camera.
            EXPECT_EQ(pops.Closed(s.arg, s.camera), s.flag);
            EXPECT_EQ(pops.Camera(s.arg), s.result);
            // This holds for late notices too: camera 11 had already lost its pop-up to camera 14
            // when its notice came.
            EXPECT_EQ(pops.PopupOf(s.camera), -1);
        }
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(pops.Number(p), s.numbers[size_t(p)]) << "pop-up " << p;
    }
    // Camera 11 was displaced and did not return, while camera 14 kept pop-up 1 through the later
    // closing and reuse of pop-up 2.
    EXPECT_EQ(pops.PopupOf(11), -1);
    EXPECT_EQ(pops.PopupOf(14), 1);

    SnapshotCounter counter;
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(counter.Next(), i);
    // After 15 the counter goes back to 1, not 0, so the sixteenth snapshot gets the first one's
    // number again.
    EXPECT_EQ(counter.Next(), 1);
}
