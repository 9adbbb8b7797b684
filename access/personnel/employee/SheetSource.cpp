#include "access/personnel/employee/SheetSource.h"

#include "access/personnel/employee/EmpImportParam.h"

#include <algorithm>

namespace employee_import {

bool XlsSheetSource::ready(const QString& sheet)
{
    if (!m_workbook.isOpen() && !m_workbook.open(m_path)) {
        m_failure = m_workbook.openFailure() == XlsWorkbook::OpenFailure::Unreadable ? SheetFailure::Unreadable
                                                                                      : SheetFailure::NotAWorkbook;
        return false;
    }
    if (!m_workbook.hasSheet(sheet)) {
        m_failure = SheetFailure::NoSheet;
        return false;
    }
    return true;
}

int XlsSheetSource::rowCount(const QString& sheet)
{
    SheetRows rows;
    int columns = 0;
    if (!read(sheet, 1, kImportLastRow, rows, columns))
        return -1;
    return int(rows.size());
}

bool XlsSheetSource::read(const QString& sheet, int first, int last, SheetRows& rows, int& columns)
{
    rows.clear();
    columns = 0;
    if (!ready(sheet))
        return false;
    const XlsRange range{sheet, first - 1, 0, last - 1, kImportColumns - 1};
    if (!m_workbook.read(range, rows, columns, XlsWorkbook::Cells::Typed)) {
        m_failure = SheetFailure::NotAWorkbook;  // the sheet's part is damaged
        return false;
    }
    return true;
}

int MemorySheetSource::rowCount(const QString& sheet)
{
    const auto found = m_sheets.find(sheet.toLower());
    if (found == m_sheets.end()) {
        m_failure = SheetFailure::NoSheet;
        return -1;
    }
    return int(found->second.size());
}

bool MemorySheetSource::read(const QString& sheet, int first, int last, SheetRows& rows, int& columns)
{
    rows.clear();
    columns = 0;
    if (rowCount(sheet) < 0)
        return false;
    const SheetRows& all = m_sheets[sheet.toLower()];
    for (const auto& row : all)
        columns = std::max(columns, std::min(int(row.size()), kImportColumns));
    for (int r = std::max(first, 1); r <= std::min(last, int(all.size())); ++r) {
        QVector<QVariant> row = all[r - 1].mid(0, columns);
        row.resize(columns);
        rows << row;
    }
    return true;
}

} // namespace employee_import
