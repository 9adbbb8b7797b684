/*
 * Builds a BIFF8 .xls workbook in memory and writes it to disk in one go. WorkbookStream turns the
 * sheets into a run of records: workbook globals with the shared strings first, then the cells of
 * each sheet. CompoundFile wraps that stream in the sectors, directory and allocation table of an
 * OLE compound file. Bytes is the little-endian buffer under both, and Record frames each BIFF
 * record. WriteXlsWorkbook runs the two steps and opens the file after the stream has been built.
 */
#include "tests/support/XlsTestWriter.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstring>

namespace {

constexpr int kSector = 512;
constexpr int kMiniStreamCutoff = 4096;  // smaller streams would go into the mini stream
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr int kMaxRecordData = 8224;
constexpr quint16 kCellXf = 15;  // first XF after the 15 style XFs
constexpr quint16 kDateXf = 16;
constexpr quint16 kDateFormat = 14;  // built-in short date format

// Values go out byte by byte, low byte first, whatever the host's order: u16(0x0600) appends 00
// 06.
struct Bytes {
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(quint32 v) { u16(v & 0xFFFF); u16(v >> 16); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
    void utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
    void zeros(int n) { data.append(QByteArray(n, '\0')); }
};

// The length field has 16 bits, so a body must stay below 65536 bytes; WorkbookStream holds the
// string table to a much lower limit.
void Record(Bytes& out, quint16 type, const QByteArray& body)
{
    out.u16(type);
    out.u16(quint16(body.size()));
    out.data.append(body);
}

QByteArray Bof(quint16 kind)
{
    Bytes b;
    b.u16(0x0600);  // BIFF8
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0x000100C1);
    b.u32(0x00000006);
    return b.data;
}

QByteArray Xf(quint16 format, bool style)
{
    Bytes b;
    b.u16(0);  // font
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001);
    b.zeros(14);
    return b.data;
}

double ExcelSerial(const QDate& date)
{
    // Counting from 30 December 1899 allows for the 29 February 1900 that Excel counts: 1 March
    // 1900 gives 61, as in Excel.
    return double(QDate(1899, 12, 30).daysTo(date));
}

bool WorkbookStream(const QVector<XlsTestSheet>& sheets, QByteArray& stream)
{
    // Cells refer to strings by index, so the table is gathered before any cell is written. Cells
    // "a", "b", "a" make 3 uses, 2 strings and the indexes 0, 1, 0.
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringUses = 0;
    for (const auto& sheet : sheets)
        for (const auto& row : sheet.rows)
            for (const auto& cell : row)
                if (cell.typeId() == QMetaType::QString) {
                    ++stringUses;
                    if (!stringIndex.contains(cell.toString())) {
                        stringIndex.insert(cell.toString(), quint32(strings.size()));
                        strings << cell.toString();
                    }
                }

    Bytes globals;
    Record(globals, 0x0809, Bof(0x0005));
    Bytes cp;
    cp.u16(0x04B0);
    Record(globals, 0x0042, cp.data);
    Bytes dateMode;
    dateMode.u16(0);
    Record(globals, 0x0022, dateMode.data);
    // The order sets the XF numbers: these take 0 to 14, so the two after them become kCellXf and
    // kDateXf.
    for (int i = 0; i < 15; ++i)
        Record(globals, 0x00E0, Xf(0, true));
    Record(globals, 0x00E0, Xf(0, false));
    Record(globals, 0x00E0, Xf(kDateFormat, false));
    QVector<int> sheetOffsetAt;
    for (const auto& sheet : sheets) {
        Bytes b;
        // Where the sheet's offset field will lie: past the 4 bytes of type and length that Record
        // puts before the body.
        sheetOffsetAt << int(globals.data.size()) + 4;
        b.u32(0);  // patched below
        b.u8(0);
        b.u8(0);
        b.u8(quint8(sheet.name.size()));
        b.u8(1);
        b.utf16(sheet.name);
        Record(globals, 0x0085, b.data);
    }
    Bytes sst;
    sst.u32(stringUses);
    sst.u32(quint32(strings.size()));
    for (const auto& s : strings) {
        sst.u16(quint16(s.size()));
        sst.u8(1);
        sst.utf16(s);
    }
    // The table goes into a single record, so a longer one is refused, with the caller's stream
    // left untouched. Each string costs 3 bytes plus 2 per UTF-16 unit.
    if (sst.data.size() > kMaxRecordData)
        return false;
    Record(globals, 0x00FC, sst.data);
    Record(globals, 0x000A, {});

    Bytes all = globals;
    for (int s = 0; s < sheets.size(); ++s) {
        // The sheet starts at the current end, so this must come before its BOF record is added.
        // The positions noted in globals hold here because all begins as a copy of it.
        qToLittleEndian<quint32>(quint32(all.data.size()), all.data.data() + sheetOffsetAt[s]);
        const auto& rows = sheets[s].rows;
        int columns = 0;
        for (const auto& row : rows)
            columns = std::max(columns, int(row.size()));
        Record(all, 0x0809, Bof(0x0010));
        Bytes dim;
        dim.u32(0);
        dim.u32(quint32(rows.size()));
        dim.u16(0);
        dim.u16(quint16(columns));
        dim.u16(0);
        Record(all, 0x0200, dim.data);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant& cell = rows[r][c];
                Bytes b;
                b.u16(quint16(r));
                b.u16(quint16(c));
                switch (cell.typeId()) {
                case QMetaType::UnknownType:
                    // An invalid QVariant is an empty cell: the loop moves on to the next column
                    // and no record is written.
                    continue;
                case QMetaType::QString:
                    b.u16(kCellXf);
                    b.u32(stringIndex.value(cell.toString()));
                    Record(all, 0x00FD, b.data);
                    break;
                case QMetaType::Bool:
                    b.u16(kCellXf);
                    b.u8(cell.toBool() ? 1 : 0);
                    b.u8(0);
                    Record(all, 0x0205, b.data);
                    break;
                case QMetaType::QDate:
                    b.u16(kDateXf);
                    b.f64(ExcelSerial(cell.toDate()));
                    Record(all, 0x0203, b.data);
                    break;
                default:
                    b.u16(kCellXf);
                    b.f64(cell.toDouble());
                    Record(all, 0x0203, b.data);
                    break;
                }
            }
        }
        Record(all, 0x000A, {});
    }
    stream = all.data;
    // Zeros after the last EOF record lift a short stream to the cutoff, so it can live in
    // ordinary sectors: 3000 bytes get 1096 more.
    if (stream.size() < kMiniStreamCutoff)
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    return true;
}

// Appends one entry of 128 bytes, four to a sector. The name with its terminator is padded to 64
// bytes, so it may have at most 31 characters; its length counts the terminator, 18 bytes for
// "Workbook".
void DirectoryEntry(Bytes& out, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    const int before = int(out.data.size());
    out.utf16(name);
    out.u16(0);
    out.zeros(64 - (int(out.data.size()) - before));
    out.u16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    out.u8(type);
    out.u8(1);  // black
    out.u32(kFree);  // left sibling
    out.u32(kFree);  // right sibling
    out.u32(child);
    out.zeros(16 + 4 + 16);  // class id, state bits, times
    out.u32(start);
    out.u32(size);
    out.u32(0);
}

// The compound file: workbook sectors, then one directory sector, then the FAT sectors.
QByteArray CompoundFile(QByteArray stream)
{
    const quint32 streamSize = quint32(stream.size());
    // The outer remainder keeps a stream that already fills its sectors from gaining another: 5000
    // bytes get 120 zeros, 5120 get none.
    stream.append(QByteArray((kSector - stream.size() % kSector) % kSector, '\0'));
    const int streamSectors = int(stream.size() / kSector);
    const int dataSectors = streamSectors + 1;
    int fatSectors = 1;
    // The FAT also lists its own sectors, so each one added raises the need. With 128 entries in
    // each, 127 data sectors fit one FAT sector, while 128 need two.
    while (fatSectors * (kSector / 4) < dataSectors + fatSectors)
        ++fatSectors;

    Bytes header;
    header.data.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    header.zeros(16);
    header.u16(0x003E);
    header.u16(0x0003);
    header.u16(0xFFFE);
    header.u16(9);
    header.u16(6);
    header.zeros(6);
    header.u32(0);
    header.u32(quint32(fatSectors));
    header.u32(quint32(streamSectors));  // directory
    header.u32(0);
    header.u32(kMiniStreamCutoff);
    header.u32(kEndOfChain);
    header.u32(0);
    header.u32(kEndOfChain);
    header.u32(0);
    for (int i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? quint32(dataSectors + i) : kFree);

    Bytes dir;
    // Child 1 is the index of the Workbook entry below, so the order of these calls matters.
    DirectoryEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    DirectoryEntry(dir, QStringLiteral("Workbook"), 2, kFree, 0, streamSize);
    DirectoryEntry(dir, QString(), 0, kFree, 0, 0);
    DirectoryEntry(dir, QString(), 0, kFree, 0, 0);

    Bytes fat;
    // Entry i names the sector that follows sector i: 8 stream sectors give 1 to 7, then the end
    // mark. The entries after them must keep the order in which the sectors are joined below.
    for (int i = 0; i < streamSectors; ++i)
        fat.u32(i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain);
    fat.u32(kEndOfChain);  // directory
    for (int i = 0; i < fatSectors; ++i)
        fat.u32(kFatSector);
    while (fat.data.size() < fatSectors * kSector)
        fat.u32(kFree);

    return header.data + stream + dir.data + fat.data;
}

} // namespace

bool WriteXlsWorkbook(const QString& path, const QVector<XlsTestSheet>& sheets)
{
    QByteArray stream;
    if (!WorkbookStream(sheets, stream))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = CompoundFile(stream);
    // The flush brings out errors of data still buffered, so true means that all bytes were handed
    // to the system.
    return file.write(bytes) == bytes.size() && file.flush();
}
