/*
 * Checks how edits reach an employee filter and how stored values are shown again. Each case
 * applies the edits to a fresh copy of one filter under a bit mask of modified rows, then compares
 * all five fields, so a change that leaks into another field fails too.
 */
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/employee/EmployeeFilterForm.h"

#include <gtest/gtest.h>

using namespace employee_filter;

TEST(EmployeeFilterForm, OnlyChangedRowsAreCopied)
{
    CEmployeeFilter old;
    old.Name = QStringLiteral("Ann");
    old.DepartmentID = 12;
    old.EmployeesID = 3;
    old.Card = QStringLiteral("99");
    old.State = 0;
    // Differs from the old filter in every field; the mask alone decides which of these values
    // count.
    Edits edits{QStringLiteral("Bob"), kAnyDepartment, 7, QStringLiteral("00704321"), 1};

    struct Case {
        const char* label;
        quint32 modified;
        bool offerState;
        int cardFormat;
        int result;
        CEmployeeFilter expected;
    };
    const auto with = [&old](auto change) {
        CEmployeeFilter f = old;
        change(f);
        return f;
    };
    // In format 0 the typed 00704321 only loses its leading zeros. In format 1 it splits into 007
    // and 04321, giving 7 * 65536 + 4321 = 463073. The last case sets the state bit, but a state
    // that was not offered is ignored.
    const Case cases[] = {
        {"untouched", 0, true, 0, 0, old},
        {"name", 1u << NameRow, true, 0, 0, with([](CEmployeeFilter& f) { f.Name = QStringLiteral("Bob"); })},
        {"department to any", 1u << DepartmentRow, true, 0, 0, with([](CEmployeeFilter& f) { f.DepartmentID = 0; })},
        {"group", 1u << GroupRow, true, 0, 0, with([](CEmployeeFilter& f) { f.EmployeesID = 7; })},
        {"card as typed", 1u << CardRow, true, 0, 0, with([](CEmployeeFilter& f) { f.Card = QStringLiteral("704321"); })},
        {"card, facility form", 1u << CardRow, true, 1, 0,
         with([](CEmployeeFilter& f) { f.Card = QString::number(7 * 65536 + 4321); })},
        {"state", 1u << StateRow, true, 0, 0, with([](CEmployeeFilter& f) { f.State = 1; })},
        {"state not offered", 1u << StateRow, false, 0, 0, old},
    };
    for (const Case& c : cases) {
        CEmployeeFilter filter = old;
        EXPECT_EQ(ApplyEdits(edits, c.modified, c.offerState, c.cardFormat, filter), c.result) << c.label;
        EXPECT_EQ(filter.Name, c.expected.Name) << c.label;
        EXPECT_EQ(filter.DepartmentID, c.expected.DepartmentID) << c.label;
        EXPECT_EQ(filter.EmployeesID, c.expected.EmployeesID) << c.label;
        EXPECT_EQ(filter.Card, c.expected.Card) << c.label;
        EXPECT_EQ(filter.State, c.expected.State) << c.label;
    }

    // A facility-form number part above 65535 is refused and changes nothing.
    CEmployeeFilter filter = old;
    edits.card = QStringLiteral("00799999");
    // The mask marks every row, yet the name keeps its old value as well: a refused card means
    // none of the edits are applied.
    EXPECT_EQ(ApplyEdits(edits, ~0u, true, 1, filter), card_number::Error::NumberPartTooLarge);
    EXPECT_EQ(filter.Name, old.Name);
    EXPECT_EQ(filter.Card, old.Card);
    // An emptied card row drops the criterion.
    edits.card.clear();
    ASSERT_EQ(ApplyEdits(edits, 1u << CardRow, true, 1, filter), 0);
    EXPECT_TRUE(filter.Card.isEmpty());
}

TEST(EmployeeFilterForm, Preselection)
{
    const QVector<Choice> departments{{QStringLiteral("(any)"), 0}, {QStringLiteral("Sales"), 4}};
    EXPECT_EQ(ChoiceIndex(departments, 4), 1);
    EXPECT_EQ(ChoiceIndex(departments, 9), 0);   // a deleted department shows the any option
    // Stored states other than 0 and 1 are shown as all states.
    const int states[][2] = {{0, 0}, {1, 1}, {2, kAllStates}, {-1, kAllStates}};
    for (const auto& [state, value] : states)
        EXPECT_EQ(StateValue(state), value) << state;
}
