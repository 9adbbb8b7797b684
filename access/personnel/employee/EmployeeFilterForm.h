#pragma once

// What the employee filter dialog shows and gives back, free of widgets: the department and
// access-group choices (the "any" option first), the preselection, and the criteria the
// operator changed.

#include "access/service/AccessRecords.h"

#include <QString>
#include <QVector>

namespace employee_filter {

// Row ids of the dialog; each is the bit of the modified mask.
enum Row : int { NameRow = 0, DepartmentRow = 1, GroupRow = 2, CardRow = 3, StateRow = 4 };

constexpr int kNameLength = 100;
constexpr int kAnyDepartment = 0;
constexpr int kAnyGroup = -1;
constexpr int kAllStates = -1;

struct Choice {
    QString text;
    int value = 0;
    bool operator==(const Choice&) const = default;
};

struct Choices {
    QVector<Choice> departments;   // (any) then every department
    QVector<Choice> groups;        // (any) then every access group; groups 0 and 1 by their built-in texts
    QVector<Choice> states;        // all, present, left
};

// The any options and the states alone.
Choices BaseChoices();
// Adds the departments and the groups of the database, read on one connection: both lists are
// read, and each one that fails gives its error (a list keeps what it has by then). No error: both
// were read.
QVector<int> LoadChoices(Choices& choices);
// Adds the access groups alone (the import's group row); 0 or the error.
int LoadGroupChoices(Choices& choices);

// The option to preselect: the one with that value, else the first (any).
int ChoiceIndex(const QVector<Choice>& choices, int value);
// The state option for a filter's State: 0 present, 1 left, anything else all.
int StateValue(int filterState);

// The dialog's values when the operator presses OK.
struct Edits {
    QString name;
    int departmentId = kAnyDepartment;
    int groupId = kAnyGroup;
    QString card;                  // the typed digits
    int state = kAllStates;
};

// Copies the rows whose bit is set in `modified` into the filter (the state only when offered).
// The card with the facility form (cardFormat non-zero) becomes the stored number; a number part
// above 65535 is refused (the card error) and nothing is copied.
int ApplyEdits(const Edits& edits, quint32 modified, bool offerState, int cardFormat, CEmployeeFilter& filter);

} // namespace employee_filter
