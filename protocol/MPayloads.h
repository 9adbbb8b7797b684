#pragma once

// The payloads of the M command set: what a command carries after the password. Plain functions
// of their arguments, so that the D family reuses them and tests reach them without a link.

#include "protocol/WirePacking.h"
#include "protocol/include/Pellogen.h"

#include <cstdint>

namespace pellogen {

// Words of a week schedule in device order (Monday first): 7 days x 3 periods; each word holds
// start hour, start minute, end hour, end minute from its low byte up; 0xFFFFFFFF is unused.
constexpr int kWeekWords = 21;
// Bytes of a holiday list: 32 x (month, day); FF FF is unused.
constexpr int kHolidayBytes = 64;
// Readers whose rights an M group carries.
constexpr int kMGroupReaders = 4;
// Bytes of the platform id of the supervising platform command.
constexpr int kPlatformIdBytes = 12;

// Control direction bytes (flag non-zero, zero) of the 12-reader and 24-reader models.
constexpr uint8_t kDirection12On = 0x1B, kDirection12Off = 0x2A;
constexpr uint8_t kDirection24On = 0x2B, kDirection24Off = 0x4A;

// The platform id goes in the code page of SetTextCodePage, whole characters up to 12 bytes, padded
// with spaces.
Payload SupervisePlatformPayload(uint32_t ipv4, uint32_t port, const char16_t* platformId);
Payload SetTimePayload(const SystemTime& time);
// Prevent-back and interlock: enable (either value non-zero), first, second.
Payload PairPayload(int first, int second);
Payload WiegandPayload(int a, int b, int c, int d, int e);
// The command byte of an output link (outputs 8 and up use the extended command) and its payload;
// withK6 inserts the seventh link value (D family).
uint8_t InOutLinkCommand(int output);
Payload InOutLinkPayload(int output, const InOutLinkMode& mode, const InOutLinkInputs& inputs, bool withK6);
// The low nibble of the door open mode byte.
int MDoorOpenModeCode(int mode);
Payload DoorOpenModePayload(int door, int code);
Payload ToggleDoorStatePayload(int keepOpen, uint32_t doorMask);
Payload CancelToggleStatePayload(uint32_t doorMask);
Payload ReaderPayload(int reader, const ReaderParam& param);
Payload WeekSchedulePayload(uint32_t table, const uint32_t week[kWeekWords]);
Payload HolidaySchedulePayload(uint32_t table, const uint8_t holidays[kHolidayBytes]);
Payload GroupPayload(int group, uint32_t readerMask, const int32_t weekTables[], const int32_t holidayTables[]);
// The card record of the M layout (cardHigh: bits 39..32 in its low byte).
Payload MCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                     const CardParam& card);

// Helpers of the card records, shared with the D layouts.
constexpr int kCardNumberBytes = 5;
constexpr int kCardHolderBytes = 11;
bool IsAllOnesCard(uint32_t cardLow, uint32_t cardHigh);
// The start of every card record: the operation (add, or replace the stored one), the record.
Payload CardRecordHead(uint32_t record, int replace);
// Bits 39..32 (the low byte of cardHigh), then bits 31..0 most significant first.
void AddCardNumber(Payload& p, uint32_t cardLow, uint32_t cardHigh);
// The holder part: employee, option byte, flags byte, validity end, ValidNum and PIN. The flags
// byte holds 0x10 second, 0x02 third, 0x01 fifth option; only the D layouts have a bit for the
// fourth (0x40).
void AddCardHolder(Payload& p, int pinOnly, const CardParam& card, bool withFourthOption);

}  // namespace pellogen
