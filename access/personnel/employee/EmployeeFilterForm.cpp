/*
 * Prepares the options of the filter dialog and applies the operator's edits to a filter.
 * BaseChoices has to come first, because the loaders only append; this keeps the any option at
 * index 0, where ChoiceIndex falls back to when a value is not found. Database errors are negative
 * numbers that are handed back to the caller, while rows read before an error stay in the lists.
 * ApplyEdits works from the modified mask and either copies all the changed rows or none.
 */
#include "access/personnel/employee/EmployeeFilterForm.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "access/service/DataService.h"
#include "core/db/DataBase.h"
#include "core/TextConvert.h"

namespace employee_filter {

using employee_text::Text;

Choices BaseChoices()
{
    Choices choices;
    choices.departments << Choice{Text(1, employee_text::kAnySection, 1), kAnyDepartment};
    choices.groups << Choice{Text(1, employee_text::kAnySection, 2), kAnyGroup};
    choices.states << Choice{Text(1, employee_text::kFilterSection, 27), kAllStates}
                   << Choice{Text(1, employee_text::kFilterSection, 25), 0}
                   << Choice{Text(1, employee_text::kFilterSection, 26), 1};
    return choices;
}

namespace {

int ReadDepartments(CDataBase& db, Choices& choices)
{
    int result = db.Query(QStringLiteral("SELECT DepartmentID, DepartmentName FROM Department ORDER BY DepartmentName"));
    // The result of the last MoveNext decides the outcome: a failure halfway ends the loop and is
    // returned, and the departments added so far remain.
    for (; result >= 0 && db.HasData(); result = db.MoveNext())
        choices.departments << Choice{db.GetField(1).toString(), db.GetField(0).toInt()};
    return result < 0 ? result : 0;
}

int ReadGroups(CDataBase& db, Choices& choices)
{
    int result = db.Query(QStringLiteral("SELECT EmployeesID, EmployeesName FROM Employees ORDER BY EmployeesID"));
    for (; result >= 0 && db.HasData(); result = db.MoveNext()) {
        const int id = db.GetField(0).toInt();
        // Groups 0 and 1 take texts 3 and 4 of the group section, whatever name is stored for
        // them.
        const QString name = id == 0 || id == 1 ? Text(1, employee_text::kGroupSection, unsigned(3 + id))
                                                : db.GetField(1).toString();
        choices.groups << Choice{name, id};
    }
    return result < 0 ? result : 0;
}

} // namespace

QVector<int> LoadChoices(Choices& choices)
{
    CDataBase db;
    // Without a connection neither list can be read, so this single error stands for both.
    if (const int opened = OpenServiceDatabase(db); opened < 0)
        return {opened};
    // Each list is read whether the other could be or not.
    QVector<int> failures;
    // Both reads finish before the loop body runs, departments first, as a braced list is
    // evaluated from left to right.
    for (const int result : {ReadDepartments(db, choices), ReadGroups(db, choices)})
        if (result < 0)
            failures << result;
    return failures;
}

int LoadGroupChoices(Choices& choices)
{
    CDataBase db;
    const int result = OpenServiceDatabase(db);
    return result < 0 ? result : ReadGroups(db, choices);
}

// Gives 0 for an empty list as well, so a caller that uses the index needs at least one option.
int ChoiceIndex(const QVector<Choice>& choices, int value)
{
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return i;
    return 0;
}

int StateValue(int filterState)
{
    return filterState == 0 || filterState == 1 ? filterState : kAllStates;
}

int ApplyEdits(const Edits& edits, quint32 modified, bool offerState, int cardFormat, CEmployeeFilter& filter)
{
    // Each row tests its own bit: a mask of 9 means that the name (1) and the card (8) were
    // changed.
    const auto changed = [modified](Row row) { return (modified & (1u << row)) != 0; };
    // The card is worked out in a local before any field is written, so a refused card leaves the
    // filter exactly as it was.
    QString card = filter.Card;
    if (changed(CardRow)) {
        quint64 number = card_number::kNoCard;
        const int result = card_number::ParseTypedCard(edits.card, cardFormat, number);
        if (result < 0)
            return result;
        // No card is kept as empty text. Otherwise the number is written in plain decimal digits,
        // so 123 is stored without leading zeros.
        card = number == card_number::kNoCard ? QString() : QString::number(number);
    }
    if (changed(NameRow))
        filter.Name = LeftWhole(edits.name, kNameLength);
    if (changed(DepartmentRow))
        filter.DepartmentID = edits.departmentId;
    if (changed(GroupRow))
        filter.EmployeesID = edits.groupId;
    filter.Card = card;
    // The state needs both its bit and the offer, so a dialog without that row keeps the caller's
    // state.
    if (offerState && changed(StateRow))
        filter.State = edits.state;
    return 0;
}

} // namespace employee_filter
