// The rights grid's rules on the cell model alone: loading, the cell-edit rule, the copies and
// what a save writes.
#include "access/personnel/group/GroupRights.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

// The same write: kind, reader and schedules.
bool operator==(const CEmployeesReaderWrite& a, const CEmployeesReaderWrite& b)
{
    // The schedule names and the removal mark are left out of the comparison, so an expected write
    // can be built with empty names: Right(102, 5, "", 0, "") equals a planned write whose week is
    // named "Office".
    return a.kind == b.kind && a.right.ReaderID == b.right.ReaderID && a.right.WeekID == b.right.WeekID
           && a.right.HolidayID == b.right.HolidayID;
}

namespace group_rights {
namespace {

// Four readers; weeks 0 and 5, holidays 0 and 2 to choose from. Row 1 holds a right (week 5,
// holiday 2), row 2 a right that waits for its removal, rows 0 and 3 none.
class RightsCells : public ::testing::Test {
protected:
    // The options go into the grid type before the cells take it. Every row is first loaded
    // without a right, then rows 1 and 2 are loaded again over that state.
    void SetUp() override
    {
        LoadEnglishTexts();
        GridTypeBig grid = RightsGridType(4);
        grid.m_lines[kWeek].AddOption(QStringLiteral("Always"), 0);
        grid.m_lines[kWeek].AddOption(QStringLiteral("Office"), 5);
        grid.m_lines[kHoliday].AddOption(QStringLiteral("None"), 0);
        grid.m_lines[kHoliday].AddOption(QStringLiteral("Summer"), 2);
        cells.SetGridType(grid);
        for (int row = 0; row < 4; ++row)
            LoadNoRight(cells, row, false);
        LoadRight(cells, 1, Right(101, 5, "Office", 2, "Summer"), false);
        // The removed right keeps week 5, so row 2 tells a right waiting for removal apart from a
        // row that never had one: both show no right, but only row 2 still shows "Office".
        CEmployeesReaderData removed = Right(102, 5, "Office", 0, "None");
        removed.Removed = 1;
        LoadRight(cells, 2, removed, false);
    }
    static CEmployeesReaderData Right(int reader, int week, const char* weekName, int holiday, const char* holidayName)
    {
        CEmployeesReaderData r;
        r.ReaderID = reader;
        r.WeekID = week;
        r.WeekName = QString::fromUtf8(weekName);
        r.HolidayID = holiday;
        r.HolidayName = QString::fromUtf8(holidayName);
        return r;
    }
    // Makes one edit as the page would: the value, then the edit rule, then the bookkeeping of
    // changed rows. A row back at its loaded state is dropped again, so granting and revoking row
    // 0 adds 0 -> 100 and then erases it.
    void Choose(int row, int column, int option)
    {
        ASSERT_TRUE(cells.CommitOption(row, column, option));
        RightCellEdited(cells, row, column);
        changed[row] = 100 + row;
        if (!RightRowModified(cells, row))
            changed.erase(row);
    }
    QString Value(int row, int column) const { return cells.CellValue(row, column).toString(); }

    GridListModelBig cells;
    // Row to reader ID, the input of PlanRightWrites. The map is ordered by row, so edits made in
    // rows 3, 1, 2 are still planned as 1, 2, 3.
    std::map<int, int> changed;
};

TEST_F(RightsCells, LoadingShowsRightsAndLocksTheSchedulesOfRowsWithout)
{
    struct Case {
        int row;
        uint32_t right;
        const char* week;
        uint32_t weekId;
        bool schedulesEditable;
    };
    const Case cases[] = {
        {0, kNoRight, "Always", 0, false},
        {1, kGranted, "Office", 5, true},
        {2, kNoRight, "Office", 5, false},  // pending removal: shown as no right
        {3, kNoRight, "Always", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cells.GetItemData(c.row, kRight), c.right) << c.row;
        EXPECT_EQ(Value(c.row, kWeek), QString::fromUtf8(c.week)) << c.row;
        EXPECT_EQ(cells.GetItemData(c.row, kWeek), c.weekId) << c.row;
        EXPECT_EQ(cells.IsItemEnable(c.row, kWeek), c.schedulesEditable) << c.row;
        EXPECT_TRUE(cells.IsItemEnable(c.row, kRight)) << c.row;
    }
    // Loading must not count as editing, although SetUp has loaded rows 1 and 2 twice.
    EXPECT_FALSE(cells.IsModified());

    // The last argument makes the row read-only. Row 1 holds a right, which would otherwise leave
    // its schedules open, so this shows that read-only wins.
    LoadRight(cells, 1, Right(101, 5, "Office", 2, "Summer"), true);
    LoadNoRight(cells, 0, true);
    EXPECT_FALSE(cells.IsItemEnable(1, kRight)) << "a built-in group is read-only";
    EXPECT_FALSE(cells.IsItemEnable(1, kWeek));
    EXPECT_FALSE(cells.IsItemEnable(0, kRight));
}

TEST_F(RightsCells, EditsPlanAddUpdateAndRemoveInRowOrder)
{
    Choose(3, kRight, 1);   // granted: saved with the schedules shown
    Choose(1, kWeek, 0);    // only the week of an existing right
    Choose(2, kRight, 1);   // a right pending removal granted again
    Choose(0, kRight, 1);
    Choose(0, kRight, 0);   // and back: nothing to write
    EXPECT_TRUE(cells.IsItemEnable(3, kWeek));
    EXPECT_TRUE(cells.IsItemModified(3, kWeek)) << "a new right's schedules count as changed";
    EXPECT_FALSE(cells.IsItemEnable(0, kWeek));
    // Row 1 keeps holiday 2 and changes only its week, hence an update. Row 2 was loaded as no
    // right, so granting it again is an add with its kept week 5, not an update. Row 0 ended where
    // it began and is missing.
    const std::vector<RightWrite> expected = {
        {RightWrite::Update, Right(101, 0, "", 2, "")},
        {RightWrite::Add, Right(102, 5, "", 0, "")},
        {RightWrite::Add, Right(103, 0, "", 0, "")},
    };
    EXPECT_EQ(PlanRightWrites(cells, changed), expected);

    Choose(1, kRight, 0);   // taken away: the schedules go back and lock
    EXPECT_EQ(Value(1, kWeek), QStringLiteral("Office"));
    EXPECT_FALSE(cells.IsItemModified(1, kWeek));
    EXPECT_FALSE(cells.IsItemEnable(1, kWeek));
    // Row 1 is the lowest changed row, so its write comes first. A removal carries zero schedules,
    // whatever the row shows.
    EXPECT_EQ(PlanRightWrites(cells, changed).front(), (RightWrite{RightWrite::Remove, Right(101, 0, "", 0, "")}));
}

TEST_F(RightsCells, CopiesCarryTheRightWithItsSchedulesOrOnlyTheSchedules)
{
    std::vector<std::pair<int, int>> ended;
    // Notes which cells a copy finishes and in what order, and applies the edit rule to each one,
    // since the copies leave that to their caller.
    const auto endEdit = [&](int row, int column) {
        ended.emplace_back(row, column);
        RightCellEdited(cells, row, column);
    };
    // Row 0 starts with locked schedules. The right cell is finished first, and granting the right
    // is what unlocks the two schedule cells that follow.
    CopyRight(cells, 1, 0, endEdit);
    EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{0, kRight}, {0, kWeek}, {0, kHoliday}}));
    EXPECT_EQ(cells.GetItemData(0, kRight), kGranted);
    EXPECT_EQ(cells.GetItemData(0, kWeek), 5u);
    EXPECT_EQ(Value(0, kHoliday), QStringLiteral("Summer"));

    ended.clear();
    CopyRight(cells, 3, 1, endEdit);   // no right: only the right cell
    EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{1, kRight}}));
    EXPECT_EQ(cells.GetItemData(1, kRight), kNoRight);
    EXPECT_EQ(Value(1, kWeek), QStringLiteral("Office")) << "the loaded schedule is shown again";

    ended.clear();
    // Row 0 now holds Office and Summer from the first copy. Row 3 has no right, yet both of its
    // schedule cells are finished while its right cell is left alone.
    CopySchedules(cells, 0, 3, endEdit);
    EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{3, kWeek}, {3, kHoliday}}));
    EXPECT_EQ(cells.GetItemData(3, kRight), kNoRight) << "the right stays";
}

} // namespace
} // namespace group_rights
