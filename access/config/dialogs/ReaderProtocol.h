#pragma once

// A controller's reader format as one 32-bit value: a fixed Wiegand frame (26 or 34 bits) or a
// custom layout with its length, its data bits and up to three marked (parity) positions. The
// rules of the reader-format dialog, free of widgets.

#include <cstdint>
#include <vector>

namespace reader_protocol {

constexpr int kMaxTotal = 40;
constexpr int kCustom = 2;          // the format option of a custom layout

struct Layout {
    int format = 0;                 // 0 and 1 the fixed formats, 2 custom
    int total = 26;                 // frame length in bits, 1..40
    int dataBits = 24;              // 1..total
    int marked[3] = {1, 26, 0};     // positions 1..total, 0 for none
    // Custom layouts: 1 hands out data bits from the last position downward, 0 from the first
    // upward (the preview only; the download ignores it).
    int fromLast = 1;
    bool operator==(const Layout&) const = default;
};

Layout Decode(uint32_t value);
uint32_t Encode(const Layout& layout);
// The numbers of fixed format 0 or 1.
Layout FixedFormat(int index);
// Data bits to 1..total, each marked position to 0..total.
Layout Clamp(Layout layout);

// A row of the dialog changed: row 1 the format option, 2 total, 3 data bits, 4 the order,
// 5..7 the marked positions. The numbers after the change, clamped.
enum Row : int { kFormatRow = 1, kTotalRow, kDataRow, kOrderRow, kFirstMarkRow, kSecondMarkRow, kThirdMarkRow };
Layout RowChanged(Layout layout, int row, int value);

struct Check {
    bool clash = false;             // two marked positions are the same
    bool tooLong = false;           // data bits and marked positions do not fit the frame
    bool ok() const { return !clash && !tooLong; }
};
Check CheckValue(uint32_t value);

// What each position 1..total of the frame carries in the preview.
enum class BitRole { Data, Marked, Spare, SpareFromFirst };
std::vector<BitRole> BitRoles(uint32_t value);

} // namespace reader_protocol
