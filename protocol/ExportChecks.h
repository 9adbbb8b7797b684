#pragma once

// The argument rules of the exported functions: plain functions of values, so that the exports
// stay one line of checks and one call each, and tests reach every rule with a table.

#include "protocol/AbortContext.h"
#include "protocol/MPayloads.h"
#include "protocol/include/Pellogen.h"

#include <cstdint>

namespace pellogen {

constexpr int kSdkVersion = 0x000200A0;

// A week schedule as callers hand it: 7 days (Sunday first) x 3 segments x (start hour, start
// minute, end hour, end minute). Controllers take kWeekWords words, Monday first. Holiday lists
// (kHolidayBytes) go as the caller hands them.
constexpr int kWeekArgumentBytes = PELLOGEN_WEEK_BYTES;
static_assert(PELLOGEN_HOLIDAY_BYTES == kHolidayBytes);
constexpr uint32_t kUnusedSegment = 0xFFFFFFFFu;

constexpr uint32_t kBusAddresses = 128;
constexpr int kMinSetTimeYear = PELLOGEN_FIRST_YEAR;
constexpr int kMaxSetTimeYear = PELLOGEN_LAST_YEAR;
constexpr uint32_t kMaxWeekTable = 183;
constexpr uint32_t kHolidayTables = 64;
constexpr int kGroups = 200;
constexpr uint32_t kMaxGroupNumber = 255;   // anti-passback groups
constexpr int kFingers = 3;

// The caller's schedule in the controller's words: 0, or -2 for an hour above 23, a minute above
// 59 or a segment that ends before it starts. A segment that ends where it starts is unused.
int ConvertWeekSchedule(const uint8_t* schedule, uint32_t* words);

// Marks unused entries (month 0 or 0xFF) as FF FF in the caller's list; -2 for a month above 12 or
// a day of 32 or more (the entries before it are already marked), else 0.
int CheckHolidays(uint8_t* holidays);

// Prevent-back and interlock pairs must not share a reader or door bit.
inline bool ShareABit(uint32_t first, uint32_t second) { return (first & second) != 0; }

// A link and a bus address that the library can serve: a serial link needs a COM index below 20,
// the address must be below 128. 0 or -2.
int CheckLinkAndAddress(const CommParams* params, uint32_t busAddress);

// The arguments of a range scan: 0 or -2.
int CheckRangeScan(const CommParams* params, uint32_t first, uint32_t last, const void* callback);

// A clock that SetTime may send: 0 or -2.
int CheckSetTime(const SystemTime* time);

// The validity end of a card record: a year controllers hold, month 1..12, day 1..31, hour 0..23.
// A record that removes a card (its number all ones) carries none. 0 or -2.
int CheckCardValidity(const CardParam& card, uint32_t cardLow, uint32_t cardHigh);

// The card number of a card record; a PIN-only record carries its record number, sign-extended
// to 64 bits, in place of a card.
struct CardNumber {
    uint32_t low;
    uint32_t high;
};
CardNumber CardOfRecord(uint32_t record, int pinOnly, uint32_t cardLow, uint32_t cardHigh);

// SetFingerprint: finger 0..2; storing (modify 0) needs a template. 0 or -2.
int CheckFingerprint(int modify, int finger, const uint8_t* fingerprint);

// The abort context of a call with a cancel flag, or with a cancel event (negative: none).
inline AbortContext FlagContext(const int* cancelFlag)
{
    AbortContext ctx;
    ctx.cancelFlag = cancelFlag;
    return ctx;
}

inline AbortContext EventContext(int cancelEvent)
{
    AbortContext ctx;
    ctx.cancelEvent = cancelEvent < 0 ? -1 : cancelEvent;
    return ctx;
}

}  // namespace pellogen
