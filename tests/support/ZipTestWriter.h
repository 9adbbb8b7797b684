#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes zip files for tests of the zip and workbook readers, hostile ones among them: an entry
// is stored or deflated, or points at the body of an earlier entry (its central record names the
// earlier entry's local header), so that several names unpack one body.
struct ZipTestEntry {
    QString name;
    QByteArray contents;
    int sameBodyAs = -1;   // the index of an earlier entry whose body this one shares
    bool deflate = true;
    int level = -1;        // zlib's level; -1: tight for small contents, fast for large ones
};

bool WriteZipFile(const QString& path, const QVector<ZipTestEntry>& entries);

// The parts of a one-sheet .xlsx workbook, sheet "S": workbook, relationships, the sheet from
// `sheetXml`, and shared strings and styles when given.
QVector<ZipTestEntry> XlsxParts(const QByteArray& sheetXml, const QByteArray& sharedStringsXml = {},
                                const QByteArray& stylesXml = {});

// A sheet part of rows of cells: `rows` rows from row 1, each with `columns` number cells.
QByteArray SheetXml(int rows, int columns, int firstRow = 1);
