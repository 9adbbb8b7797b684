#pragma once

// The floors an employee may reach on one lift controller: floors 1..69 as bits of three 32-bit
// words (LiftLvl1..LiftLvl3). Floor f is bit (f - 1) mod 32 of word (f - 1) div 32; a set bit
// allows the floor. The words are written with bits 5..31 of the third word set; on reading
// only the floors' bits count.

#include <QtGlobal>

class FloorMask {
public:
    static constexpr int kFloors = 69;
    static constexpr int kWords = 3;

    // Every floor allowed (what an employee without a row has).
    FloorMask() = default;
    static FloorMask FromWords(quint32 lvl1, quint32 lvl2, quint32 lvl3);

    bool Allowed(int floor) const;
    void Set(int floor, bool allowed);
    void SetAll(bool allowed);

    // The words as they are written.
    quint32 Word(int index) const { return m_words[index]; }
    quint32 Lvl1() const { return m_words[0]; }
    quint32 Lvl2() const { return m_words[1]; }
    quint32 Lvl3() const { return m_words[2]; }

    bool operator==(const FloorMask&) const = default;

private:
    quint32 m_words[kWords] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};
