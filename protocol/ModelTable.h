#pragma once

// The controller models: the one table that the protocol library's registry, the controller
// registry of the database side and the simulator all take their model facts from. Plain
// constants, so that every side can include it without linking anything.

#include <cstdint>
#include <string_view>

namespace pellogen {

struct ModelFacts {
    const char* name;          // "VN-610"
    int type;                  // type code
    char family;               // 'M' or 'D' command set
    uint8_t modelByte;         // reported by the identify command
    int linkKind;              // 1 RS-485 serial bus, 2 TCP/IP
    int capacity;              // cards
    int readers;               // the full door count of the database layout
    int twoReadersPerDoor;     // 1: a door has an entry and an exit reader by default
    int doorsOneReader;        // the door count at which each door has one reader
    int alarmInputs;
    int relays;
    int extendedInputs;
    int extendedOutputs;
};

// In the protocol library's order of registration: the D models, then the M models.
inline constexpr ModelFacts kModelTable[] = {
    // name, type, family, byte, link, capacity, readers, two/door, doors, alarms, relays, ext in, ext out
    {"VN-610", 0x10222, 'D', 140, 2, 7000, 2, 1, 2, 2, 3, 4, 4},
    {"VB-610", 0x10220, 'D', 144, 1, 7000, 2, 1, 2, 2, 3, 4, 4},
    {"VN-630", 0x10244, 'D', 141, 2, 7000, 4, 1, 4, 4, 5, 4, 4},
    {"VN-620", 0x10245, 'D', 143, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VN-620K", 0x10246, 'D', 142, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VX-630", 0x10216, 'D', 145, 2, 7000, 4, 0, 4, 4, 5, 0, 4},
    {"VN-620P", 0x10247, 'D', 146, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VN-640P", 0x10249, 'D', 147, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VR-620", 0x10260, 'D', 148, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VR-640", 0x10262, 'D', 149, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"VR-650", 0x10264, 'D', 150, 2, 7000, 1, 0, 2, 1, 2, 0, 0},
    {"QN-610", 0x10122, 'M', 131, 2, 7000, 2, 1, 2, 4, 6, 0, 4},
    {"QN-630", 0x10144, 'M', 134, 2, 10000, 4, 1, 4, 4, 8, 0, 4},
    {"QB-610", 0x10022, 'M', 3, 1, 7000, 2, 1, 2, 4, 6, 0, 4},
    {"QB-630", 0x10044, 'M', 6, 1, 10000, 4, 1, 4, 4, 8, 0, 4},
};

constexpr const ModelFacts* FindModelFacts(int type)
{
    for (const ModelFacts& m : kModelTable)
        if (m.type == type)
            return &m;
    return nullptr;
}

constexpr const ModelFacts* FindModelFactsByName(std::string_view name)
{
    for (const ModelFacts& m : kModelTable)
        if (name == m.name)
            return &m;
    return nullptr;
}

}  // namespace pellogen
