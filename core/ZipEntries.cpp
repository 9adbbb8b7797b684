#include "core/ZipEntries.h"

#include <QFile>
#include <cstdint>
#include <zlib.h>

namespace {

// An entry that would unpack to more than this is refused: the size recorded in the file is not
// believed further (a workbook sheet of 65536 rows stays far below it).
constexpr uint32_t kMaxEntrySize = 512u << 20;

uint32_t Le(const QByteArray& data, qsizetype at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | uint8_t(data[at + i]);
    return value;
}

bool Inflate(const QByteArray& packed, uint32_t size, QByteArray& out)
{
    out.resize(qsizetype(size));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)  // raw deflate, as in zip entries
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(size);
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.total_out == size;
}

} // namespace

QMap<QString, QByteArray> ReadZipEntries(const QString& path)
{
    QMap<QString, QByteArray> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray data = file.readAll();
    const qsizetype end = data.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > data.size())
        return entries;
    const uint32_t count = Le(data, end + 10, 2);
    qsizetype at = qsizetype(Le(data, end + 16, 4));
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > data.size() || Le(data, at, 4) != 0x02014b50)
            return {};
        const uint32_t method = Le(data, at + 10, 2);
        const uint32_t packedSize = Le(data, at + 20, 4);
        const uint32_t size = Le(data, at + 24, 4);
        const uint32_t nameLength = Le(data, at + 28, 2);
        const uint32_t extraLength = Le(data, at + 30, 2);
        const uint32_t commentLength = Le(data, at + 32, 2);
        const qsizetype local = qsizetype(Le(data, at + 42, 4));
        const QString name = QString::fromUtf8(data.mid(at + 46, nameLength));
        if (local + 30 > data.size())
            return {};
        const qsizetype body = local + 30 + Le(data, local + 26, 2) + Le(data, local + 28, 2);
        const QByteArray packed = data.mid(body, packedSize);
        QByteArray contents;
        if (size > kMaxEntrySize)
            return {};
        if (method == 0)
            contents = packed;
        else if (method != 8 || !Inflate(packed, size, contents))
            return {};
        entries.insert(name, contents);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}
