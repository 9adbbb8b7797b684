// A card held to a reader is decided from the records the controller was given over the wire, and
// the dump prints those records field by field.
#include "SimTestSupport.h"

#include "tools/ctrlsim/controller/ControllerSim.h"
#include "tools/ctrlsim/controller/SimAccess.h"
#include "tools/ctrlsim/controller/SimDump.h"
#include "tools/ctrlsim/controller/SimFrames.h"
#include "tools/ctrlsim/controller/SimScript.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace ctrlsim::decided_cards {
namespace {

using test::Bytes;
constexpr uint16_t kPassword = 0x1234;
// Wider than 32 bits, so the fifth byte of the card number matters: on the wire it is 12 00 00 10
// 01.
constexpr uint64_t kCard = 0x12'0000'1001ull;
constexpr int kGroup = 5, kWeek = 7, kHolidays = 3;

// A card record (both families): operation 3, the record, the number, group, option, flags, the
// validity end (two-digit year), the count of uses and no PIN.
Bytes CardRecord(uint32_t record, uint64_t card, int flags = 0, Bytes validEnd = {0x26, 0x12, 0x31, 0x23}, int uses = 0)
{
    // The record number goes low byte first, the card number high byte first. Record 21 starts 03
    // 15 00 00 00, and the whole argument is 21 bytes long.
    Bytes b = {3, uint8_t(record), uint8_t(record >> 8), uint8_t(record >> 16), uint8_t(record >> 24)};
    for (int shift = 32; shift >= 0; shift -= 8)
        b.push_back(uint8_t(card >> shift));
    b.insert(b.end(), {uint8_t(kGroup), 0, uint8_t(flags)});
    b.insert(b.end(), validEnd.begin(), validEnd.end());
    b.insert(b.end(), {uint8_t(uses), 0xFF, 0xFF, 0xFF});
    return b;
}

// As long as a card record: the operation and the record number, then 0xFF in place of the 16
// bytes of fields.
Bytes RemovedRecord(uint32_t record)
{
    Bytes b = {3, uint8_t(record), uint8_t(record >> 8), uint8_t(record >> 16), uint8_t(record >> 24)};
    b.insert(b.end(), 16, 0xFF);
    return b;
}

// Week table 7: every day 08:00-17:30; holiday table 3: 25 December; group 5: reader 1 only.
Bytes WeekTable()
{
    // The table number takes two bytes, low first. Each day then has twelve bytes: one span as BCD
    // start and end, and 0xFF in the eight left over.
    Bytes b = {kWeek, 0};
    for (int day = 0; day < 7; ++day)
        b.insert(b.end(), {0x08, 0x00, 0x17, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    return b;
}
Bytes HolidayTable()
{
    // One date as BCD month and day, then 62 bytes of 0xFF, the room of 31 more dates.
    Bytes b = {kHolidays, 0, 0x12, 0x25};
    b.insert(b.end(), 62, 0xFF);
    return b;
}
Bytes Group()
{
    // After the group number and the reader mask come four week table numbers and four holiday
    // table numbers, two bytes each, low first. 0xFFFF marks a place without a table, so only week
    // table 7 and holiday table 3 are named.
    Bytes b = {kGroup, 0, 0x10, kWeek, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kHolidays, 0};
    b.insert(b.end(), 6, 0xFF);
    return b;
}
// Wednesday 16 December 2026 at the given hour and minute (BCD), or another day.
Bytes Clock(uint8_t hour, uint8_t minute = 0, uint8_t day = 0x16, uint8_t weekday = 3)
{
    // Seconds come first, then minute, hour, day, month, weekday and the two-digit year. Apart
    // from the weekday, a caller changing the day must pass a matching one: 25 December 2026 goes
    // with 5, a Friday.
    return {0x00, minute, hour, day, 0x12, weekday, 0x26};
}

// Each test runs once per model name, against a fresh simulator with one controller at address 0
// and a plain TCP client. Tests write records through the socket, then present cards directly to
// the simulator.
class SimAccess : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ep = sim.AddTcpEndpoint();
        SimController c;
        c.address = 0;
        c.model = *FindModel(GetParam());
        c.password = kPassword;
        // Keeps the clock at the time written, so cases on the very minute, such as 17:30, don't
        // depend on how long the test takes.
        c.stillClock = true;
        sim.AddController(ep, c);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(sim.Port(ep));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    void TearDown() override { close(fd); }

    // A write command with the password, as the program sends it; waits for the acknowledgement.
    void Write(uint8_t command, const Bytes& args)
    {
        // The password goes ahead of the arguments, low byte first: 34 12.
        Bytes data = {uint8_t(kPassword), uint8_t(kPassword >> 8)};
        data.insert(data.end(), args.begin(), args.end());
        const Bytes frame = EncodeRequest(false, 0, false, command, data);
        ASSERT_EQ(write(fd, frame.data(), frame.size()), ssize_t(frame.size()));
        ++sent;
        ASSERT_TRUE(sim.WaitForLog(
            [this](const std::vector<LogEntry>& log) {
                // The log keeps growing, so the replies are counted from its start and compared
                // with all writes so far. Waiting here first means a missing answer fails at the
                // time limit instead of blocking in read.
                size_t replies = 0;
                for (const auto& e : log)
                    replies += e.kind == LogEntry::Kind::Reply;
                return replies == sent;
            },
            korvtest::kHangMs));
        // Takes the acknowledgement off the socket so that it doesn't pile up for the next write;
        // its content isn't checked.
        Bytes ack(64);
        ASSERT_GT(read(fd, ack.data(), ack.size()), 0);
    }
    void GiveTables()
    {
        Write(0xB8, WeekTable());
        Write(0xB9, HolidayTable());
        Write(0xBA, Group());
    }
    // The code of the controller's last event record.
    int LastCode()
    {
        // Needs at least one event, so a card must have been presented before. Family D has the
        // code in the whole of byte 6, the other family in its top three bits: 0x40 there is code
        // 2.
        const SimController c = sim.Controller(ep, 0);
        const Bytes& r = c.events.records.back();
        return c.model.family == 'D' ? r[6] : r[6] >> 5;
    }

    ControllerSim sim;
    int ep = -1;
    int fd = -1;
    size_t sent = 0;
};

TEST_P(SimAccess, ACardIsDecidedFromTheCardItsGroupTheReadersTablesAndTheClock)
{
    struct Case {
        const char* name;
        Bytes record;
        Bytes clock;
        int reader;
        bool passed;
    };
    // The span's last minute still counts, but the hour of the validity end doesn't: at 10:00 an
    // end at hour 11 passes and one at hour 10 is refused. Flag 0x01 puts the validity end in
    // force and 0x02 the count of uses; without 0x01 even an end in 2020 is ignored.
    const Case cases[] = {
        {"in the group's times at its reader", CardRecord(21, kCard), Clock(0x10), 1, true},
        {"at a reader the group may not use", CardRecord(21, kCard), Clock(0x10), 2, false},
        {"a card no record holds", CardRecord(21, kCard + 1), Clock(0x10), 1, false},
        {"a removed record", RemovedRecord(21), Clock(0x10), 1, false},
        {"before the times of the day", CardRecord(21, kCard), Clock(0x07, 0x59), 1, false},
        {"at the end of the times", CardRecord(21, kCard), Clock(0x17, 0x30), 1, true},
        {"after the times of the day", CardRecord(21, kCard), Clock(0x17, 0x31), 1, false},
        {"on a holiday of the group", CardRecord(21, kCard), Clock(0x10, 0, 0x25, 5), 1, false},
        {"an hour before its validity ends", CardRecord(21, kCard, 0x01, {0x26, 0x12, 0x16, 0x11}), Clock(0x10), 1, true},
        {"in the hour its validity ends", CardRecord(21, kCard, 0x01, {0x26, 0x12, 0x16, 0x10}), Clock(0x10), 1, false},
        {"a validity end not in force", CardRecord(21, kCard, 0x00, {0x20, 0x01, 0x01, 0x01}), Clock(0x10), 1, true},
        {"no uses left", CardRecord(21, kCard, 0x02, {0x26, 0x12, 0x31, 0x23}, 0), Clock(0x10), 1, false},
    };
    // Written once, as no case changes the tables; only the card record and the clock differ from
    // case to case.
    GiveTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes record 21 again, replacing the one before. Were the numbers different,
        // a card left by an earlier case could let a later one pass.
        Write(0xBC, c.record);
        Write(0xBE, c.clock);
        const CardDecision d = PresentDecidedCard(sim, ep, 0, c.reader, kCard);
        EXPECT_EQ(d.passed, c.passed) << d.why;
        // A refusal leaves an event too, so the newest record belongs to the card just presented
        // in either outcome.
        EXPECT_EQ(LastCode(), c.passed ? kCodeCardPassed : kCodeCardRefused);
    }
}

TEST_P(SimAccess, TablesTheControllerWasNotGivenLetNobodyThrough)
{
    Write(0xBC, CardRecord(21, kCard));
    Write(0xBE, Clock(0x10));
    EXPECT_FALSE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed) << "no group";
    Write(0xBA, Group());
    EXPECT_FALSE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed) << "no week table";
    // The group also names holiday table 3, which is not written in this test; the card is
    // expected to pass all the same.
    Write(0xB8, WeekTable());
    EXPECT_TRUE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed);
}

TEST_P(SimAccess, EachPassageSpendsOneOfALimitedCardsUses)
{
    GiveTables();
    // Two uses under flag 0x02: reader 1 takes the count to 1, the refusal at reader 2 leaves it
    // there, reader 1 takes it to 0, and the last try is refused.
    Write(0xBC, CardRecord(21, kCard, 0x02, {0x26, 0x12, 0x31, 0x23}, 2));
    Write(0xBE, Clock(0x10));
    EXPECT_TRUE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed);
    EXPECT_FALSE(PresentDecidedCard(sim, ep, 0, 2, kCard).passed) << "a refusal spends nothing";
    EXPECT_TRUE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed);
    EXPECT_FALSE(PresentDecidedCard(sim, ep, 0, 1, kCard).passed);
}

// A scripted card without a code is decided; with a code it keeps the code.
TEST_P(SimAccess, AScriptedCardWithoutACodeIsDecided)
{
    GiveTables();
    Write(0xBC, CardRecord(21, kCard));
    Write(0xBE, Clock(0x10));
    std::vector<ScriptStep> steps;
    std::string error;
    // The number before the card is the reader. Reader 2 is closed to the group, so the first line
    // must be refused, while the second keeps its code 2 at that same reader; the third is decided
    // at reader 1 and passes.
    ASSERT_TRUE(ParseScript("0 card 0 2 " + std::to_string(kCard) + "\n0 card 0 2 " + std::to_string(kCard) + " 2\n0 card 0 1 "
                                + std::to_string(kCard) + "\n",
                            steps, error))
        << error;
    std::atomic<bool> stop{false};
    RunScript(sim, {ep}, steps, stop);
    const SimController c = sim.Controller(ep, 0);
    ASSERT_EQ(c.events.records.size(), 3u);
    std::vector<int> codes;
    for (const Bytes& r : c.events.records)
        codes.push_back(c.model.family == 'D' ? r[6] : r[6] >> 5);
    EXPECT_EQ(codes, (std::vector<int>{kCodeCardRefused, 2, kCodeCardPassed}));
}

// The dump names every record the controller was given, with its fields.
TEST_P(SimAccess, TheDumpPrintsEveryRecordFieldByField)
{
    GiveTables();
    Write(0xBC, CardRecord(21, kCard, 0x03, {0x27, 0x06, 0x30, 0x18}, 9));
    Write(0xBC, RemovedRecord(22));
    // Reader 2's fields in the order the dump prints them: two modes, three bytes of urgency code,
    // the extra byte and the mode byte.
    Write(0xB1, {2, 1, 2, 0x12, 0x34, 0x56, 0, 0x0C});
    Write(0xB2, {1, 5});
    Write(0xBE, Clock(0x10));
    const std::string dump = DumpController("here", sim.Controller(ep, 0));
    // Each text is searched for on its own, so neither the order of the lines nor what follows a
    // fragment is checked.
    for (const char* line : {
             "controller here holds 2 card records, 1 groups",
             "  card record 21: card 77309415425 (0x1200001001), group 5, option 0x00, flags 0x03, valid until "
             "2027-06-30 18:00, uses 9, PIN none, operation 3",
             "  card record 22: removed",
             "  group 5: readers 0x10, weeks 7 65535 65535 65535, holidays 3 none none none",
             "  week table 7: Mon 08:00-17:30, Tue 08:00-17:30",
             "  holiday table 3: 12-25",
             "  reader 2: mode 1, second mode 2, urgency code 12 34 56, extra 0, mode byte 0x0C",
             "  door 1: lock relay 0x00, lock delay 5,",
             "clock 2026-12-16 10:00:00",
         })
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin:\n" << dump;
}

INSTANTIATE_TEST_SUITE_P(Families, SimAccess, ::testing::Values("QN-630", "VN-630"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The test framework takes only letters, digits and underscores in
                             // these names, so the model name with its hyphen can't be used. The
                             // names must also differ from each other.
                             return info.param[0] == 'Q' ? std::string("M") : std::string("D");
                         });

}  // namespace
}  // namespace ctrlsim::decided_cards
