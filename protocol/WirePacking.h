#pragma once

// Byte packing shared by the command sets: BCD, door masks, six-digit codes and a small payload
// builder that keeps the request free of allocations.

#include <cstdint>
#include <span>

namespace pellogen {

// v of 0..99 as (v div 10) x 16 + (v mod 10); a value above 99 (0xFF: "none") goes unchanged.
uint8_t PackBcd(int value);
// (b div 16) x 10 + (b mod 16), without any check of the nibbles.
int UnpackBcd(uint8_t bcd);

// Door mask bits 0..3 (doors 1..4) as the device expects them: 0x80, 0x20, 0x08, 0x02.
uint8_t DoorMaskByte(uint32_t mask);

// Six digits from a wide text, two to a byte (low 4 bits of each character); a text shorter than
// six characters (or none) gives FF FF FF.
void PackSixDigits(const char16_t* text, uint8_t out[3]);

// The bytes a command carries after the password.
class Payload {
public:
    static constexpr int kCapacity = 600;

    Payload& Byte(int value);
    Payload& Bytes(std::span<const uint8_t> bytes);
    Payload& Repeat(uint8_t value, int count);
    Payload& Le16(uint32_t value);
    Payload& Le32(uint32_t value);
    Payload& Be16(uint32_t value);
    Payload& Be32(uint32_t value);
    Payload& Bcd(int value) { return Byte(PackBcd(value)); }

    std::span<const uint8_t> View() const { return {bytes_, size_t(size_)}; }
    int Size() const { return size_; }
    // False once more bytes were added than fit (they were dropped).
    bool Fits() const { return !overflow_; }

private:
    uint8_t bytes_[kCapacity] = {};
    int size_ = 0;
    bool overflow_ = false;
};

}  // namespace pellogen
