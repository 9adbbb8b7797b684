#pragma once

// A fuzzer's input as a file, for readers that take a path: written to a file of this process in
// the temporary folder, named by `suffix` (".xlsx", "-profile.xml"). Empty when it cannot be written.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

inline QString WriteFuzzFile(const char* suffix, const uint8_t* data, size_t size)
{
    const QString path = QDir::tempPath() + QStringLiteral("/korvel-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return {};
    return path;
}
