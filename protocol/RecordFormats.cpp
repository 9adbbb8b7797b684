/*
 * Turns the packed bytes of a controller's reply into the event, alarm and state records of the
 * exported interface. DecodeRecordBatch cuts the payload into fixed-size slices and passes each to
 * the decoder of its layout, which answers Keep, Drop or End. Kept records are packed one after
 * another behind the batch header. Event records carry no year, so EventYear derives one from the
 * local clock the caller passes in; alarm records bring their own. DecodeStateRecord stands apart
 * and spreads one fixed payload over numbered fields. No state is held between calls.
 */
#include "protocol/RecordFormats.h"

#include "protocol/FrameCodec.h"
#include "protocol/WirePacking.h"

#include <algorithm>
#include <cstdint>

namespace pellogen {
namespace {

// A record ends the batch only when both its day byte and its second byte hold this value.
constexpr uint8_t kEndByte = 0xFF;
constexpr uint8_t kFlagYes = 0x59;   // 'Y'

// Type limits of each family: records of a type at or above it are dropped.
constexpr int kMEventTypes = 7;
constexpr int kDEventTypes = 13;
constexpr int kMAlarmTypes = 2;
// D alarm code 6 maps to type 4, so the D limit lets type 4 through: a limit of 4 would drop every
// such alarm.
constexpr int kDAlarmTypes = 5;
// Lies above the type limits, so the one comparison at the end of a decoder drops unknown codes
// too.
constexpr int kDropped = 99;

// The table index is the device code: code 0 gives type 6, code 2 gives type 0, and code 7 is
// dropped.
int MEventType(int code)
{
    static constexpr int kTypes[8] = {6, 1, 0, 2, 3, 4, 5, kDropped};
    return kTypes[code & 7];
}

// Codes 9 and 10 become the same type 9 and differ only in `state`, which overwrites what the
// caller read from the record. Other codes leave `state` alone.
int DEventType(int code, int& state)
{
    if (code <= 8) {
        static constexpr int kTypes[9] = {6, 1, 0, 2, 3, 4, 5, 7, 8};
        return kTypes[code];
    }
    switch (code) {
    case 9: state = 0; return 9;
    case 10: state = 1; return 9;
    case 11: return 10;
    case 0x10: return 11;
    case 0x11: return 12;
    default: return kDropped;
    }
}

int MAlarmType(int code) { return code == 1 ? 0 : code == 4 ? 1 : kDropped; }

// Codes 3 and 4 change places on the way (types 2 and 1); code 2 is unknown and dropped.
int DAlarmType(int code)
{
    switch (code) {
    case 1: return 0;
    case 3: return 2;
    case 4: return 1;
    case 5: return 3;
    case 6: return 4;
    default: return kDropped;
    }
}

// The index of the lowest set bit of `bits` (width bits wide), or -1 when none is set.
int LowestBit(int bits, int width)
{
    for (int i = 0; i < width; ++i)
        if (bits & (1 << i))
            return i;
    return -1;
}

// Nothing is checked here: out-of-range values pass through, and the decoders test the finished
// time with IsValidSystemTime.
SystemTime Time(int year, int month, int day, const uint8_t* hms)
{
    SystemTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(day);
    t.hour = static_cast<uint16_t>(UnpackBcd(hms[0]));
    t.minute = static_cast<uint16_t>(UnpackBcd(hms[1]));
    t.second = static_cast<uint16_t>(UnpackBcd(hms[2]));
    return t;
}

// An event time: month, day and the BCD time of day, with the year of EventYear.
SystemTime EventTime(int month, int day, const uint8_t* hms, const YearMonth& now)
{
    // The year is left at 0 at first because EventYear needs the unpacked time of day to choose
    // it.
    SystemTime t = Time(0, month, day, hms);
    t.year = static_cast<uint16_t>(EventYear({month, day, t.hour, t.minute, t.second}, now));
    return t;
}

enum class Step { Keep, Drop, End };

// Byte 5 holds a door bit mask above the month, byte 6 the code above the day. With 0x4C and 0x3F
// the month is 12, the index 2 (lowest set bit of 4), the type 1 and the day 31.
Step DecodeMEvent(const uint8_t* r, bool flagged, YearMonth now, CtrlEventRecord& e)
{
    if (r[6] == kEndByte && r[9] == kEndByte)
        return Step::End;
    const int month = r[5] & 0x0F;
    e.type = MEventType(r[6] >> 5);
    e.index = LowestBit(r[5] >> 4, 4);
    e.cardHigh = r[0];
    e.cardLow = uint32_t(r[1]) << 24 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 8 | r[4];
    e.time = EventTime(month, r[6] & 0x1F, r + 7, now);
    // Byte 10 exists only in the flagged layout, so `flagged` must be tested before it is read.
    e.flag = flagged && r[10] == kFlagYes ? 1 : 0;
    e.state = -1;
    return e.type < kMEventTypes && IsValidSystemTime(e.time) ? Step::Keep : Step::Drop;
}

Step DecodeDEvent(const uint8_t* r, bool flagged, YearMonth now, CtrlEventRecord& e)
{
    if (r[8] == kEndByte && r[11] == kEndByte)
        return Step::End;
    const int code = r[6];
    const int month = r[5] & 0x0F;
    // Must come before DEventType, which replaces this value for codes 9 and 10.
    e.state = r[7] == 0 ? 0 : r[7] == 1 ? 1 : -1;
    e.type = DEventType(code, e.state);
    // Here the high nibble is a number counted from 1, not a mask: 0x2C gives index 1 in month 12,
    // and a zero nibble gives -1.
    e.index = (r[5] >> 4) - 1;
    if (code == 0x10 || code == 0x11) {
        // These carry a 40-bit number least significant byte first.
        e.cardLow = uint32_t(r[3]) << 24 | uint32_t(r[2]) << 16 | uint32_t(r[1]) << 8 | r[0];
        e.cardHigh = r[4];
    } else {
        e.cardHigh = r[0];
        e.cardLow = uint32_t(r[1]) << 24 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 8 | r[4];
    }
    e.time = EventTime(month, r[8], r + 9, now);
    e.flag = flagged && r[12] == kFlagYes ? 1 : 0;
    return e.type < kDEventTypes && IsValidSystemTime(e.time) ? Step::Keep : Step::Drop;
}

// Alarm dates: two-digit year, month, day, hour, minute, second, all BCD.
Step DecodeAlarmDate(const uint8_t* date, CtrlAlarmRecord& a)
{
    if (date[2] == kEndByte && date[5] == kEndByte)
        return Step::End;
    a.time = Time(TwoDigitYear(UnpackBcd(date[0])), UnpackBcd(date[1]), UnpackBcd(date[2]), date + 3);
    return Step::Keep;
}

// The date fills bytes 1 to 6. The low nibble of byte 0 is a bit mask, while DecodeDAlarm reads it
// as a number from 1.
Step DecodeMAlarm(const uint8_t* r, CtrlAlarmRecord& a)
{
    if (DecodeAlarmDate(r + 1, a) == Step::End)
        return Step::End;
    a.type = MAlarmType(r[0] >> 4);
    a.index = LowestBit(r[0] & 0x0F, 4);
    a.state = -1;
    return a.type < kMAlarmTypes && IsValidSystemTime(a.time) ? Step::Keep : Step::Drop;
}

Step DecodeDAlarm(const uint8_t* r, CtrlAlarmRecord& a)
{
    if (DecodeAlarmDate(r + 2, a) == Step::End)
        return Step::End;
    a.type = DAlarmType(r[0] >> 4);
    a.index = (r[0] & 0x0F) - 1;
    // The device defines only 0 and 1.
    a.state = r[1] == 0 ? 0 : r[1] == 1 ? 1 : -1;
    return a.type < kDAlarmTypes && IsValidSystemTime(a.time) ? Step::Keep : Step::Drop;
}

}  // namespace

int RecordSize(RecordLayout layout)
{
    switch (layout) {
    case RecordLayout::MEvent: return 10;
    case RecordLayout::MEventFlagged: return 11;
    case RecordLayout::DEvent: return 12;
    case RecordLayout::DEventFlagged: return 13;
    case RecordLayout::MAlarm:
    case RecordLayout::DAlarm: return 8;
    }
    return 8;
}

int TwoDigitYear(int digits) { return 2000 + digits; }

namespace {

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be at least 1; EventYear checks that before it calls.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[(month - 1) % 12];
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
int64_t DayNumber(int year, int month, int day)
{
    // Years are counted from March, so a leap day is the last day of its year and shifts no month
    // after it.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t Seconds(int year, int month, int day, int hour, int minute, int second)
{
    return DayNumber(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

// Tries next year, this year and last year in that order. At 2024-12-31 23:59:50 a record of
// January 1, 00:00:05 lies within a day of the clock and gets 2025; in March 2025 a November
// record falls back to 2024.
int EventYear(const MonthDayTime& r, const YearMonth& now)
{
    if (r.month < 1 || r.month > 12 || now.month < 1 || now.month > 12)
        return now.year;
    constexpr int64_t kDay = 86400;
    const int64_t clock = Seconds(now.year, now.month, now.day, now.hour, now.minute, now.second);
    const int64_t monthEnd = (DayNumber(now.year, now.month, DaysInMonth(now.year, now.month)) + 1) * kDay;
    const int64_t latest = std::max(monthEnd - 1, clock + kDay);
    // The latest year that keeps the record at or before `latest` is the nearest: any later one
    // lies past it, any earlier one a year further back.
    for (int year = now.year + 1; year >= now.year - 1; --year) {
        // Skips years without that day: in March 2025 a February 29 passes over 2026 and 2025 and
        // gets 2024.
        if (r.day < 1 || r.day > DaysInMonth(year, r.month))
            continue;
        if (Seconds(year, r.month, r.day, r.hour, r.minute, r.second) <= latest)
            return year;
    }
    return now.year;
}

int DecodeRecordBatch(RecordLayout layout, std::span<const uint8_t> records, YearMonth now, MonitorRecord* out)
{
    const bool alarms = layout == RecordLayout::MAlarm || layout == RecordLayout::DAlarm;
    const int size = RecordSize(layout);
    const int limit = alarms ? PELLOGEN_MAX_BATCH_ALARMS : PELLOGEN_MAX_BATCH_EVENTS;
    // Trailing bytes short of a whole record are ignored: 25 bytes of 10-byte records give 2.
    const int n = std::min(static_cast<int>(records.size()) / size, limit);
    out->kind = alarms ? PELLOGEN_BATCH_ALARMS : PELLOGEN_BATCH_EVENTS;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = records.data() + i * size;
        Step step;
        if (alarms) {
            // Written at `kept`, not at `i`, so the next record overwrites a dropped one and the
            // batch has no gaps.
            CtrlAlarmRecord& a = BatchAlarms(out)[kept];
            a = {};
            step = layout == RecordLayout::MAlarm ? DecodeMAlarm(r, a) : DecodeDAlarm(r, a);
        } else {
            CtrlEventRecord& e = BatchEvents(out)[kept];
            e = {};
            const bool flagged = layout == RecordLayout::MEventFlagged || layout == RecordLayout::DEventFlagged;
            step = layout == RecordLayout::MEvent || layout == RecordLayout::MEventFlagged ? DecodeMEvent(r, flagged, now, e)
                                                                                             : DecodeDEvent(r, flagged, now, e);
        }
        if (step == Step::End) {
            out->count = kept;
            return 0;
        }
        if (step == Step::Keep)
            ++kept;
    }
    out->count = kept;
    return 1;
}

// Fields 1 to 105 are each written once, though the payload does not hold them in field order.
void DecodeStateRecord(std::span<const uint8_t, kStatePayloadBytes> p, CtrlStateRecord& out)
{
    int32_t* f = out.fields;   // f[n - 1] is field n
    auto bits = [f](int firstField, uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            f[firstField - 1 + i] = (value >> i) & 1;
    };
    auto le = [&p](int at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | p[at + i];
        return v;
    };
    const uint32_t doors = le(0, 4);
    for (int d = 0; d < 8; ++d) {
        const int s = (doors >> (4 * d)) & 0x0F;
        // One nibble per door, lowest door first: 0x21 gives door 0 the value 2 and door 1 the
        // value 3. Nibbles above 2 give 1.
        f[d] = s == 0 ? 0 : s == 1 ? 2 : s == 2 ? 3 : 1;
    }
    bits(9, p[4], 8);
    bits(17, le(5, 2), 16);
    bits(49, le(7, 2), 16);
    bits(97, p[9], 8);
    f[104] = p[10] != 0 ? 1 : 0;
    bits(33, le(11, 2), 16);
    bits(65, le(13, 4), 32);
}

}  // namespace pellogen
