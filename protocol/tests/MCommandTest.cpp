// The M command set against the simulator: the bytes each command puts on the wire, what the
// controller keeps, and the reading commands.
#include "CommandFixtures.h"

#include "protocol/Monitor.h"
#include "tests/support/HangLimit.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace pellogen::test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;

// Each test pairs a controller object with a simulated controller, makes calls on the object and
// then checks three places: the frames in the simulator's log, the simulator's stored state and
// the object's own fields. A first test walks a table of calls and expected bytes over one
// connection; later ones prepare the simulator through Change, with records, passwords or planned
// faults, before they call. The door command fixture stands in for a monitor thread, so queued
// commands pass from the calling thread through the channel's queue to the test and the outcome
// travels back. Channel state is touched under the channel mutex.
struct MCommandCase {
    const char* name;
    std::function<int(CTamritController&)> call;
    uint8_t command;
    // Selects how data is compared. The event and alarm reads are marked as read frames and still
    // expect 34 12, so there the password is part of the compared data.
    bool read;
    std::string data;   // write frames: after the password 34 12; read frames: all data
    // What the call itself must return. The two record reads expect kErrNoRecord, because the
    // simulator holds no records at that point.
    int result = 0;
};

TEST(MCommands, PayloadsOnTheWire)
{
    const InOutLinkMode linkMode{2, 300};
    // Seven inputs whose values fit a nibble, which is how they go out: 1 to 6 show up as the
    // digits in 31 54 26.
    const InOutLinkInputs linkInputs{{1, 2, 3, 4, 5, 6, 7}};
    // Taken mod 16, 0x11 to 0x16 become 1 to 6, so the extended link expects the same bytes as the
    // plain one. The seventh input is 7 there and 0 here, and the bytes do not differ for it.
    // Output 9 goes out as 02 under command C4, as output 1 does under C5.
    const InOutLinkInputs wideInputs{{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0}};
    const ReaderParam reader{2, 0, 1, 1, 3, u"987654"};
    // Covers the fallbacks: the two-digit code is not six digits long and goes out as FF FF FF,
    // and the -1 goes out as FF.
    const ReaderParam plainReader{0, 1, 2, 0, -1, u"12"};
    // Entries count from door 1. With rights 0x5, doors 1 and 3 send their tables 1 and 3 low byte
    // first, while doors 2 and 4 send FF FF whatever the array holds. The rights themselves move
    // to the high nibble, 0x5 becoming 50.
    const int32_t weekTables[16] = {1, 2, 3, 4};
    const int32_t holidayTables[16] = {9, 10, 11, 12};
    const CardParam card = Card();
    const CardParam pinOnlyCard = Card(u"654321");
    // A PIN of two digits is sent as FF FF FF, not padded.
    const CardParam shortPin = Card(u"12");
    // The fields run year, month, weekday, day, so this is 31 March 2024 with weekday 0. On the
    // wire the order is reversed to seconds first, each value is in decimal digits, and Sunday
    // becomes 07.
    const SystemTime sunday{2024, 3, 0, 31, 23, 59, 58, 0};
    // The 21 bytes of a card: the operation, the number 1001 (0x3E9) low byte first as E9 03 00
    // 00, the card number high byte first from 12 to 9A, and further on the PIN as its last three
    // bytes. For an all-ones card the 11 bytes behind the card number are all FF.
    const std::string cardBytes = "00 E9 03 00 00 12 34 56 78 9A 05 01 13 25 12 31 23 09 12 34 56";

    // Order matters at the end: the password change comes last, since later write frames would
    // start with 78 56 instead of 34 12. Door, reader and input numbers count from 0 in the calls
    // and from 1 on the wire. An open mode packs both into one byte: door 3 with mode 1 gives 43,
    // door 1 with mode 3 gives 2D, and an unknown mode leaves the low nibble 0. The platform id
    // fills 12 bytes, padded with spaces: eleven letters and a two-byte character would need 13,
    // so that character gives way to one space.
    const MCommandCase cases[] = {
        {"platform", [](auto& c) { return c.SetSupervisePlatform(0x0A01A8C0, 8080, u"PLAT-01"); }, 0xEB, false,
         "C0 A8 01 0A 1F 90 50 4C 41 54 2D 30 31 20 20 20 20 20"},
        {"platform id in the legacy code page, cut at 12 bytes", [](auto& c) { return c.SetSupervisePlatform(0, 1, u"ABCDEFGHIJ\u00e9\u00e9"); },
         0xEB, false, "00 00 00 00 00 01 41 42 43 44 45 46 47 48 49 4A A8 A6"},
        {"platform id of double-byte characters", [](auto& c) { return c.SetSupervisePlatform(0, 1, u"\u95e8\u7981\u5e73\u53f0\u4e00"); },
         0xEB, false, "00 00 00 00 00 01 C3 C5 BD FB C6 BD CC A8 D2 BB 20 20"},
        {"platform id cut before a character that does not fit whole", [](auto& c) { return c.SetSupervisePlatform(0, 1, u"ABCDEFGHIJK\u95e8"); },
         0xEB, false, "00 00 00 00 00 01 41 42 43 44 45 46 47 48 49 4A 4B 20"},
        {"platform id characters the code page lacks", [](auto& c) { return c.SetSupervisePlatform(0, 1, u"A\U0001F600\xd800" u"B"); },
         0xEB, false, "00 00 00 00 00 01 41 3F 3F 42 20 20 20 20 20 20 20 20"},
        {"control direction on", [](auto& c) { return c.SetControlDirection(1); }, 0xC7, false, "1B"},
        {"control direction off", [](auto& c) { return c.SetControlDirection(0); }, 0xC7, false, "2A"},
        {"init", [](auto& c) { return c.InitController(); }, 0xB0, false, ""},
        {"set time on a Sunday", [&](auto& c) { return c.SetTime(&sunday); }, 0xBE, false, "58 59 23 31 03 07 24"},
        {"prevent back", [](auto& c) { return c.SetPreventBack(1, 2); }, 0xB4, false, "01 01 02"},
        {"prevent back off", [](auto& c) { return c.SetPreventBack(0, 0); }, 0xB4, false, "00 00 00"},
        {"interlock", [](auto& c) { return c.SetInterlock(0, 12); }, 0xB5, false, "01 00 0C"},
        {"reader protocol", [](auto& c) { return c.SetReaderProtocol(1); }, 0xC9, false, "02"},
        {"Wiegand format", [](auto& c) { return c.CustomWiegandFormat(26, 1, 2, 14, 0, 1); }, 0xC8, false, "1A 19 0D 00 01 00"},
        {"arm", [](auto& c) { return c.SetGuard(5); }, 0xBB, false, "10"},
        {"disarm", [](auto& c) { return c.SetGuard(0); }, 0xBB, false, "00"},
        {"dismiss alarm", [](auto& c) { return c.DismissAlarm(); }, 0xC1, false, ""},
        {"alarm input", [](auto& c) { return c.SetAlarmInput(2, 5); }, 0xB7, false, "03 01"},
        {"output link", [&](auto& c) { return c.AssociateInOut(1, &linkMode, &linkInputs); }, 0xC5, false, "02 31 54 26 02 2C"},
        {"extended output link, values mod 16", [&](auto& c) { return c.AssociateInOut(9, &linkMode, &wideInputs); }, 0xC4, false,
         "02 31 54 26 02 2C"},
        {"lock relay", [](auto& c) { return c.SetLockRelay(1, 3); }, 0xCA, false, "02 08"},
        {"lock delay", [](auto& c) { return c.SetLockDelay(0, 5); }, 0xB2, false, "01 05"},
        {"door state input", [](auto& c) { return c.SetDoorStateInput(2, 30, 7); }, 0xB3, false, "03 01 1E"},
        {"door switch", [](auto& c) { return c.SetDoorSwitch(3, 1, 0); }, 0xB6, false, "04 10"},
        {"door switch, schedule only", [](auto& c) { return c.SetDoorSwitch(0, 0, 5); }, 0xB6, false, "01 01"},
        {"open mode 0", [](auto& c) { return c.SetDoorOpenMode(0, 0); }, 0xBD, false, "1C"},
        {"open mode 1", [](auto& c) { return c.SetDoorOpenMode(3, 1); }, 0xBD, false, "43"},
        {"open mode 3 as 2", [](auto& c) { return c.SetDoorOpenMode(1, 3); }, 0xBD, false, "2D"},
        {"open mode unknown", [](auto& c) { return c.SetDoorOpenMode(2, 9); }, 0xBD, false, "30"},
        {"week schedule", [](auto& c) { return c.SetWeekSchedule(5, Week()); }, 0xB8, false, "05 00 08 30 17 45 " + Ff(80)},
        {"open schedule is table 184 + door", [](auto& c) { return c.SetOpenSchedule(1, Week()); }, 0xB8, false,
         "B9 00 08 30 17 45 " + Ff(80)},
        {"switch schedule is table 188 + door", [](auto& c) { return c.SetSwitchSchedule(2, Week()); }, 0xB8, false,
         "BE 00 08 30 17 45 " + Ff(80)},
        {"holiday schedule", [](auto& c) { return c.SetHolidaySchedule(63, Holidays()); }, 0xB9, false, "3F 00 12 25 01 01 " + Ff(60)},
        {"group", [&](auto& c) { return c.SetGroup(7, 0x5, weekTables, holidayTables); }, 0xBA, false,
         "07 00 50 01 00 FF FF 03 00 FF FF 09 00 FF FF 0B 00 FF FF"},
        {"group -1", [&](auto& c) { return c.SetGroup(-1, 0xF, weekTables, holidayTables); }, 0xBA, false,
         "FF FF F0 01 00 02 00 03 00 04 00 09 00 0A 00 0B 00 0C 00"},
        {"card", [&](auto& c) { return c.SetCard(1001, 0x3456789A, 0x12, 0, 0, &card); }, 0xBC, false, cardBytes},
        {"card of the second form drops the second number", [&](auto& c) { return c.SetCardM(1001, 0x3456789A, 0x12, 7, 7, 0, 0, &card); },
         0xBC, false, cardBytes},
        {"PIN-only card, replaced", [&](auto& c) { return c.SetCard(42, 42, 0, 1, 1, &pinOnlyCard); }, 0xBC, false,
         "03 2A 00 00 00 00 00 00 00 2A 05 10 13 25 12 31 23 09 65 43 21"},
        {"all-ones card", [&](auto& c) { return c.SetCard(7, 0xFFFFFFFF, 0xFF, 0, 0, &card); }, 0xBC, false,
         "00 07 00 00 00 FF FF FF FF FF " + Ff(11)},
        {"short PIN", [&](auto& c) { return c.SetCard(1, 2, 0, 0, 0, &shortPin); }, 0xBC, false,
         "00 01 00 00 00 00 00 00 00 02 05 01 13 25 12 31 23 09 FF FF FF"},
        {"reader", [&](auto& c) { return c.SetReader(1, &reader); }, 0xB1, false, "02 03 01 98 76 54 04 CC"},
        {"reader, other modes", [&](auto& c) { return c.SetReader(0, &plainReader); }, 0xB1, false, "01 01 02 FF FF FF FF 30"},
        {"clear memory", [](auto& c) { return c.Clear_Memory(0); }, 0xC6, false, "01"},
        {"clear all memory", [](auto& c) { return c.Clear_Memory(3); }, 0xC6, false, "04"},
        {"open doors 1, 2, 4", [](auto& c) { return c.OpenDoor(0xB); }, 0xBF, false, "A2"},
        {"keep door 1 open", [](auto& c) { return c.ToggleDoorState(1, 0x1); }, 0xC0, false, "01 80 80"},
        {"keep doors 2, 3 closed", [](auto& c) { return c.ToggleDoorState(0, 0x6); }, 0xC0, false, "00 D7 D7"},
        {"cancel kept door 4", [](auto& c) { return c.CancelToggleState(0x8); }, 0xC2, false, "FD 02"},
        {"identify", [](auto& c) { char16_t n[20]; tagCtrlTypeInfo i{}; i.name = n; return c.CommuncationTest(&i, 1); }, 0xD1, true, ""},
        {"read clock", [](auto& c) { SystemTime t; return c.GetTime(&t); }, 0xDB, true, ""},
        {"events carry the password", [](auto& c) { MonitorRecord b[PELLOGEN_BATCH_BUFFER_SIZE / sizeof(MonitorRecord)]; return c.GetEventRecord(b); },
         0xD3, true, "34 12", kErrNoRecord},
        {"alarms carry the password", [](auto& c) { MonitorRecord b[PELLOGEN_BATCH_BUFFER_SIZE / sizeof(MonitorRecord)]; return c.GetAlarmRecord(b); },
         0xD4, true, "34 12", kErrNoRecord},
        {"clear events", [](auto& c) { return c.ClearAllEventRecord(); }, 0xDD, true, ""},
        {"clear alarms", [](auto& c) { return c.ClearAllAlarmRecord(); }, 0xDE, true, ""},
        {"start card reading", [](auto& c) { return c.StartReadCard(); }, 0xD5, true, ""},
        {"stop card reading", [](auto& c) { return c.StopReadCard(); }, 0xD6, true, ""},
        {"handshake", [](auto& c) { return c.Handshake(); }, 0xD7, true, ""},
        {"change password", [](auto& c) { return c.ChangeCommPass(0x5678); }, 0xCE, false, "78 56"},
    };

    // One connection serves the whole table, so state left by a case is still there for the next
    // one.
    ControllerOnSim on(Link::Tcp, "QN-610", 3);
    ASSERT_EQ(on.openResult, 0);
    // A fatal failure inside the helper would leave just the helper; the wrapper ends the test as
    // well, so later cases do not run after a broken exchange.
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(on, c));
    // The change itself went out under the old password. Both ends must hold the new one
    // afterwards, or the next command would be refused.
    EXPECT_EQ(on.controller->password, 0x5678) << "the new password is kept";
    EXPECT_EQ(on.Model(3).password, 0x5678);
}

TEST(MCommands, OperationsTheFamilyLacksSendNothing)
{
    ControllerOnSim on(Link::Tcp, "QB-630");   // a serial-bus model, here behind a TCP converter
    ASSERT_EQ(on.openResult, 0);
    CTamritController& c = *on.controller;
    uint8_t buffer[570] = {};
    CtrlStateRecord state{};
    // The calls run while this array is being built, so the loop below just judges results. Where
    // several calls are joined with a bitwise or, the sum is 0 exactly when each of them returned
    // 0.
    const std::pair<const char*, int> results[] = {
        {"global prevent back", c.SetGlobalPreventBack(1, 2, 3)},
        {"global prevent back group", c.SetGlobalPreventBackGroup(0, 1)},
        {"program card mode", c.SetProgramCardMode(1)},
        {"LED", c.SetLED(u"text")},
        {"relay toggles", c.ToggleRelayOpen(1) | c.CancelToggleRelay(1) | c.ToggleRelayOpenEx(1) | c.CancelToggleRelayEx(1)},
        {"door holidays", c.SetOpenHSchdulde(0, Holidays())},
        {"extended input", c.SetAlarmInputEx(0, 1)},
        {"arm schedules", c.SetDismissArmSchedule(Week()) | c.SetArmHSchedule(Holidays())},
        {"state", c.GetState(&state)},
        {"switch holidays", c.SetSwitchHSchedule(0, Holidays())},
        {"state record", c.ProduceStateRecord()},
        {"fingerprints", c.ClearAllFingerprint() | c.SetFingerprint(1, 0, 0, buffer)},
        {"reserved", c.Reserved()},
    };
    for (const auto& [name, r] : results)
        EXPECT_EQ(r, 0) << name;
    // Reading a fingerprint has to deliver data, so here the lack of support is an error and not a
    // quiet success.
    EXPECT_EQ(c.ReadFingerprint(buffer), kErrNotSupported);
    // Checked after all the calls above, so one stray frame from any of them fails the test.
    EXPECT_TRUE(on.Sent().empty());
    // The kind follows the model, not the link in use: the object was opened over TCP and still
    // reports serial.
    EXPECT_EQ(c.GetLinkKind(), PELLOGEN_LINK_SERIAL);
}

TEST(MCommands, ControlDirectionByModel)
{
    struct Case {
        const char* model;
        int flag;
        const char* sent;   // nullptr: nothing is sent
    };
    // The low nibble is B for flag 1 and A for flag 0. The high nibble depends on the model too:
    // the 610 models send 1 for flag 1 and 2 for flag 0, the 630 models send 2 and 4. Thus QN-630
    // with flag 1 gives 2B and QB-630 with flag 0 gives 4A.
    const Case cases[] = {
        {"QB-610", 1, "1B"}, {"QN-630", 1, "2B"}, {"QB-630", 0, "4A"}, {"VB-610", 0, "2A"}, {"VN-630", 1, "2B"},
        {"VX-630", 0, "4A"}, {"VN-620", 1, nullptr}, {"VN-620P", 1, nullptr}, {"VR-650", 1, nullptr},
    };
    for (const auto& c : cases) {
        // A new simulator and object for each model, so the log holds the frames of this case
        // alone.
        ControllerOnSim on(Link::Tcp, c.model);
        ASSERT_EQ(on.openResult, 0) << c.model;
        EXPECT_EQ(on.controller->SetControlDirection(c.flag), 0) << c.model;
        const auto sent = on.Sent();
        // A model without the setting still returns 0 from the call; the empty log is what tells
        // it apart from one that sent the command.
        if (!c.sent) {
            EXPECT_TRUE(sent.empty()) << c.model;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.model;
        // Compares the whole data of the frame, so the password in front is checked as well.
        EXPECT_EQ(Hex(sent[0].data), std::string("34 12 ") + c.sent) << c.model;
    }
}

TEST(MCommands, CommandsLeaveTheControllerModel)
{
    ControllerOnSim on(Link::Serial, "QB-610");
    ASSERT_EQ(on.openResult, 0);
    CTamritController& c = *on.controller;
    const CardParam card = Card();
    const int32_t weekTables[16] = {1, 2, 3, 4};
    const int32_t holidayTables[16] = {9, 10, 11, 12};
    // The number is split over two arguments: the high part 0x12 and the low part 0x3456789A are
    // stored as 0x123456789A.
    ASSERT_EQ(c.SetCard(1001, 0x3456789A, 0x12, 0, 0, &card), 0);
    ASSERT_EQ(c.SetCard(1002, 0xFFFFFFFF, 0xFF, 0, 3, &card), 0);
    // Rights 0x3 cover doors 1 and 2 and are stored as 0x30. Door 2 therefore keeps holiday table
    // 10, and door 3, without the right, has 0xFFFF in place of week table 3.
    ASSERT_EQ(c.SetGroup(7, 0x3, weekTables, holidayTables), 0);
    // Stored here so that the clearing at the end has something to remove; the holiday table set
    // next must survive it.
    ASSERT_EQ(c.SetWeekSchedule(5, Week()), 0);
    ASSERT_EQ(c.SetHolidaySchedule(2, Holidays()), 0);
    // Bits 0 and 2 stand for doors 1 and 3, so doors[0] and doors[2] count one opening and
    // doors[1] none.
    ASSERT_EQ(c.OpenDoor(0x5), 0);
    ASSERT_EQ(c.ToggleDoorState(0, 0x2), 0);
    // Door 4 is kept open and then released by the next call, which must leave door 2 kept closed.
    ASSERT_EQ(c.ToggleDoorState(1, 0x8), 0);
    ASSERT_EQ(c.CancelToggleState(0x8), 0);
    ASSERT_EQ(c.SetLockDelay(3, 12), 0);
    ASSERT_EQ(c.SetGuard(1), 0);
    ASSERT_EQ(c.Clear_Memory(1), 0);   // week tables

    // A copy taken after the last command, so the checks below all look at the same state.
    const ctrlsim::SimController m = on.Model();
    ASSERT_EQ(m.cards.size(), 2u);
    EXPECT_EQ(m.cards.at(1001).card, 0x123456789AULL);
    EXPECT_EQ(m.cards.at(1002).operation, 3);
    EXPECT_EQ(m.groups.at(7).rights, 0x30);
    EXPECT_EQ(m.groups.at(7).holidayTables[1], 10);
    EXPECT_EQ(m.groups.at(7).weekTables[2], 0xFFFF);
    EXPECT_TRUE(m.weekTables.empty()) << "cleared";
    EXPECT_EQ(Hex(m.holidayTables.at(2)).substr(0, 11), "12 25 01 01");
    EXPECT_EQ(m.doors[0].openCount, 1);
    EXPECT_EQ(m.doors[1].openCount, 0);
    EXPECT_EQ(m.doors[2].openCount, 1);
    EXPECT_EQ(m.doors[1].kept, ctrlsim::SimDoor::Closed);
    EXPECT_EQ(m.doors[3].kept, ctrlsim::SimDoor::None);
    EXPECT_EQ(m.doors[3].lockDelay, 12);
    EXPECT_TRUE(m.guardArmed);
}

TEST(MCommands, ClockAndItsCentury)
{
    ControllerOnSim on(Link::Tcp, "QN-630");
    ASSERT_EQ(on.openResult, 0);
    struct Case {
        const char* name;
        ctrlsim::SimClock device;
        int localYear;
        int result;
        const char* read;   // year-month-day weekday
    };
    // In the second case the local year 2099 supplies the century 20 and the controller supplies
    // the year 00, which gives 2000 and not 2100. The last case has a weekday out of range, and
    // the whole reading is rejected for it.
    const Case cases[] = {
        {"Sunday is weekday 0", {2026, 3, 15, 10, 20, 30, 0}, 2026, 0, "2026-03-15 0 10:20:30"},
        {"the century comes from the local clock", {2000, 1, 1, 0, 0, 0, 6}, 2099, 0, "2000-01-01 6 00:00:00"},
        {"weekday 8 is invalid", {2026, 3, 15, 10, 20, 30, 8}, 2026, kErrInvalidData, nullptr},
    };
    for (const auto& c : cases) {
        on.Change([&](ctrlsim::SimController& s) {
            s.clock = c.device;
            s.stillClock = true;   // read back to the second
        });
        // Must be set before the read, because the century is taken from this clock when the reply
        // is decoded.
        on.clock.now.year = static_cast<uint16_t>(c.localYear);
        SystemTime t{};
        EXPECT_EQ(on.controller->GetTime(&t), c.result) << c.name;
        // A rejected clock has no expected text, so the contents of t are not looked at.
        if (!c.read)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %d %02d:%02d:%02d", t.year, t.month, t.day, t.dayOfWeek, t.hour, t.minute,
                      t.second);
        EXPECT_STREQ(text, c.read) << c.name;
    }
}

TEST(MCommands, FailedPasswordChangeKeepsTheOldOne)
{
    ControllerOnSim on(Link::Tcp, "QN-610");
    ASSERT_EQ(on.openResult, 0);
    // Changes the password behind the object's back: it still sends kPassword, and the simulator
    // refuses it.
    on.Change([](ctrlsim::SimController& s) { s.password = 0x1111; });
    // A refusal is reported as the base value minus the status the controller answered with.
    EXPECT_EQ(on.controller->ChangeCommPass(0x9999), kErrRefusedBase - ctrlsim::kStatusWrongPassword);
    // The new password is taken over on success alone. Storing it early would leave the object
    // with a password the controller has not accepted.
    EXPECT_EQ(on.controller->password, kPassword);
    EXPECT_EQ(on.Sent().size(), 3u) << "three tries";
}

// A buffer of the full batch size for the record reads, which fill in a header with kind and count
// and the records. Days boils a batch down to the day of each record, so the tests give records
// different days and recognise them by these.
class RecordBatch {
public:
    MonitorRecord* get() { return reinterpret_cast<MonitorRecord*>(bytes_); }
    std::vector<int> Days(bool alarms)
    {
        std::vector<int> days;
        for (int i = 0; i < get()->count; ++i)
            days.push_back(alarms ? BatchAlarms(get())[i].time.day : BatchEvents(get())[i].time.day);
        return days;
    }

private:
    // Aligned to 8 because the bytes are accessed as MonitorRecord and as the record types behind
    // it.
    alignas(8) uint8_t bytes_[PELLOGEN_BATCH_BUFFER_SIZE] = {};
};

TEST(MCommands, ClearingEventsWaitsForABusyController)
{
    ControllerOnSim on(Link::Serial, "QB-610");
    ASSERT_EQ(on.openResult, 0);
    on.Change([](ctrlsim::SimController& s) { s.events.records = {ctrlsim::MEventBytes(1, 1, 2, 3, 1, 8, 0, 0)}; });
    RecordBatch read;
    ASSERT_EQ(on.controller->GetEventRecord(read.get()), 0);
    // Drops the frames of the read above, so that the count below covers the clearing alone.
    on.sim().ClearLog();
    // Five requests go unanswered and the sixth is answered, hence six frames. The refused
    // password change gives up after three, so clearing has to be more patient than that.
    on.Change([](ctrlsim::SimController& s) { s.plannedFaults.assign(5, ctrlsim::Faults{.silent = true}); });
    EXPECT_EQ(on.controller->ClearAllEventRecord(), 0);
    EXPECT_EQ(on.Sent().size(), 6u);
    EXPECT_TRUE(on.Model().events.records.empty());
}

TEST(MCommands, ReadsEventBatchesUntilTheEnd)
{
    ControllerOnSim on(Link::Serial, "QB-610");
    ASSERT_EQ(on.openResult, 0);
    // The year of an event is worked out from this date: 31 December would lie ahead of 2 January
    // 2026 and so belongs to 2025, while 26 January stays in 2026.
    on.clock.now = {2026, 1, 0, 2, 9, 0, 0, 0};
    // 27 records: the fifth has 30 February; the last was written on 31 December.
    std::vector<std::vector<uint8_t>> records;
    // The day doubles as the record's identity: record 5 has an impossible date and must be
    // missing from the result.
    for (int i = 1; i <= 26; ++i)
        records.push_back(ctrlsim::MEventBytes(i, 1, 2, i == 5 ? 2 : 1, i == 5 ? 30 : i, 8, 0, 0));
    records.push_back(ctrlsim::MEventBytes(0x12345678AB, 2, 1, 12, 31, 23, 59, 59));
    on.Change([&](ctrlsim::SimController& s) { s.events.records = records; });

    RecordBatch b;
    // The first batch takes 25 records from the controller and delivers 24, as the fifth is
    // dropped. The result is still 1, so a caller must go by the result and not by the count to
    // know whether to read on.
    ASSERT_EQ(on.controller->GetEventRecord(b.get()), 1) << "a full batch: more follow";
    EXPECT_EQ(b.get()->kind, PELLOGEN_BATCH_EVENTS);
    // Days 1 to 25 without 5.
    std::vector<int> first = {1, 2, 3, 4};
    for (int i = 6; i <= 25; ++i)
        first.push_back(i);
    EXPECT_EQ(b.Days(false), first);

    ASSERT_EQ(on.controller->GetEventRecord(b.get()), 0) << "the end marker came";
    ASSERT_EQ(b.Days(false), (std::vector<int>{26, 31}));
    // The card 0x12345678AB is split into the high part 0x12 and the low 32 bits, and the 2 given
    // as the second argument comes back as index 1.
    const CtrlEventRecord& last = BatchEvents(b.get())[1];
    EXPECT_EQ(last.time.year, 2025);
    EXPECT_EQ(last.time.month, 12);
    EXPECT_EQ(last.cardHigh, 0x12u);
    EXPECT_EQ(last.cardLow, 0x345678ABu);
    EXPECT_EQ(last.index, 1);
    EXPECT_EQ(last.type, 1);
    EXPECT_EQ(last.state, -1);
    EXPECT_EQ(BatchEvents(b.get())[0].time.year, 2026);

    // The end marker was met in the read before, so a further read reports that there is nothing,
    // as an error code and not as an empty batch.
    EXPECT_EQ(on.controller->GetEventRecord(b.get()), kErrNoRecord);
    EXPECT_EQ(on.controller->ClearAllEventRecord(), 0);
    EXPECT_TRUE(on.Model().events.records.empty());
}

TEST(MCommands, ReadsAlarmBatches)
{
    ControllerOnSim on(Link::Tcp, "QN-610");
    ASSERT_EQ(on.openResult, 0);
    // Supplies the century for the alarms, which carry two digits of the year: 99 becomes 2099,
    // even though that lies far ahead of the local date.
    on.clock.now.year = 2026;
    on.Change([](ctrlsim::SimController& s) {
        // The second argument is a bit mask of inputs. Mask 0x4 has bit 2 set and gives index 2;
        // mask 0 names no input and gives index -1. Code 4 is reported as type 1.
        s.alarms.records = {ctrlsim::MAlarmBytes(1, 0x4, 99, 12, 31, 23, 0, 0), ctrlsim::MAlarmBytes(3, 0x1, 26, 1, 1, 0, 0, 0),
                            ctrlsim::MAlarmBytes(4, 0x0, 26, 2, 28, 1, 2, 3)};
    });
    RecordBatch b;
    ASSERT_EQ(on.controller->GetAlarmRecord(b.get()), 0);
    EXPECT_EQ(b.get()->kind, PELLOGEN_BATCH_ALARMS);
    ASSERT_EQ(b.Days(true), (std::vector<int>{31, 28})) << "the code 3 alarm is dropped";
    EXPECT_EQ(BatchAlarms(b.get())[0].time.year, 2099);
    EXPECT_EQ(BatchAlarms(b.get())[0].index, 2);
    EXPECT_EQ(BatchAlarms(b.get())[1].type, 1);
    EXPECT_EQ(BatchAlarms(b.get())[1].index, -1);
    EXPECT_EQ(on.controller->GetAlarmRecord(b.get()), kErrNoRecord);
}

TEST(MCommands, CardReadingRearmsAfterTenSeconds)
{
    ControllerOnSim on(Link::Tcp, "QN-610");
    ASSERT_EQ(on.openResult, 0);
    CTamritController& c = *on.controller;
    // Counts the start commands in the log so far, which shows whether a ReadCard call sent one of
    // its own.
    auto startCount = [&] {
        int n = 0;
        for (const auto& f : on.Sent())
            n += f.command == ctrlsim::kCmdStartReadCard;
        return n;
    };
    ASSERT_EQ(c.StartReadCard(), 0);
    ASSERT_TRUE(on.sim().PresentCard(on.endpoint(), 1, 0xAB12345678ULL));
    uint64_t card = 0;
    ASSERT_EQ(c.ReadCard(&card), 0);
    EXPECT_EQ(card, 0xAB12345678ULL);
    // The one start command is the explicit one above: the first wait found card reading already
    // on.
    EXPECT_EQ(startCount(), 1);

    // No card within the wait: the connection stays for the next one.
    EXPECT_EQ(c.ReadCard(&card), kErrNoAnswer);
    // The test moves the clock by hand, so no real time passes. Nine seconds stay under the limit
    // of ten.
    on.clock.tick += 9000;
    ASSERT_TRUE(on.sim().PresentCard(on.endpoint(), 1, 0x0000000042ULL));
    ASSERT_EQ(c.ReadCard(&card), 0);
    EXPECT_EQ(card, 0x42u);
    EXPECT_EQ(startCount(), 1) << "within ten seconds of the last report";
    EXPECT_EQ(on.sim().Log().front().kind, Kind::Connected);
    // Counts connections over the whole log: a reconnect after the wait that brought no card would
    // show up as a second one.
    int connections = 0;
    for (const auto& e : on.sim().Log())
        connections += e.kind == Kind::Connected;
    EXPECT_EQ(connections, 1);

    // 10.5 s later (the tick wraps meanwhile) card reading is entered again before the wait.
    on.clock.tick += 10500;
    // Emptied so that a single start command, sent by the next ReadCard, is all that may be found.
    on.sim().ClearLog();
    EXPECT_EQ(c.ReadCard(&card), kErrNoAnswer);
    const auto sent = on.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, ctrlsim::kCmdStartReadCard);

    ASSERT_EQ(c.StopReadCard(), 0);
    EXPECT_FALSE(on.Model().cardReading);
}

TEST(MCommands, StopReadCardSendsNothingOnAClosedChannel)
{
    ControllerOnSim on(Link::Tcp, "QN-610");
    ASSERT_EQ(on.openResult, 0);
    EXPECT_EQ(on.controller->StopReadCard(), 0);
    // Opening the object made no connection either, so the log is empty from the start.
    EXPECT_TRUE(on.sim().Log().empty()) << "not even a connection";
}

// The test plays the monitor thread of the channel: it takes the queued commands and sends them
// through an object of its own, as the real threads do.
class QueuedDoorCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(on.openResult, 0);
        channel = on.controller->Communicator();
        std::lock_guard lock(channel->ChannelMutex());
        // With this flag set, door commands are put in the queue instead of being sent by the
        // caller. No thread is really running; the tests take its part.
        channel->MonitorState().threadRunning = true;
    }
    void TearDown() override
    {
        std::lock_guard lock(channel->ChannelMutex());
        // Reset before the members go, so that nothing queues a command for a thread that does not
        // exist.
        channel->MonitorState().threadRunning = false;
    }
    // The next queued command, taken as the monitor thread takes it (bounded wait).
    MonitorCommand Take()
    {
        const auto deadline = std::chrono::steady_clock::now() + korvtest::kHang;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // Locked anew on each turn and released before the sleep, because the calling
                // thread needs the same mutex to queue its command.
                std::lock_guard lock(channel->ChannelMutex());
                auto& queue = channel->MonitorState().queue;
                if (!queue.empty()) {
                    MonitorCommand command = queue.front();
                    queue.pop_front();
                    // Set under the same lock as the removal, so a caller holding the mutex sees
                    // the command either still queued or already being sent.
                    command.outcome->Set(CommandOutcome::kSending);
                    return command;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "nothing was queued";
        return {};
    }
    // Sends first and reports afterwards: kDone with the result is what ends the wait of the
    // thread that queued the command.
    int Serve(const MonitorCommand& command)
    {
        const int r = monitorObject->SendMonitorCommand(command);
        command.outcome->Set(CommandOutcome::kDone, r);
        return r;
    }
    size_t Queued()
    {
        std::lock_guard lock(channel->ChannelMutex());
        return channel->MonitorState().queue.size();
    }

    // Declared before monitorObject, whose initializer uses it; members are built in this order
    // and destroyed in reverse.
    ControllerOnSim on{Link::Serial, "QB-610", 4};
    CCommunicator* channel = nullptr;
    // The thread's own object, of another address and password than the queuing handle.
    std::unique_ptr<CTamritController> monitorObject = [this] {
        auto o = on.controller->MakeMonitorObject(on.controller->Communicator());
        // Wrong on purpose for the simulated controller at address 4: a command sent with these
        // values instead of its own would show in the log.
        o->busAddress = 9;
        o->password = 0x9999;
        return o;
    }();
};

TEST_F(QueuedDoorCommands, EachCarriesItsOwnAddressAndPasswordAndGetsItsResult)
{
    struct Case {
        std::function<int(CTamritController&)> call;
        int kind;
        uint32_t argument;
        const char* wire;
    };
    // Door n, counted from 0, has bit 7 - 2n on the wire. Doors 1 and 2 are bits 7 and 5, so
    // opening 0x3 sends A0. Keeping door 1 closed clears bit 7 and sends 7F twice. Cancelling door
    // 3 sends F7, with bit 3 cleared, and 08, with bit 3 set.
    const Case cases[] = {
        {[](CTamritController& c) { return c.OpenDoor(0x3); }, kMonitorOpenDoor, 0x3, "34 12 A0"},
        {[](CTamritController& c) { return c.ToggleDoorState(0, 0x1); }, kMonitorKeepClosed, 0x1, "34 12 00 7F 7F"},
        {[](CTamritController& c) { return c.CancelToggleState(0x4); }, kMonitorCancelKept, 0x4, "34 12 F7 08"},
    };
    for (const Case& c : cases) {
        // The call blocks until its command is served, so it needs a thread of its own while the
        // test takes and sends the command.
        auto result = std::async(std::launch::async, [&] { return c.call(*on.controller); });
        const MonitorCommand command = Take();
        EXPECT_EQ(command.busAddress, 4);
        EXPECT_EQ(command.password, kPassword);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.argument, c.argument);
        EXPECT_EQ(Serve(command), 0);
        EXPECT_EQ(result.get(), 0) << c.wire;
        EXPECT_EQ(Hex(on.Sent().back().data), c.wire);
        EXPECT_EQ(on.Sent().back().address, 4);
    }
    // Cancelling door 3 in the last case must leave door 1 kept closed.
    EXPECT_EQ(on.Model(4).doors[0].kept, ctrlsim::SimDoor::Closed);
    EXPECT_EQ(on.Model(4).doors[1].openCount, 1);
}

TEST_F(QueuedDoorCommands, ARefusalReachesTheCaller)
{
    // A steady fault, so retries are refused too and the refusal is the final result.
    on.Change([](ctrlsim::SimController& s) { s.steadyFaults.refuseStatus = 7; }, 4);
    auto result = std::async(std::launch::async, [&] { return on.controller->OpenDoor(0x1); });
    EXPECT_EQ(Serve(Take()), kErrRefusedBase - 7);
    EXPECT_EQ(result.get(), kErrRefusedBase - 7);
}

TEST_F(QueuedDoorCommands, ACommandNobodyTakesEndsWithAnError)
{
    // Not taken within the wait (the command's own 3 s unless shortened): withdrawn, and the caller
    // hears of it.
    MonitorTimings timings;
    // Shortens the wait so the test need not sit through the full one.
    timings.queuedCommandMs = 300;
    on.controller->SetMonitorTimings(timings);
    EXPECT_EQ(on.controller->OpenDoor(0x1), kErrNoAnswer);
    // An expired command has to leave the queue: if it stayed, a monitor could open the door long
    // after the caller was told it failed.
    EXPECT_EQ(Queued(), 0u);
    EXPECT_TRUE(on.Sent().empty());
    // Cancelled while it waits: withdrawn as well.
    int cancel = 1;
    // The object holds a pointer to this local variable, so it is set back to nullptr before the
    // variable goes out of scope.
    on.controller->Abort().cancelFlag = &cancel;
    EXPECT_EQ(on.controller->OpenDoor(0x1), kErrCancelled);
    on.controller->Abort().cancelFlag = nullptr;
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(QueuedDoorCommands, AMonitorThatEndsHandsItsQueueBack)
{
    auto result = std::async(std::launch::async, [&] { return on.controller->OpenDoor(0x2); });
    // The other thread may not have queued its command yet; ending the monitor earlier would test
    // a direct send instead.
    korvtest::PollUntil([&] { return Queued() != 0; });
    ASSERT_EQ(Queued(), 1u);
    {
        std::lock_guard lock(channel->ChannelMutex());
        // Cleared before the queue is handed back and under the same lock, so the caller finds no
        // running monitor and sends the command itself instead of queuing it again.
        channel->MonitorState().threadRunning = false;
        ReturnQueuedCommands(channel->MonitorState());
    }
    EXPECT_EQ(result.get(), 0) << "sent by the caller itself";
    // Exactly one opening: the command was neither lost nor sent by both sides.
    EXPECT_EQ(on.Model(4).doors[1].openCount, 1);
}

// A record read whose reply breaks off or comes late is counted, whether the retry got a batch
// or not; other commands and whole replies count nothing.
TEST(MCommands, RecordReadsWithoutAWholeAnswerAreCounted)
{
    struct Case {
        const char* name;
        ctrlsim::Faults fault;
        bool alarms;
        bool clearing;
        int counted;
    };
    const Case cases[] = {
        {"a whole reply", {}, false, false, 0},
        {"an event reply cut", {.closeMidReply = true}, false, false, 1},
        {"an alarm reply cut", {.closeMidReply = true}, true, false, 1},
        {"an event reply late", {.lateMs = 900}, false, false, 1},
        {"a clearing's reply cut", {.closeMidReply = true}, false, true, 0},
    };
    for (const Case& c : cases) {
        // The counter belongs to the object, so each case starts with a new one.
        ControllerOnSim on(Link::Tcp, "QN-610");
        ASSERT_EQ(on.openResult, 0);
        on.Change([&](ctrlsim::SimController& s) {
            s.events.records = {ctrlsim::MEventBytes(1, 1, 1, 3, 1, 8, 0, 0), ctrlsim::MEventBytes(2, 1, 1, 3, 1, 8, 0, 1)};
            s.alarms.records = {ctrlsim::MAlarmBytes(1, 1, 26, 3, 1, 8, 0, 0)};
            // Just the next request meets the fault; the retry gets a normal answer.
            s.plannedFaults.assign(1, c.fault);
        });
        RecordBatch b;
        // Clearing is looked at first, so the alarms flag has no effect in that case.
        const int r = c.clearing ? on.controller->ClearAllEventRecord()
                      : c.alarms ? on.controller->GetAlarmRecord(b.get())
                                 : on.controller->GetEventRecord(b.get());
        // A read may return 0 or 1 here, depending on whether more records follow; negative values
        // are errors.
        EXPECT_GE(r, 0) << c.name << ": the retry is answered";
        EXPECT_EQ(on.controller->UnreceivedBatches(), c.counted) << c.name;
    }
}

}  // namespace
}  // namespace pellogen::test
