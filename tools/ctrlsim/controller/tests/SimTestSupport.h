#pragma once

// What the simulator's tests share: bytes and their hex form for readable comparisons.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ctrlsim::test {

using Bytes = std::vector<uint8_t>;

// "A6 F0 01", the form the expected frames are written in.
inline std::string Hex(const Bytes& b)
{
    std::string s;
    char x[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(x, sizeof x, i ? " %02X" : "%02X", b[i]);
        s += x;
    }
    return s;
}

}  // namespace ctrlsim::test
