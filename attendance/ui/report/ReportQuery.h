#pragma once

// The statements of the attendance reports, built from the filter values with every value bound.
// Each report counts and pages over the same tables and conditions; an employee is joined with one
// card (the lowest number), so that a result row is listed once and the counts size the paging
// right. Dates select whole days: from 00:00:00 of the start day to 23:59:59 of the end day.
// Records of employees no longer there are listed with empty employee columns wherever no filter
// on the employees is set. The daily results and the totals come in the order of department name
// and employee name (the daily results then by day, so that the days of employees alike
// interleave) and find their pages by key, from temporary tables each statement fills first
// (`setup`); the registrations come in the order of their dates.

#include "access/query/QueryForm.h"

#include <QDate>
#include <QString>

namespace at_report {

struct ReportFilter {
    QString name;              // empty: any employee
    bool nameContains = false; // else the name must be equal
    quint64 card = card_number::kNoCard;
    int department = 0;        // 0: all departments
    QDate start{1899, 12, 30}; // a new form's dates, until its first Query
    QDate end{1899, 12, 30};
    int type = 0;              // the form's type option (0: all)
    int dayKind = 0;           // the work-result totals' day kind (0: all days)
};

// Daily results; type 1..7: late, early leave, absent, missing punch, any exception, overtime, leave.
QueryStatement DutyStatement(const ReportFilter& filter);
// Leave: a whole-day leave overlapping the range, the other kinds on a day of it; type n: kind n - 1.
QueryStatement LeaveStatement(const ReportFilter& filter);
// Overtime notes whose span overlaps the range.
QueryStatement OtNoteStatement(const ReportFilter& filter);
// Manual signs in the range.
QueryStatement SignStatement(const ReportFilter& filter);
// The totals of each employee over the range, one grouped statement; the day kind selects rows by
// their rule type, type 1..6 keeps employees with late arrivals, early leaves, absences, missing
// punches, any of these, or overtime.
QueryStatement WorkResultStatement(const ReportFilter& filter);

} // namespace at_report
