#pragma once

// The import walk: reads the rows of one sheet, checks each one, writes the good ones into
// tables Employee and Card on one connection, and reports every refused row.
//
// Each good row (its department, employee and card) is one savepoint: a row whose writes fail
// leaves nothing. The rows are committed in batches, before each question and at the end, so
// what was written stays when a later row fails or the walk stops.

#include "access/personnel/employee/EmpImportParam.h"
#include "access/personnel/employee/SheetSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace employee_import {

enum class Answer { Yes, No, Cancel };

// The workbook or its sheet could not be read (the red line names workbook, sheet and cause).
constexpr int kSheetNotRead = -20;

// What the walk tells and asks the pane; called on the walk's thread.
class ImportReport {
public:
    virtual ~ImportReport() = default;
    virtual void toTop() = 0;
    virtual void line(const QString& text, uint32_t colour) = 0;
    // A refused row's line and the question whether to go on (Yes/No/Cancel); nullopt when the
    // walk was stopped at the question (it ends as stopped).
    virtual std::optional<Answer> ask(const QString& question) = 0;
    // A department the walk created, for the employee page's choice of departments.
    virtual void departmentAdded(int departmentId, const QString& name) = 0;
};

struct ImportSettings {
    CEmpImportParam param;
    QString workbook;                              // named in the lines
    std::pair<QString, QString> genderWords;       // gender 0 and 1 in the words format
    int batchRows = 500;                           // rows per commit
};

struct ImportOutcome {
    int result = 0;      // 0, or the error (-53 stopped or cancelled) that ended the walk
    int imported = 0;
    int refused = 0;
};

ImportOutcome RunEmployeeImport(const ImportSettings& settings, ISheetSource& sheet, const std::atomic<int>& stop,
                                ImportReport& report);

} // namespace employee_import
