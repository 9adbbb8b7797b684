/*
 * Checks the rules that turn selected employee records, plus a flag for unsaved edits, into the
 * walks allowed on them. One test runs a table of selections through Selection::Of and the Can
 * functions; the other changes a single Selection step by step and reads its counts.
 */
#include "access/personnel/employee/EmployeePaneRules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace employee_pane;

TEST(EmployeePaneRules, WhichWalksTheSelectionAllows)
{
    CEmployeeData fresh;   // not saved yet: EmployeeID -1, present
    CEmployeeData present;
    present.EmployeeID = 4;
    CEmployeeData left;
    left.EmployeeID = 5;
    left.Left = 1;
    struct Case {
        const char* label;
        std::vector<const CEmployeeData*> records;
        bool pageModified;
        bool remove, leave, back;
    };
    // Unsaved edits shut Left and Return, while Delete stays open for a new or left record.
    const Case cases[] = {
        {"nothing", {}, false, false, false, false},
        {"only the new one", {&fresh}, false, true, true, false},
        {"the new one with unsaved edits", {&fresh}, true, true, false, false},
        {"one present", {&present}, false, false, true, false},
        {"left and present", {&left, &present}, false, true, true, true},
        {"only left", {&left}, false, true, false, true},
        {"left, unsaved edits", {&left}, true, true, false, false},
        {"present, unsaved edits", {&present}, true, false, false, false},
    };
    for (const Case& c : cases) {
        // An empty list takes a default Selection instead of going through Selection::Of.
        const Selection s = c.records.empty() ? Selection{} : Selection::Of(c.records, c.pageModified);
        EXPECT_EQ(CanDelete(s), c.remove) << c.label;
        EXPECT_EQ(CanLeave(s), c.leave) << c.label;
        EXPECT_EQ(CanReturn(s), c.back) << c.label;
    }
    EXPECT_EQ(ItemImage(present), kPresentImage);
    EXPECT_EQ(ItemImage(left), kLeftImage);
}

TEST(EmployeePaneRules, WalksKeepTheCounts)
{
    CEmployeeData a, b;
    a.EmployeeID = 1;
    b.EmployeeID = 2;
    b.Left = 1;
    Selection s = Selection::Of(std::vector<const CEmployeeData*>{&a, &b}, false);
    // a goes from present to left: present 1 to 0, left 1 to 2.
    s.Moved(true);   // a left
    EXPECT_EQ(s.present, 0);
    EXPECT_EQ(s.left, 2);
    EXPECT_FALSE(CanLeave(s));
    s.Removed(true);
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.selected, 1);
}
