/*
 * Unpacks a workbook's zip into a map of parts and reads them in three passes: sheet names, shared
 * strings, then the cells of the first sheet. The strings have to be complete before the cells,
 * which refer to them by index. The ok flag is set after the last pass, so a file lacking the
 * workbook or sheet part comes back with ok false.
 */
#include "tests/support/XlsxTestReader.h"

#include "core/ZipEntries.h"

#include <QFile>
#include <QXmlStreamReader>

namespace XlsxTest {
namespace {

// "B12" -> row 11, column 1.
void CellPosition(const QString& ref, int& row, int& column)
{
    // Column letters count in base 26 without a zero digit: "AB" gives 1 * 26 + 2 = 28, and less
    // one is column 27.
    column = 0;
    int i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    column -= 1;
    row = ref.mid(i).toInt() - 1;
}

} // namespace

QMap<QString, QByteArray> ReadZip(const QString& path)
{
    return ReadZipEntries(path);
}

Workbook Read(const QString& path)
{
    Workbook book;
    const QMap<QString, QByteArray> zip = ReadZip(path);
    if (!zip.contains(QStringLiteral("xl/workbook.xml")) || !zip.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
        return book;

    for (QXmlStreamReader xml(zip.value(QStringLiteral("xl/workbook.xml"))); !xml.atEnd();)
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
            book.sheetNames.append(xml.attributes().value(QLatin1String("name")).toString());

    QStringList shared;
    QString current;
    // Without a shared strings part the reader gets no data, stops at once, and the list stays
    // empty.
    for (QXmlStreamReader xml(zip.value(QStringLiteral("xl/sharedStrings.xml"))); !xml.atEnd();) {
        const auto token = xml.readNext();
        // One string may be split into several t runs, so they are joined until its si element
        // ends.
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            current.clear();
        else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
            current += xml.readElementText();
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("si"))
            shared.append(current);
    }

    int row = 0;
    int column = 0;
    QString type;
    for (QXmlStreamReader xml(zip.value(QStringLiteral("xl/worksheets/sheet1.xml"))); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            CellPosition(xml.attributes().value(QLatin1String("r")).toString(), row, column);
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            const QString value = xml.readElementText();
            // The grid grows only as far as cells with a value reach; skipped cells are empty
            // strings and rows may differ in length.
            if (size_t(row) >= book.cells.size())
                book.cells.resize(size_t(row) + 1);
            auto& cells = book.cells[size_t(row)];
            if (size_t(column) >= cells.size())
                cells.resize(size_t(column) + 1);
            cells[size_t(column)] = type == QLatin1String("s") ? shared.value(value.toInt()) : value;
        }
    }
    book.ok = true;
    return book;
}

} // namespace XlsxTest
