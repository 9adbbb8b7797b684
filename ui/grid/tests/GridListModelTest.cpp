/*
 * Checks the value rules of the grid and the two grid models, ordinary and large-data. The value
 * tests run tables of inputs through FormatGridValue and CompareListTexts. The model tests fill a
 * grid record, hand it to a model with SetGridType and then follow values, originals and modified
 * marks through edits and commits. Steps within a model test build on the state left by earlier
 * ones, so their order matters.
 */
#include "ui/grid/GridListModel.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(GridValue, FormatByKind)
{
    struct Case {
        uint8_t kind;
        QVariant value;
        const char* text;
    };
    // A double shows as empty text under kGridText because FormatGridValue has no case for it
    // there, while kGridDate converts the same type to a date. The time rows also show that the
    // parts a kind leaves out do not reach the text.
    const Case cases[] = {
        {kGridText, QVariant(int(-12)), "-12"},
        {kGridNumber, QVariant(short(7)), "7"},
        {kGridText, QVariant(4294967295u), "4294967295"},
        {kGridOption, QVariant(QStringLiteral("Open")), "Open"},
        {kGridText, QVariant(), ""},
        {kGridText, QVariant(2.5), ""},
        {kGridDate, QVariant(At(2024, 2, 9, 13, 5, 7)), "2024-02-09"},
        {kGridMonthDay, QVariant(At(2024, 2, 9)), "02-09"},
        {kGridTime, QVariant(At(2024, 2, 9, 13, 5, 7)), "13:05:07"},
        {kGridHourMinute, QVariant(QStringLiteral("08:30")), "08:30"},
        {kGridDate, QVariant(QStringLiteral("no date")), "-001--1--1"},  // -1 parts, as the format pads them
        {kGridHourMinute, QVariant(), "-1:-1"},
        {kGridDate, QVariant(2.0), "1900-01-01"},  // days since 1899-12-30
    };
    // The kind is printed as an int, since a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(FormatGridValue(c.kind, c.value), QString::fromUtf8(c.text)) << int(c.kind) << " " << c.text;
}

TEST(GridValue, SortComparisonsAreThreeWay)
{
    struct Case {
        const char* a;
        const char* b;
        bool numeric, ascending, narrow;
        int order;
    };
    // The last flag selects the 32-bit reading. With it 99999999999 stops at 2147483647 and ties
    // with that number, and the 20-digit text ties with the 64-bit maximum in the same way. In the
    // descending rows an order of 1 becomes -1, but a tie stays 0.
    const Case cases[] = {
        {"9", "10", true, true, false, -1},
        {"9", "10", false, true, false, 1},  // as text
        {"10", "10", true, false, false, 0},
        {"x", "0", true, true, false, 0},     // no number counts as 0
        {"abc", "abc", false, false, false, 0},
        {"B", "a", false, true, false, -1},   // by code unit, case-sensitive
        {"-2147483648", "2147483647", true, true, true, -1},  // a difference would overflow
        {"2147483647", "-2147483648", true, false, true, -1},
        {"99999999999", "2147483647", true, true, true, 0},   // 32-bit reading stops at the end
        {"-9223372036854775808", "9223372036854775807", true, true, false, -1},
        {"99999999999999999999", "9223372036854775807", true, true, false, 0},
        {" 12kg", "12", true, true, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareListTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.numeric, c.ascending, c.narrow),
                  c.order)
            << c.a << " vs " << c.b;
}

class GridListModelTest : public ::testing::Test {
protected:
    // Line 0 read-only titles, then a text, a number (1..31), an option, a month-day and an
    // hour-minute line; orientation 0, so lines are columns. Lines have their own cell counts.
    void SetUp() override
    {
        GridType grid;
        ASSERT_TRUE(grid.Init(6, 0));
        const uint8_t kinds[] = {kGridReadOnly, kGridText, kGridNumber, kGridOption, kGridMonthDay, kGridHourMinute};
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(grid.m_lines[size_t(i)].Init(i == 5 ? 3 : 40, kinds[i], i, i == 1 ? 30 : 31));
        // Has to follow Init, which sets the minimum back to 0.
        grid.m_lines[2].m_minimum = 1;
        grid.m_lines[3].AddOption(QStringLiteral("No"), 0);
        grid.m_lines[3].AddOption(QStringLiteral("Yes"), 1);
        // Keeps the latest text sent for a cell under its row and column, so a test can check what
        // the list would show as well as what the model holds.
        model.m_textSink = [this](int row, int column, const QString& text) { texts[{row, column}] = text; };
        model.SetGridType(grid);
        // The model takes the lines over, so the caller's record has to come back empty with its
        // count at 0.
        EXPECT_EQ(grid.m_lineCount, 0);
        EXPECT_TRUE(grid.m_lines.empty());
    }
    GridListModel model;
    std::map<std::pair<int, int>, QString> texts;
};

TEST_F(GridListModelTest, EditorCommitsFollowTheKind)
{
    // Value and original start out equal, so a mark seen below comes from the commits.
    model.SetItemValue(0, 1, QVariant(QStringLiteral("Gate")));
    model.SetItemOrgValue(0, 1, QVariant(QStringLiteral("Gate")));
    // The blanks around the typed text must not count as a change.
    EXPECT_TRUE(model.CommitText(0, 1, QStringLiteral("  Gate "), QStringLiteral("Multi-Value")));
    EXPECT_FALSE(model.IsItemModified(0, 1)) << "an unchanged text stays unmodified";
    EXPECT_TRUE(model.CommitText(0, 1, QStringLiteral("Hall"), QStringLiteral("Multi-Value")));
    EXPECT_TRUE(model.IsItemModified(0, 1));
    // Typing the original text again has to clear the mark that "Hall" set.
    EXPECT_TRUE(model.CommitText(0, 1, QStringLiteral("Gate"), QStringLiteral("Multi-Value")));
    EXPECT_FALSE(model.IsItemModified(0, 1));

    // A number the 1..31 cell cannot hold is refused and the cell keeps what it had; none is moved
    // into the range.
    struct NumberCase {
        const char* typed;
        bool taken;
        int held;
    };
    // The cases run in sequence on one cell, so a refused entry must leave the number of the last
    // accepted one: 12 stays until 31 is taken, and 31 until 1 is. Both bounds are inside the
    // range. "x" reads as 0, which is below 1, and 99999999999 reads as the largest int, which is
    // above 31.
    for (const NumberCase& c : {NumberCase{" 12 ", true, 12}, NumberCase{"45", false, 12}, NumberCase{"0", false, 12},
                                NumberCase{"x", false, 12}, NumberCase{"-3", false, 12}, NumberCase{"31", true, 31},
                                NumberCase{"99999999999", false, 31}, NumberCase{"1", true, 1}}) {
        EXPECT_EQ(model.CommitNumber(1, 2, QString::fromUtf8(c.typed), QString()), c.taken) << c.typed;
        EXPECT_EQ(model.GetItem(1, 2)->m_value, QVariant(c.held)) << c.typed;
        EXPECT_EQ(texts[std::pair(1, 2)], QString::number(c.held)) << c.typed;
    }

    EXPECT_TRUE(model.CommitOption(2, 3, 1));
    EXPECT_EQ(model.GetItem(2, 3)->m_value, QVariant(QStringLiteral("Yes")));
    EXPECT_EQ(model.GetItemData(2, 3), 1u);

    model.SetItemValue(3, 4, QVariant(At(2024, 5, 6)));
    model.SetItemOrgValue(3, 4, QVariant(At(2024, 5, 6)));
    // Both dates show as 05-06, so the new year and the time of 9:30 make no difference. The
    // following commit changes the day to 07 and does count.
    EXPECT_TRUE(model.CommitDate(3, 4, At(2025, 5, 6, 9, 30), true));
    EXPECT_FALSE(model.IsItemModified(3, 4)) << "a month-day cell ignores the year and time";
    EXPECT_TRUE(model.CommitDate(3, 4, At(2025, 5, 7), true));
    EXPECT_TRUE(model.IsItemModified(3, 4));
    EXPECT_FALSE(model.CommitDate(3, 4, QDateTime(), true)) << "only a valid date is stored";

    // The first value makes this an int cell, so the text "5" that follows has to end up as the
    // int 5.
    model.SetItemValue(4, 2, QVariant(5));
    model.SetItemValue(4, 2, QVariant(QStringLiteral("5")));  // a number cell keeps its type
    EXPECT_EQ(model.GetItem(4, 2)->m_value, QVariant(5));
}

TEST_F(GridListModelTest, MultiValueCells)
{
    const QString placeholder = QStringLiteral("Multi-Value");
    model.m_placeholder = placeholder;
    // Both rows start with equal value and original. Row 0 is then left alone and row 1 replaced,
    // so the two outcomes can be compared after the commit.
    for (const int row : {0, 1}) {
        model.SetItemValue(row, 1, QVariant(QStringLiteral("A")));
        model.SetItemOrgValue(row, 1, QVariant(QStringLiteral("A")));
        model.SetItemMultiValue(row, 1, true);
        EXPECT_EQ(texts[std::pair(row, 1)], placeholder);
    }
    EXPECT_FALSE(model.CommitText(0, 1, placeholder, placeholder)) << "left unchanged: nothing committed";
    EXPECT_TRUE(model.IsItemMultiValue(0, 1));
    EXPECT_FALSE(model.IsItemModified(0, 1));

    // "A" equals the original, so a plain comparison would find no change; the mark has to come
    // from the replacement itself.
    EXPECT_TRUE(model.CommitText(1, 1, QStringLiteral("A"), placeholder));
    EXPECT_TRUE(model.IsItemModified(1, 1)) << "a value entered into a multi-value cell counts as a change";
    // An invalid date and option -1 mean that nothing was chosen, so neither commit may store a
    // value in the multi-value cell.
    model.SetItemMultiValue(0, 4, true);
    EXPECT_FALSE(model.CommitDate(0, 4, QDateTime(), false));
    model.SetItemMultiValue(2, 3, true);
    EXPECT_FALSE(model.CommitOption(2, 3, -1));

    // Committing clears the modified marks but ends the multi-value state just for the cell that
    // was replaced.
    model.CommitModifiedValues();
    EXPECT_FALSE(model.IsModified());
    EXPECT_TRUE(model.IsItemMultiValue(0, 1)) << "never replaced: stays multi-value";
    EXPECT_FALSE(model.IsItemMultiValue(1, 1)) << "replaced: an ordinary cell";
}

TEST_F(GridListModelTest, MarksBeyondThirtyTwoAndOwnCellCounts)
{
    // Row 39 is the last of the 40 cells and lies past 32, so its mark would not fit in a single
    // 32-bit word.
    model.SetItemValue(39, 1, QVariant(QStringLiteral("x")));
    EXPECT_TRUE(model.IsItemModified(39, 1));
    EXPECT_TRUE(model.IsModified());
    // Row 36 is checked as well, to show that disabling row 35 does not spread to its neighbour.
    model.EnableRow(35, false);
    model.EnableColumn(40, false);  // beyond the grid: harmless
    EXPECT_FALSE(model.IsItemEnable(35, 1));
    EXPECT_TRUE(model.IsItemEnable(36, 1));
    EXPECT_FALSE(model.IsColumnEnable(40));
    model.EnableRow(35, true);
    EXPECT_TRUE(model.IsItemEnable(35, 1));

    // Line 5 has 3 cells: row 3 and beyond do not exist there.
    model.SetItemValue(3, 5, QVariant(At(2024, 1, 1, 8, 0)));
    // The rows that exist depend on the line: row 3 is valid in the lines with 40 cells but is one
    // past the end here. The write must create no cell and send no text.
    EXPECT_EQ(model.GetItem(3, 5), nullptr);
    EXPECT_EQ(texts.count({3, 5}), 0u);
    // One step outside on each side: row -1, column -1, row 40 of 40 and column 6 of 6. The
    // setters have to ignore these positions and the queries answer false or null.
    for (const auto& [row, column] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{40, 1}, std::pair{0, 6}}) {
        model.SetItemValue(row, column, QVariant(1));
        model.ToggleItemModify(row, column, true);
        model.SetItemMultiValue(row, column, true);
        EXPECT_FALSE(model.IsItemModified(row, column));
        EXPECT_FALSE(model.IsItemEnable(row, column));
        EXPECT_EQ(model.GetItemType(row, column), nullptr);
    }
    model.SetItemValue(2, 5, QVariant(At(2024, 1, 1, 8, 0)));
    // A commit makes the current values the new originals, which is why the marks are gone and
    // m_original holds what was set before.
    model.CommitModifiedValues();
    EXPECT_FALSE(model.IsModified());
    EXPECT_EQ(model.GetItem(2, 5)->m_original, QVariant(At(2024, 1, 1, 8, 0)));
    EXPECT_EQ(model.GetItem(39, 1)->m_original, QVariant(QStringLiteral("x")));

    // The mark can be set by hand although value and original are both "x" at this point.
    model.ToggleItemModify(39, 1, true);
    EXPECT_TRUE(model.IsItemModified(39, 1));
    model.SetItemValue(39, 1, QVariant(QStringLiteral("y")));
    // The mark is cleared although "y" still differs from the original "x". CalcItemModified
    // compares the two afresh and so still gives 1.
    model.ToggleItemModify(39, 1, false);
    EXPECT_FALSE(model.IsItemModified(39, 1)) << "cleared until the next value";
    EXPECT_EQ(model.CalcItemModified(39, 1), 1);
}

// With orientation 1 the row picks the line and the column picks the cell, the reverse of the
// fixture above.
TEST(GridListModel, TransposedLinesAreRows)
{
    GridType grid;
    ASSERT_TRUE(grid.Init(2, 1));
    ASSERT_TRUE(grid.m_lines[0].Init(3, kGridText, 0, 30));
    ASSERT_TRUE(grid.m_lines[1].Init(3, kGridNumber, 1, 255));
    // Replaces kGridKindOfLine in this one cell, so GetItemType has to return the cell's own
    // settings here and those of the line for cell 1.
    grid.m_lines[1].m_cells[2].m_kind = kGridReadOnly;  // a cell with settings of its own
    GridListModel model;
    model.SetGridType(grid);
    // Compares addresses, so the model has to return the stored cell itself and not a copy.
    EXPECT_EQ(model.GetItem(1, 2), &model.GetGridtype().m_lines[1].m_cells[2]);
    EXPECT_EQ(model.GetItemType(1, 2)->m_kind, kGridReadOnly);
    EXPECT_EQ(model.GetItemType(1, 1)->m_kind, kGridNumber);
    // The grid has two lines, so row 2 does not exist although column 2 does.
    EXPECT_EQ(model.GetItem(2, 1), nullptr);
    model.SetItemValue(1, 1, QVariant(5));
    EXPECT_TRUE(model.GetGridtype().m_lines[1].m_modified[1]);
}

TEST(GridListModelBig, ColumnCountsFollowEveryChange)
{
    GridTypeBig grid;
    ASSERT_TRUE(grid.Init(3));
    ASSERT_TRUE(grid.m_lines[0].Init(500, kGridReadOnly, 0));
    ASSERT_TRUE(grid.m_lines[1].Init(500, kGridOption, 1));
    // A column without cells is allowed; the last check of this test reads from it.
    ASSERT_TRUE(grid.m_lines[2].Init(0, kGridText, 2));
    EXPECT_TRUE(grid.m_lines[2].m_cells.empty());
    GridListModelBig model;
    model.SetGridType(grid);
    // Setting the value before the original can mark a cell for a moment, so the count has to be
    // back at 0 once both agree in the 500 rows.
    for (int row = 0; row < 500; ++row) {
        model.SetItemValue(row, 1, QVariant(QStringLiteral("No")));
        model.SetItemOrgValue(row, 1, QVariant(QStringLiteral("No")));
    }
    EXPECT_FALSE(model.IsModified());
    model.SetItemValue(400, 1, QVariant(QStringLiteral("Yes")));
    EXPECT_TRUE(model.IsModified());
    EXPECT_EQ(model.ModifiedCount(1), 1);
    // Going back to the original value has to take the cell out of the column's count again.
    model.SetItemValue(400, 1, QVariant(QStringLiteral("No")));
    EXPECT_FALSE(model.IsModified());

    // Setting and clearing a mark by hand must change the count by one each way, or it would drift
    // from the marks.
    model.ToggleItemModify(7, 1, true);
    model.ToggleItemModify(7, 1, false);
    EXPECT_EQ(model.ModifiedCount(1), 0);

    // Here the original is moved to the value instead of the value to the original; that has to
    // lower the count just the same.
    model.SetItemValue(8, 1, QVariant(QStringLiteral("Yes")));
    model.SetItemOrgValue(8, 1, QVariant(QStringLiteral("Yes")));
    EXPECT_EQ(model.ModifiedCount(1), 0);
    EXPECT_FALSE(model.IsItemModified(8, 1));

    model.SetItemValue(9, 1, QVariant(QStringLiteral("Yes")));
    // Turning a modified cell into a multi-value one must leave both its mark and the column count
    // alone.
    model.SetItemMultiValue(9, 1, true);
    EXPECT_TRUE(model.IsItemModified(9, 1)) << "kept until the next recomputation";
    EXPECT_EQ(model.ModifiedCount(1), 1);

    model.EnableRow(450, false);
    EXPECT_FALSE(model.IsItemEnable(450, 1));
    // The commit has to clear the mark that row 9 kept and bring the count down with it.
    model.CommitModifiedValues();
    EXPECT_EQ(model.ModifiedCount(1), 0);
    EXPECT_FALSE(model.IsItemModified(9, 1));
    // Column 2 exists but was given no cells, so even row 0 has nothing to return.
    EXPECT_EQ(model.GetItem(0, 2), nullptr);
}

} // namespace
