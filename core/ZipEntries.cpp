#include "core/ZipEntries.h"

#include "core/ZipArchive.h"

namespace {

// What all entries together may unpack to: the sizes recorded in the file are not believed further
// (a workbook sheet of 65536 rows stays far below it).
constexpr qint64 kMaxInflated = qint64(512) << 20;

} // namespace

QMap<QString, QByteArray> ReadZipEntries(const QString& path)
{
    QMap<QString, QByteArray> entries;
    ZipArchive archive(path, kMaxInflated);
    if (archive.state() != ZipArchive::State::Ok)
        return entries;
    for (const QString& name : archive.names()) {
        QByteArray contents;
        if (!archive.read(name, contents))
            return {};
        entries.insert(name, contents);
    }
    return entries;
}
