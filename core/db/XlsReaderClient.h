#pragma once

// Reading an .xls workbook through the reader process (tools/xlsreader): its sheet names, or the
// cells of a range of one sheet, typed as XlsWorkbook gives them. A reader that crashes, runs
// past its time or writes what cannot be read names the file damaged.

#include "core/HarbixApi.h"
#include "core/db/WorkbookLimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct XlsRange;

namespace xls_reader {

enum class Failure { None, NotAWorkbook, NoSheet, Stopped };

// What the reader writes, taken as it comes: the sheet names and the cells of the range asked
// for, placed from the range's first row and column. Refuses (false, then false from then on) a
// malformed record, a cell outside the range or out of order, and cells past the budget.
class HARBIX_API WireReader {
public:
    WireReader(int firstRow, int firstColumn, int lastRow, int lastColumn, CellBudget& budget);

    bool feed(const char* data, qsizetype size);
    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }

    const QStringList& sheetNames() const { return m_names; }
    QVector<QVector<QVariant>> takeRows() { return std::move(m_rows); }
    // The columns of the range holding a value.
    int columns() const { return m_columns; }

private:
    // The length of the record at the start of `data` when it is whole, 0 when more is needed,
    // -1 when it is malformed.
    qsizetype take(const char* data, qsizetype size);
    bool placeCell(quint32 row, quint16 column, QVariant value, qsizetype textLength);

    int m_firstRow, m_firstColumn, m_lastRow, m_lastColumn;
    CellBudget& m_budget;
    QByteArray m_pending;
    bool m_magicSeen = false;
    bool m_finished = false;
    bool m_failed = false;
    qint64 m_lastPlace = -1;   // row * 65536 + column of the last cell
    QStringList m_names;
    QVector<QVector<QVariant>> m_rows;
    int m_columns = 0;
};

// The sheet names of an .xls workbook.
HARBIX_API Failure ReadNames(const QString& path, const WorkbookLimits& limits, QStringList& names);

// The cells of `range` of sheet `sheetIndex` (rows up to the last holding a value, each up to its
// last value); `columns` the columns of the range in use.
HARBIX_API Failure ReadCells(const QString& path, const WorkbookLimits& limits, int sheetIndex, const XlsRange& range,
                             QVector<QVector<QVariant>>& rows, int& columns);

} // namespace xls_reader
