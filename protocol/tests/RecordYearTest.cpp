// The year of a record or of the controller's clock, read against the computer's clock: every
// decoder the same way.
#include "ControllerSupport.h"

#include "protocol/RecordFormats.h"

#include <cstdio>
#include <string>

namespace pellogen::test {
namespace {

struct DateTime {
    int year, month, day, hour, minute, second;
};

std::string Text(const SystemTime& t)
{
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s;
}

// Goes through the SystemTime overload, so that the expected time and the time read are printed by
// one format and can be compared as text. The two zeros fill members which that format does not
// print.
std::string Text(const DateTime& t)
{
    return Text(SystemTime{uint16_t(t.year), uint16_t(t.month), 0, uint16_t(t.day), uint16_t(t.hour), uint16_t(t.minute),
                           uint16_t(t.second), 0});
}

struct RecordYearCase {
    const char* name;
    DateTime computer;   // the computer's clock
    DateTime record;     // what the controller wrote (events keep no year, alarms and its clock two digits)
};

// Events keep month and day but no year, so the computer's clock has to supply it. Seen in June,
// 31 December is 166 days back as 2025 and 199 days ahead as 2026, so 2025 is expected. Distance
// alone does not settle the last case: 5 January 2027 would be 26 days ahead, 5 January 2026 lies
// 339 days back, yet 2026 is expected. A record may thus run seconds ahead of the computer, but
// not weeks. The century cases matter for two-digit years: 99 read in 2100 must give 2099, not
// 2199.
const RecordYearCase kRecordYearCases[] = {
    {"a controller seconds ahead at New Year", {2026, 12, 31, 23, 59, 50}, {2027, 1, 1, 0, 0, 5}},
    {"a controller seconds behind at New Year", {2027, 1, 1, 0, 0, 5}, {2026, 12, 31, 23, 59, 50}},
    {"a record of last December in June", {2026, 6, 15, 12, 0, 0}, {2025, 12, 31, 12, 0, 0}},
    {"the computer a century ahead", {2100, 1, 1, 0, 0, 10}, {2099, 12, 31, 23, 59, 59}},
    {"the computer a century behind", {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 3}},
    {"a January record seen in December", {2026, 12, 10, 9, 0, 0}, {2026, 1, 5, 8, 0, 0}},
};

// The decoders: each reads the record (or the clock) of `c` through a controller object whose
// clock reads `c.computer`, and gives the time it read.
struct Decoder {
    const char* name;
    const char* model;
    std::function<void(ctrlsim::SimController&, const DateTime&)> write;
    std::function<int(CTamritController&, SystemTime&)> read;
};

int FirstEvent(CTamritController& c, SystemTime& t)
{
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    const int r = c.GetEventRecord(batch);
    if (r >= 0 && batch->count == 1)
        t = BatchEvents(batch)[0].time;
    // A call that succeeds without giving exactly one record becomes -1000, so the test fails on
    // the result and not just on a time that was never filled in. A negative result of the call
    // itself is passed on.
    return r >= 0 && batch->count != 1 ? -1000 : r;
}

int FirstAlarm(CTamritController& c, SystemTime& t)
{
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    const int r = c.GetAlarmRecord(batch);
    if (r >= 0 && batch->count == 1)
        t = BatchAlarms(batch)[0].time;
    return r >= 0 && batch->count != 1 ? -1000 : r;
}

// The live decoders take the record as a monitor reply carries it (with its flag byte).
SystemTime Live(RecordLayout layout, std::vector<uint8_t> record, const YearMonth& now)
{
    record.push_back(0x59);
    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    DecodeRecordBatch(layout, record, now, batch);
    // Without exactly one decoded record the text becomes 0000-00-00 00:00:00, which no case
    // expects.
    return batch->count == 1 ? BatchEvents(batch)[0].time : SystemTime{};
}

TEST(RecordYear, EveryDecoderPutsTheRecordNearestTheComputersClock)
{
    const Decoder decoders[] = {
        {"M event upload", "QN-610",
         [](auto& s, const DateTime& r) { s.events.records = {ctrlsim::MEventBytes(7, 1, 1, r.month, r.day, r.hour, r.minute, r.second)}; },
         FirstEvent},
        {"D event upload", "VN-610",
         [](auto& s, const DateTime& r) {
             s.events.records = {ctrlsim::DEventBytes(7, 1, 1, 0, r.month, r.day, r.hour, r.minute, r.second)};
         },
         FirstEvent},
        {"M alarm upload", "QN-610",
         [](auto& s, const DateTime& r) {
             // An alarm carries the year modulo 100, so 2099 goes in as 99 and 2000 as 0; the
             // century has to come from the computer's clock.
             s.alarms.records = {ctrlsim::MAlarmBytes(1, 1, r.year % 100, r.month, r.day, r.hour, r.minute, r.second)};
         },
         FirstAlarm},
        {"D alarm upload", "VN-610",
         [](auto& s, const DateTime& r) {
             s.alarms.records = {ctrlsim::DAlarmBytes(1, 1, 0, r.year % 100, r.month, r.day, r.hour, r.minute, r.second)};
         },
         FirstAlarm},
        {"Read Clock", "QN-610",
         [](auto& s, const DateTime& r) {
             s.clock = {r.year, r.month, r.day, r.hour, r.minute, r.second, 1};
             // A running clock could move on a second before it is read and spoil the exact
             // comparison.
             s.stillClock = true;
         },
         [](CTamritController& c, SystemTime& t) { return c.GetTime(&t); }},
    };
    for (const RecordYearCase& c : kRecordYearCases) {
        const SystemTime computer{uint16_t(c.computer.year), uint16_t(c.computer.month), 0, uint16_t(c.computer.day),
                                  uint16_t(c.computer.hour), uint16_t(c.computer.minute), uint16_t(c.computer.second), 0};
        for (const Decoder& d : decoders) {
            // A new simulated controller for each pair of case and decoder, so that no record or
            // clock setting is carried over.
            ControllerOnSim on(Link::Tcp, d.model);
            ASSERT_EQ(on.openResult, 0);
            // Must be in place before the read, since the year is worked out from this clock.
            on.clock.now = computer;
            on.Change([&](ctrlsim::SimController& s) { d.write(s, c.record); });
            SystemTime read{};
            EXPECT_EQ(d.read(*on.controller, read), 0) << c.name << ", " << d.name;
            EXPECT_EQ(Text(read), Text(c.record)) << c.name << ", " << d.name;
        }
        // Carries the time down to the second, despite the type's name. The live decoder gets it
        // as an argument, with no controller object between.
        const YearMonth now{c.computer.year, c.computer.month, c.computer.day, c.computer.hour, c.computer.minute, c.computer.second};
        const DateTime& r = c.record;
        EXPECT_EQ(Text(Live(RecordLayout::MEventFlagged, ctrlsim::MEventBytes(7, 1, 1, r.month, r.day, r.hour, r.minute, r.second), now)),
                  Text(r))
            << c.name << ", live M event";
        EXPECT_EQ(Text(Live(RecordLayout::DEventFlagged, ctrlsim::DEventBytes(7, 1, 1, 0, r.month, r.day, r.hour, r.minute, r.second), now)),
                  Text(r))
            << c.name << ", live D event";
    }
}

}  // namespace
}  // namespace pellogen::test
