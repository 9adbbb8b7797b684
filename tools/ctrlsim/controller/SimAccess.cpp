/*
 * Decides from a controller's stored records whether a card is let through at a reader.
 * ReadCardFields unpacks a record; DecideCard uses it to find the card's record and then checks
 * validity end, uses, group rights, holidays and week times, the first failed check giving the
 * reason. DecideCard changes nothing. PresentDecidedCard runs it inside ControllerSim::Update,
 * spends a counted use there, and has the event reported afterwards.
 */
#include "tools/ctrlsim/controller/SimAccess.h"

#include <algorithm>
#include <tuple>

namespace ctrlsim {
namespace {

constexpr uint64_t kAllOnes = 0xFFFFFFFFFFull;
constexpr size_t kFieldBytes = 11;         // group .. PIN
constexpr size_t kSecondCardBytes = 5;
constexpr uint8_t kPinOnlyOption = 0x10;
constexpr int kFlagExpires = 0x01;
constexpr int kFlagLimitedUses = 0x02;
constexpr size_t kUsesAt = 7;
constexpr uint8_t kUnusedByte = 0xFF;
constexpr int kReaders = 4;
constexpr int kDays = 7;
constexpr int kPeriods = 3;
constexpr int kHolidayDates = 32;

// Five bytes, high byte first; the caller makes sure that they exist.
uint64_t Number(const std::vector<uint8_t>& bytes, size_t at)
{
    uint64_t n = 0;
    for (size_t i = at; i < at + 5; ++i)
        n = n << 8 | bytes[i];
    return n;
}

bool IsVx(const SimController& c) { return c.model.name == "VX-630"; }

// Minutes since midnight of a BCD hour and minute.
int Minutes(uint8_t hour, uint8_t minute) { return FromBcd(hour) * 60 + FromBcd(minute); }

// The table needs 7 * 3 * 4 = 84 bytes. Tuesday (weekday 2) is day 1, so its second period starts
// at (1 * 3 + 1) * 4 = 16. Both ends count: a period until 17:00 still lets through during the
// minute 17:00.
bool InWeek(const std::vector<uint8_t>& table, const SimClock& now)
{
    // Device order: day 1 Monday .. day 7 Sunday.
    const int day = now.weekday == 0 ? kDays - 1 : now.weekday - 1;
    const int minute = now.hour * 60 + now.minute;
    for (int p = 0; p < kPeriods; ++p) {
        const size_t at = size_t(day * kPeriods + p) * 4;
        if (table[at] == kUnusedByte)
            continue;
        if (minute >= Minutes(table[at], table[at + 1]) && minute <= Minutes(table[at + 2], table[at + 3]))
            return true;
    }
    return false;
}

// Pairs of month and day without a year, so a date returns every year. An unused pair is skipped
// and does not end the list.
bool IsHoliday(const std::vector<uint8_t>& table, const SimClock& now)
{
    for (int i = 0; i < kHolidayDates; ++i) {
        const uint8_t month = table[size_t(2 * i)], day = table[size_t(2 * i + 1)];
        if (month != kUnusedByte && FromBcd(month) == now.month && FromBcd(day) == now.day)
            return true;
    }
    return false;
}

}  // namespace

std::optional<SimCardFields> ReadCardFields(const SimController& c, const SimCard& card)
{
    const auto& r = card.rest;
    SimCardFields f;
    // Tested before the length, so an all-ones number with no bytes behind it also counts as
    // removed.
    if (card.card == kAllOnes && std::all_of(r.begin(), r.end(), [](uint8_t b) { return b == kUnusedByte; })) {
        f.removed = true;
        return f;
    }
    if (r.size() < kFieldBytes)
        return std::nullopt;
    f.group = r[0];
    f.option = r[1];
    f.pinOnly = r[1] == kPinOnlyOption;
    f.flags = r[2];
    f.expires = f.flags & kFlagExpires;
    f.limitedUses = f.flags & kFlagLimitedUses;
    f.validYear = 2000 + FromBcd(r[3]);
    f.validMonth = FromBcd(r[4]);
    f.validDay = FromBcd(r[5]);
    f.validHour = FromBcd(r[6]);
    f.usesLeft = r[kUsesAt];
    // Two digits a byte, at most six, ending at the first 0xFF: 0x12 0x34 0xFF gives "1234".
    for (size_t i = 8; i < kFieldBytes && r[i] != kUnusedByte; ++i) {
        f.pin += char('0' + (r[i] >> 4));
        f.pin += char('0' + (r[i] & 0x0F));
    }
    if (c.model.family == 'D' && !IsVx(c) && r.size() >= kFieldBytes + kSecondCardBytes)
        f.secondCard = Number(r, kFieldBytes);
    return f;
}

CardDecision DecideCard(const SimController& c, int reader, uint64_t card, const SimClock& now)
{
    CardDecision d;
    std::optional<SimCardFields> fields;
    for (const auto& [record, held] : c.cards) {
        auto f = ReadCardFields(c, held);
        // Removed and PIN-only records can never match a card. A record without a second number
        // holds an empty optional, which equals no card.
        if (!f || f->removed || f->pinOnly)
            continue;
        if (held.card == card || f->secondCard == card) {
            d.record = record;
            fields = f;
            break;
        }
    }
    if (!fields) {
        d.why = "no card record holds the card";
        return d;
    }
    // Compared field by field from the year down, and the end hour itself is already refused: with
    // an end of 30 June, 18 hours, 17:59 passes and 18:00 does not.
    if (fields->expires
        && std::tie(now.year, now.month, now.day, now.hour)
            >= std::tie(fields->validYear, fields->validMonth, fields->validDay, fields->validHour)) {
        d.why = "the card's validity has ended";
        return d;
    }
    if (fields->limitedUses && fields->usesLeft == 0) {
        d.why = "the card has no uses left";
        return d;
    }
    const auto group = c.groups.find(fields->group);
    // The reader's range is checked before it is used in the shift and, further down, as an index.
    // Reader 1 tests bit 0x10, reader 4 bit 0x80.
    if (reader < 1 || reader > kReaders || group == c.groups.end() || !(group->second.rights & (0x10 << (reader - 1)))) {
        d.why = "the card's group may not use the reader";
        return d;
    }
    const uint16_t holidays = group->second.holidayTables[reader - 1];
    // A holiday table the controller does not hold blocks nobody, whereas a missing week table
    // below refuses the card.
    if (const auto table = c.holidayTables.find(holidays); table != c.holidayTables.end() && IsHoliday(table->second, now)) {
        d.why = "today is a holiday of the group at the reader";
        return d;
    }
    const auto week = c.weekTables.find(group->second.weekTables[reader - 1]);
    if (week == c.weekTables.end()) {
        d.why = "the controller holds no week table of the group at the reader";
        return d;
    }
    if (!InWeek(week->second, now)) {
        d.why = "outside the group's times at the reader";
        return d;
    }
    d.passed = true;
    d.code = kCodeCardPassed;
    d.why = "let through";
    return d;
}

CardDecision PresentDecidedCard(ControllerSim& sim, int endpoint, int address, int reader, uint64_t card)
{
    CardDecision d;
    // Decision and count change under one hold of the simulator's lock, so two presentations
    // cannot both spend the last use. A passed card always has its record set, and its count is
    // above zero, so the decrement cannot wrap.
    sim.Update(endpoint, address, [&](SimController& c) {
        d = DecideCard(c, reader, card, c.ClockNow());
        if (!d.passed)
            return;
        SimCard& held = c.cards.at(*d.record);
        if (ReadCardFields(c, held)->limitedUses)
            --held.rest[kUsesAt];
    });
    // Called once Update has returned, not from the callback, which runs under a lock that is not
    // recursive. Refusals are reported too, with their own code.
    sim.PresentCardAt(endpoint, address, reader, card, d.code);
    return d;
}

}  // namespace ctrlsim
