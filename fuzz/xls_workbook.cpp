// The .xls reading path as the employee import takes it: any bytes as a workbook file, read
// through the import's sheet source (the reader process and what it hands back). A failure of
// the reader is a refused file; nothing of it may reach this process.
#include "access/personnel/employee/SheetSource.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/korvel-fuzz-xls-%1.xls").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        const QString sheet = QStringLiteral("S");   // the sheet of the corpus's sound workbooks
        employee_import::XlsSheetSource source(path);
        const int rows = source.rowCount(sheet);
        if (rows <= 0)
            return 0;
        employee_import::SheetRows read;
        int columns = 0;
        if (source.read(sheet, 1, rows, read, columns) && (read.size() != rows || columns > 20))
            __builtin_trap();   // the source hands back what it counted, within A..T
    }
    return 0;
}
