// The apostrophe-free edit and the time picker, offscreen.
#include "access/config/dialogs/DlgSelTime.h"
#include "access/config/dialogs/EditEx.h"

#include "tests/support/RefusedValueSteps.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <functional>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(EditEx, NeverHoldsAnApostropheHoweverTheTextCame)
{
    struct Case {
        const char* what;
        std::function<void(CEditEx&)> enter;
        QString expected;
        int cursor;
    };
    const Case cases[] = {
        {"typed", [](CEditEx& e) { QTest::keyClicks(&e, QStringLiteral("O'Neil")); }, QStringLiteral("ONeil"), 5},
        {"typed apostrophe alone changes nothing",
         [](CEditEx& e) { e.setText(QStringLiteral("ab")); e.setCursorPosition(1); QTest::keyClick(&e, '\''); },
         QStringLiteral("ab"), 1},
        {"typed over a selection changes nothing",
         [](CEditEx& e) {
             e.setText(QStringLiteral("abcd"));
             e.setSelection(1, 2);
             QTest::keyClick(&e, '\'');
         },
         QStringLiteral("abcd"), 3},
        {"other quotes stay", [](CEditEx& e) { QTest::keyClicks(&e, QStringLiteral("a\"b")); e.insert(QStringLiteral("\u2019\u201c")); },
         QStringLiteral("a\"b\u2019\u201c"), 5},
        {"inserted (how paste and drop reach it)",
         [](CEditEx& e) { e.setText(QStringLiteral("xy")); e.setCursorPosition(1); e.insert(QStringLiteral("'a'b'")); },
         QStringLiteral("xaby"), 3},
    };
    for (const auto& c : cases) {
        CEditEx edit;
        edit.show();
        c.enter(edit);
        EXPECT_EQ(edit.text(), c.expected) << c.what;
        EXPECT_EQ(edit.cursorPosition(), c.cursor) << c.what;
    }
}

// Dark pixels in the left half of the grid, where the rows' names are drawn.
int DarkPixelsInNameColumn(const QImage& shot, const QRect& grid)
{
    int dark = 0;
    for (int y = grid.top() + 2; y < grid.top() + grid.height() / 2; ++y)
        for (int x = grid.left() + 4; x < grid.left() + grid.width() / 2 - 4; ++x)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    return dark;
}

TEST(DlgSelTime, OkAtOnceGivesNowToTheSecondAndEachRowKeepsItsOwnPart)
{
    LoadEnglishTexts();
    // Taken before the dialog exists: it reads the clock when it is made, which under load can be a second earlier
    // than a clock read after show().
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime before = now.addMSecs(-now.time().msec());
    CDlgSelTime dialog;
    dialog.show();
    dialog.accept();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(dialog.result(), 1);
    ASSERT_TRUE(dialog.m_result.isValid());
    EXPECT_EQ(dialog.m_result.time().msec(), 0) << "to the second";
    EXPECT_GE(dialog.m_result, before);
    EXPECT_LE(dialog.m_result, after);

    const QImage shot(SaveWidgetPicture(dialog, "time-picker.png"));
    EXPECT_EQ(shot.width(), CDlgBase::DluX(202));
    EXPECT_GT(DarkPixelsInNameColumn(shot, dialog.PropList().geometry()), 20) << "the rows' names are shown";
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Time"));

    // The date row's time of day and the time row's date do not count.
    const QDateTime date(QDate(2026, 3, 9), QTime(23, 59, 59));
    const QDateTime time(QDate(1999, 1, 1), QTime(7, 5, 3, 999));
    EXPECT_EQ(CDlgSelTime::Combine(date, time), QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3)));
    EXPECT_FALSE(CDlgSelTime::Combine(QDateTime(), time).isValid());

    CDlgSelTime second;
    second.DateRow()->SetDate(date);
    second.TimeRow()->SetDate(time);
    second.accept();
    EXPECT_EQ(second.m_result, QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3)));
}

// A date that does not exist, then OK clicked or Enter pressed: the dialog stays open on it and
// gives no moment; the date mended goes through as typed.
TEST(DlgSelTime, ARefusedDateKeepsTheDialogOpen)
{
    CDlgSelTime dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "date", {dialog.findChild<CPropList*>(), 1, QStringLiteral("2023-02-29"), QStringLiteral("2023-02-28"),
                 [&] { testsupport::ClickButton(testsupport::ButtonWithId(dialog, IDOK)); },
                 [&] { return dialog.result() == IDOK || dialog.m_result.isValid(); }});
    EXPECT_EQ(dialog.m_result.date(), QDate(2023, 2, 28));
}

TEST(DlgSelTime, CancelLeavesTheResultUntouched)
{
    CDlgSelTime dialog;
    dialog.show();
    dialog.reject();
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(dialog.m_result.isValid());
}

} // namespace
