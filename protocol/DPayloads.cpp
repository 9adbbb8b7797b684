/*
 * Builds the data bytes of several controller commands as Payload values, without sending
 * anything. Numbers that callers count from 0 are sent counted from 1, and byte order is chosen
 * field by field. The three card builders share the record head, card number and holder helpers
 * and differ in how they treat an all-ones card and what they append.
 */
#include "protocol/DPayloads.h"

#include "protocol/ErrorCodes.h"

namespace pellogen {
namespace {

constexpr uint8_t kPushOn = 0x01;
constexpr uint8_t kProgramCardKind = 0x02;
constexpr int kProgramCardPadding = 8;

}  // namespace

Payload GlobalPreventBackPayload(uint32_t controllerId, uint32_t serviceIpv4, uint32_t servicePort)
{
    Payload p;
    // Eleven bytes. The address and id go low byte first but the port high byte first: 8000 is
    // sent as 1F 40.
    p.Le32(serviceIpv4).Le32(controllerId).Be16(servicePort).Byte(kPushOn);
    return p;
}

Payload GlobalPreventBackGroupPayload(int reader, int group)
{
    Payload p;
    p.Byte(reader + 1).Byte(group);
    return p;
}

Payload ProgramCardModePayload(int mode)
{
    Payload p;
    p.Byte(kProgramCardKind).Repeat(0x00, kProgramCardPadding).Byte(mode ? 1 : 0);
    return p;
}

Payload RelayPayload(bool open, uint32_t relayMask)
{
    // Opening takes five bytes and cancelling four, as only opening has the leading 0x01. Mask 5
    // follows as 05 00 00 00.
    Payload p;
    if (open)
        p.Byte(0x01);
    p.Le32(relayMask);
    return p;
}

Payload AlarmInputExPayload(int input, int flag)
{
    Payload p;
    p.Byte(input + 1).Byte(flag ? 1 : 0);
    return p;
}

int DDoorOpenModeCode(int mode)
{
    switch (mode) {
    case 0: return 0x0C;
    case 1: return 0x03;
    case 2: return 0x0D;
    case 3: return 0x07;
    default: return 0;
    }
}

Payload DCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam& card)
{
    Payload p = CardRecordHead(record, replace);
    // An all-ones number fills the number and holder fields with 0xFF, so the card's own data is
    // not read.
    if (IsAllOnesCard(cardLow, cardHigh))
        return p.Repeat(0xFF, kCardNumberBytes + kCardHolderBytes);
    if (pinOnly)
        p.Repeat(0xFF, kCardNumberBytes);
    else
        AddCardNumber(p, cardLow, cardHigh);
    AddCardHolder(p, pinOnly, card, true);
    return p;
}

Payload DCardMPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t secondLow, uint32_t secondHigh,
                      int pinOnly, int replace, const CardParam& card)
{
    Payload p = CardRecordHead(record, replace);
    AddCardNumber(p, cardLow, cardHigh);
    // This return comes before the second number is added, so an all-ones record is shorter than a
    // normal one.
    if (IsAllOnesCard(cardLow, cardHigh))
        return p.Repeat(0xFF, kCardHolderBytes);
    AddCardHolder(p, pinOnly, card, true);
    AddCardNumber(p, secondLow, secondHigh);
    return p;
}

Payload VXCardPayload(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace, const CardParam& card)
{
    Payload p = CardRecordHead(record, replace);
    AddCardNumber(p, cardLow, cardHigh);
    if (IsAllOnesCard(cardLow, cardHigh))
        p.Repeat(0xFF, kCardHolderBytes);
    else
        AddCardHolder(p, pinOnly, card, true);
    // The lift levels follow in both cases, even after a holder field filled with 0xFF.
    p.Le32(static_cast<uint32_t>(card.LiftLvl1)).Le32(static_cast<uint32_t>(card.LiftLvl2)).Byte(card.LiftLvl3);
    return p;
}

// Without modify a template is required and is added. With modify, a template replaces the stored
// one and a missing template means delete.
int FingerprintOperation(int modify, bool hasTemplate)
{
    if (!modify)
        return hasTemplate ? kFingerprintAdd : kErrInvalidArgument;
    return hasTemplate ? kFingerprintReplace : kFingerprintDelete;
}

Payload FingerprintPayload(int operation, uint32_t employee, int finger, const uint8_t* fingerprint)
{
    Payload p;
    // The low 24 bits of the employee number, low byte first: 0x012345 is sent as 45 23 01.
    p.Byte(operation).Byte(employee & 0xFF).Byte((employee >> 8) & 0xFF).Byte((employee >> 16) & 0xFF);
    p.Byte(0x00).Byte(0x00).Byte(finger + 1);
    // A delete has no template, so its payload ends after the seven leading bytes.
    if (fingerprint)
        p.Bytes({fingerprint, size_t(kFingerprintBytes)});
    return p;
}

}  // namespace pellogen
