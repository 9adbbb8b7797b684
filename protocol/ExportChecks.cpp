/*
 * Checks argument values against fixed limits and brings some into the controller's form: week
 * schedules become reordered words, holiday lists get uniform unused marks, and a PIN-only record
 * number becomes a card number. The functions keep no state and answer 0 or -2, apart from
 * CardOfRecord, which cannot fail.
 */
#include "protocol/ExportChecks.h"

#include "protocol/ErrorCodes.h"

namespace pellogen {
namespace {

constexpr int kDays = 7;
constexpr int kSegmentsPerDay = 3;
constexpr int kSegmentBytes = 4;
constexpr int kHolidays = 32;
constexpr uint8_t kUnusedMonth = 0xFF;
constexpr uint8_t kMaxMonth = 12;
constexpr uint8_t kDayLimit = 32;

}  // namespace

int ConvertWeekSchedule(const uint8_t* schedule, uint32_t* words)
{
    for (int outDay = 0; outDay < kDays; ++outDay) {
        // Controllers count Monday first; callers Sunday first.
        const int inDay = (outDay + 1) % kDays;
        for (int s = 0; s < kSegmentsPerDay; ++s) {
            // Monday (outDay 0) reads inDay 1, so its first segment starts at byte (1 x 3 + 0) x 4
            // = 12; Sunday (outDay 6) starts at byte 0.
            const uint8_t* seg = schedule + (inDay * kSegmentsPerDay + s) * kSegmentBytes;
            const int startHour = seg[0], startMinute = seg[1], endHour = seg[2], endMinute = seg[3];
            if (startHour > 23 || endHour > 23 || startMinute > 59 || endMinute > 59)
                return kErrInvalidArgument;
            // Hour x 256 + minute keeps times in order because minutes stay below 256: 08:30 is
            // 2078.
            const int start = startHour * 256 + startMinute;
            const int end = endHour * 256 + endMinute;
            if (end < start)
                return kErrInvalidArgument;
            // 08:30 to 17:45 packs to 0x2D111E08, start hour in the lowest byte. Words before a
            // rejected segment have already been written.
            words[outDay * kSegmentsPerDay + s] = end == start
                ? kUnusedSegment
                : uint32_t(startHour) | (uint32_t(startMinute) << 8) | (uint32_t(endHour) << 16) |
                    (uint32_t(endMinute) << 24);
        }
    }
    return kOk;
}

int CheckHolidays(uint8_t* holidays)
{
    for (int i = 0; i < kHolidays; ++i) {
        uint8_t* entry = holidays + 2 * i;
        const uint8_t month = entry[0], day = entry[1];
        if (month == 0 || month == kUnusedMonth) {
            entry[0] = entry[1] = 0xFF;
            continue;
        }
        if (month > kMaxMonth || day >= kDayLimit)
            return kErrInvalidArgument;
    }
    return kOk;
}

int CheckLinkAndAddress(const CommParams* params, uint32_t busAddress)
{
    if (!params || busAddress >= kBusAddresses)
        return kErrInvalidArgument;
    // portOrAddress is bounded only for a serial link, where it is a COM index; on other links the
    // field passes as it is.
    if (params->linkKind == PELLOGEN_LINK_SERIAL && params->portOrAddress >= PELLOGEN_COM_PORTS)
        return kErrInvalidArgument;
    return kOk;
}

int CheckRangeScan(const CommParams* params, uint32_t first, uint32_t last, const void* callback)
{
    if (!callback || last < first || CheckLinkAndAddress(params, first) < 0 || CheckLinkAndAddress(params, last) < 0)
        return kErrInvalidArgument;
    return kOk;
}

int CheckSetTime(const SystemTime* time)
{
    if (!time || time->year < kMinSetTimeYear || time->year > kMaxSetTimeYear)
        return kErrInvalidArgument;
    return kOk;
}

int CheckCardValidity(const CardParam& card, uint32_t cardLow, uint32_t cardHigh)
{
    if (IsAllOnesCard(cardLow, cardHigh))
        return kOk;
    const SystemTime& v = card.ValidDate;
    if (v.year < kMinSetTimeYear || v.year > kMaxSetTimeYear || v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31 ||
        v.hour > 23)
        return kErrInvalidArgument;
    return kOk;
}

CardNumber CardOfRecord(uint32_t record, int pinOnly, uint32_t cardLow, uint32_t cardHigh)
{
    if (!pinOnly)
        return {cardLow, cardHigh};
    // Record 5 gives {5, 0}; 0xFFFFFFFE gives {0xFFFFFFFE, 0xFFFFFFFF}, since the record's top bit
    // fills the high word.
    const int64_t extended = static_cast<int32_t>(record);
    return {static_cast<uint32_t>(extended), static_cast<uint32_t>(static_cast<uint64_t>(extended) >> 32)};
}

int CheckFingerprint(int modify, int finger, const uint8_t* fingerprint)
{
    // Only modify 0 insists on a template; with another value a null one passes.
    if (finger < 0 || finger >= kFingers || (modify == 0 && !fingerprint))
        return kErrInvalidArgument;
    return kOk;
}

}  // namespace pellogen
