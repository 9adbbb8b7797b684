// The .xlsx reader: any bytes as a workbook file, opened and read as the employee import reads
// it (columns A..T of every sheet, typed) and as the database's workbook kind reads it (text).
// The limits are those of a small file, lowered so that an input that inflates to them is read
// in a fraction of the fuzzer's time-out (the default limits have their own tests).
#include "core/db/XlsWorkbook.h"

#include "fuzz/FuzzFile.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile("-workbook.xlsx", data, size);
    if (path.isEmpty())
        return 0;
    WorkbookLimits limits = WorkbookLimits::ForFileSize(qint64(size));
    limits.inflated = 1 << 20;
    limits.kept = 8 << 20;
    XlsWorkbook book;
    book.setLimits(limits);
    if (!book.open(path))
        return 0;
    for (const QString& sheet : {QStringLiteral("Sheet1"), QStringLiteral("S"), QStringLiteral("Staff")}) {
        if (!book.hasSheet(sheet))
            continue;
        QVector<QVector<QVariant>> rows;
        int columns = 0;
        book.read({sheet, 0, 0, 65535, 19}, rows, columns, XlsWorkbook::Cells::Typed);
        book.read({sheet, 0, 0, 65535, 255}, rows, columns, XlsWorkbook::Cells::Text);
    }
    return 0;
}
