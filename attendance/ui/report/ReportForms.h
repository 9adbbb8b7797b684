#pragma once

// The filter forms of the five attendance report sites, on the shared query form: employee name,
// card number, department and a date range of whole days (the previous month at first, kept
// ordered), then each report's type rows. A report names its columns, its statement and how a row
// becomes its cells; counting, paging, the worker, Stop and the result pane are the query form's.

#include "access/query/panes/QueryPane.h"
#include "attendance/ui/report/ReportQuery.h"

#include <vector>

namespace at_report {

// How each report reads the current row of its statement into its cells (on the worker); the card
// format and the global rule's mode are read on the user-interface thread when the query starts.
using RowReader = QueryRowCells (*)(int cardFormat, int ruleMode);
QueryRowCells DutyRowReader(int cardFormat, int ruleMode);
QueryRowCells LeaveRowReader(int cardFormat, int ruleMode);
QueryRowCells OtNoteRowReader(int cardFormat, int ruleMode);
QueryRowCells SignRowReader(int cardFormat, int ruleMode);
QueryRowCells WorkTotalsRowReader(int cardFormat, int ruleMode);

// An option row of texts first, first + 1, ... of a section with data 0, 1, ...: count options,
// or extendedCount while the global rule's mode is not 0 (when the form is made).
struct TypeRowSpec {
    QueryText name;
    uint32_t id = 0;
    unsigned section = 0;
    unsigned first = 0;
    int count = 0;
    int extendedCount = 0;
};

// A report that refuses a start after the end for one of its Query commands names the command
// and the section of the text it shows (0: no check).
struct DateCheck {
    unsigned command = 0;
    unsigned section = 0;
};

struct ReportSpec {
    QueryColumns& (*columns)();
    QueryStatement (*statement)(const ReportFilter&);
    RowReader reader;
    std::vector<TypeRowSpec> typeRows;
    DateCheck dateCheck;
};

} // namespace at_report

class CAtDockReportForm : public CAcDockQueryPane {
public:
    enum RowId : uint32_t { kName = 1, kCard = 2, kDepartment = 3, kStart = 4, kEnd = 5, kType = 8, kSecondType = 9 };

    explicit CAtDockReportForm(at_report::ReportSpec spec) : m_spec(std::move(spec)) {}

    // The two Query commands, after the report's check of the dates.
    int OnCmdMsg(unsigned id) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    // The filter values of the last Query.
    const at_report::ReportFilter& Filter() const { return m_filter; }

protected:
    QueryColumns& Columns() override { return m_spec.columns(); }
    void AddFilterRows(CProperty& group) override;
    void ReadForm() override;
    QueryJob MakeJob() const override;

private:
    at_report::ReportSpec m_spec;
    at_report::ReportFilter m_filter;
    int m_refused = 0;
};

// The five reports: daily results (AttResult), leave (the kinds offered follow the global rule's
// mode when the form is made), overtime notes, manual signs, and each employee's totals.
class CAtDockQueryDuty : public CAtDockReportForm {
public:
    CAtDockQueryDuty();
};

class CAtDockQueryLeave : public CAtDockReportForm {
public:
    CAtDockQueryLeave();
};

class CAtDockQueryOtNote : public CAtDockReportForm {
public:
    CAtDockQueryOtNote();
};

class CAtDockQuerySourceSign : public CAtDockReportForm {
public:
    CAtDockQuerySourceSign();
};

class CAtDockQueryWorkResult : public CAtDockReportForm {
public:
    CAtDockQueryWorkResult();
};
