#pragma once

#include "core/HarbixApi.h"
#include "core/db/WorkbookLimits.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <memory>
#include <optional>

class XlsxBook;

// Reading workbooks for the workbook kind of CDataBase and the employee import: Excel workbooks
// (.xlsx, what the program's own export writes) and Excel 97-2003 workbooks (.xls), told apart by
// their content. Every cell comes back as text (a null QVariant for an empty cell); there is no
// header row. An .xls workbook is read by a process of its own (core/db/XlsReaderClient.h), so
// that no damaged file can take the program down; an .xlsx one within the limits of
// WorkbookLimits.

// A cell range of a sheet, 0-based and inclusive.
struct XlsRange {
    QString sheet;
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

// The statements a workbook understands: "select count(*) from [Sheet$A1:T65536]" and
// "select * from [Sheet$A5:T20]"; a bare "[Sheet$]" stands for the whole sheet.
struct XlsStatement {
    bool count = false;
    XlsRange range;
};
std::optional<XlsStatement> ParseXlsStatement(const QString& sql);

class HARBIX_API XlsWorkbook {
public:
    XlsWorkbook();
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;
    ~XlsWorkbook();

    // Why open failed: the file cannot be opened, or it is no workbook or a damaged one (one that
    // would go past the limits too). A failed read with the sheet there is a damaged workbook.
    enum class OpenFailure { None, Unreadable, NotAWorkbook };

    // What the next open may cost; by default the limits for the file's size (see WorkbookLimits).
    void setLimits(const WorkbookLimits& limits)
    {
        m_limits = limits;
        m_limitsSet = true;
    }
    // Stops an open or read under way (set from another thread); the read then fails with stopped().
    void setStop(const std::atomic<int>* stop) { m_stop = stop; }

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_xlsx != nullptr || m_xls; }
    OpenFailure openFailure() const { return m_failure; }
    // Whether the last open or read failed because the stop flag was set.
    bool stopped() const { return m_stopped; }

    // How cells come back: every cell as text, or typed (a whole number as qlonglong; a boolean
    // cell as bool from an .xlsx workbook and as 0 or 1 from an .xls one; other numbers as double;
    // a date cell as QDate, a date-and-time cell as QDateTime; text as QString). An empty cell is a
    // null QVariant.
    enum class Cells { Text, Typed };

    // The cells of a range: its rows up to the last holding a value, each up to its last value
    // (shorter rows end in empty cells), and the columns of the range in use; false when the
    // sheet does not exist or cannot be read.
    bool read(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells = Cells::Text);
    // Whether boolean cells come as 0 and 1, as from an .xls workbook, whose reader cannot tell
    // them from whole numbers.
    bool givesBooleansAsNumbers() const { return m_xls; }
    // Whether the sheet last read has values below row 65536, which no read returns.
    bool rowsPastReach() const { return m_rowsPastReach; }
    // Whether the workbook has a sheet of that name (letter case ignored).
    bool hasSheet(const QString& sheet) const;

private:
    int sheetIndex(const QString& sheet) const;
    WorkbookLimits limitsFor(const QString& path) const;

    QString m_path;
    WorkbookLimits m_limits;             // set by setLimits; else per file
    bool m_limitsSet = false;
    const std::atomic<int>* m_stop = nullptr;
    std::unique_ptr<XlsxBook> m_xlsx;    // an .xlsx workbook
    bool m_xls = false;                  // an .xls workbook, read by the reader process
    QStringList m_xlsSheets;
    OpenFailure m_failure = OpenFailure::None;
    bool m_stopped = false;
    bool m_rowsPastReach = false;
};
