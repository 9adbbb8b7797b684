/*
 * Turns the arguments of each command into payload bytes, appended in wire order to a Payload that
 * is returned by value. The functions keep no state of their own. Doors, readers and outputs come
 * in counted from 0, while calendar and schedule values go out in BCD. A card record is put
 * together from shared pieces that must be appended in the order head, number, holder.
 */
#include "protocol/MPayloads.h"

#include "protocol/TextCodePage.h"

namespace pellogen {
namespace {

// Card operation bytes: a new record, or one that replaces the stored one.
constexpr uint8_t kCardAdd = 0;
constexpr uint8_t kCardReplace = 3;
constexpr uint8_t kPinOnlyOption = 0x10;

}  // namespace

Payload SupervisePlatformPayload(uint32_t ipv4, uint32_t port, const char16_t* platformId)
{
    uint8_t id[kPlatformIdBytes];
    const int n = EncodeInTextCodePage(platformId, id, kPlatformIdBytes);
    Payload p;
    // The address goes low byte first, the port high byte first. The spaces fill what the encoded
    // id leaves free, so the field keeps its length: an id of 5 bytes gets 7 spaces.
    p.Le32(ipv4).Be16(port).Bytes({id, size_t(n)}).Repeat(0x20, kPlatformIdBytes - n);
    return p;
}

Payload SetTimePayload(const SystemTime& t)
{
    Payload p;
    // Day of week 0 is sent as 7, and the year keeps its last two digits: 2031 goes as 31.
    p.Bcd(t.second).Bcd(t.minute).Bcd(t.hour).Bcd(t.day).Bcd(t.month).Bcd(t.dayOfWeek == 0 ? 7 : t.dayOfWeek).Bcd(t.year % 100);
    return p;
}

Payload PairPayload(int first, int second)
{
    Payload p;
    p.Byte(first != 0 || second != 0 ? 1 : 0).Byte(first).Byte(second);
    return p;
}

Payload WiegandPayload(int a, int b, int c, int d, int e)
{
    // Recounts a position from the other end of a length a: with a = 26, 1 becomes 26 and 26
    // becomes 1. Zero stays 0 instead of turning into 27.
    auto from = [a](int x) { return x == 0 ? 0 : a - x + 1; };
    Payload p;
    p.Byte(a).Byte(from(c)).Byte(from(d)).Byte(from(e)).Byte(b).Byte(0);
    return p;
}

uint8_t InOutLinkCommand(int output) { return output >= 8 ? 0xC4 : 0xC5; }

Payload InOutLinkPayload(int output, const InOutLinkMode& mode, const InOutLinkInputs& in, bool withK6)
{
    // Cut to four bits so that a value cannot spill into its neighbour's half of the packed byte;
    // K[6] has a byte to itself and goes uncut.
    auto k = [&in](int i) { return in.K[i] & 0x0F; };
    Payload p;
    // Numbering starts again at 1 for the extended command: output 7 is sent as 8 under 0xC5,
    // output 8 as 1 under 0xC4. The command byte must therefore come from InOutLinkCommand with
    // the same output.
    p.Byte((output >= 8 ? output - 8 : output) + 1);
    p.Byte(k(2) * 16 + k(0)).Byte(k(4) * 16 + k(3)).Byte(k(1) * 16 + k(5));
    if (withK6)
        p.Byte(in.K[6]);
    p.Byte(mode.Mode).Byte(mode.Delay);
    return p;
}

int MDoorOpenModeCode(int mode)
{
    switch (mode) {
    case 0: return 0x0C;
    case 1: return 0x03;
    case 2:
    case 3: return 0x0D;
    default: return 0;
    }
}

Payload DoorOpenModePayload(int door, int code)
{
    Payload p;
    // The door number, from 1, takes the high nibble: door 1 with code 0x0C gives 0x2C.
    p.Byte((door + 1) * 16 + code);
    return p;
}

Payload ToggleDoorStatePayload(int keepOpen, uint32_t doorMask)
{
    uint8_t mask = DoorMaskByte(doorMask);
    if (!keepOpen)
        mask = static_cast<uint8_t>(~mask);
    Payload p;
    p.Byte(keepOpen ? 1 : 0).Byte(mask).Byte(mask);
    return p;
}

Payload CancelToggleStatePayload(uint32_t doorMask)
{
    const uint8_t mask = DoorMaskByte(doorMask);
    Payload p;
    p.Byte(~mask).Byte(mask);
    return p;
}

Payload ReaderPayload(int reader, const ReaderParam& r)
{
    uint8_t urgency[3];
    PackSixDigits(r.UrgencyCode, urgency);
    // The high nibble depends on FirstAuth, the low one on RemoteAuth: FirstAuth 1 with RemoteAuth
    // set gives 0xCC.
    int mode = r.FirstAuth == 0 ? 0x00 : r.FirstAuth == 1 ? 0xC0 : 0x30;
    if (r.RemoteAuth)
        mode |= 0x0C;
    Payload p;
    p.Byte(reader + 1).Byte(r.AuthModeLow + 1).Byte(r.AuthModeHigh + 1).Bytes(urgency);
    p.Byte(r.ExtraAuth > 0 ? r.ExtraAuth + 1 : r.ExtraAuth).Byte(mode);
    return p;
}

Payload WeekSchedulePayload(uint32_t table, const uint32_t week[kWeekWords])
{
    Payload p;
    p.Le16(table);
    // Shifting takes the low byte first, so 0x3B170008 is sent as 08 00 23 59, a period from 08:00
    // to 23:59.
    for (int i = 0; i < kWeekWords; ++i)
        for (int b = 0; b < 4; ++b)
            p.Bcd((week[i] >> (8 * b)) & 0xFF);
    return p;
}

Payload HolidaySchedulePayload(uint32_t table, const uint8_t holidays[kHolidayBytes])
{
    Payload p;
    p.Le16(table);
    for (int i = 0; i < kHolidayBytes; ++i)
        p.Bcd(holidays[i]);
    return p;
}

Payload GroupPayload(int group, uint32_t readerMask, const int32_t weekTables[], const int32_t holidayTables[])
{
    constexpr uint32_t kNoTable = 0xFFFF;
    Payload p;
    p.Le16(static_cast<uint32_t>(group));
    // Group -1 goes out as 0xFFFF and names all four readers whatever the mask says; the tables
    // below still follow the mask.
    p.Byte(group == -1 ? 0xF0 : (readerMask & 0x0F) << 4);
    // All week tables come before the holiday tables. With mask 0x05, readers 0 and 2 get their
    // tables and readers 1 and 3 get 0xFFFF.
    for (const int32_t* tables : {weekTables, holidayTables})
        for (int r = 0; r < kMGroupReaders; ++r)
            p.Le16(readerMask & (1u << r) ? static_cast<uint32_t>(tables[r]) : kNoTable);
    return p;
}

bool IsAllOnesCard(uint32_t cardLow, uint32_t cardHigh) { return (cardHigh & 0xFF) == 0xFF && cardLow == 0xFFFFFFFF; }

Payload CardRecordHead(uint32_t record, int replace)
{
    Payload p;
    p.Byte(replace ? kCardReplace : kCardAdd).Le32(record);
    return p;
}

void AddCardNumber(Payload& p, uint32_t cardLow, uint32_t cardHigh) { p.Byte(cardHigh).Be32(cardLow); }

void AddCardHolder(Payload& p, int pinOnly, const CardParam& card, bool withFourthOption)
{
    int flags = 0;
    if (withFourthOption && card.Option[3])
        flags |= 0x40;
    if (card.Option[1])
        flags |= 0x10;
    if (card.Option[2])
        flags |= 0x02;
    if (card.Option[4])
        flags |= 0x01;
    // pinOnly takes precedence over Option[0]; the two are not combined.
    const int option = pinOnly ? kPinOnlyOption : card.Option[0] ? 1 : 0;
    uint8_t pin[3];
    PackSixDigits(card.Password, pin);
    const SystemTime& v = card.ValidDate;
    p.Byte(card.EmployeesID).Byte(option).Byte(flags);
    p.Bcd(v.year % 100).Bcd(v.month).Bcd(v.day).Bcd(v.hour).Byte(card.ValidNum).Bytes(pin);
}

Payload MCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam& card)
{
    Payload p = CardRecordHead(record, replace);
    AddCardNumber(p, cardLow, cardHigh);
    // An all-ones card carries no holder data. The fill has the length of the holder part, so the
    // record stays as long as any other.
    if (IsAllOnesCard(cardLow, cardHigh))
        return p.Repeat(0xFF, kCardHolderBytes);
    AddCardHolder(p, pinOnly, card, false);
    return p;
}

}  // namespace pellogen
