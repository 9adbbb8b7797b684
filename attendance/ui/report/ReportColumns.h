#pragma once

// The column tables of the five attendance reports: title text, width, print width and whether the
// column sorts as a number, after the running number that every table starts with. Each table
// lives as long as the program: the result pane writes the operator's order, widths and hidden
// marks back into it, and the list printing reads them from there.

#include "access/query/panes/QueryPane.h"

namespace at_report {

QueryColumns& DutyColumns();
QueryColumns& LeaveColumns();
QueryColumns& OtNoteColumns();
QueryColumns& SignColumns();
QueryColumns& WorkResultColumns();

} // namespace at_report
