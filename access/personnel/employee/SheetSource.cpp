/*
 * Gives the import its sheet rows from a workbook file or from memory, behind one interface. The
 * file source loads on demand: rowCount and read both go through load, which keeps the workbook
 * open and one sheet's cells for later calls. Both sources clamp a 1-based row range to the rows
 * present and record a failure kind when the sheet cannot be had.
 */
#include "access/personnel/employee/SheetSource.h"

#include "access/personnel/employee/EmpImportParam.h"

#include <algorithm>

namespace employee_import {

XlsSheetSource::XlsSheetSource(QString path, const std::atomic<int>* stop) : m_path(std::move(path))
{
    m_workbook.setStop(stop);
}

bool XlsSheetSource::load(const QString& sheet)
{
    if (m_loaded && m_loadedSheet.compare(sheet, Qt::CaseInsensitive) == 0)
        return true;
    // Cleared before the attempt, so a load that fails midway never passes for a cached sheet.
    m_loaded = false;
    m_rows.clear();
    m_columns = 0;
    m_rowsPastReach = false;
    if (!m_workbook.isOpen() && !m_workbook.open(m_path)) {
        // The stop is asked about first, as a stopped open also ends here.
        m_failure = m_workbook.stopped()                                                     ? SheetFailure::Stopped
                    : m_workbook.openFailure() == XlsWorkbook::OpenFailure::Unreadable ? SheetFailure::Unreadable
                                                                                         : SheetFailure::NotAWorkbook;
        return false;
    }
    if (!m_workbook.hasSheet(sheet)) {
        m_failure = SheetFailure::NoSheet;
        return false;
    }
    // The range counts from 0, the import's rows and columns from 1.
    const XlsRange range{sheet, 0, 0, kImportLastRow - 1, kImportColumns - 1};
    if (!m_workbook.read(range, m_rows, m_columns, XlsWorkbook::Cells::Typed)) {
        m_failure = m_workbook.stopped() ? SheetFailure::Stopped : SheetFailure::NotAWorkbook;  // the sheet is damaged
        return false;
    }
    m_rowsPastReach = m_workbook.rowsPastReach();
    m_loadedSheet = sheet;
    m_loaded = true;
    return true;
}

int XlsSheetSource::rowCount(const QString& sheet)
{
    return load(sheet) ? int(m_rows.size()) : -1;
}

bool XlsSheetSource::read(const QString& sheet, int first, int last, SheetRows& rows, int& columns)
{
    rows.clear();
    columns = 0;
    if (!load(sheet))
        return false;
    columns = m_columns;
    for (int r = std::max(first, 1); r <= std::min(last, int(m_rows.size())); ++r)
        rows << m_rows[r - 1];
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
    // The width is taken over the whole sheet, not just the rows asked for, so every batch has the
    // same columns; shorter rows are padded with null cells below.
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
