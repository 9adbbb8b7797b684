#pragma once

// The modified mask of a property page: bit (property id mod width) follows the row's own mark.

#include "ui/propgrid/Property.h"

#include <cstdint>

inline uint64_t FollowRowMark(uint64_t mask, const CProperty* row, unsigned width)
{
    if (!row)
        return mask;
    const uint64_t bit = uint64_t(1) << (row->GetData() % width);
    return row->IsModified() ? (mask | bit) : (mask & ~bit);
}
