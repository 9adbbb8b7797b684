/*
 * Turns numbers, door masks and digit texts into request bytes. The Payload appenders all end in
 * Byte, so its one bounds check covers them, and chained calls append in wire order.
 */
#include "protocol/WirePacking.h"

namespace pellogen {

uint8_t PackBcd(int value)
{
    // Values out of range are just cut to their low byte, so -1 becomes 0xFF; 45 gives 0x45.
    if (value < 0 || value > 99)
        return static_cast<uint8_t>(value);
    return static_cast<uint8_t>((value / 10) * 16 + value % 10);
}

int UnpackBcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

uint8_t DoorMaskByte(uint32_t mask)
{
    static constexpr uint8_t kBits[4] = {0x80, 0x20, 0x08, 0x02};
    uint8_t out = 0;
    for (int door = 0; door < 4; ++door)
        if (mask & (1u << door))
            out |= kBits[door];
    return out;
}

void PackSixDigits(const char16_t* text, uint8_t out[3])
{
    int length = 0;
    // Stops at the terminator, so nothing past a short text is read; "123456" gives 12 34 56.
    while (text && length < 6 && text[length])
        ++length;
    for (int k = 0; k < 3; ++k)
        out[k] = length < 6 ? 0xFF : static_cast<uint8_t>(((text[2 * k] & 0x0F) << 4) | (text[2 * k + 1] & 0x0F));
}

Payload& Payload::Byte(int value)
{
    // Nothing resets overflow_ or shrinks size_, so once full, later bytes are dropped too.
    if (size_ < kCapacity)
        bytes_[size_++] = static_cast<uint8_t>(value);
    else
        overflow_ = true;
    return *this;
}

Payload& Payload::Bytes(std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes)
        Byte(b);
    return *this;
}

Payload& Payload::Repeat(uint8_t value, int count)
{
    for (int i = 0; i < count; ++i)
        Byte(value);
    return *this;
}

Payload& Payload::Le16(uint32_t v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
// 0x12345678 goes out as 78 56 34 12.
Payload& Payload::Le32(uint32_t v) { return Le16(v & 0xFFFF).Le16(v >> 16); }
Payload& Payload::Be16(uint32_t v) { return Byte((v >> 8) & 0xFF).Byte(v & 0xFF); }
Payload& Payload::Be32(uint32_t v) { return Be16(v >> 16).Be16(v & 0xFFFF); }

}  // namespace pellogen
