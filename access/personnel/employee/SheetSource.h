#pragma once

// Where the employee import reads its sheet from: a workbook file, or rows in memory.

#include "core/db/XlsWorkbook.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <map>

namespace employee_import {

using SheetRows = QVector<QVector<QVariant>>;

// Why a sheet could not be read: the file (missing, locked), its content (no workbook of either
// kind, or a damaged one), the sheet name, or the stop flag.
enum class SheetFailure { None, Unreadable, NotAWorkbook, NoSheet, Stopped };

class ISheetSource {
public:
    virtual ~ISheetSource() = default;
    // The rows of the sheet in use (0 for an empty sheet), or -1 with failure() set.
    virtual int rowCount(const QString& sheet) = 0;
    // Sheet rows first..last (1-based) of columns A..T, cut to the columns in use (`columns`); a
    // row beyond the sheet's end is not returned. false with failure() set.
    virtual bool read(const QString& sheet, int first, int last, SheetRows& rows, int& columns) = 0;
    virtual SheetFailure failure() const = 0;
    // Whether the sheet has values below its last readable row (65536), which are not read.
    virtual bool rowsPastReach() const { return false; }
    // Whether boolean cells come as the whole numbers 0 and 1 (their reader cannot tell them apart).
    virtual bool numbersMayBeBooleans() const { return false; }
};

// An .xlsx or .xls workbook through the workbook reader, cells typed. The sheet is read once
// (columns A..T), and the reading ends when the stop flag is set.
class XlsSheetSource : public ISheetSource {
public:
    explicit XlsSheetSource(QString path, const std::atomic<int>* stop = nullptr);
    int rowCount(const QString& sheet) override;
    bool read(const QString& sheet, int first, int last, SheetRows& rows, int& columns) override;
    SheetFailure failure() const override { return m_failure; }
    bool rowsPastReach() const override { return m_rowsPastReach; }
    bool numbersMayBeBooleans() const override { return m_workbook.givesBooleansAsNumbers(); }

private:
    bool load(const QString& sheet);

    QString m_path;
    XlsWorkbook m_workbook;
    SheetFailure m_failure = SheetFailure::None;
    QString m_loadedSheet;
    bool m_loaded = false;
    SheetRows m_rows;
    int m_columns = 0;
    bool m_rowsPastReach = false;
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
