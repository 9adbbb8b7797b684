/*
 * Maps floor numbers to bits in three words and ignores floors outside 1..69. Every way to build
 * or change a mask keeps the unused bits at 1, so masks that allow the same floors compare equal.
 */
#include "access/config/lift/FloorMask.h"

namespace {

constexpr int kBitsPerWord = 32;

// Bits of the third word above floor 69, always written as 1.
constexpr quint32 kUnusedBits = ~((1u << (FloorMask::kFloors - 2 * kBitsPerWord)) - 1u);

} // namespace

FloorMask FloorMask::FromWords(quint32 lvl1, quint32 lvl2, quint32 lvl3)
{
    FloorMask mask;
    mask.m_words[0] = lvl1;
    mask.m_words[1] = lvl2;
    mask.m_words[2] = lvl3 | kUnusedBits;
    return mask;
}

bool FloorMask::Allowed(int floor) const
{
    if (floor < 1 || floor > kFloors)
        return false;
    // Floor 33 gives bit 32, which is bit 0 of the second word; floor 69 gives bit 4 of the third.
    const int bit = floor - 1;
    return (m_words[bit / kBitsPerWord] >> (bit % kBitsPerWord)) & 1u;
}

void FloorMask::Set(int floor, bool allowed)
{
    if (floor < 1 || floor > kFloors)
        return;
    const int bit = floor - 1;
    quint32& word = m_words[bit / kBitsPerWord];
    const quint32 mask = 1u << (bit % kBitsPerWord);
    word = allowed ? (word | mask) : (word & ~mask);
}

void FloorMask::SetAll(bool allowed)
{
    m_words[0] = allowed ? 0xFFFFFFFFu : 0u;
    m_words[1] = allowed ? 0xFFFFFFFFu : 0u;
    m_words[2] = allowed ? 0xFFFFFFFFu : kUnusedBits;
}
