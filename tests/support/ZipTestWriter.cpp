/*
 * Builds a zip archive in memory and writes it out in one go, and makes the XML parts of a minimal
 * workbook to put into it. Local headers and bodies come first, while a record of each is kept;
 * the central directory is then written from those records, and the end record from the
 * directory's offset and size. The record list runs parallel to the entries, which is what lets an
 * entry reuse the body of an earlier one.
 */
#include "tests/support/ZipTestWriter.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace {

// What the central directory repeats about a body already in the file. The local field is the
// offset of its local header from the start of the file.
struct Written {
    quint32 crc = 0;
    quint32 packedSize = 0;
    quint32 size = 0;
    quint32 local = 0;
    quint16 method = 0;
};

// Zip fields are little-endian whatever the host is, so 0x0102 is appended as the bytes 02 01.
void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

bool Deflate(const QByteArray& in, int chosen, QByteArray& out)
{
    z_stream stream{};
    // Large contents are packed fast: a test's time goes to the reader, not to the writer.
    const int level = chosen >= 0 ? chosen : in.size() > (1 << 20) ? Z_BEST_SPEED : Z_BEST_COMPRESSION;
    // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
    // the form a zip entry holds.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The buffer is sized for the worst case, so a single call with Z_FINISH can take all the
    // input; it is cut to the real length afterwards.
    out.resize(qsizetype(deflateBound(&stream, uLong(in.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // Only Z_STREAM_END means that the whole stream was written.
    return result == Z_STREAM_END;
}

} // namespace

bool WriteZipFile(const QString& path, const QVector<ZipTestEntry>& entries)
{
    QByteArray file;
    QVector<Written> written;
    for (const ZipTestEntry& entry : entries) {
        if (entry.sameBodyAs >= 0) {
            // Only an index below the current one has a record yet, so an entry naming itself or a
            // later one makes the whole write fail.
            if (entry.sameBodyAs >= written.size())
                return false;
            // The copied record keeps the earlier offset, sizes and checksum, and no bytes are
            // added to the file. It still takes a place in the list, so that written[i] belongs to
            // entries[i].
            written << written[entry.sameBodyAs];
            continue;
        }
        Written w;
        QByteArray body = entry.contents;
        if (entry.deflate) {
            if (!Deflate(entry.contents, entry.level, body))
                return false;
            w.method = 8;
        }
        // The checksum and the size cover the unpacked contents, even when the body is deflated;
        // only packedSize is taken from the body.
        w.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.contents.constData()), uInt(entry.contents.size())));
        w.packedSize = quint32(body.size());
        w.size = quint32(entry.contents.size());
        // Taken before the header is appended, so the offset points at the header and not at the
        // body.
        w.local = quint32(file.size());
        const QByteArray name = entry.name.toUtf8();
        Put32(file, 0x04034b50);
        Put16(file, 20);
        Put16(file, 0);
        Put16(file, w.method);
        Put32(file, 0);   // time and date
        Put32(file, w.crc);
        Put32(file, w.packedSize);
        Put32(file, w.size);
        Put16(file, quint16(name.size()));
        Put16(file, 0);
        file += name;
        file += body;
        written << w;
    }
    const quint32 directoryAt = quint32(file.size());
    // The name comes from the entry and the rest from the record, so entries sharing a body differ
    // here by name only.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Written& w = written[i];
        const QByteArray name = entries[i].name.toUtf8();
        Put32(file, 0x02014b50);
        Put16(file, 20);
        Put16(file, 20);
        Put16(file, 0);
        Put16(file, w.method);
        Put32(file, 0);
        Put32(file, w.crc);
        Put32(file, w.packedSize);
        Put32(file, w.size);
        Put16(file, quint16(name.size()));
        Put16(file, 0);
        Put16(file, 0);
        Put16(file, 0);
        Put16(file, 0);
        Put32(file, 0);
        Put32(file, w.local);
        file += name;
    }
    // The directory runs from directoryAt to the current end, so its size has to be taken before
    // the end record is appended.
    const quint32 directorySize = quint32(file.size()) - directoryAt;
    Put32(file, 0x06054b50);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, quint16(entries.size()));
    Put16(file, quint16(entries.size()));
    Put32(file, directorySize);
    Put32(file, directoryAt);
    Put16(file, 0);
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

QVector<ZipTestEntry> XlsxParts(const QByteArray& sheetXml, const QByteArray& sharedStringsXml, const QByteArray& stylesXml)
{
    // The trailing slash lets a relationship type be appended directly; the namespace in the
    // workbook part is the same text without it, hence chopped(1) there.
    const QByteArray relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray workbookRelations =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + relationship + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // This test and the one that adds the part below have to agree, or the workbook would link to
    // a part that is not in the zip.
    if (!sharedStringsXml.isEmpty())
        workbookRelations += "<Relationship Id=\"rId2\" Type=\"" + relationship + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!stylesXml.isEmpty())
        workbookRelations += "<Relationship Id=\"rId3\" Type=\"" + relationship + "styles\" Target=\"styles.xml\"/>";
    workbookRelations += "</Relationships>";
    QVector<ZipTestEntry> parts = {
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + relationship + "officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"" + relationship.chopped(1) + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelations},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
    if (!sharedStringsXml.isEmpty())
        parts << ZipTestEntry{QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml};
    if (!stylesXml.isEmpty())
        parts << ZipTestEntry{QStringLiteral("xl/styles.xml"), stylesXml};
    return parts;
}

// The cells carry no reference of their own, so a reader has to place them by their order in the
// row. SheetXml(2, 3, 5) gives rows 5 and 6, each with the numbers 1, 2 and 3.
QByteArray SheetXml(int rows, int columns, int firstRow)
{
    QByteArray xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = firstRow; r < firstRow + rows; ++r) {
        xml += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < columns; ++c)
            xml += "<c><v>" + QByteArray::number(c + 1) + "</v></c>";
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}
