#include "tests/support/WidgetTestSupport.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/calendar/ExMultiCalendar.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using M = CalendarMonthModel;

QPoint CellCentre(const CalendarWidgetBase& calendar, int day)
{
    QRect rect;
    EXPECT_TRUE(calendar.GetItemRect(day, rect)) << day;
    return rect.center();
}

TEST(CalendarWidget, ClicksNotifyOnlyForSelectableDaysAndThePictureShowsTheMarks)
{
    LoadEnglishTexts();
    CExCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 50 + 20);
    calendar.SetNewDate(QDate(2024, 2, 14));
    calendar.SetRange(QDate(2024, 2, 1), QDate(2024, 2, 25), 20);  // days 1..20, 26.. outside the range
    calendar.SetItemText(3, QStringLiteral("Day"), true);
    calendar.SetItemText(5, QStringLiteral("Day"), true);
    calendar.SetItemText(5, QStringLiteral("Night"), false);
    calendar.SetItemMultiValue(8);
    calendar.SetItemText(12, QStringLiteral("Early shift with overtime"), true);
    calendar.SetSelItem(10);
    calendar.show();

    QSignalSpy spy(&calendar, &CalendarWidgetBase::DayNotify);
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, CellCentre(calendar, 4));
    QTest::mouseClick(calendar.viewport(), Qt::RightButton, {}, CellCentre(calendar, 6));
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, CellCentre(calendar, 22));  // beyond the count
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0], (QList<QVariant>{M::kNotifyChosen, 4}));
    EXPECT_EQ(spy[1], (QList<QVariant>{M::kNotifyRightClick, 6}));
    EXPECT_EQ(calendar.GetSelItem(), 6);
    QTest::keyClick(calendar.viewport(), Qt::Key_Return);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[2], (QList<QVariant>{M::kNotifyChosen, 6}));

    calendar.SetSelItem(10);
    const QString path = SaveWidgetPicture(calendar, "calendar.png");
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_TRUE(calendar.Model().IsTruncated(12)) << "the long text is cut when painted";
    EXPECT_FALSE(calendar.Model().IsTruncated(3));
}

TEST(CalendarWidget, MultiCalendarPaintsThreeLines)
{
    LoadEnglishTexts();
    CExMultiCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 70 + 20);
    calendar.SetNewDate(QDate(2024, 2, 14));
    calendar.Toggle31Day(true);
    calendar.SetRange(QDate(2024, 2, 1), QDate(2024, 12, 31), 0);
    calendar.SetItemText(2, QStringLiteral("Shift A"), true);
    calendar.SetItemSubscriber(2, QStringLiteral("J. Smith"), true);
    calendar.SetItemMemo(2, QStringLiteral("A memo that is far too long"), true);
    calendar.SetItemSubscriber(9, QStringLiteral("Changed"), false);
    calendar.SetItemMultiValueMemo(9);
    calendar.SetSelItem(9);
    calendar.show();
    SaveWidgetPicture(calendar, "multi-calendar.png");
    EXPECT_TRUE(calendar.Model().IsTruncated(2, M::Memo));
    EXPECT_FALSE(calendar.Model().IsTruncated(2, M::Subscriber));
    EXPECT_TRUE(calendar.ItemIsMultiValueMemo(9));
    EXPECT_TRUE(calendar.Model().IsSelectable(31)) << "31-day mode: every day of a month in the range";
}

} // namespace
