/*
 * Checks the rules behind the import form's rows: which are shown and enabled for given settings,
 * and how values and their choices are limited. The tests work on a plain CEmpImportParam,
 * changing it and then asking for the resulting state.
 */
#include "access/personnel/employee/EmpImportForm.h"

#include <gtest/gtest.h>

using namespace import_form;

TEST(EmpImportForm, RowsFollowTheSettings)
{
    struct Case {
        const char* label;
        void (*change)(CEmpImportParam&);
        int row;
        bool shown, enabled;
        unsigned nameText;
    };
    // Each change starts from default settings, where the columns are set and no group is chosen.
    // A cleared column disables its dependent row but leaves it shown, while the group type hides
    // rows that still count as enabled. The fallback group has a name text of its own, 24 instead
    // of 18.
    const Case cases[] = {
        {"add department with a column", [](CEmpImportParam&) {}, AddDepartment, true, true, 9},
        {"add department without", [](CEmpImportParam& p) { p.Department = 0; }, AddDepartment, true, false, 9},
        {"card format without a card", [](CEmpImportParam& p) { p.Card = 0; }, CardFormat, true, false, 11},
        {"gender format without", [](CEmpImportParam& p) { p.Sex = 0; }, SexFormat, true, false, 13},
        {"date format without", [](CEmpImportParam& p) { p.Birthday = 0; }, DateFormat, true, false, 15},
        {"no group: column hidden", [](CEmpImportParam&) {}, Group, false, true, 17},
        {"no group: group hidden", [](CEmpImportParam&) {}, GroupID, false, true, 18},
        {"group from a column", [](CEmpImportParam& p) { p.GroupType = 1; }, Group, true, true, 17},
        {"its fallback group", [](CEmpImportParam& p) { p.GroupType = 1; }, GroupID, true, true, 24},
        {"one fixed group: no column", [](CEmpImportParam& p) { p.GroupType = 2; }, Group, false, true, 17},
        {"one fixed group", [](CEmpImportParam& p) { p.GroupType = 2; }, GroupID, true, true, 18},
    };
    for (const Case& c : cases) {
        CEmpImportParam p;
        c.change(p);
        const RowState s = StateOf(c.row, p);
        EXPECT_EQ(s.shown, c.shown) << c.label;
        EXPECT_EQ(s.enabled, c.enabled) << c.label;
        EXPECT_EQ(s.nameText, c.nameText) << c.label;
    }
}

TEST(EmpImportForm, LinesFollowEachOtherAndOptions)
{
    // The line edited last wins: start 80 lifts the end from 50 to 80, then end 10 pulls the start
    // down to 10.
    CEmpImportParam p;
    p.EndLine = 50;
    SetValue(p, StartLine, 80);
    KeepLinesOrdered(p, StartLine);
    EXPECT_EQ(p.EndLine, 80u);
    SetValue(p, EndLine, 10);
    KeepLinesOrdered(p, EndLine);
    EXPECT_EQ(p.StartLine, 10u);
    SetValue(p, EndLine, 70000);
    EXPECT_EQ(Value(p, EndLine), 65536);

    // Twenty columns, plus a leading 0 for "none" where the field may be left out.
    EXPECT_EQ(Options(EName).size(), 20);        // no "none"
    EXPECT_EQ(Options(Group).size(), 20);
    EXPECT_EQ(Options(Code).size(), 21);
    EXPECT_EQ(Options(Code).front().value, 0);
    EXPECT_EQ(Options(Remark).back().value, 20);
    EXPECT_EQ(Options(DateFormat).size(), 3);
    EXPECT_TRUE(Options(AddDepartment).isEmpty());
    // Values past the last choice are cut to it.
    SetValue(p, Job, 25);
    EXPECT_EQ(p.Job, 20);
    SetValue(p, CardFormat, 7);
    EXPECT_EQ(p.CardFormat, 2);
}
