// Device records decoded into the records of the exported interface.
#include "TestSupport.h"

#include "protocol/RecordFormats.h"
#include "protocol/WirePacking.h"

#include <array>

namespace pellogen::test {
namespace {

// Output buffer for one decoded batch. The alignment lets the bytes be viewed as the header and
// the records. They start uninitialised, so kind and count must come from the decoder.
struct Batch {
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    MonitorRecord* header() { return reinterpret_cast<MonitorRecord*>(bytes); }
};

// Turns a time into one text, so a single comparison covers all six fields and a failure shows the
// whole date.
std::string Date(const SystemTime& t)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s;
}

// The clock for most decoding cases. It gives no day, and the batch tests rely on every day of
// January 2026 being accepted with it.
const YearMonth kJan2026{2026, 1};

// With the clock at 31 March, 1 April is one day ahead and keeps 2026, while 2 April is two days
// ahead and falls back to 2025. Where the clock has no day, the whole current month counts as
// reached.
TEST(RecordFormats, YearRules)
{
    struct Case {
        MonthDayTime record;
        YearMonth now;
        int year;
    };
    // A record takes the year nearest the clock, yet never lies past the current month or a day
    // past the clock (a January record seen in December is this year's, not next year's).
    const Case events[] = {
        {{12, 31}, {2026, 1}, 2025},
        {{1, 1}, {2026, 1}, 2026},
        {{3, 31}, {2026, 3, 2}, 2026},
        {{4, 1}, {2026, 3, 31}, 2026},
        {{4, 2}, {2026, 3, 31}, 2025},
        {{1, 5}, {2026, 12, 10}, 2026},
        {{1, 1}, {2026, 12, 18, 11}, 2026},
        {{1, 1}, {2026, 12, 31, 0, 0, 1}, 2027},
        {{2, 29}, {2029, 1, 10}, 2028},
    };
    for (const auto& c : events)
        EXPECT_EQ(EventYear(c.record, c.now), c.year) << c.record.month << "-" << c.record.day << " in " << c.now.year << "-"
                                                      << c.now.month << "-" << c.now.day;
    // Two year digits: the years the controllers hold.
    EXPECT_EQ(TwoDigitYear(99), 2099);
    // The two digits are simply added to 2000; 99 does not turn into 1999.
    EXPECT_EQ(TwoDigitYear(0), 2000);
}

// In M records byte 0 is cardHigh and bytes 1 to 4 are cardLow, high byte first. Byte 5 = 0x23
// holds reader bit 2 (index 1) and month 3; byte 6 = 0x4F holds code 2 and day 15. The time is
// BCD.
TEST(RecordFormats, DecodesEventLayouts)
{
    struct Case {
        const char* name;
        RecordLayout layout;
        Bytes record;
        int type, index;
        uint32_t cardLow, cardHigh;
        const char* date;
        uint32_t flag;
        int state;
    };
    // D records store the reader as a number, so 0x3C is reader 3 (index 2) in month 12, and the
    // day is plain binary, 0x1F = 31. Codes 9 and 10 share type 9 and set the state themselves:
    // the state bytes 01 and 00 in these cases are overruled. A state byte of 07 gives -1.
    const Case cases[] = {
        // M: reader bits in the high nibble of byte 5, event code in bits 7..5 of byte 6.
        {"M card granted, reader 2", RecordLayout::MEvent, {0x12, 0x34, 0x56, 0x78, 0x9A, 0x23, 0x4F, 0x08, 0x30, 0x59},
         0, 1, 0x3456789A, 0x12, "2026-03-15 08:30:59", 0, -1},
        {"M, no reader bit", RecordLayout::MEvent, {0, 0, 0, 0, 1, 0x01, 0x01, 0x23, 0x59, 0x00}, 6, -1, 1, 0, "2026-01-01 23:59:00", 0, -1},
        {"M, lowest of two reader bits", RecordLayout::MEvent, {0, 0, 0, 0, 1, 0xC1, 0xC1, 0, 0, 0}, 5, 2, 1, 0, "2026-01-01 00:00:00", 0, -1},
        {"M flagged Y", RecordLayout::MEventFlagged, {0, 0, 0, 0, 7, 0x11, 0x21, 0x10, 0x00, 0x00, 0x59}, 1, 0, 7, 0, "2026-01-01 10:00:00", 1, -1},
        {"M flagged other", RecordLayout::MEventFlagged, {0, 0, 0, 0, 7, 0x11, 0x21, 0x10, 0x00, 0x00, 0x4E}, 1, 0, 7, 0, "2026-01-01 10:00:00", 0, -1},
        // D: reader number in the high nibble, code and state bytes of their own.
        {"D code 1, reader 3", RecordLayout::DEvent, {0x01, 0x02, 0x03, 0x04, 0x05, 0x3C, 0x01, 0x01, 0x1F, 0x12, 0x00, 0x01},
         1, 2, 0x02030405, 0x01, "2025-12-31 12:00:01", 0, 1},
        {"D code 0x10: number least significant first", RecordLayout::DEvent,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x01, 0x10, 0x07, 0x02, 0, 0, 0}, 11, -1, 0x04030201, 0x05, "2026-01-02 00:00:00", 0, -1},
        {"D code 9 sets state 0", RecordLayout::DEvent, {0, 0, 0, 0, 0, 0x11, 0x09, 0x01, 0x02, 0, 0, 0}, 9, 0, 0, 0, "2026-01-02 00:00:00", 0, 0},
        {"D code 10 sets state 1", RecordLayout::DEventFlagged, {0, 0, 0, 0, 0, 0x11, 0x0A, 0x00, 0x02, 0, 0, 0, 0x59},
         9, 0, 0, 0, "2026-01-02 00:00:00", 1, 1},
    };
    for (const auto& c : cases) {
        Batch b;
        // The first case is dated 15 March, which a January clock would place in 2025, so it gets
        // a March clock. The choice hangs on the case name; renaming that case changes the
        // expected year.
        const YearMonth now = std::string(c.name).starts_with("M card") ? YearMonth{2026, 3} : kJan2026;
        EXPECT_EQ(DecodeRecordBatch(c.layout, c.record, now, b.header()), 1) << c.name;
        ASSERT_EQ(b.header()->kind, PELLOGEN_BATCH_EVENTS) << c.name;
        ASSERT_EQ(b.header()->count, 1) << c.name;
        const CtrlEventRecord& e = BatchEvents(b.header())[0];
        EXPECT_EQ(e.type, c.type) << c.name;
        EXPECT_EQ(e.index, c.index) << c.name;
        EXPECT_EQ(e.cardLow, c.cardLow) << c.name;
        EXPECT_EQ(e.cardHigh, c.cardHigh) << c.name;
        EXPECT_EQ(Date(e.time), c.date) << c.name;
        EXPECT_EQ(e.flag, c.flag) << c.name;
        EXPECT_EQ(e.state, c.state) << c.name;
    }
}

// Alarms carry their own BCD year, so the clock does not decide it: 99 gives 2099. M stores the
// input as a bit, D as a number: the low nibble 4 of 0x14 is input 3 (index 2), while the 2 of
// 0x32 is input 2 (index 1).
TEST(RecordFormats, DecodesAlarmLayouts)
{
    struct Case {
        const char* name;
        RecordLayout layout;
        Bytes record;
        int type, index;
        const char* date;
        int state;
    };
    const Case cases[] = {
        {"M code 1, input 3", RecordLayout::MAlarm, {0x14, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58, 0x00}, 0, 2, "2099-12-31 23:59:58", -1},
        {"M code 4, no input bit", RecordLayout::MAlarm, {0x40, 0x26, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}, 1, -1, "2026-01-05 00:00:00", -1},
        {"D code 3, input 2, state 1", RecordLayout::DAlarm, {0x32, 0x01, 0x26, 0x02, 0x28, 0x10, 0x20, 0x30}, 2, 1, "2026-02-28 10:20:30", 1},
        {"D code 6 (type 4 is kept), odd state", RecordLayout::DAlarm, {0x61, 0x07, 0x26, 0x02, 0x28, 0x10, 0x20, 0x30}, 4, 0, "2026-02-28 10:20:30", -1},
    };
    for (const auto& c : cases) {
        Batch b;
        EXPECT_EQ(DecodeRecordBatch(c.layout, c.record, kJan2026, b.header()), 1) << c.name;
        ASSERT_EQ(b.header()->kind, PELLOGEN_BATCH_ALARMS) << c.name;
        ASSERT_EQ(b.header()->count, 1) << c.name;
        const CtrlAlarmRecord& a = BatchAlarms(b.header())[0];
        EXPECT_EQ(a.type, c.type) << c.name;
        EXPECT_EQ(a.index, c.index) << c.name;
        EXPECT_EQ(Date(a.time), c.date) << c.name;
        EXPECT_EQ(a.state, c.state) << c.name;
    }
}

// Builds a ten-byte M event on reader 1 with the day as card number. MEvent(2, 1, 5) gives 0x11
// for reader and month and 0x45 for code 2 and day 5. The hour is packed without a range check, so
// 24 becomes 0x24 and the decoder has to reject it.
Bytes MEvent(int code, int month, int day, int hour = 8)
{
    return {0, 0, 0, 0, static_cast<uint8_t>(day), static_cast<uint8_t>(0x10 | month), static_cast<uint8_t>(code << 5 | day),
            static_cast<uint8_t>(hour / 10 * 16 + hour % 10), 0, 0};
}

// Result 0 means that an end marker was met, 1 that the bytes ran out first. Dropped records do
// not affect it: a batch can return 1 and keep nothing.
TEST(RecordFormats, BatchesDropInvalidRecordsAndStopAtTheEndMarker)
{
    const Bytes kEnd(10, 0xFF);
    struct Case {
        const char* name;
        RecordLayout layout;
        Bytes records;
        int result;
        std::vector<int> keptDays;   // events: the card's low byte (the day); alarms: the day
    };
    Bytes full;
    // Each record gets its own day, so a lost, repeated or misplaced one shows up in keptDays.
    for (int i = 1; i <= 25; ++i)
        full = Concat({full, MEvent(2, 1, i)});
    const Case cases[] = {
        {"three then the marker", RecordLayout::MEvent, Concat({MEvent(2, 1, 1), MEvent(1, 1, 2), MEvent(3, 1, 3), kEnd, MEvent(2, 1, 4)}), 0, {1, 2, 3}},
        {"30 February dropped, the next takes its slot", RecordLayout::MEvent, Concat({MEvent(2, 2, 30), MEvent(2, 1, 5), kEnd}), 0, {5}},
        {"code 7 dropped", RecordLayout::MEvent, Concat({MEvent(7, 1, 1), MEvent(2, 1, 2)}), 1, {2}},
        {"month 0 and hour 24 dropped", RecordLayout::MEvent, Concat({MEvent(2, 0, 1), MEvent(2, 1, 2, 24), MEvent(2, 1, 3)}), 1, {3}},
        {"25 records without a marker", RecordLayout::MEvent, full, 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"marker only", RecordLayout::MEvent, kEnd, 0, {}},
        {"a stray partial record is no record", RecordLayout::MEvent, Concat({MEvent(2, 1, 1), {0x01, 0x02}}), 1, {1}},
        {"M marker needs both bytes", RecordLayout::MEvent, Concat({Bytes{0, 0, 0, 0, 9, 0x11, 0xFF, 0x08, 0, 0x00}}), 1, {}},
        {"D marker at day and second", RecordLayout::DEvent, Concat({Bytes{0, 0, 0, 0, 0, 0x11, 0x02, 0, 0x03, 0, 0, 0}, Bytes(12, 0xFF)}), 0, {3}},
        {"alarms: 29 February 2025 dropped", RecordLayout::MAlarm,
         Concat({Bytes{0x11, 0x25, 0x02, 0x29, 0, 0, 0, 0}, Bytes{0x11, 0x24, 0x02, 0x29, 0, 0, 0, 0}, Bytes{0, 0, 0, 0xFF, 0, 0, 0xFF, 0}}), 0, {29}},
        {"alarms: unknown code dropped", RecordLayout::DAlarm, Bytes{0x21, 0, 0x26, 0x01, 0x01, 0, 0, 0}, 1, {}},
    };
    for (const auto& c : cases) {
        Batch b;
        EXPECT_EQ(DecodeRecordBatch(c.layout, c.records, kJan2026, b.header()), c.result) << c.name;
        std::vector<int> kept;
        for (int i = 0; i < b.header()->count; ++i) {
            // Events and alarms are different record types in the same buffer, so the layout must
            // select the accessor before a record is read.
            if (c.layout == RecordLayout::MAlarm || c.layout == RecordLayout::DAlarm)
                kept.push_back(BatchAlarms(b.header())[i].time.day);
            else
                kept.push_back(BatchEvents(b.header())[i].time.day);
        }
        EXPECT_EQ(kept, c.keptDays) << c.name;
    }
}

TEST(RecordFormats, StateRecordFollowsThePayloadOrder)
{
    // Doors: 0 -> 0, 1 -> 2, 2 -> 3, other -> 1 (doors 1..8 from the low nibble up).
    const std::array<uint8_t, kStatePayloadBytes> payload = {0x10, 0x32, 0x00, 0xF0, 0x81, 0x01, 0x80, 0x02, 0x00,
                                                             0x40, 0x05, 0x00, 0x01, 0x01, 0x00, 0x00, 0x80};
    // Zeroed first, so that the count of non-zero fields at the end finds only what the decoder
    // set.
    CtrlStateRecord s{};
    DecodeStateRecord(payload, s);
    // Fields are numbered from 1 in this test, while the array starts at 0.
    auto f = [&s](int n) { return s.fields[n - 1]; };
    // Two doors per byte: 0x10 gives door 1 state 0 and door 2 state 1, reported as 2; 0x32 gives
    // 2 -> 3 and 3 -> 1.
    EXPECT_EQ((std::vector<int>{f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8)}), (std::vector<int>{0, 2, 3, 1, 0, 0, 0, 1}));
    EXPECT_EQ(f(9), 1);   // byte 4 = 0x81: bits 0 and 7
    EXPECT_EQ(f(16), 1);
    EXPECT_EQ(f(10), 0);
    EXPECT_EQ(f(17), 1);  // bytes 5-6 = 0x8001: bits 0 and 15
    EXPECT_EQ(f(32), 1);
    EXPECT_EQ(f(50), 1);  // bytes 7-8 = 0x0002: bit 1
    EXPECT_EQ(f(49), 0);
    EXPECT_EQ(f(103), 1); // byte 9 = 0x40: bit 6
    EXPECT_EQ(f(105), 1); // byte 10 non-zero
    // The field order departs from the byte order here: bytes 11-12 start at field 33, below the
    // block at 49 that bytes 7-8 fill. Two-byte groups are low byte first, so 00 01 is 0x0100 and
    // bit 8 is field 33 + 8 = 41.
    EXPECT_EQ(f(41), 1);  // bytes 11-12 = 0x0100: bit 8
    EXPECT_EQ(f(65), 1);  // bytes 13-16 = 0x80000001: bits 0 and 31
    EXPECT_EQ(f(96), 1);
    int ones = 0;
    for (int v : s.fields)
        ones += v != 0;
    // Four doors, two fields each from bytes 4, 5-6 and 13-16, and one each from bytes 7-8, 9, 10
    // and 11-12: 4 + 6 + 4 = 14.
    EXPECT_EQ(ones, 14) << "no other field is set";
}

TEST(WirePacking, BcdDoorMaskAndSixDigits)
{
    struct Bcd {
        int value;
        uint8_t packed;
    };
    // Values above 99 do not fit two digits and pass through unchanged, which keeps 0xFF as 0xFF.
    for (const Bcd& c : {Bcd{0, 0x00}, Bcd{9, 0x09}, Bcd{10, 0x10}, Bcd{59, 0x59}, Bcd{99, 0x99}, Bcd{0xFF, 0xFF}, Bcd{100, 100}}) {
        EXPECT_EQ(PackBcd(c.value), c.packed) << c.value;
        // The way back holds only up to 99: 100 is packed as 0x64, which reads as the digits 64.
        if (c.value <= 99) {
            EXPECT_EQ(UnpackBcd(c.packed), c.value) << c.value;
        }
    }
    struct Mask {
        uint32_t mask;
        uint8_t byte;
    };
    // Each of the four low mask bits moves to every second bit from the top: bit 0 to 0x80, bit 1
    // to 0x20, bit 2 to 0x08, bit 3 to 0x02, together 0xAA. Higher bits are ignored.
    for (const Mask& c : {Mask{0x1, 0x80}, Mask{0x2, 0x20}, Mask{0x4, 0x08}, Mask{0x8, 0x02}, Mask{0xF, 0xAA}, Mask{0xF0, 0x00}})
        EXPECT_EQ(DoorMaskByte(c.mask), c.byte) << c.mask;
    struct Digits {
        const char16_t* text;
        const char* packed;
    };
    // Just the first six digits are packed, two per byte, so the final 4 of 0987654 is lost. A
    // text that is too short, or null, gives three FF bytes instead of a partly filled number.
    for (const Digits& c : {Digits{u"123456", "12 34 56"}, Digits{u"0987654", "09 87 65"}, Digits{u"12345", "FF FF FF"},
                            Digits{nullptr, "FF FF FF"}, Digits{u"", "FF FF FF"}}) {
        uint8_t out[3];
        PackSixDigits(c.text, out);
        EXPECT_EQ(Hex(out, 3), c.packed);
    }
}

}  // namespace
}  // namespace pellogen::test
