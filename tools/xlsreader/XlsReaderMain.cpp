// xlsreader: reads an Excel 97-2003 workbook (.xls) with the freexl library and writes its sheet
// names, or the cells of one range of one sheet, to standard output (core/db/XlsReaderWire.h).
//
// The library reads files it is handed from outside and can fail on a damaged one in ways that
// end the process; the program reads workbooks through this process so that such a failure ends
// only the reader. The reader bounds its own memory and time before it opens the file.
//
//   xlsreader MEMORY_MIB PATH                                  the sheet names
//   xlsreader MEMORY_MIB PATH SHEET FIRST_ROW LAST_ROW FIRST_COLUMN LAST_COLUMN
//                                                              the names, then the cells (0-based, inclusive)
#include "core/db/XlsReaderWire.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define XLSREADER_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define XLSREADER_SANITIZED 1
#endif

namespace {

using namespace xls_wire;

constexpr rlim_t kCpuSeconds = 120;  // beside the caller's time-out, for a reader left alone

// Memory, processor time and no core file. A sanitized build cannot run under an address-space
// limit (its shadow memory alone is larger); its caller bounds it through the sanitizer's options.
void BoundItself(unsigned long memoryMiB)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef XLSREADER_SANITIZED
    const rlim_t bytes = rlim_t(memoryMiB) << 20;
    const rlimit memory{bytes, bytes};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryMiB;
#endif
}

class Output {
public:
    bool ok() const { return m_ok; }
    void raw(const void* data, size_t size)
    {
        if (m_ok && size > 0 && std::fwrite(data, 1, size, stdout) != size)
            m_ok = false;
    }
    void u8(uint8_t v) { raw(&v, 1); }
    void u16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        raw(b, 2);
    }
    void u32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        raw(b, 4);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void text(const char* s)
    {
        const size_t length = s ? std::strlen(s) : 0;
        const uint32_t kept = length > kMaxText ? kMaxText : uint32_t(length);
        u32(kept);
        raw(s, kept);
    }
    bool flush()
    {
        if (std::fflush(stdout) != 0)
            m_ok = false;
        return m_ok;
    }

private:
    bool m_ok = true;
};

bool Number(const char* text, unsigned long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

bool WriteNames(const void* handle, Output& out)
{
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets > 0xFFFF)
        return false;
    for (unsigned int i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, uint16_t(i), &name) != FREEXL_OK)
            return false;
        out.u8(uint8_t(kSheetName));
        out.text(name);
    }
    return out.ok();
}

void WriteCell(Output& out, uint32_t row, uint16_t column, const FreeXL_CellValue& cell)
{
    CellKind kind;
    switch (cell.type) {
    case FREEXL_CELL_INT: kind = CellKind::Integer; break;
    case FREEXL_CELL_DOUBLE: kind = CellKind::Number; break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: kind = CellKind::Text; break;
    case FREEXL_CELL_DATE: kind = CellKind::Date; break;
    case FREEXL_CELL_DATETIME: kind = CellKind::DateTime; break;
    case FREEXL_CELL_TIME: kind = CellKind::Time; break;
    default: return;  // an empty cell
    }
    out.u8(uint8_t(kCell));
    out.u32(row);
    out.u16(column);
    out.u8(uint8_t(kind));
    if (kind == CellKind::Integer) {
        out.u64(uint64_t(int64_t(cell.value.int_value)));
    } else if (kind == CellKind::Number) {
        uint64_t bits = 0;
        std::memcpy(&bits, &cell.value.double_value, sizeof bits);
        out.u64(bits);
    } else {
        out.text(cell.value.text_value);
    }
}

int WriteCells(const void* handle, unsigned long sheet, const unsigned long (&range)[4], Output& out)
{
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheet >= sheets)
        return kExitNoSheet;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, uint16_t(sheet)) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return kExitNotAWorkbook;
    const unsigned long lastRow = std::min<unsigned long>({range[1], rows == 0 ? 0 : rows - 1ul, kMaxRows - 1ul});
    const unsigned long lastColumn =
        std::min<unsigned long>({range[3], columns == 0 ? 0 : columns - 1ul, kMaxColumns - 1ul});
    if (rows == 0 || columns == 0)
        return 0;
    for (unsigned long r = range[0]; r <= lastRow && out.ok(); ++r) {
        for (unsigned long c = range[2]; c <= lastColumn; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(handle, unsigned(r), uint16_t(c), &cell) != FREEXL_OK)
                return kExitNotAWorkbook;
            WriteCell(out, uint32_t(r), uint16_t(c), cell);
        }
    }
    return out.ok() ? 0 : kExitWriteFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 8)
        return kExitUsage;
    unsigned long memoryMiB = 0;
    if (!Number(argv[1], memoryMiB) || memoryMiB == 0)
        return kExitUsage;
    const bool cells = argc == 8;
    unsigned long sheet = 0;
    unsigned long range[4] = {};
    if (cells) {
        if (!Number(argv[3], sheet))
            return kExitUsage;
        for (int i = 0; i < 4; ++i)
            if (!Number(argv[4 + i], range[i]))
                return kExitUsage;
        if (range[0] > range[1] || range[2] > range[3])
            return kExitUsage;
    }
    BoundItself(memoryMiB);

    const void* handle = nullptr;
    const int opened = cells ? freexl_open(argv[2], &handle) : freexl_open_info(argv[2], &handle);
    if (opened != FREEXL_OK)
        return kExitNotAWorkbook;  // the process ends: what the library holds goes with it
    Output out;
    out.raw(kWireMagic, kWireMagicSize);
    if (!WriteNames(handle, out))
        return out.ok() ? kExitNotAWorkbook : kExitWriteFailed;
    if (cells)
        if (const int result = WriteCells(handle, sheet, range, out); result != 0)
            return result;
    out.u8(uint8_t(kEnd));
    if (!out.flush())
        return kExitWriteFailed;
    freexl_close(handle);
    return 0;
}
