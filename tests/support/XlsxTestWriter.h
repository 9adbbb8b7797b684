#pragma once

#include "tests/support/XlsTestWriter.h"

// Writes the same sheets as an Excel workbook (.xlsx), with the workbook library the program's
// export uses: QString → string, int/double → number, bool → boolean, QDate → number in a date
// format, QDateTime → number in a date-and-time format, QTime → number in a time format, an
// invalid QVariant → no cell. False when the file cannot be written.
//
// Strings go into the workbook's shared string table, as the export and most programs keep them,
// or inline into their cells, as programs that write rows as they go keep them.
enum class XlsxStrings { Shared, Inline };

bool WriteXlsxWorkbook(const QString& path, const QVector<XlsTestSheet>& sheets,
                       XlsxStrings strings = XlsxStrings::Shared);
