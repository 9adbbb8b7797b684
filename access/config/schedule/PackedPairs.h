#pragma once

// Schedules store their 16-bit values two to a 32-bit column, the first in the low half.

#include <QtGlobal>

#include <array>
#include <cstddef>

template <size_t N>
std::array<quint32, N / 2> PackPairs(const std::array<quint16, N>& values)
{
    std::array<quint32, N / 2> columns{};
    for (size_t c = 0; c < N / 2; ++c)
        columns[c] = quint32(values[2 * c]) | quint32(values[2 * c + 1]) << 16;
    return columns;
}

template <size_t N>
std::array<quint16, N> UnpackPairs(const std::array<quint32, N / 2>& columns)
{
    std::array<quint16, N> values{};
    for (size_t c = 0; c < N / 2; ++c) {
        values[2 * c] = quint16(columns[c] & 0xFFFF);
        values[2 * c + 1] = quint16(columns[c] >> 16);
    }
    return values;
}
