/*
 * Drives the calendar widgets with real Qt events and checks the signals, focus, scrolling, tool
 * tip and painted pixels that result. Cell positions come from the calendar itself through
 * GetItemRect, so the clicks follow its layout. Cut-text flags are set while painting, so the
 * tests that need them grab a picture first. The single-value calendar is used throughout except
 * in the last test, which covers the three-line one.
 */
#include "tests/support/MouseSequence.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/calendar/ExMultiCalendar.h"
#include "ui/propgrid/InplaceControls.h"
#include "tests/support/HangLimit.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using M = CalendarMonthModel;

// The centre is in viewport coordinates, so events must go to the viewport. A day without a cell
// records a failure, but the test carries on with a meaningless point.
QPoint CellCentre(const CalendarWidgetBase& calendar, int day)
{
    QRect rect;
    EXPECT_TRUE(calendar.GetItemRect(day, rect)) << day;
    return rect.center();
}

// Follows one calendar from clicks to its picture. The days are prepared to cover the different
// looks: 3 as loaded, 5 changed, 8 with several values, 12 too long for its cell and 10 selected.
TEST(CalendarWidget, ClicksNotifyOnlyForSelectableDaysAndThePictureShowsTheMarks)
{
    LoadEnglishTexts();
    CExCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 50 + 20);
    calendar.SetNewDate(QDate(2024, 2, 14));
    // The count of 20 ends on 20 February but the range runs to the 25th, so days 21 to 25 cannot
    // be chosen and yet are not outside the range.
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
    // The right click selected day 6 as well as notifying, and the refused click on day 22 left
    // that selection alone. Return then reports day 6.
    EXPECT_EQ(calendar.GetSelItem(), 6);
    QTest::keyClick(calendar.viewport(), Qt::Key_Return);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[2], (QList<QVariant>{M::kNotifyChosen, 6}));

    // Moves the selection to day 10, away from the cells whose colours are counted below.
    calendar.SetSelItem(10);
    const QImage picture = SaveAndGrabPicture(calendar, "calendar.png");
    ASSERT_FALSE(picture.isNull());
    // Days past the range's end are filled grey; days inside it keep the list colour.
    const QColor outside(0xF5, 0xF5, 0xF5);
    QRect cell;
    ASSERT_TRUE(calendar.GetItemRect(27, cell));
    // The limits are shares of the cell's area, because text, borders and font smoothing take up
    // an unknown number of pixels: over half must be grey outside the range, under a twentieth
    // inside it.
    EXPECT_GT(CountPixels(picture, cell, outside), cell.width() * cell.height() / 2);
    ASSERT_TRUE(calendar.GetItemRect(4, cell));
    EXPECT_LT(CountPixels(picture, cell, outside), cell.width() * cell.height() / 20);  // text edges at most
    EXPECT_TRUE(calendar.Model().IsTruncated(12)) << "the long text is cut when painted";
    EXPECT_FALSE(calendar.Model().IsTruncated(3));
}

// The middle and extra buttons neither choose a day nor take the focus.
TEST(CalendarWidget, OtherButtonsThanLeftAndRightDoNothing)
{
    LoadEnglishTexts();
    QWidget window;
    auto* calendar = new CExCalendar(&window);
    calendar->resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 50 + 20);
    calendar->SetNewDate(QDate(2024, 2, 14));
    calendar->SetRange(QDate(2024, 2, 1), QDate(2024, 2, 29), 29);
    // Gives the focus another place to be, so that the test can tell whether a click moved it to
    // the calendar.
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->move(0, calendar->height());
    window.show();
    window.activateWindow();
    // Keyboard focus is only given in an active window, so the focus checks would mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, korvtest::kHangMs));
    struct Case {
        const char* what;
        MouseSteps mouse;
        QList<QList<QVariant>> notified;
        bool focused;
    };
    const QPoint day4 = CellCentre(*calendar, 4);
    const Case cases[] = {
        {"a middle double click", MouseDoubleClick(Qt::MiddleButton, day4), {}, false},
        {"an extra button's click", MouseClick(Qt::BackButton, day4), {}, false},
        {"a left click", MouseClick(Qt::LeftButton, day4), {{M::kNotifyChosen, 4}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selection and focus are set back before each case, and the spy is created after that, so
        // it holds only what the case's own mouse steps send.
        calendar->SetSelItem(10);
        elsewhere->setFocus();
        QSignalSpy spy(calendar, &CalendarWidgetBase::DayNotify);
        SendMouseSteps(calendar->viewport(), c.mouse);
        EXPECT_EQ(QList<QList<QVariant>>(spy.begin(), spy.end()), c.notified);
        EXPECT_EQ(calendar->hasFocus(), c.focused);
    }
}

// A Qt scroll area pages its bar on Page Down by itself, so the calendar has to keep that key from
// it. The month is five rows high and two fit, which leaves three rows to scroll.
TEST(CalendarWidget, PageKeysAndScrollBarPagesKeepToTheScrollRules)
{
    LoadEnglishTexts();
    CExCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 2 * 50);  // two of February 2024's five rows
    calendar.SetNewDate(QDate(2024, 2, 14));
    calendar.SetSelItem(10);
    calendar.show();
    QScrollBar* bar = calendar.verticalScrollBar();
    ASSERT_GE(bar->maximum(), 3);
    QTest::keyClick(calendar.viewport(), Qt::Key_PageDown);
    EXPECT_EQ(calendar.Model().GetFirstVisibleRow(), 0) << "Page Down is not a key of the calendar";
    // A page of the scroll bar moves one row, as a line does.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(calendar.Model().GetFirstVisibleRow(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(calendar.Model().GetFirstVisibleRow(), 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(calendar.Model().GetFirstVisibleRow(), 1);
}

// Follows one tip through its life: shown over cut text, kept while the mouse stays on the day,
// updated with the text, and hidden on another day or outside the calendar. Each step starts from
// the state the one before left.
TEST(CalendarWidget, CutTextShowsAnInPlaceTipThatFollowsTheDay)
{
    LoadEnglishTexts();
    CExCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 50 + 20);
    calendar.SetNewDate(QDate(2024, 2, 14));
    calendar.SetRange(QDate(2024, 2, 1), QDate(2024, 2, 29), 29);
    const QString longText = QStringLiteral("Early shift with overtime");
    calendar.SetItemText(12, longText, true);
    calendar.SetItemText(13, QStringLiteral("Day"), true);
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar, korvtest::kHangMs));
    calendar.grab();  // painting marks the cut text
    ASSERT_TRUE(calendar.Model().IsTruncated(12));
    const CInplaceToolTip& tip = calendar.ToolTip();

    QRect cell;
    ASSERT_TRUE(calendar.GetItemRect(12, cell));
    // The tip needs the cut mark from the grab above; without that painting, the move would find
    // no cut text and show nothing.
    QTest::mouseMove(calendar.viewport(), cell.center());
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.GetText(), longText);
    EXPECT_EQ(QWidget::mouseGrabber(), calendar.viewport()) << "moves off the text come back to the calendar";
    // The tip coming up under the mouse takes it out of the calendar: the tip stays.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&calendar, &leave);
    EXPECT_TRUE(tip.isVisible());
    // Only the horizontal position is compared, so the y of 0 passed here does not matter.
    const QPoint textBottomLeft = calendar.viewport()->mapToGlobal(QPoint(cell.left() + M::kMarginX, 0));
    EXPECT_EQ(tip.GetLastRect().left(), textBottomLeft.x()) << "laid over the cut text";
    EXPECT_GT(tip.width(), M::kCellWidth - 2 * M::kMarginX) << "wide enough for the whole text";

    QTest::mouseMove(calendar.viewport(), cell.topLeft() + QPoint(3, 3));  // elsewhere on that day
    EXPECT_TRUE(tip.isVisible());
    const QString changed = QStringLiteral("Late shift with a very long break");
    // The tip is up for day 12 when its text changes, and the single-value calendar refreshes it
    // at once. CExMultiCalendar turns this off in its constructor.
    calendar.SetItemText(12, changed, false);
    EXPECT_EQ(tip.GetText(), changed) << "re-tracked with the new text";
    EXPECT_TRUE(tip.isVisible());

    QTest::mouseMove(calendar.viewport(), CellCentre(calendar, 13));  // another day, text not cut
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.GetText().isEmpty());
    // Hiding the tip must also release the mouse, or the viewport would go on receiving the moves
    // meant for other widgets.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Out of the calendar, the tip goes and the calendar lets the mouse go.
    QTest::mouseMove(calendar.viewport(), cell.center());
    ASSERT_TRUE(tip.isVisible());
    // The move comes to the calendar, which holds the mouse, at a point outside it.
    const QPointF outside(-20, cell.center().y());
    QMouseEvent away(QEvent::MouseMove, outside, calendar.viewport()->mapToGlobal(outside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sending the event directly delivers it to the viewport even though its point lies 20 pixels
    // left of it, as a mouse grab would.
    QApplication::sendEvent(calendar.viewport(), &away);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Checks that all three values are drawn, that each line has its own cut mark, and that 31-day
// mode opens up the days past the month's end.
TEST(CalendarWidget, MultiCalendarPaintsThreeLines)
{
    LoadEnglishTexts();
    CExMultiCalendar calendar;
    calendar.resize(7 * M::kCellWidth + 20, M::kDayTop + 5 * 70 + 20);
    calendar.SetNewDate(QDate(2024, 2, 14));
    calendar.Toggle31Day(true);
    // A count of 0 would leave nothing to choose in the single-value calendar; this one ignores
    // the count in 31-day mode and looks only at the range.
    calendar.SetRange(QDate(2024, 2, 1), QDate(2024, 12, 31), 0);
    calendar.SetItemText(2, QStringLiteral("Shift A"), true);
    calendar.SetItemSubscriber(2, QStringLiteral("J. Smith"), true);
    calendar.SetItemMemo(2, QStringLiteral("A memo that is far too long"), true);
    // Day 9 combines a changed subscriber, drawn bold if modified marks are on, with a memo that
    // shows the placeholder in the disabled colour.
    calendar.SetItemSubscriber(9, QStringLiteral("Changed"), false);
    calendar.SetItemMultiValueMemo(9);
    calendar.SetSelItem(9);
    calendar.show();
    const QImage picture = SaveAndGrabPicture(calendar, "multi-calendar.png");
    ASSERT_FALSE(picture.isNull());
    // Day 2 shows three lines of text under its number, day 20 its number only.
    const QColor text = calendar.palette().color(QPalette::Active, QPalette::Text);
    QRect withLines, numberOnly;
    ASSERT_TRUE(calendar.GetItemRect(2, withLines));
    ASSERT_TRUE(calendar.GetItemRect(20, numberOnly));
    // Comparing with a day that shows just its number avoids fixed pixel counts, which would
    // change with the font. The selection is on day 9, so its highlight affects neither cell.
    EXPECT_GT(CountPixels(picture, withLines, text), 3 * CountPixels(picture, numberOnly, text));
    EXPECT_TRUE(calendar.Model().IsTruncated(2, M::Memo));
    EXPECT_FALSE(calendar.Model().IsTruncated(2, M::Subscriber));
    EXPECT_TRUE(calendar.ItemIsMultiValueMemo(9));
    // February 2024 ends on the 29th, so day 31 exists only through 31-day mode.
    EXPECT_TRUE(calendar.Model().IsSelectable(31)) << "31-day mode: every day of a month in the range";
}

} // namespace
