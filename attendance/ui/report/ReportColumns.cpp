/*
 * Builds the title and column list of each report once, on the first call of its function, and
 * hands out a reference to that one object. A later call returns the same table with any changes
 * made through an earlier reference, so callers must not expect the initial values. The leave,
 * overtime and sign tables share their three employee columns through EmployeeColumnSpecs and
 * With; the duty and work result tables spell theirs out.
 */
#include "attendance/ui/report/ReportColumns.h"

#include "attendance/ui/report/RowFormatter.h"

namespace at_report {

namespace {

// Names for the last value of a column spec. Sorted as text, 10 comes before 9; as a number it
// comes after.
constexpr bool kNumber = true;
constexpr bool kText = false;

constexpr QueryText ColumnDutyText(unsigned id)
{
    return QueryText{1, kDutyTexts, id};
}

constexpr QueryText ColumnText(unsigned section, unsigned id)
{
    return QueryText{1, section, id};
}

// Code, name and card, as the registration reports show them.
std::vector<QueryColumnSpec> EmployeeColumnSpecs()
{
    // Changes here reach the leave, overtime and sign tables but not the other two, which set
    // their own print widths for the same texts: the name has 20 here and 8 there.
    return {{ColumnDutyText(11), 80, 20, kText}, {ColumnDutyText(12), 80, 20, kText}, {ColumnDutyText(13), 80, 10, kNumber}};
}

// first is taken by value, so the insert extends a copy; the columns of more follow those of
// first.
std::vector<QueryColumnSpec> With(std::vector<QueryColumnSpec> first, const std::vector<QueryColumnSpec>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

} // namespace

// Columns stand in the order of the list, not of their text ids: 29 comes between 15 and 16.
QueryColumns& DutyColumns()
{
    static QueryColumns columns(ColumnDutyText(1), {{ColumnDutyText(5), 80, 4, kText},    {ColumnDutyText(11), 80, 8, kText},
                                          {ColumnDutyText(12), 80, 8, kText},   {ColumnDutyText(13), 65, 8, kNumber},
                                          {ColumnDutyText(14), 75, 2, kText},   {ColumnDutyText(15), 80, 10, kText},
                                          {ColumnDutyText(29), 80, 8, kText},   {ColumnDutyText(16), 70, 8, kText},
                                          {ColumnDutyText(17), 70, 8, kText},   {ColumnDutyText(18), 95, 12, kText},
                                          {ColumnDutyText(19), 95, 12, kText},  {ColumnDutyText(20), 80, 8, kText},
                                          {ColumnDutyText(21), 65, 8, kText},   {ColumnDutyText(22), 70, 14, kNumber},
                                          {ColumnDutyText(23), 65, 8, kText},   {ColumnDutyText(24), 70, 14, kNumber},
                                          {ColumnDutyText(25), 70, 14, kNumber}, {ColumnDutyText(26), 100, 8, kText},
                                          {ColumnDutyText(27), 70, 14, kNumber}, {ColumnDutyText(28), 70, 8, kText}});
    return columns;
}

QueryColumns& LeaveColumns()
{
    // The ids run from 33 to 40 without 38, giving seven columns after the three employee ones.
    const auto t = [](unsigned id) { return ColumnText(kLeaveTexts, id); };
    static QueryColumns columns(ColumnText(kLeaveTitleTexts, 1),
                                With(EmployeeColumnSpecs(), {{t(33), 80, 8, kText},
                                                         {t(34), 108, 8, kText},
                                                         {t(35), 108, 4, kText},
                                                         {t(36), 80, 8, kText},
                                                         {t(37), 105, 4, kText},
                                                         {t(39), 80, 8, kText},
                                                         {t(40), 150, 4, kText}}));
    return columns;
}

QueryColumns& OtNoteColumns()
{
    // Ids 35 and 38 are not used here, so the table has six columns of its own and nine in all.
    const auto t = [](unsigned id) { return ColumnText(kOvertimeTexts, id); };
    static QueryColumns columns(ColumnText(kOtNoteTitleTexts, 1),
                                With(EmployeeColumnSpecs(), {{t(33), 110, 10, kText},
                                                         {t(34), 110, 8, kText},
                                                         {t(36), 100, 4, kText},
                                                         {t(37), 100, 4, kText},
                                                         {t(39), 80, 8, kText},
                                                         {t(40), 150, 4, kText}}));
    return columns;
}

QueryColumns& SignColumns()
{
    // Only four columns follow the employee ones, so the table has seven.
    const auto t = [](unsigned id) { return ColumnText(kSignTexts, id); };
    static QueryColumns columns(ColumnText(kSignTitleTexts, 1),
                                With(EmployeeColumnSpecs(), {{t(33), 110, 10, kText},
                                                         {t(34), 80, 8, kText},
                                                         {t(39), 80, 8, kText},
                                                         {t(40), 150, 4, kText}}));
    return columns;
}

QueryColumns& WorkResultColumns()
{
    // The first five columns take their texts from the duty section, the fourteen after them from
    // kWorkTexts. Duty text 20 sorts as a number here but as text in DutyColumns.
    const auto w = [](unsigned id) { return ColumnText(kWorkTexts, id); };
    static QueryColumns columns(
        ColumnText(kWorkTexts, 1),
        {{ColumnDutyText(5), 80, 4, kText},    {ColumnDutyText(11), 80, 8, kText},   {ColumnDutyText(12), 80, 8, kText},   {ColumnDutyText(13), 80, 4, kNumber},
         {ColumnDutyText(20), 80, 4, kNumber}, {w(9), 70, 4, kNumber},     {w(10), 70, 4, kNumber},    {w(11), 95, 4, kNumber},
         {w(12), 70, 4, kNumber},    {w(13), 70, 4, kNumber},    {w(14), 95, 4, kNumber},    {w(15), 95, 4, kNumber},
         {w(16), 70, 4, kNumber},    {w(17), 70, 4, kNumber},    {w(18), 95, 4, kNumber},    {w(19), 95, 4, kNumber},
         {w(20), 70, 4, kNumber},    {w(21), 70, 4, kNumber},    {w(22), 85, 4, kNumber}});
    return columns;
}

} // namespace at_report
