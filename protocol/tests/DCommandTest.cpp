// The D command set against the simulator: the bytes each command puts on the wire, the state
// read, D records, and the fingerprint commands in long frames.
#include "CommandFixtures.h"

#include "protocol/DPayloads.h"
#include "tests/support/HangLimit.h"

#include <algorithm>
#include <functional>
#include <future>
#include <map>

namespace pellogen::test {
namespace {

// One row of the wire table, in the shape ExpectOneRequest takes: the call to make, and the
// command byte, read flag and data that its single request must carry.
struct DCommandCase {
    const char* model;
    const char* name;
    std::function<int(CTamritController&)> call;
    uint8_t command;
    bool read;
    std::string data;   // write frames: after the password 34 12; read frames: all data
    // The rows that leave this out expect success. The two record reads set it, because the
    // simulated controller has no records to give.
    int result = 0;
};

// Each row makes one call and compares the logged request byte for byte. Byte order differs
// between fields, so the numbers are chosen to show it. In the first row 0xC0A8010A goes out low
// byte first as 0A 01 A8 C0, while 4001 (0x0FA1) goes out high byte first as 0F A1.
TEST(DCommands, PayloadsOnTheWire)
{
    const InOutLinkMode linkMode{2, 300};
    // Seven different values make the packing visible. They go out two to a byte as 31 54 26 07,
    // low half first, so the order on the wire is 1, 3, 4, 5, 6, 2, 7: the second input travels
    // beside the sixth.
    const InOutLinkInputs linkInputs{{1, 2, 3, 4, 5, 6, 7}};
    // Record 1001 (0x3E9) goes out low byte first as E9 03 00 00, but the card number 0x12,
    // 0x3456789A goes out high byte first as 12 34 56 78 9A. The PIN 123456 becomes 12 34 56, two
    // digits to a byte.
    const CardParam card = Card();
    // The rows with this card pass the record number 42 as the card number too. Their option byte
    // is 10 where the other card has 01.
    const CardParam pinCard = Card(u"654321");
    // The date is sent with its decimal digits as hex digits, 25 12 31 23 for 2025-12-31 at 23 h.
    // The minute 59 set in Card() is not sent, and the last byte is ValidNum, 9.
    const std::string holder = "05 01 53 25 12 31 23 09";   // group, option, flags (0x40 | 0x10 | 0x02 | 0x01), validity
    // The first two lift levels go out low byte first, 0x01020304 as 04 03 02 01. Of the third,
    // 0x1FF, the low byte FF is sent.
    const std::string lifts = "04 03 02 01 0D 0C 0B 0A FF";
    MonitorRecord batch[PELLOGEN_BATCH_BUFFER_SIZE / sizeof(MonitorRecord)];
    CtrlStateRecord state{};

    // In the schedule and holiday rows the first data byte names the target: F7 is the arm
    // schedule, F8 plus the door index an open schedule, FC plus the door index a switch schedule.
    // Door index 1 thus gives F9 for opening, and index 2 gives FE for switching. The lambdas hold
    // references to the locals above, so the table must not outlive them.
    const DCommandCase cases[] = {
        {"VN-610", "global anti-passback service", [](auto& c) { return c.SetGlobalPreventBack(0x01020304, 0xC0A8010A, 4001); },
         0xE4, false, "0A 01 A8 C0 04 03 02 01 0F A1 01"},
        {"VN-610", "anti-passback group", [](auto& c) { return c.SetGlobalPreventBackGroup(1, 200); }, 0xE6, false, "02 C8"},
        {"VN-610", "program card mode on", [](auto& c) { return c.SetProgramCardMode(5); }, 0x10, false, "02 00 00 00 00 00 00 00 00 01"},
        {"VN-610", "program card mode off", [](auto& c) { return c.SetProgramCardMode(0); }, 0x10, false, "02 00 00 00 00 00 00 00 00 00"},
        {"VN-610", "output link with k6", [&](auto& c) { return c.AssociateInOut(1, &linkMode, &linkInputs); }, 0xC5, false,
         "02 31 54 26 07 02 2C"},
        {"VN-610", "extended output link with k6", [&](auto& c) { return c.AssociateInOut(8, &linkMode, &linkInputs); }, 0xC4,
         false, "01 31 54 26 07 02 2C"},
        {"VN-610", "relay open", [](auto& c) { return c.ToggleRelayOpen(0x05); }, 0xE7, false, "01 05 00 00 00"},
        {"VN-610", "relay cancel", [](auto& c) { return c.CancelToggleRelay(0x100); }, 0xE8, false, "00 01 00 00"},
        {"VN-610", "extended relay open", [](auto& c) { return c.ToggleRelayOpenEx(0x80000001); }, 0xE9, false, "01 01 00 00 80"},
        {"VN-610", "extended relay cancel", [](auto& c) { return c.CancelToggleRelayEx(2); }, 0xEA, false, "02 00 00 00"},
        {"VN-610", "open schedule of door 2", [](auto& c) { return c.SetOpenSchedule(1, Week()); }, 0xB8, false,
         "F9 FF 08 30 17 45 " + Ff(80)},
        {"VN-610", "switch schedule of door 3", [](auto& c) { return c.SetSwitchSchedule(2, Week()); }, 0xB8, false,
         "FE FF 08 30 17 45 " + Ff(80)},
        {"VN-610", "arm schedule", [](auto& c) { return c.SetDismissArmSchedule(Week()); }, 0xB8, false, "F7 FF 08 30 17 45 " + Ff(80)},
        {"VN-610", "open holidays of door 1", [](auto& c) { return c.SetOpenHSchdulde(0, Holidays()); }, 0xB9, false,
         "F8 FF 12 25 01 01 " + Ff(60)},
        {"VN-610", "switch holidays of door 4", [](auto& c) { return c.SetSwitchHSchedule(3, Holidays()); }, 0xB9, false,
         "FF FF 12 25 01 01 " + Ff(60)},
        {"VN-610", "arm holidays", [](auto& c) { return c.SetArmHSchedule(Holidays()); }, 0xB9, false, "F7 FF 12 25 01 01 " + Ff(60)},
        {"VN-610", "open mode 3 has its own code", [](auto& c) { return c.SetDoorOpenMode(1, 3); }, 0xBD, false, "27"},
        {"VN-610", "open mode 2", [](auto& c) { return c.SetDoorOpenMode(0, 2); }, 0xBD, false, "1D"},
        {"VN-610", "open door on a network link goes out at once", [](auto& c) { return c.OpenDoor(0x1); }, 0xBF, false, "80"},
        {"VN-610", "extended input", [](auto& c) { return c.SetAlarmInputEx(2, 9); }, 0xE5, false, "03 01"},
        {"VN-610", "card", [&](auto& c) { return c.SetCard(1001, 0x3456789A, 0x12, 0, 0, &card); }, 0xBC, false,
         "00 E9 03 00 00 12 34 56 78 9A " + holder + " 12 34 56"},
        {"VN-610", "PIN-only card: five FF card bytes", [&](auto& c) { return c.SetCard(42, 42, 0, 1, 1, &pinCard); }, 0xBC, false,
         "03 2A 00 00 00 FF FF FF FF FF 05 10 53 25 12 31 23 09 65 43 21"},
        {"VN-610", "all-ones card", [&](auto& c) { return c.SetCard(7, 0xFFFFFFFF, 0xFF, 0, 0, &card); }, 0xBC, false,
         "00 07 00 00 00 " + Ff(16)},
        {"VN-610", "card with a second number", [&](auto& c) { return c.SetCardM(1001, 0x3456789A, 0x12, 0xDDCCBBAA, 0x0E, 0, 0, &card); },
         0xBC, false, "00 E9 03 00 00 12 34 56 78 9A " + holder + " 12 34 56 0E DD CC BB AA"},
        {"VN-610", "PIN-only card with a second number keeps the record as its card",
         [&](auto& c) { return c.SetCardM(42, 42, 0, 7, 0, 1, 0, &pinCard); }, 0xBC, false,
         "00 2A 00 00 00 00 00 00 00 2A 05 10 53 25 12 31 23 09 65 43 21 00 00 00 00 07"},
        {"VN-610", "all-ones first card: no second number", [&](auto& c) { return c.SetCardM(7, 0xFFFFFFFF, 0xFF, 1, 2, 0, 0, &card); },
         0xBC, false, "00 07 00 00 00 FF FF FF FF FF " + Ff(11)},
        {"VN-610", "events carry the password", [&](auto& c) { return c.GetEventRecord(batch); }, 0xD3, true, "34 12", kErrNoRecord},
        {"VN-610", "alarms carry the password", [&](auto& c) { return c.GetAlarmRecord(batch); }, 0xD4, true, "34 12", kErrNoRecord},
        {"VN-610", "state", [&](auto& c) { return c.GetState(&state); }, 0xE2, true, ""},
        {"VN-630", "control direction of 24 readers", [](auto& c) { return c.SetControlDirection(1); }, 0xC7, false, "2B"},
        {"VX-630", "VX card carries the lift levels", [&](auto& c) { return c.SetCard(1001, 0x3456789A, 0x12, 0, 0, &card); }, 0xBC,
         false, "00 E9 03 00 00 12 34 56 78 9A " + holder + " 12 34 56 " + lifts},
        {"VX-630", "VX PIN-only card sends the record as its card", [&](auto& c) { return c.SetCard(42, 42, 0, 1, 0, &pinCard); },
         0xBC, false, "00 2A 00 00 00 00 00 00 00 2A 05 10 53 25 12 31 23 09 65 43 21 " + lifts},
        {"VX-630", "VX all-ones card still carries the lift levels", [&](auto& c) { return c.SetCard(7, 0xFFFFFFFF, 0xFF, 0, 0, &card); },
         0xBC, false, "00 07 00 00 00 FF FF FF FF FF " + Ff(11) + " " + lifts},
        {"VX-630", "VX drops the second number", [&](auto& c) { return c.SetCardM(42, 42, 0, 7, 0, 1, 0, &pinCard); }, 0xBC, false,
         "00 2A 00 00 00 00 00 00 00 2A 05 10 53 25 12 31 23 09 65 43 21 " + lifts},
    };

    // One controller per model, opened at its first row and kept for the later ones. State adds up
    // over the rows, so the order of the relay rows matters to the checks after the loop.
    std::map<std::string, std::unique_ptr<ControllerOnSim>> links;
    for (const auto& c : cases) {
        auto& on = links[c.model];
        if (!on) {
            // Address 3 is fixed, because ExpectOneRequest checks for it in each request.
            on = std::make_unique<ControllerOnSim>(Link::Tcp, c.model, 3);
            ASSERT_EQ(on->openResult, 0) << c.model;
        }
        // An ASSERT inside the helper returns only from the helper. This wrapper makes it end the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(*on, c));
    }
    EXPECT_EQ(links["VN-610"]->Model(3).relays, 0x05u) << "relay 9 was not open, so cancelling it changed nothing";
    // Cancelling mask 2 touched only bit 1, which was not set, so both bits opened before it
    // remain.
    EXPECT_EQ(links["VN-610"]->Model(3).relaysEx, 0x80000001u);
}

// First checks how the raw state bytes spread over the fields, then that a reply with another
// leading byte is refused although the state behind it is unchanged.
TEST(DCommands, StateReadChecksItsSubtype)
{
    ControllerOnSim on(Link::Tcp, "VN-630");
    ASSERT_EQ(on.openResult, 0);
    // Doors 1..3 in states 1, 2, 5; input byte 0x81; field 105 set.
    on.Change([](ctrlsim::SimController& s) {
        // Doors take half a byte each, low half first: 0x21 is door 1 in state 1 and door 2 in
        // state 2, and 0x05 is door 3 in state 5. The fields do not hold these values as they are:
        // 1 is read as 2, 2 as 3 and 5 as 1. Of the input byte 0x81, bit 0 sets fields[8] and bit
        // 7 sets fields[15].
        s.state = {0x21, 0x05, 0, 0, 0x81, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80};
    });
    CtrlStateRecord state{};
    ASSERT_EQ(on.controller->GetState(&state), 0);
    EXPECT_EQ(state.fields[0], 2);
    EXPECT_EQ(state.fields[1], 3);
    EXPECT_EQ(state.fields[2], 1);
    EXPECT_EQ(state.fields[3], 0);
    EXPECT_EQ(state.fields[8], 1);
    EXPECT_EQ(state.fields[15], 1);
    EXPECT_EQ(state.fields[104], 1);
    EXPECT_EQ(state.fields[95], 1);

    // From here on the simulator answers the state command with the same state bytes behind a
    // leading B1, so the leading byte alone decides the result below.
    on.sim().AddCommand({0xE2, false, false, [](ctrlsim::SimController& c, const ctrlsim::SimRequest&, std::span<const uint8_t>) {
                             std::vector<uint8_t> p = {0xB1};
                             p.insert(p.end(), c.state.begin(), c.state.end());
                             return ctrlsim::SimReply::Data(p);
                         }});
    EXPECT_EQ(on.controller->GetState(&state), kErrInvalidData);
    EXPECT_EQ(on.controller->ProduceStateRecord(), kErrAlreadyMonitored) << "no monitor runs";
}

TEST(DCommands, ReadsDRecordsWithoutPausing)
{
    ControllerOnSim on(Link::Tcp, "VN-610");
    ASSERT_EQ(on.openResult, 0);
    on.Change([](ctrlsim::SimController& s) {
        // The second argument counts from 1 while the index read back counts from 0: 2 becomes 1,
        // and 0 becomes -1. The third is a controller code that is translated, 0x10 to type 11 and
        // decimal 10 to type 9.
        s.events.records = {ctrlsim::DEventBytes(0x0504030201, 2, 0x10, 1, 3, 14, 9, 30, 0),
                            ctrlsim::DEventBytes(0x0102030405, 0, 10, 7, 3, 15, 8, 0, 0)};
        s.alarms.records = {ctrlsim::DAlarmBytes(5, 3, 1, 26, 3, 1, 12, 0, 0)};
    });
    // The batch is a header with its records behind it in the same buffer. The buffer is therefore
    // raw bytes of the full batch size, aligned for the cast to MonitorRecord.
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    ASSERT_EQ(on.controller->GetEventRecord(batch), 0);
    ASSERT_EQ(batch->count, 2);
    const CtrlEventRecord* e = BatchEvents(batch);
    EXPECT_EQ(e[0].type, 11);
    EXPECT_EQ(e[0].index, 1);
    // The number given as 0x0504030201 is read back as 01 and 02030405.
    EXPECT_EQ(e[0].cardHigh, 0x01u) << "code 0x10 holds its number least significant byte first";
    EXPECT_EQ(e[0].cardLow, 0x02030405u);
    EXPECT_EQ(e[1].type, 9);
    EXPECT_EQ(e[1].state, 1);
    EXPECT_EQ(e[1].index, -1);
    ASSERT_EQ(on.controller->GetAlarmRecord(batch), 0);
    ASSERT_EQ(batch->count, 1);
    EXPECT_EQ(BatchAlarms(batch)[0].type, 3);
    EXPECT_EQ(BatchAlarms(batch)[0].index, 2);
    EXPECT_EQ(BatchAlarms(batch)[0].state, 1);
    // A pause would go through the controller's clock and show up in this sum, so 0 means that
    // neither read asked for one.
    EXPECT_EQ(on.clock.sleptMs, 0);
}

// The order is what counts here: the request must have reached the controller before the flag is
// set, and the flag must be set before the reply is complete. The log wait gives the first, the
// split reply the second.
TEST(DCommands, ARecordReadThatWentOutTakesItsBatchWhateverACancelSaysMeanwhile)
{
    ControllerOnSim on(Link::Tcp, "VN-610");
    ASSERT_EQ(on.openResult, 0);
    int cancel = 0;
    // The controller keeps the address of the flag and looks at it during calls, so the variable
    // has to live as long as calls are made.
    on.controller->Abort().cancelFlag = &cancel;
    // The answer comes in pieces, each well inside the read's time-out: the cancel falls between them.
    on.Change([](ctrlsim::SimController& s) {
        s.events.records = {ctrlsim::DEventBytes(4711, 1, 2, 0, 3, 14, 9, 30, 0),
                            ctrlsim::DEventBytes(4712, 1, 2, 0, 3, 14, 9, 30, 1)};
        // The reply is sent 6 bytes at a time with 150 ms between pieces, which leaves time to set
        // the flag while the read is still collecting them.
        s.plannedFaults = {ctrlsim::Faults{.splitBytes = 6, .gapMs = 150}};
    });
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    // The read needs a thread of its own, since it blocks while this one sets the flag. The future
    // is declared after the buffer, so on an early return it waits for the read before the buffer
    // goes away.
    auto read = std::async(std::launch::async, [&] { return on.controller->GetEventRecord(batch); });
    ASSERT_TRUE(on.sim().WaitForLog(
        [](const std::vector<ctrlsim::LogEntry>& log) {
            return std::any_of(log.begin(), log.end(), [](const ctrlsim::LogEntry& e) {
                return e.kind == ctrlsim::LogEntry::Kind::Request && e.command == 0xD3;
            });
        },
        korvtest::kHangMs))
        << "the read request reached the controller";
    // The reading thread looks at the flag at the same time, so it is written atomically.
    __atomic_store_n(&cancel, 1, __ATOMIC_RELEASE);
    // get() also waits for the thread to finish, so the batch can be read from here on.
    ASSERT_EQ(read.get(), 0) << "the batch the controller handed out is not thrown away";
    EXPECT_EQ(batch->count, 2);
    on.sim().ClearLog();
    // The flag is still set, so this call has to give up before it sends anything. The log was
    // cleared just above, which leaves only this call's requests to find.
    EXPECT_EQ(on.controller->GetEventRecord(batch), kErrCancelled);
    EXPECT_TRUE(on.Sent().empty()) << "once cancelled, no request goes out";
}

// The long frames of the fingerprint commands as the simulator logged them.
struct LongFrame {
    uint8_t command;
    bool read;
    Bytes data;   // after the password
};

// Collects the long requests and checks their framing on the way. It uses EXPECT because an ASSERT
// needs a function that returns nothing.
std::vector<LongFrame> LongFrames(const ctrlsim::ControllerSim& sim)
{
    std::vector<LongFrame> out;
    for (const auto& e : sim.Log()) {
        // The log marks a long frame with address -1, since byte 2 holds length bits where a short
        // frame has its address.
        if (e.kind != ctrlsim::LogEntry::Kind::Request || e.address != -1)
            continue;
        const Bytes& raw = e.bytes;
        // The upper seven bits of byte 2 are the high part of the length, and its lowest bit is
        // the read flag. A request with the single data byte 04 is 12 bytes long and has length 6:
        // command 1, password 2, data 1 and sum 2.
        const int length = (raw[2] >> 1) << 8 | raw[3];
        EXPECT_EQ(static_cast<int>(raw.size()), length + 6) << "the length counts command, data and sum";
        EXPECT_EQ(Hex(Bytes(raw.begin() + 5, raw.begin() + 7)), "34 12") << "the password leads";
        // Takes off five bytes of head and two of password in front, and four bytes behind.
        out.push_back({raw[4], (raw[2] & 1) != 0, Bytes(raw.begin() + 7, raw.end() - 4)});
    }
    return out;
}

// A run of bytes that counts up from the seed and wraps after 255. Two seeds give templates that
// differ at each position, so a mixed-up or shifted template is noticed.
Bytes Template(uint8_t seed)
{
    Bytes t(kFingerprintBytes);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<uint8_t>(seed + i);
    return t;
}

// The rows build on each other: two fingers are added, the second is replaced and the first
// deleted, and the check after the loop reads what is left at the controller.
TEST(DCommands, FingerprintTemplatesInLongFrames)
{
    ControllerOnSim on(Link::Tcp, "VR-620");
    ASSERT_EQ(on.openResult, 0);
    CTamritController& c = *on.controller;
    const Bytes first = Template(1), second = Template(7);

    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        std::string head;   // the data after the password, up to the template
        size_t size;        // all data after the password
    };
    // The third argument and the template together choose the operation byte: 0 with a template
    // adds (01), 1 with a template replaces (02), 1 without one deletes (03), and 0 without one is
    // refused. The record 0x030201 follows low byte first. The finger comes last and counts from 1
    // on the wire, so finger 1 is sent as 02.
    const Case cases[] = {
        {"add", [&] { return c.SetFingerprint(0x030201, 1, 0, first.data()); }, 0, "01 01 02 03 00 00 02", 7 + kFingerprintBytes},
        {"add another finger", [&] { return c.SetFingerprint(0x030201, 0, 0, first.data()); }, 0, "01 01 02 03 00 00 01",
         7 + kFingerprintBytes},
        {"replace", [&] { return c.SetFingerprint(0x030201, 1, 1, second.data()); }, 0, "02 01 02 03 00 00 02", 7 + kFingerprintBytes},
        {"delete ends after the finger", [&] { return c.SetFingerprint(0x030201, 0, 1, nullptr); }, 0, "03 01 02 03 00 00 01", 7},
        {"an add needs a template", [&] { return c.SetFingerprint(9, 0, 0, nullptr); }, kErrInvalidArgument, "", 0},
    };
    for (const auto& k : cases) {
        on.sim().ClearLog();
        EXPECT_EQ(k.call(), k.result) << k.name;
        const auto sent = LongFrames(on.sim());
        // A refused call must fail before it sends anything, so there is no frame to look at.
        if (k.result < 0) {
            EXPECT_TRUE(sent.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << k.name;
        EXPECT_EQ(sent[0].command, 0xEE) << k.name;
        EXPECT_FALSE(sent[0].read) << k.name;
        EXPECT_EQ(sent[0].data.size(), k.size) << k.name;
        EXPECT_EQ(Hex(Bytes(sent[0].data.begin(), sent[0].data.begin() + 7)), k.head) << k.name;
    }
    auto stored = on.Model().fingerprints;
    ASSERT_EQ(stored.size(), 1u) << "finger 1 deleted, finger 2 replaced";
    // The simulator keys a template by record and by the finger as sent, so the finger passed as 1
    // is found under 2.
    EXPECT_EQ(stored.at({0x030201, 2}), second);

    on.sim().ClearLog();
    EXPECT_EQ(c.ClearAllFingerprint(), 0);
    const auto sent = LongFrames(on.sim());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0].data), "04");
    EXPECT_TRUE(on.Model().fingerprints.empty());
}

// A read starts the capture, passes over replies that carry no template, and has to send the end
// command whether a template came or not. Both outcomes are run, and both must leave the same two
// frames.
TEST(DCommands, FingerprintReadSkipsProgressAndAlwaysEnds)
{
    ControllerOnSim on(Link::Tcp, "VR-650");
    ASSERT_EQ(on.openResult, 0);
    auto& c = static_cast<CTamritV&>(*on.controller);
    // Keeps the case without a finger short. The replies below come 20 ms apart, well within this
    // window.
    c.SetFingerprintCaptureMs(300);
    // The reply that ends a capture is a marker byte with the template right behind it.
    Bytes withTemplate = {dcmd::kTemplateFollows};
    const Bytes tpl = Template(3);
    withTemplate.insert(withTemplate.end(), tpl.begin(), tpl.end());
    on.Change([&](ctrlsim::SimController& s) {
        s.captureReplies = {{0x02}, {0x03, 0x01}, withTemplate};
        s.captureGapMs = 20;
    });
    uint8_t out[kFingerprintBytes] = {};
    ASSERT_EQ(c.ReadFingerprint(out), 0);
    EXPECT_EQ(Bytes(out, out + kFingerprintBytes), tpl);
    auto frames = [&] {
        // The simulator may log the end command a moment after ReadFingerprint has returned, so
        // the log is read only once that command is its last entry.
        on.sim().WaitForLog([](const auto& log) { return !log.empty() && log.back().command == dcmd::kEndFingerprintRead; }, korvtest::kHangMs);
        std::string s;
        for (const auto& f : LongFrames(on.sim()))
            s += Hex(Bytes{f.command}) + (f.read ? "r(" : "w(") + Hex(f.data) + ") ";
        return s;
    };
    // Command EF is a read with the data byte 00, and F0 is a read without data.
    EXPECT_EQ(frames(), "EFr(00) F0r() ");
    EXPECT_FALSE(on.Model().capturing);

    // Nobody puts a finger on: the wait fails, the capture is still ended.
    on.sim().ClearLog();
    on.Change([](ctrlsim::SimController& s) { s.captureReplies = {{0x02}}; });
    EXPECT_EQ(c.ReadFingerprint(out), kErrNoAnswer);
    EXPECT_EQ(frames(), "EFr(00) F0r() ");

    // On this model reading a finger is an error, while clearing and storing report success
    // without sending anything. The log is empty although the link was opened, so opening it logs
    // nothing either.
    ControllerOnSim plain(Link::Tcp, "VN-620P");
    ASSERT_EQ(plain.openResult, 0);
    EXPECT_EQ(plain.controller->ReadFingerprint(out), kErrNotSupported);
    EXPECT_EQ(plain.controller->ClearAllFingerprint(), 0);
    EXPECT_EQ(plain.controller->SetFingerprint(1, 0, 0, tpl.data()), 0);
    EXPECT_TRUE(plain.sim().Log().empty());
}

// A capture that goes on reporting progress and never delivers a template, stopped after its
// first window: the read ends at the stop, not at the device's silence, and ends the capture.
TEST(DCommands, FingerprintReadStopsAfterTheFirstCaptureWindow)
{
    constexpr int kWindowMs = 300;
    ControllerOnSim on(Link::Tcp, "VR-650");
    ASSERT_EQ(on.openResult, 0);
    auto& c = static_cast<CTamritV&>(*on.controller);
    c.SetFingerprintCaptureMs(kWindowMs);
    // Set from this thread while the capture thread is inside ReadFingerprint, hence the atomic
    // stores below.
    int stop = 0;
    c.Abort().cancelFlag = &stop;
    on.Change([](ctrlsim::SimController& s) {
        s.captureReplies.assign(400, Bytes{0x02});  // progress every 50 ms, for 20 s
        s.captureGapMs = 50;
    });
    // Carries the result out of the thread, which can return nothing itself.
    std::promise<int> read;
    std::thread capture([&] {
        uint8_t out[kFingerprintBytes] = {};
        read.set_value(c.ReadFingerprint(out));
    });
    // Past the first window: the sim has sent the progress of two windows.
    const auto progressSent = [](const auto& log) {
        // More than 2 * 300 / 50 = 12 progress replies must have gone out. At 50 ms each that is
        // over 600 ms, so the read has gone on past its first 300 ms window.
        return std::count_if(log.begin(), log.end(), [](const ctrlsim::LogEntry& e) {
                   return e.kind == ctrlsim::LogEntry::Kind::Reply && e.command == dcmd::kReadFingerprint.code;
               })
               > 2 * kWindowMs / 50;
    };
    ASSERT_TRUE(on.sim().WaitForLog(progressSent, korvtest::kHangMs));
    __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    capture.join();
    EXPECT_EQ(read.get_future().get(), kErrCancelled) << "the read ends at the stop, not at the device's silence";
    on.sim().WaitForLog([](const auto& log) { return !log.empty() && log.back().command == dcmd::kEndFingerprintRead; },
                        korvtest::kHangMs);
    EXPECT_FALSE(on.Model().capturing) << "the capture was ended at the controller";

    // The ended capture reports nothing more: the next command is answered, not its progress.
    __atomic_store_n(&stop, 0, __ATOMIC_RELEASE);
    CtrlStateRecord state{};
    EXPECT_EQ(c.GetState(&state), 0);
    const auto log = on.sim().Log();
    // Finds the end request, so that the count below covers only what the simulator sent after it.
    // Progress replies logged before it are expected and do not count.
    const auto ended = std::find_if(log.begin(), log.end(), [](const ctrlsim::LogEntry& e) {
        return e.kind == ctrlsim::LogEntry::Kind::Request && e.command == dcmd::kEndFingerprintRead;
    });
    EXPECT_EQ(std::count_if(ended, log.end(), [](const ctrlsim::LogEntry& e) {
                  return e.kind == ctrlsim::LogEntry::Kind::Reply && e.command == dcmd::kReadFingerprint.code;
              }),
              0);
}

// The capacity comes from the identity the controller reports, so the test sets that identity
// itself. The expected 3000 is a hundred times its last byte, 30.
TEST(DCommands, FingerprintModelsReadTheirCapacity)
{
    ControllerOnSim on(Link::Tcp, "VR-640");
    ASSERT_EQ(on.openResult, 0);
    on.Change([](ctrlsim::SimController& s) { s.identity = {149, 0x10, 0x21, 70, 0x30, 30}; });
    char16_t name[PELLOGEN_TYPE_NAME_SIZE];
    tagCtrlTypeInfo info{};
    // The caller provides the buffer for the name, and the pointer has to be set before the call.
    info.name = name;
    ASSERT_EQ(on.controller->CommuncationTest(&info, 1), 0);
    EXPECT_EQ(info.fingerprintCapacity, 3000);
}

}  // namespace
}  // namespace pellogen::test
