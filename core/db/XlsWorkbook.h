#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class XlsxBook;

// Reading workbooks for the workbook kind of CDataBase and the employee import: Excel workbooks
// (.xlsx, what the program's own export writes) and Excel 97-2003 workbooks (.xls), told apart by
// their content. Every cell comes back as text (a null QVariant for an empty cell); there is no
// header row.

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

    // Why open failed.
    enum class OpenFailure { None, Unreadable, NotAWorkbook };

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_handle != nullptr || m_xlsx != nullptr; }
    OpenFailure openFailure() const { return m_failure; }

    // How cells come back: every cell as text, or typed (a whole number as qlonglong; a boolean
    // cell as bool from an .xlsx workbook and as 0 or 1 from an .xls one; other numbers as double;
    // a date cell as QDate, a date-and-time cell as QDateTime; text as QString). An empty cell is a
    // null QVariant.
    enum class Cells { Text, Typed };

    // The cells of a range, cut to the part of the sheet in use (rows and columns); false when the
    // sheet does not exist or cannot be read.
    bool read(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells = Cells::Text);
    // Whether the workbook has a sheet of that name (letter case ignored).
    bool hasSheet(const QString& sheet) const;

private:
    bool readXlsx(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells);

    const void* m_handle = nullptr;    // an .xls workbook
    std::unique_ptr<XlsxBook> m_xlsx;  // an .xlsx workbook
    OpenFailure m_failure = OpenFailure::None;
};
