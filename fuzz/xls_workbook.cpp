// The .xls reading path as the employee import takes it: any bytes as a workbook file, read
// through the import's sheet source (the reader process and what it hands back). A failure of
// the reader is a refused file; nothing of it may reach this process.
#include "access/personnel/employee/SheetSource.h"

#include "fuzz/FuzzFile.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile("-workbook.xls", data, size);
    if (path.isEmpty())
        return 0;
    const QString sheet = QStringLiteral("S");   // the sheet of the corpus's sound workbooks
    employee_import::XlsSheetSource source(path);
    const int rows = source.rowCount(sheet);
    if (rows <= 0)
        return 0;
    employee_import::SheetRows read;
    int columns = 0;
    if (source.read(sheet, 1, rows, read, columns) && (read.size() != rows || columns > 20))
        __builtin_trap();   // the source hands back what it counted, within A..T
    return 0;
}
