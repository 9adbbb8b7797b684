// The card dialogs offscreen: the add dialog's bounds while typing and its count question; the
// picker's pages of free cards and the digits it gives. Renders build/test-output/card-picker.png.
#include "access/personnel/card/CardDialogs.h"
#include "tests/support/MouseSequence.h"
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/personnel/group/GroupDialogs.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/RefusedValueSteps.h"
#include "core/PropertiesManager.h"
#include "core/VersionControl.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The add dialog with its question answered and recorded.
class AnsweredAddCard : public CAcDlgAddCard {
public:
    // Stands in for the question box, so accept() runs through without waiting for a user, and the
    // test can read what was asked.
    int Confirm(const QString& question) override
    {
        questions << question;
        return answer;
    }
    QStringList questions;
    // Agrees unless a test sets another answer.
    int answer = IDOK;
};

TEST(CardDialogs, TheAddDialogKeepsItsNumbersInOrderAndAsksForTheCount)
{
    commtest::ProgramEnvironment environment;
    AnsweredAddCard dialog;
    const auto type = [&](int id, const QString& text) { commtest::TypeInRow(dialog.PropList(), dialog.Row(id), text); };
    // Reads both rows after each step, since typing in one may change the other.
    const auto shown = [&] {
        return dialog.Row(1)->GetValue().ToString() + QStringLiteral("..") + dialog.Row(2)->GetValue().ToString();
    };
    // A number that names no card is refused in its row (the editor stays open on it), never made
    // the first or the last card.
    struct Step {
        int row;
        const char* typed;
        bool taken;
        const char* shown;
    };
    // The steps build on each other. Start 70 passes the end 50 and pulls it to 70; end 9 then
    // pulls the start down to 9. The largest number taken is 1099511627774, and the one after it
    // is refused. The last step leaves 5..5 for the questions below.
    const Step steps[] = {
        {1, "0", false, "1..1"},
        {2, "50", true, "1..50"},
        {1, "70", true, "70..70"},
        {2, "9", true, "9..9"},
        {2, "9999999999999", false, "9..9"},
        {2, "1099511627775", false, "9..9"},
        {1, "5", true, "5..9"},
        {2, "1099511627774", true, "5..1099511627774"},
        {2, "5", true, "5..5"},
    };
    for (const Step& s : steps) {
        type(s.row, QString::fromLatin1(s.typed));
        EXPECT_EQ(shown(), QString::fromLatin1(s.shown)) << s.row << " " << s.typed;
        EXPECT_EQ(dialog.Row(s.row)->IsInPlaceEditing(), !s.taken) << s.row << " " << s.typed;
        // A refused number leaves its editor open; closing it here lets the next step begin
        // without one.
        dialog.PropList().EndEditItem(false);
    }

    // The range is 5..5 at this point, so the first question counts one card.
    dialog.answer = IDCANCEL;
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "Cancel keeps the dialog open";
    // Only the end changes, as the first answer left the dialog and its start of 5 untouched.
    type(2, QStringLiteral("12"));
    dialog.answer = IDOK;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Range(), (card_rules::CardRange{5, 12}));
    ASSERT_EQ(dialog.questions.size(), 2);
    // The bracket before and the blank after the 1 make it the whole count, so a 12 would not
    // match.
    EXPECT_TRUE(dialog.questions[0].contains(QStringLiteral("(1 "))) << dialog.questions[0].toStdString();
    // Both ends count: 12 - 5 + 1 = 8.
    EXPECT_TRUE(dialog.questions[1].contains(QStringLiteral("5 to 12 (8 "))) << dialog.questions[1].toStdString();
}

// A first number that names no card, then OK clicked or Enter pressed: the dialog stays open on it
// and asks nothing; a good number goes through to the question.
TEST(CardDialogs, TheAddDialogKeepsARefusedNumberAndAsksNothing)
{
    commtest::ProgramEnvironment environment;
    // One number below the first card and one above the last, each with a fresh dialog so that no
    // range or question carries over.
    for (const char* bad : {"0", "9999999999999"}) {
        AnsweredAddCard dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
        // The last function tells whether the dialog acted: a question asked counts as much as an
        // accepted result, so a refused number must cause neither.
        testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
            bad, {&dialog.PropList(), 1, QString::fromLatin1(bad), QStringLiteral("5"),
                  [&] { testsupport::ClickButton(dialog.OkButton()); },
                  [&] { return !dialog.questions.isEmpty() || dialog.result() == QDialog::Accepted; }});
        // The good number 5 went into the start row and pulled the end along from 1.
        EXPECT_EQ(dialog.Range(), (card_rules::CardRange{5, 5}));
    }
}

TEST(CardDialogs, ThePickerPagesFreeValidCardsAndGivesTheChosenOneAsDigits)
{
    commtest::ProgramEnvironment environment;
    QTemporaryDir profileDir;
    // The profile lives in a temporary directory, so the page size set here does not touch a real
    // one.
    g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
    g_property.FindContainer(QStringLiteral("AcCardSel"), 1);
    // Two rows to a page, so that five cards need three pages and the last is only partly filled.
    g_property.SetProperty(QStringLiteral("PageNum"), QStringLiteral("2"));
    // Format 1 shows a card as facility and number, which puts a blank into the text that the
    // chosen digits must not have.
    GetVersionControl()->m_nCardFormat = 1;
    // The owner that the third stored card refers to.
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) VALUES (1, 'Ann', '')"));
    // Five free valid cards (facility 7), one owned and one lost: the picker lists the five.
    struct Stored {
        int card;
        QVariant owner;
        int state;
    };
    // An empty QVariant is stored as NULL, a card without an owner. Numbers 3 (owned) and 4 (lost)
    // lie in the middle, so a page counted over all stored cards would start at the wrong one. The
    // pages should hold 1 and 2, then 5 and 6, then 7.
    const Stored stored[] = {{7 * 65536 + 1, {}, 0}, {7 * 65536 + 2, {}, 0}, {7 * 65536 + 3, 1, 0}, {7 * 65536 + 4, {}, 1},
                             {7 * 65536 + 5, {}, 0}, {7 * 65536 + 6, {}, 0}, {7 * 65536 + 7, {}, 0}};
    for (const Stored& c : stored)
        ExecSystem(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddTime, AddNum) "
                                  "VALUES (?, 0, ?, ?, '2026-12-01 08:00:00', 1)"),
                   {c.card, c.owner, c.state});

    CAcDlgSelCard picker;
    picker.show();
    // Waits for the first page instead of reading the list right after show().
    ASSERT_TRUE(commtest::WaitUntil([&] { return picker.List().topLevelItemCount() == 2; }));
    EXPECT_EQ(picker.TotalPages(), 3);
    EXPECT_EQ(picker.List().columnCount(), 3) << "free cards have no owner column";
    EXPECT_FALSE(picker.OkButton()->isEnabled()) << "nothing chosen yet";
    // Called directly, past the disabled button, to show that accept() itself refuses when no card
    // is chosen.
    picker.accept();
    EXPECT_EQ(picker.result(), 0) << "OK without a card keeps the dialog open";

    // The page is typed into the bar's own box and then asked for by command, the way an operator
    // goes to a page.
    auto* box = qobject_cast<QLineEdit*>(picker.Bar().GetCtrlByID(RecordPaneBase::kCmdPageBox));
    ASSERT_NE(box, nullptr);
    box->setText(QStringLiteral("2"));
    picker.OnCmdMsg(RecordPaneBase::kCmdGoPage);
    EXPECT_EQ(picker.CurrentPage(), 2);
    ASSERT_EQ(picker.List().topLevelItemCount(), 2);
    EXPECT_EQ(picker.List().topLevelItem(0)->text(0), QStringLiteral("007 00005")) << "the owned and the lost card are skipped";
    // Five cards at two a page leave one, number 7, on page 3; the rest of the test chooses that
    // row.
    picker.OnCmdMsg(RecordPaneBase::kCmdLastPage);
    EXPECT_EQ(picker.CurrentPage(), 3);
    ASSERT_EQ(picker.List().topLevelItemCount(), 1);

    // Only the left button's double click chooses the card.
    const QPoint card = picker.List().visualItemRect(picker.List().topLevelItem(0)).center();
    // The clicks hit the middle of the row, so only the button can be the reason that nothing is
    // chosen.
    for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton})
        SendMouseSteps(picker.List().viewport(), MouseDoubleClick(button, card));
    EXPECT_EQ(picker.result(), 0);
    EXPECT_TRUE(picker.isVisible());

    // Selecting the row is enough to enable OK, without a double click.
    picker.List().topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(picker.OkButton()->isEnabled());
    const QImage picture = SaveAndGrabPicture(picker, "card-picker.png");
    EXPECT_TRUE(PictureShowsChild(picture, picker, picker.List()));
    picker.accept();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // The row shows "007 00007". Without the blank it is eight digits, which format 1 reads back
    // as facility 7 and number 7.
    EXPECT_EQ(picker.SelectedCardText(), QStringLiteral("00700007")) << "digits without the blank";

    // The card format and the profile are shared by the whole program, so both are put back for
    // the tests that follow.
    GetVersionControl()->m_nCardFormat = 0;
    g_property.Uninitialize();
}

// Both pickers draw a frame in the shadow colour around their bar and list, inside which the
// bar and the list sit.
TEST(CardDialogs, ThePickersFrameTheirBarAndListInTheShadowColour)
{
    commtest::ProgramEnvironment environment;
    CAcDlgSelCard cards;
    CAcDlgSelGroup groups;
    // The two pickers share the bar through their base class, but one shows a list and the other a
    // tree, so each is paired with its view as a plain widget.
    const std::pair<PagedPickerDialog*, QWidget*> pickers[] = {{&cards, &cards.List()}, {&groups, &groups.Tree()}};
    for (const auto& [picker, view] : pickers) {
        SCOPED_TRACE(picker->windowTitle().toStdString());
        picker->show();
        // Lets the layout and painting settle before the geometry is read and the picture taken.
        QApplication::processEvents();
        const QImage shown = picker->grab().toImage();
        // Taken from the picker's own palette, so the check holds under whatever colours the style
        // uses.
        const QColor shadow = picker->palette().color(QPalette::Dark);
        const QRect bar = picker->Bar().geometry();
        const QRect list = view->geometry();
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
        // below the bar, where the list must begin without a gap.
        EXPECT_EQ(bar.bottom() + 1, list.top()) << "the list right below the bar";
        EXPECT_EQ(picker->Bar().GetCtrlByID(RecordPaneBase::kCmdPageBox)->width(), 55) << "the page box's width";
        // Each point lies one pixel outside the bar or the view: the top left and bottom right
        // corners and the middle of every side. Together they show one frame around both, not one
        // around each.
        const QPoint frame[] = {bar.topLeft() - QPoint(1, 1), QPoint(bar.center().x(), bar.top() - 1),
                                QPoint(list.left() - 1, list.center().y()), QPoint(list.right() + 1, list.center().y()),
                                QPoint(list.center().x(), list.bottom() + 1), list.bottomRight() + QPoint(1, 1)};
        for (const QPoint& at : frame)
            EXPECT_EQ(shown.pixelColor(at).rgb(), shadow.rgb()) << "at " << at.x() << "," << at.y();
        picker->hide();
    }
}

} // namespace
