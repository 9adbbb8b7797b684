#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Writes a small Excel 97-2003 workbook (.xls: a BIFF8 stream inside a compound file) for tests
// of code that reads such workbooks. Each sheet is a grid of cells, row 0 first:
//  QString → shared string, int/double → number, bool → boolean, QDate → number in a date format,
//  an invalid QVariant → no cell. Returns false when the file cannot be written or the content
//  does not fit this writer's simple layout (one string table record, at most 8 KiB).
struct XlsTestSheet {
    QString name;
    QVector<QVector<QVariant>> rows;
};

bool WriteXlsWorkbook(const QString& path, const QVector<XlsTestSheet>& sheets);
