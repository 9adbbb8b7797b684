#pragma once

#include "core/ZipArchive.h"
#include "core/db/WorkbookLimits.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

struct XlsRange;

// An .xlsx workbook (Office Open XML: a zip of XML parts), read for the workbook kind of
// CDataBase and the employee import. Its parts are read as streams: what the workbook takes is
// the cells read, its shared strings and cell formats, all counted against the limits (see
// WorkbookLimits), never what a part claims or inflates to.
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
    // A book stopped while it opens (the stop flag of the limits) is null with NotAWorkbook and
    // `stopped` set.
    static std::unique_ptr<XlsxBook> Open(const QString& path, const WorkbookLimits& limits, Failure& failure,
                                          bool& stopped);

    const QStringList& SheetNames() const { return m_sheetNames; }
    // Whether a reading failed because the stop flag of the limits was set.
    bool Stopped() const { return m_archive.stopped(); }
    // The cells of `range` of sheet `index` (0-based): rows from the range's first row up to the
    // last holding a value, each up to its last value, and the columns of the range in use;
    // `rowsPastReach` tells whether the sheet has values below row 65536, which are not read.
    // False when its part is damaged or goes past the limits.
    bool Sheet(int index, const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, bool& rowsPastReach);

private:
    // How a cell format shows a number.
    enum class NumberKind { Plain, Date, DateTime, Time };

    XlsxBook(const QString& path, const WorkbookLimits& limits);
    bool ReadWorkbook(const QString& workbook, const QString& relations, const QString& folder);
    bool ReadSharedStrings(const QString& part);
    bool ReadStyles(const QString& part);
    QVariant NumberCell(const QString& text, int style) const;

    WorkbookLimits m_limits;
    ZipArchive m_archive;
    CellBudget m_budget;            // what the book keeps; each sheet read gets what is left
    QStringList m_sheetNames;
    QStringList m_sheetParts;       // by sheet index
    QStringList m_sharedStrings;
    QVector<NumberKind> m_styles;   // by cell format index
    bool m_date1904 = false;
};
