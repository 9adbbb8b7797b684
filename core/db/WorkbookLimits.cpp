#include "core/db/WorkbookLimits.h"

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// A workbook's parts inflate to some ten times its size, a very even sheet to a hundred; the
// least and most allowed keep small files useful and large ones within seconds.
constexpr qint64 kInflateRatio = 100;
constexpr qint64 kLeastInflated = 64 * kMiB;
constexpr qint64 kMostInflated = 512 * kMiB;

// The cells kept: a full import sheet (65536 rows of 20 columns) takes some 100 MiB.
constexpr qint64 kLeastKept = 160 * kMiB;
constexpr qint64 kKeptPerFileByte = 6;
constexpr qint64 kMostKept = 640 * kMiB;

// The .xls reader: the library holds the whole workbook and a cell table of the sheet's claimed
// size (16 bytes a cell, all touched): a small file claiming all 65536 × 256 cells (256 MiB) is
// refused, one claiming columns A..T of every row (20 MiB) is read.
constexpr qint64 kLeastReaderMiB = 224;
constexpr qint64 kReaderMiBPerFileMiB = 6;
constexpr qint64 kMostReaderMiB = 768;
constexpr qint64 kLeastReaderMs = 20000;
constexpr qint64 kReaderBytesPerMs = 2000;   // 2 MB a second, far below the library's pace

} // namespace

WorkbookLimits WorkbookLimits::ForFileSize(qint64 bytes)
{
    bytes = std::max<qint64>(bytes, 0);
    WorkbookLimits limits;
    limits.inflated = std::clamp(bytes * kInflateRatio, kLeastInflated, kMostInflated);
    limits.kept = std::clamp(kLeastKept + bytes * kKeptPerFileByte, kLeastKept, kMostKept);
    limits.readerMemoryMiB =
        int(std::clamp(kLeastReaderMiB + bytes / kMiB * kReaderMiBPerFileMiB, kLeastReaderMiB, kMostReaderMiB));
    limits.readerTimeoutMs = int(kLeastReaderMs + bytes / kReaderBytesPerMs);
    return limits;
}
