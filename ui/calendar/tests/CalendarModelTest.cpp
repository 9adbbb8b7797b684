/*
 * Checks the calendar's month model directly, without a widget: page layout, selectable bounds,
 * marks, and selection by mouse and keys. Layout and bounds are table-driven, with a fresh model
 * for each row. The later tests run one model through a sequence of calls, so their expectations
 * depend on the steps before them. Pixel positions and view sizes are passed in as plain numbers,
 * built on cells 70 wide and 50 high below 40 pixels of titles.
 */
#include "ui/calendar/CalendarMonthModel.h"

#include <gtest/gtest.h>

namespace {

using M = CalendarMonthModel;

// Columns count from Sunday as 0. Rows are the first column plus the days, divided by 7 and
// rounded up: July 2023 gives 6 + 31 = 37 and so 6 rows, while February 2026 gives 0 + 28 and
// exactly 4.
TEST(CalendarModel, MonthLayout)
{
    struct Case {
        QDate date;
        bool mode31;
        int days, firstColumn, rows;
    };
    const Case cases[] = {
        {{2024, 2, 17}, false, 29, 4, 5},  // leap February starts on a Thursday
        {{2023, 2, 1}, false, 28, 3, 5},
        {{2023, 7, 20}, false, 31, 6, 6},  // starts on a Saturday: last column of the first row
        {{2023, 2, 1}, true, 28, 3, 5},
        {{2026, 2, 1}, false, 28, 0, 4},
    };
    for (const Case& c : cases) {
        M model(M::Variant::Single, c.date);
        model.Toggle31Day(c.mode31);
        EXPECT_EQ(model.GetShownMonth(), QDate(c.date.year(), c.date.month(), 1));
        EXPECT_EQ(model.GetDaysInMonth(), c.days) << c.date.toString().toStdString();
        EXPECT_EQ(model.GetFirstDayColumn(), c.firstColumn) << c.date.toString().toStdString();
        EXPECT_EQ(model.GetRowCount(), c.rows) << c.date.toString().toStdString();
    }
    // The model starts on the 31st, yet stepping to a shorter month works because the shown month
    // is held as its first day.
    M model(M::Variant::Single, QDate(2024, 1, 31));
    EXPECT_EQ(model.NextMonth(), QDate(2024, 2, 1));
    EXPECT_EQ(model.PrevMonth(), QDate(2024, 1, 1));
    model.Toggle31Day(true);
    model.SetNewDate(QDate(2023, 2, 1));
    // February 2023 has 28 days. In 31-day mode day 29 still has a state of its own, which marks
    // it as beyond the month; with the mode off it has no state at all.
    EXPECT_EQ(model.GetState(28), M::kExists);
    EXPECT_EQ(model.GetState(29), M::kBeyondMonth);
    model.Toggle31Day(false);
    EXPECT_EQ(model.GetState(29), 0u);
}

// The lower bound is the last day before the selectable ones, while the count and end bounds are
// the first day after them. A start on the 10th therefore gives 9, an end on the 5th gives 6, and
// 32 means that the bound does not cut the page.
TEST(CalendarModel, Bounds)
{
    struct Case {
        const char* what;
        M::Variant variant;
        bool mode31;
        QDate month, start, end;
        int count;
        int lower, countBound, endBound;
    };
    const QDate farStart(1899, 12, 31), farEnd(2199, 12, 31);
    const auto S = M::Variant::Single;
    const auto X = M::Variant::Multi;
    // With 30 days counted from 10 January, 22 fall in January and 8 are left for February, so the
    // count bound there is 9. In 31-day mode each page uses up 31 of the count whatever the
    // month's real length: 40 leaves 9 for the second page, which gives 10.
    const Case cases[] = {
        {"defaults select nothing", S, false, {2024, 2, 1}, farStart, farEnd, 0, 0, 0, 32},
        {"start month", S, false, {2024, 1, 1}, {2024, 1, 10}, {2024, 3, 5}, 30, 9, 32, 32},
        {"month of the last counted day", S, false, {2024, 2, 1}, {2024, 1, 10}, {2024, 3, 5}, 30, 0, 9, 32},
        {"after the count, end month", S, false, {2024, 3, 1}, {2024, 1, 10}, {2024, 3, 5}, 30, 0, 0, 6},
        {"beyond the end month", S, false, {2024, 4, 1}, {2024, 1, 10}, {2024, 3, 5}, 300, 0, 0, 0},
        {"before the start month", S, false, {2023, 12, 1}, {2024, 1, 10}, {2024, 3, 5}, 300, 0, 0, 0},
        {"count runs on: single", S, false, {2024, 2, 1}, {2024, 2, 10}, farEnd, 40, 9, 32, 32},
        {"count runs on: multi stops at month end", X, false, {2024, 2, 1}, {2024, 2, 10}, farEnd, 40, 9, 30, 32},
        {"31-day first page of 31", S, true, {2024, 1, 1}, {2024, 1, 1}, farEnd, 31, 0, 32, 32},
        {"31-day second page of 31", S, true, {2024, 2, 1}, {2024, 1, 1}, farEnd, 31, 0, 1, 32},
        {"31-day second page of 40", S, true, {2024, 2, 1}, {2024, 1, 1}, farEnd, 40, 0, 10, 32},
        {"31-day past the count", S, true, {2024, 3, 1}, {2024, 1, 1}, farEnd, 40, 0, 0, 32},
        {"31-day across a year", S, true, {2025, 1, 1}, {2024, 12, 1}, farEnd, 62, 0, 32, 32},
        {"31-day multi ignores the count", X, true, {2024, 2, 1}, {2024, 1, 1}, {2024, 2, 20}, 0, 0, 21, 21},
    };
    for (const Case& c : cases) {
        M model(c.variant, c.month);
        model.Toggle31Day(c.mode31);
        model.SetRange(c.start, c.end, c.count);
        EXPECT_EQ(model.GetLowerBound(), c.lower) << c.what;
        EXPECT_EQ(model.GetCountBound(), c.countBound) << c.what;
        EXPECT_EQ(model.GetEndBound(), c.endBound) << c.what;
    }
    // The count ends before the range does: days 15 to 20 cannot be chosen but still lie inside
    // the range. Only day 21 is outside it, so the two questions need separate answers.
    M model(S, QDate(2024, 1, 1));
    model.SetRange(QDate(2024, 1, 10), QDate(2024, 1, 20), 5);  // days 10..14
    EXPECT_FALSE(model.IsSelectable(9));
    EXPECT_TRUE(model.IsSelectable(10));
    EXPECT_TRUE(model.IsSelectable(14));
    EXPECT_FALSE(model.IsSelectable(15));
    EXPECT_FALSE(model.IsOutsideRange(20));
    EXPECT_TRUE(model.IsOutsideRange(21));
}

// Runs the same steps on both variants, because they differ only in what CommitAll does to a day
// still showing the multi-value placeholder. The third argument of the setters tells a loaded
// original from a later change.
TEST(CalendarModel, ModifiedAndMultiValueMarks)
{
    for (const M::Variant variant : {M::Variant::Single, M::Variant::Multi}) {
        M model(variant, QDate(2024, 3, 1));
        model.SetItemText(1, QStringLiteral("Day"), true);
        model.SetItemData(1, 7, true);
        model.SetItemText(1, QStringLiteral("Night"), false);
        model.SetItemData(1, 9, false);
        EXPECT_TRUE(model.IsModified(1));
        model.SetItemText(1, QStringLiteral("day"), false);  // compared case-sensitively
        EXPECT_TRUE(model.IsModified(1));
        // The data word is still 9 here against an original of 7, yet the mark goes: putting the
        // original text back is enough to clear it.
        model.SetItemText(1, QStringLiteral("Day"), false);
        EXPECT_FALSE(model.IsModified(1));

        model.SetItemText(2, QStringLiteral("A"), true);
        model.SetItemMultiValue(2);
        EXPECT_TRUE(model.ItemIsMultiValue(2));
        model.SetItemText(2, QStringLiteral("A"), false);  // equal text, yet a loaded multi-value day changed
        EXPECT_FALSE(model.ItemIsMultiValue(2));
        EXPECT_TRUE(model.IsModified(2));
        model.ResetAll();
        EXPECT_TRUE(model.ItemIsMultiValue(2)) << "the placeholder returns";
        EXPECT_FALSE(model.IsModified(2));

        // The previous reset restored day 1, so it is changed again to show that a reset brings
        // back both the text and the data word.
        model.SetItemText(1, QStringLiteral("Night"), false);
        model.SetItemData(1, 9, false);
        model.ResetAll();
        EXPECT_EQ(model.GetItemText(1), QStringLiteral("Day"));
        EXPECT_EQ(model.GetItemData(1), 7u);

        model.SetItemText(1, QStringLiteral("Night"), false);
        model.SetItemData(1, 9, false);
        // Committing turns the current text and data into the originals, so the reset below keeps
        // 9 instead of going back to 7.
        model.CommitAll();
        EXPECT_EQ(model.GetOriginalText(1), QStringLiteral("Night"));
        // A day loaded as several values and left alone: only the multi-value calendar drops it.
        EXPECT_EQ(model.ItemIsMultiValue(2), variant == M::Variant::Single);
        model.ResetAll();
        EXPECT_EQ(model.GetItemData(1), 9u);
        EXPECT_FALSE(model.IsModified(1));
    }

    // A modified day that shows the placeholder again loses both marks and keeps its originals.
    M single(M::Variant::Single, QDate(2024, 3, 1));
    single.SetItemText(3, QStringLiteral("old"), true);
    single.SetItemText(3, QStringLiteral("new"), false);
    single.SetItemMultiValue(3);
    single.CommitAll();
    // Comparing the whole state with kExists proves that neither the modified nor the multi-value
    // mark is left, which two separate queries would not show for other flags.
    EXPECT_EQ(single.GetState(3), M::kExists);
    EXPECT_EQ(single.GetOriginalText(3), QStringLiteral("old"));

    // Marks belong to one value of a day: the memo's placeholder and the subscriber's change on
    // day 4 leave the day's text unmarked.
    M multi(M::Variant::Multi, QDate(2024, 3, 1));
    multi.SetItemMultiValue(4, M::Memo);
    multi.SetItemText(4, QStringLiteral("x"), false, M::Subscriber);
    EXPECT_TRUE(multi.ItemIsMultiValue(4, M::Memo));
    EXPECT_FALSE(multi.ItemIsMultiValue(4, M::Text));
    EXPECT_FALSE(multi.IsModified(4, M::Text));
    EXPECT_TRUE(multi.IsModified(4, M::Subscriber));

    // A change of month drops every mark.
    multi.NextMonth();
    EXPECT_EQ(multi.GetState(4, M::Subscriber), M::kExists);
}

// March has 31 days, so 32 is the first day past its end. Setters must drop such days silently and
// getters must return empty or zero, since callers may pass on a hit-test result unchecked.
TEST(CalendarModel, DaysOutsideTheMonthAreIgnored)
{
    M model(M::Variant::Multi, QDate(2024, 3, 1));
    for (const int day : {0, -1, 32, 1000}) {
        model.SetItemText(day, QStringLiteral("x"), false, M::Memo);
        model.SetItemData(day, 5, true);
        model.SetItemMultiValue(day);
        model.SetTruncated(day, M::Text, true);
        EXPECT_TRUE(model.GetItemText(day).isEmpty()) << day;
        EXPECT_EQ(model.GetItemData(day), 0u) << day;
        EXPECT_FALSE(model.ItemIsMultiValue(day)) << day;
        EXPECT_FALSE(model.IsTruncated(day)) << day;
        M::Rect rect;
        EXPECT_FALSE(model.GetItemRect(day, rect)) << day;
    }
    model.SetItemText(1, QStringLiteral("x"), false, 3);  // no fourth value
    EXPECT_TRUE(model.GetItemText(1, 3).isEmpty());
}

// The second argument of OnButtonDown is the right button and the third a disabled calendar. A key
// that would lead to a day that cannot be chosen leaves the selection where it is.
TEST(CalendarModel, SelectionByMouseAndKeys)
{
    M model(M::Variant::Single, QDate(2024, 1, 1));  // Monday the 1st
    // A default model has a count of 0, so no day can be selected until SetRange is called.
    EXPECT_EQ(model.OnButtonDown(5, false, false), 0) << "defaults: nothing selectable";
    EXPECT_EQ(model.GetSelItem(), 0);
    EXPECT_EQ(model.OnKey(M::Key::Enter, false, 490, 400), 0);

    model.SetRange(QDate(2024, 1, 3), QDate(2024, 12, 31), 10);  // days 3..12
    EXPECT_EQ(model.OnButtonDown(5, true, false), M::kNotifyRightClick);
    EXPECT_EQ(model.GetSelItem(), 5);
    EXPECT_EQ(model.OnButtonDown(6, false, true), 0) << "a disabled calendar selects but sends nothing";
    EXPECT_EQ(model.GetSelItem(), 6);
    EXPECT_EQ(model.OnKey(M::Key::Enter, false, 490, 400), M::kNotifyChosen);
    model.OnKey(M::Key::Down, false, 490, 400);
    EXPECT_EQ(model.GetSelItem(), 6) << "day 13 is not selectable";
    model.OnKey(M::Key::Up, false, 490, 400);
    EXPECT_EQ(model.GetSelItem(), 6) << "the first row has no row above";
    // Day 10 is a Wednesday in the second row, so Up lands on day 3, the first selectable day.
    // Left from there would reach day 2, before the range, and is ignored.
    model.SetSelItem(10);
    model.OnKey(M::Key::Up, false, 490, 400);
    EXPECT_EQ(model.GetSelItem(), 3);
    model.OnKey(M::Key::Left, false, 490, 400);
    EXPECT_EQ(model.GetSelItem(), 3);

    // Hit test: cells before the 1st give 0 or less; the title bars give 0.
    EXPECT_EQ(model.HitTest(10, 45), 0);   // Sunday before Monday the 1st
    EXPECT_EQ(model.HitTest(75, 45), 1);
    EXPECT_EQ(model.HitTest(75, 10), 0);
    // Column 6 of row 4 is cell 34 counting from 0. The 1st sits in cell 1, so the day is 34 - 1 +
    // 1 = 34, although January ends at 31.
    EXPECT_EQ(model.HitTest(6 * 70 + 5, 40 + 4 * 50 + 2), 34);  // beyond the month; callers check
}

// Keys must scroll just far enough to show the selected day whole. The view is smaller than the
// month in both directions, so column and row scrolling are both exercised.
TEST(CalendarModel, KeysScrollTheDayIntoView)
{
    M model(M::Variant::Single, QDate(2024, 1, 1));  // Monday the 1st
    model.SetRange(QDate(2024, 1, 1), QDate(2024, 12, 31), 31);
    const int width = 3 * 70, height = 2 * 50 + 40;  // three columns, two rows visible
    model.OnSize(width, height);
    model.SetSelItem(2);  // Tuesday, column 2, the last visible one
    model.OnKey(M::Key::Right, false, width, height);
    EXPECT_EQ(model.GetSelItem(), 3);
    EXPECT_EQ(model.GetFirstVisibleColumn(), 1) << "Wednesday becomes the last visible column";
    // Two steps left end on Monday in column 1, which is already the first visible column, so
    // nothing scrolls.
    model.OnKey(M::Key::Left, false, width, height);
    model.OnKey(M::Key::Left, false, width, height);
    EXPECT_EQ(model.GetSelItem(), 1);
    EXPECT_EQ(model.GetFirstVisibleColumn(), 1);
    model.OnKey(M::Key::Left, false, width, height);  // the first day: it is kept in view
    EXPECT_EQ(model.GetFirstVisibleColumn(), 1);
    model.SetSelItem(6);  // Saturday of the first row
    model.OnKey(M::Key::Right, false, width, height);  // Sunday the 7th wraps to the next row
    EXPECT_EQ(model.GetSelItem(), 7);
    M::Rect rect;
    // Day 7 is in column 0 of the second row, so the view has to come back to the left. The
    // rectangle is in view coordinates, and all four sides are checked to show that no part is
    // cut.
    ASSERT_TRUE(model.GetItemRect(7, rect));
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, width);
    EXPECT_GE(rect.top, M::kDayTop);
    EXPECT_LE(rect.bottom, height);
    // Day 29 is in the last of five rows and day 36 does not exist. The selection stays, but the
    // view still moves to first row 3, so that rows 3 and 4 are the two visible.
    model.SetSelItem(29);
    model.OnKey(M::Key::Down, false, width, height);  // the last row: stays, scrolled into view
    EXPECT_EQ(model.GetFirstVisibleRow(), model.GetRowCount() - 2);
}

} // namespace
