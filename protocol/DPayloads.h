#pragma once

// The payloads of the D command set: what a command carries after the password, as plain
// functions of their arguments beside the M payloads they build on.

#include "protocol/MPayloads.h"

#include <cstdint>

namespace pellogen {

// Bytes of a fingerprint template.
constexpr int kFingerprintBytes = 570;

// Fixed table numbers of the door, switch and arm schedules.
constexpr uint32_t kDOpenScheduleTable = 0xFFF8;     // + door
constexpr uint32_t kDSwitchScheduleTable = 0xFFFC;   // + door
constexpr uint32_t kDArmScheduleTable = 0xFFF7;

// Fingerprint operation bytes of 0xEE.
constexpr uint8_t kFingerprintAdd = 1;
constexpr uint8_t kFingerprintReplace = 2;
constexpr uint8_t kFingerprintDelete = 3;
constexpr uint8_t kFingerprintClearAll = 4;

// Global anti-passback: service IPv4 (least significant byte first), controller id, service port
// (most significant first), 0x01.
Payload GlobalPreventBackPayload(uint32_t controllerId, uint32_t serviceIpv4, uint32_t servicePort);
Payload GlobalPreventBackGroupPayload(int reader, int group);
Payload ProgramCardModePayload(int mode);
// Relay toggles: 0x01 before the mask when opening.
Payload RelayPayload(bool open, uint32_t relayMask);
Payload AlarmInputExPayload(int input, int flag);
// The low nibble of the door open mode byte of the D family.
int DDoorOpenModeCode(int mode);

// The card records of 0xBC (cardHigh: bits 39..32 in its low byte).
Payload DCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam& card);
Payload DCardMPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                      int pinOnly, int replace, const CardParam& card);
Payload VXCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam& card);

// 0xEE: the operation chosen from the modify flag and whether a template is given; -2 when an add
// has no template. The template follows the finger byte when given.
int FingerprintOperation(int modify, bool hasTemplate);
Payload FingerprintPayload(int operation, uint32_t employee, int finger, const uint8_t* fingerprint);

}  // namespace pellogen
