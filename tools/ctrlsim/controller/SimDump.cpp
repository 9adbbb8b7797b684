/*
 * Turns the state of a controller model into indented lines of text without changing the model.
 * DumpController walks the model from its name and clock down to its record counts, and Line
 * formats each entry and appends it to one growing string. Small helpers turn byte tables into
 * text and return a word or a dash where a table has nothing to show. Card records go through
 * DumpCard, which prints named fields when ReadCardFields can supply them and raw bytes when it
 * can't.
 */
#include "tools/ctrlsim/controller/SimDump.h"

#include "tools/ctrlsim/controller/SimAccess.h"

#include <cstdio>
#include <string_view>

namespace ctrlsim {
namespace {

constexpr uint8_t kNoPeriod = 0xFF;
constexpr const char* kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The arguments go straight to snprintf, so strings must be passed as c_str() and integer types
// must match the format. The buffer bounds one line to 511 characters; longer text, such as a big
// hex dump, is cut there.
template <class... Args>
void Line(std::string& out, const char* format, Args... args)
{
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    out += text;
    out += '\n';
}

// The format depends on whether text is still empty, which puts spaces between bytes only: {0x0A,
// 0xFF} gives "0A FF". No bytes give "-".
std::string DumpHex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text.empty() ? "-" : text;
}

// A day takes 12 bytes: three periods of four BCD bytes, start hour and minute, then end hour and
// minute. Day 2, period 1 starts at (2 * 3 + 1) * 4 = 28. Nothing is checked against the table's
// size here, so the caller must pass at least 84 bytes and a day from 0 to 6.
std::string WeekDay(const std::vector<uint8_t>& table, int day)
{
    std::string text;
    for (int p = 0; p < 3; ++p) {
        const size_t at = size_t(day * 3 + p) * 4;
        // 0xFF in the first byte marks an unused period; later periods of the day are still read.
        if (table[at] == kNoPeriod)
            continue;
        char period[24];
        std::snprintf(period, sizeof period, "%s%02d:%02d-%02d:%02d", text.empty() ? "" : " ", FromBcd(table[at]),
                      FromBcd(table[at + 1]), FromBcd(table[at + 2]), FromBcd(table[at + 3]));
        text += period;
    }
    return text.empty() ? "none" : text;
}

std::string Dates(const std::vector<uint8_t>& table)
{
    std::string text;
    // Testing i + 1 rather than subtracting from size() keeps an empty table from wrapping around,
    // and it leaves out a last byte without a partner.
    for (size_t i = 0; i + 1 < table.size(); i += 2) {
        if (table[i] == kNoPeriod)
            continue;
        char date[12];
        std::snprintf(date, sizeof date, "%s%02d-%02d", text.empty() ? "" : " ", FromBcd(table[i]), FromBcd(table[i + 1]));
        text += date;
    }
    return text.empty() ? "none" : text;
}

// A table number as the records name it: 65535 is none.
std::string TableNumber(uint16_t n) { return n == 0xFFFF ? "none" : std::to_string(n); }

// Three outcomes, tested in this order: a removal prints only its operation, a record without
// readable fields prints its bytes as they came, and the rest print field by field. Past the
// second return f is known to hold a value.
void DumpCard(std::string& out, const SimController& c, uint32_t record, const SimCard& card)
{
    const auto f = ReadCardFields(c, card);
    if (f && f->removed) {
        Line(out, "  card record %u: removed (operation %d)", record, card.operation);
        return;
    }
    if (!f) {
        Line(out, "  card record %u: card %llu (0x%llX), operation %d, bytes %s", record,
             static_cast<unsigned long long>(card.card), static_cast<unsigned long long>(card.card), card.operation,
             DumpHex(card.rest).c_str());
        return;
    }
    // The number appears in decimal and hex, so card 255 reads "255 (0xFF)".
    std::string number = f->pinOnly ? std::string("none (PIN only)")
                                     : std::to_string(card.card) + " (0x" + [&] {
                                           char hex[16];
                                           std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(card.card));
                                           return std::string(hex);
                                       }() + ")";
    // The c_str() pointers of the strings built inside this call stay valid until the whole
    // statement ends. Moving one into a pointer variable beforehand would leave it dangling.
    Line(out, "  card record %u: card %s, group %d, option 0x%02X, flags 0x%02X, valid until %s, uses %s, PIN %s%s%s, "
              "operation %d",
         record, number.c_str(), f->group, unsigned(f->option), unsigned(f->flags),
         f->expires ? (std::to_string(f->validYear) + "-" + (f->validMonth < 10 ? "0" : "") + std::to_string(f->validMonth)
                       + "-" + (f->validDay < 10 ? "0" : "") + std::to_string(f->validDay) + " "
                       + (f->validHour < 10 ? "0" : "") + std::to_string(f->validHour) + ":00")
                          .c_str()
                    : "no end",
         f->limitedUses ? std::to_string(f->usesLeft).c_str() : "no limit", f->pin.empty() ? "none" : f->pin.c_str(),
         f->secondCard ? ", second card " : "", f->secondCard ? std::to_string(*f->secondCard).c_str() : "",
         card.operation);
    // The fields above cover 11 bytes, plus 5 when there is a second card. With a second card and
    // 20 bytes, the last 4 are printed here. The test also keeps the start iterator within the
    // vector.
    if (card.rest.size() > 11 + (f->secondCard ? 5u : 0u))
        Line(out, "    further bytes %s",
             DumpHex(std::vector<uint8_t>(card.rest.begin() + 11 + (f->secondCard ? 5 : 0), card.rest.end())).c_str());
}

}  // namespace

std::string DumpController(const std::string& name, const SimController& c)
{
    std::string out;
    // The clock is read once, so that the date and time on the line belong to the same moment.
    const SimClock t = c.ClockNow();
    Line(out, "controller %s holds %zu card records, %zu groups", name.c_str(), c.cards.size(), c.groups.size());
    Line(out, "  model %s, bus address %d, password %u, clock %04d-%02d-%02d %02d:%02d:%02d (weekday %d)",
         c.model.name.c_str(), c.address, unsigned(c.password), t.year, t.month, t.day, t.hour, t.minute, t.second,
         t.weekday);
    for (const auto& [record, card] : c.cards)
        DumpCard(out, c, record, card);
    for (const auto& [id, g] : c.groups) {
        Line(out, "  group %d: readers 0x%X, weeks %u %u %u %u, holidays %s %s %s %s", id, unsigned(g.rights),
             g.weekTables[0], g.weekTables[1], g.weekTables[2], g.weekTables[3], TableNumber(g.holidayTables[0]).c_str(),
             TableNumber(g.holidayTables[1]).c_str(), TableNumber(g.holidayTables[2]).c_str(),
             TableNumber(g.holidayTables[3]).c_str());
    }
    for (const auto& [id, table] : c.weekTables) {
        std::string days;
        // The size test guards WeekDay, which reads up to byte 83. A shorter table prints its
        // number with no days.
        for (int d = 0; d < 7 && table.size() >= 84; ++d)
            days += std::string(d ? ", " : "") + kDayNames[d] + " " + WeekDay(table, d);
        Line(out, "  week table %d: %s", id, days.c_str());
    }
    for (const auto& [id, table] : c.holidayTables)
        Line(out, "  holiday table %d: %s", id, Dates(table).c_str());
    for (const auto& [number, bytes] : c.readers) {
        // Seven bytes is what command 0xB1 stores after the reader number; any other size is shown
        // raw instead of being indexed.
        if (bytes.size() == 7)
            Line(out, "  reader %d: mode %d, second mode %d, urgency code %s, extra %d, mode byte 0x%02X", number,
                 bytes[0], bytes[1], DumpHex({bytes[2], bytes[3], bytes[4]}).c_str(), bytes[5], unsigned(bytes[6]));
        else
            Line(out, "  reader %d: bytes %s", number, DumpHex(bytes).c_str());
    }
    for (int d = 0; d < kSimDoors; ++d) {
        const SimDoor& door = c.doors[d];
        Line(out, "  door %d: lock relay 0x%02X, lock delay %d, door state input %d (time %d), switch 0x%02X, open mode 0x%X, "
                  "kept %s, opened %d times",
             d + 1, unsigned(door.lockRelayMask), door.lockDelay, door.sensorFlag, door.sensorValue,
             unsigned(door.switchByte), unsigned(door.openMode),
             door.kept == SimDoor::Open ? "open" : door.kept == SimDoor::Closed ? "closed" : "no", door.openCount);
    }
    for (const auto& [input, flag] : c.alarmInputs) {
        // Extended inputs share the map with ordinary ones under keys raised by 0x100, so key
        // 0x103 prints as extended input 3.
        if (input >= 0x100)
            Line(out, "  extended alarm input %d: %d", input - 0x100, flag);
        else
            Line(out, "  alarm input %d: %d", input, flag);
    }
    for (const auto& [output, bytes] : c.outputLinks)
        Line(out, "  output %d link: %s", output, DumpHex(bytes).c_str());
    for (const auto& [command, bytes] : c.settings)
        Line(out, "  setting 0x%02X: %s", unsigned(command), DumpHex(bytes).c_str());
    for (const auto& [key, bytes] : c.fingerprints)
        Line(out, "  fingerprint of employee %u finger %d: %zu bytes", key.first, key.second, bytes.size());
    std::string cleared;
    // Kinds are listed as often as they were cleared, for instance "1 4 1".
    for (int kind : c.clearedMemory)
        cleared += (cleared.empty() ? "" : " ") + std::to_string(kind);
    Line(out, "  guard %s, alarms dismissed %d, initialised %d times, memories cleared %s", c.guardArmed ? "armed" : "off",
         c.alarmsDismissed, c.initCount, cleared.empty() ? "none" : cleared.c_str());
    Line(out, "  relays 0x%X, extended relays 0x%X, state %s", c.relays, c.relaysEx, DumpHex(c.state).c_str());
    Line(out, "  %zu event records, %zu alarm records", c.events.records.size(), c.alarms.records.size());
    return out;
}

}  // namespace ctrlsim
