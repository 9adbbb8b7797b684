#pragma once

// Where the employee import reads its sheet from: a workbook file, or rows in memory.

#include "core/db/XlsWorkbook.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <map>

namespace employee_import {

using SheetRows = QVector<QVector<QVariant>>;

// Why a sheet could not be read: the file (missing, locked), its content (no workbook of either
// kind, or a damaged one), or the sheet name.
enum class SheetFailure { None, Unreadable, NotAWorkbook, NoSheet };

class ISheetSource {
public:
    virtual ~ISheetSource() = default;
    // The rows of the sheet in use (0 for an empty sheet), or -1 with failure() set.
    virtual int rowCount(const QString& sheet) = 0;
    // Sheet rows first..last (1-based) of columns A..T, cut to the columns in use (`columns`); a
    // row beyond the sheet's end is not returned. false with failure() set.
    virtual bool read(const QString& sheet, int first, int last, SheetRows& rows, int& columns) = 0;
    virtual SheetFailure failure() const = 0;
};

// An .xlsx or .xls workbook through the workbook reader, cells typed.
class XlsSheetSource : public ISheetSource {
public:
    explicit XlsSheetSource(QString path) : m_path(std::move(path)) {}
    int rowCount(const QString& sheet) override;
    bool read(const QString& sheet, int first, int last, SheetRows& rows, int& columns) override;
    SheetFailure failure() const override { return m_failure; }

private:
    bool ready(const QString& sheet);

    QString m_path;
    XlsWorkbook m_workbook;
    SheetFailure m_failure = SheetFailure::None;
};

// Sheets held in memory (sheet names compared without regard to letter case).
class MemorySheetSource : public ISheetSource {
public:
    void addSheet(const QString& name, SheetRows rows) { m_sheets[name.toLower()] = std::move(rows); }
    int rowCount(const QString& sheet) override;
    bool read(const QString& sheet, int first, int last, SheetRows& rows, int& columns) override;
    SheetFailure failure() const override { return m_failure; }

private:
    std::map<QString, SheetRows> m_sheets;
    SheetFailure m_failure = SheetFailure::None;
};

} // namespace employee_import
