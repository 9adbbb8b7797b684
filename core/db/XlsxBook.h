#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

// An .xlsx workbook (Office Open XML: a zip of XML parts), read for the workbook kind of
// CDataBase and the employee import.
//
// Cells come typed as XlsWorkbook gives them: a whole number as qlonglong, another number as
// double, a cell with a date format as QDate (QDateTime when it has a time of day; a time alone
// as its text "HH:mm:ss"), a boolean as bool, text (shared, inline or a formula's) as QString,
// and an empty or error cell as a null QVariant.
class XlsxBook {
public:
    // NotAZip: the file is no zip at all (it may be a workbook of another kind).
    enum class Failure { None, Unreadable, NotAZip, NotAWorkbook };

    // Null with `failure` set when the file cannot be read or holds no such workbook.
    static std::unique_ptr<XlsxBook> Open(const QString& path, Failure& failure);

    const QStringList& SheetNames() const { return m_sheetNames; }
    // The rows of sheet `index` (0-based, row by row from sheet row 1, each as long as its last
    // cell with a value) and the number of columns in use; false when its part cannot be read.
    bool Sheet(int index, const QVector<QVector<QVariant>>*& rows, int& columns);

private:
    // How a cell format shows a number.
    enum class NumberKind { Plain, Date, DateTime, Time };

    struct ParsedSheet {
        QVector<QVector<QVariant>> rows;
        int columns = 0;
    };

    bool ReadWorkbook(const QByteArray& workbook, const QByteArray& relations, const QString& folder);
    void ReadSharedStrings(const QByteArray& xml);
    void ReadStyles(const QByteArray& xml);
    bool ReadSheet(const QByteArray& xml, ParsedSheet& sheet) const;
    QVariant NumberCell(const QString& text, int style) const;

    QMap<QString, QByteArray> m_parts;
    QStringList m_sheetNames;
    QStringList m_sheetParts;       // by sheet index
    QStringList m_sharedStrings;
    QVector<NumberKind> m_styles;   // by cell format index
    bool m_date1904 = false;
    QMap<int, ParsedSheet> m_sheets;  // read on first use
};
