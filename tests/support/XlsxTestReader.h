#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// Reads .xlsx files back in tests: the zip entries (stored or deflated) and the cell texts of a
// sheet. Only what the writer of the framework produces is understood.
namespace XlsxTest {

// Entry name -> contents; empty when the file is no readable zip.
QMap<QString, QByteArray> ReadZip(const QString& path);

struct Workbook {
    bool ok = false;
    QStringList sheetNames;                               // in workbook order
    std::vector<std::vector<QString>> cells;             // first sheet, [row][column], trailing cells trimmed
};

Workbook Read(const QString& path);

} // namespace XlsxTest
