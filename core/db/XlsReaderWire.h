#pragma once

// What the .xls reader program (tools/xlsreader) writes on its standard output, and the workbook
// reader of the program reads back. Plain C++, shared by both sides.
//
// The output starts with kWireMagic, then records, each a one-byte tag:
//   'N' u32 length, bytes          the name of the next sheet (UTF-8), in workbook order
//   'C' u32 row, u16 column, u8 kind, value
//                                   a cell with a value; kind Integer: i64, Number: the 8 bytes of
//                                   a double, Text, Date, DateTime, Time: u32 length and UTF-8
//   'E'                             the end: everything was read
// Numbers are little-endian. Cells come row by row, left to right.

#include <cstdint>

namespace xls_wire {

inline constexpr char kWireMagic[] = {'K', 'X', 'L', 'S', '1'};
inline constexpr int kWireMagicSize = 5;

inline constexpr char kSheetName = 'N';
inline constexpr char kCell = 'C';
inline constexpr char kEnd = 'E';

enum class CellKind : uint8_t { Integer = 1, Number = 2, Text = 3, Date = 4, DateTime = 5, Time = 6 };

// A text longer than this is no cell text (a cell holds at most 32767 characters).
inline constexpr uint32_t kMaxText = 1u << 20;

// The reach of the workbook format.
inline constexpr uint32_t kMaxRows = 65536;
inline constexpr uint32_t kMaxColumns = 256;

// Exit codes of the reader program besides 0.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotAWorkbook = 3;
inline constexpr int kExitNoSheet = 4;
inline constexpr int kExitWriteFailed = 5;

} // namespace xls_wire
