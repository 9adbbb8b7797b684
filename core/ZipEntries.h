#pragma once

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// The entries of a zip file (stored or deflated, as workbooks hold them): name -> contents.
// Empty when the file is no readable zip, when an entry does not unpack to its recorded size, or
// when the entries together would unpack to more than 512 MiB (see ZipArchive).
HARBIX_API QMap<QString, QByteArray> ReadZipEntries(const QString& path);
