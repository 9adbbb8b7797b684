/*
 * Packs a reader format into 32 bits and back, and holds the rules for editing, checking and
 * previewing it. The top two bits give format and order; below them follow six-bit fields for
 * total, data bits, and the third, second and first mark. Decode does not clamp, so CheckValue and
 * BitRoles must cope with numbers that RowChanged would never return.
 */
#include "access/config/dialogs/ReaderProtocol.h"

#include <algorithm>

namespace reader_protocol {
namespace {

constexpr uint32_t kSixBits = 0x3F;
constexpr int kFormatShift = 30;
constexpr int kTotalShift = 24;
constexpr int kDataShift = 18;
constexpr int kMarkShift[3] = {0, 6, 12};
constexpr uint32_t kBothTopBits = 3;

} // namespace

Layout Decode(uint32_t value)
{
    Layout l;
    const uint32_t top = value >> kFormatShift;
    // 0 and 1 are the fixed formats. 2 and 3 both mean custom and differ only in the order of the
    // data bits.
    l.format = top <= 1 ? int(top) : kCustom;
    l.fromLast = top == kBothTopBits ? 0 : 1;
    l.total = int(value >> kTotalShift & kSixBits);
    l.dataBits = int(value >> kDataShift & kSixBits);
    for (int i = 0; i < 3; ++i)
        l.marked[i] = int(value >> kMarkShift[i] & kSixBits);
    return l;
}

uint32_t Encode(const Layout& l)
{
    const uint32_t top = l.format < kCustom ? uint32_t(l.format) : (l.fromLast ? 2U : kBothTopBits);
    // The fixed 26-bit format with 24 data bits and marks 1, 26 and 0 packs to 0x1A600681.
    uint32_t value = top << kFormatShift | (uint32_t(l.total) & kSixBits) << kTotalShift
                     | (uint32_t(l.dataBits) & kSixBits) << kDataShift;
    for (int i = 0; i < 3; ++i)
        value |= (uint32_t(l.marked[i]) & kSixBits) << kMarkShift[i];
    return value;
}

Layout FixedFormat(int index)
{
    Layout l;
    l.format = index;
    l.total = index == 1 ? 34 : 26;
    l.dataBits = l.total - 2;
    l.marked[0] = 1;
    l.marked[1] = l.total;
    l.marked[2] = 0;
    return l;
}

Layout Clamp(Layout l)
{
    // The total goes first because it bounds the rest: at a total of 20, 24 data bits and a mark
    // at 26 both become 20.
    l.total = std::clamp(l.total, 1, kMaxTotal);
    l.dataBits = std::clamp(l.dataBits, 1, l.total);
    for (int& m : l.marked)
        m = std::clamp(m, 0, l.total);
    return l;
}

Layout RowChanged(Layout l, int row, int value)
{
    switch (row) {
    case kFormatRow:
        // A fixed format replaces the numbers, while custom keeps the current ones as a starting
        // point.
        if (value < kCustom)
            l = FixedFormat(value);
        l.format = value;
        l.fromLast = 1;
        break;
    case kTotalRow: l.total = value; break;
    case kDataRow: l.dataBits = value; break;
    case kOrderRow: l.fromLast = value; break;
    case kFirstMarkRow:
    case kSecondMarkRow:
    case kThirdMarkRow: l.marked[row - kFirstMarkRow] = value; break;
    default: break;
    }
    return Clamp(l);
}

Check CheckValue(uint32_t value)
{
    const Layout l = Decode(value);
    const int a = l.marked[0], b = l.marked[1], c = l.marked[2];
    // n ends as the count of distinct marked positions. With 5, 5, 5 it goes from 3 to 2 to 1, and
    // the last comparison takes nothing more off.
    int n = int(a != 0) + int(b != 0) + int(c != 0);
    Check check;
    if (a != 0 && a == b) {
        check.clash = true;
        --n;
    }
    if (a != 0 && a == c) {
        check.clash = true;
        --n;
    }
    if (b != 0 && b == c) {
        check.clash = true;
        if (b != a)
            --n;
    }
    check.tooLong = l.dataBits + n > l.total;
    return check;
}

std::vector<BitRole> BitRoles(uint32_t value)
{
    const Layout l = Decode(value);
    std::vector<BitRole> roles(size_t(std::max(l.total, 0)), BitRole::Spare);
    const bool fromFirst = value >> kFormatShift == kBothTopBits;
    for (int m : l.marked)
        if (m >= 1 && m <= l.total)
            roles[size_t(m - 1)] = BitRole::Marked;
    int data = l.dataBits;
    // Data bits fill the unmarked positions in order. With total 6, 3 data bits and marks 1 and 6,
    // counting from the last, positions 5, 4 and 3 carry data and 2 is spare.
    for (int i = 0; i < l.total; ++i) {
        const int position = fromFirst ? i : l.total - 1 - i;
        BitRole& role = roles[size_t(position)];
        if (role == BitRole::Marked)
            continue;
        role = data > 0 ? BitRole::Data : (fromFirst ? BitRole::SpareFromFirst : BitRole::Spare);
        data = std::max(data - 1, 0);
    }
    return roles;
}

} // namespace reader_protocol
