#include "ui/maskedit/MaskEdit.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

void MakeIpEditor(CMaskEdit& edit)
{
    edit.EnableMask(QStringLiteral("DDD DDD DDD DDD"), QStringLiteral("___.___.___.___"), QLatin1Char(' '));
    edit.EnableSelectByGroup(true);
    edit.SetValue(QString(), true);
    edit.setCursorPosition(0);
}

// Accepts only the letters of a hexadecimal digit for the 'C' code.
class HexLetterEdit : public CMaskEdit {
public:
    bool IsMaskedChar(QChar c, QChar code) const override
    {
        if (code == QLatin1Char('C'))
            return QStringLiteral("ABCDEF").contains(c);
        return CMaskEdit::IsMaskedChar(c, code);
    }
};

}  // namespace

TEST(MaskEdit, TypingAnAddressFillsThePartsAndReadsInputOnly)
{
    CMaskEdit edit;
    MakeIpEditor(edit);
    QTest::keyClicks(&edit, QStringLiteral("192.168.1.2x"));
    EXPECT_EQ(edit.text(), QStringLiteral("192.168.1  .2  "));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("1921681  2  "));
    EXPECT_GE(edit.Engine().BeepCount(), 1);  // the letter

    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Left);  // group mode: the previous part is selected
    EXPECT_EQ(edit.selectedText(), QStringLiteral("1"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("192.168.   .2  "));
}

// The middle and extra buttons leave the caret and the selected part where they are.
TEST(MaskEdit, OnlyTheLeftAndRightButtonsMoveTheCaret)
{
    CMaskEdit edit;
    MakeIpEditor(edit);
    edit.resize(200, 24);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("192.168.1.2"));
    const QPoint lastPart(edit.width() - 10, edit.height() / 2);
    for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton}) {
        edit.setSelection(4, 3);
        for (const MouseSteps& steps : {MouseClick(button, lastPart), MouseDoubleClick(button, lastPart)}) {
            SendMouseSteps(&edit, steps);
            EXPECT_EQ(edit.selectedText(), QStringLiteral("168")) << button;
        }
    }
}

TEST(MaskEdit, AssignedTextIsCheckedWhicheverWayItComes)
{
    CMaskEdit edit;
    edit.EnableMask(QStringLiteral("dd dd"), QStringLiteral("__:__"), QLatin1Char(' '));
    edit.SetValidChars(QStringLiteral(" 0123456789"));
    EXPECT_TRUE(edit.SetWindowText(QStringLiteral("12:30")));
    EXPECT_FALSE(edit.SetWindowText(QStringLiteral("12-30")));
    edit.setText(QStringLiteral("ab:cd"));
    EXPECT_EQ(edit.text(), QStringLiteral("12:30"));
    edit.setText(QStringLiteral("09:15"));
    EXPECT_EQ(edit.GetValue(), QStringLiteral("09:15"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("0915"));
}

TEST(MaskEdit, PasteFromTheClipboardMergesIntoThePart)
{
    CMaskEdit edit;
    MakeIpEditor(edit);
    edit.SetValue(QStringLiteral("123.   .   .   "), true);
    QApplication::clipboard()->setText(QStringLiteral("45"));
    edit.setCursorPosition(4);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123.45 .   .   "));
    EXPECT_EQ(edit.cursorPosition(), 6);

    CMaskEdit digits;
    digits.SetValidChars(QStringLiteral("0123456789"));
    QApplication::clipboard()->setText(QStringLiteral("4a"));
    QTest::keyClick(&digits, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&digits, QStringLiteral("7b8"));
    EXPECT_EQ(digits.text(), QStringLiteral("78"));
}

namespace {

// Opens the edit's own menu as a right click does and chooses its Paste with the mouse.
bool PasteFromTheMenu(CMaskEdit& edit)
{
    bool chosen = false;
    QTimer::singleShot(0, &edit, [&chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("&Paste")) && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        menu->close();
    });
    const QPoint at = edit.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit.mapToGlobal(at));
    QApplication::sendEvent(&edit, &event);
    // The menu pops up and waits for the operator's choice.
    QDeadlineTimer deadline(korvtest::kHangMs);
    while (!chosen && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return chosen;
}

} // namespace

// The menu's Paste and Ctrl+V follow one rule: the pasted text merges into the part at the caret
// and stops at the part's end or the text limit.
TEST(MaskEdit, ThePasteOfTheMenuFollowsThePasteRuleAsCtrlVDoes)
{
    struct Case {
        const char* what;
        std::function<void(CMaskEdit&)> make;
        const char* typed;
        const char* clipboard;
        const char* result;
    };
    const Case cases[] = {
        {"address", [](CMaskEdit& e) { MakeIpEditor(e); }, "123", "45", "123.45 .   .   "},
        {"address, more than the part holds", [](CMaskEdit& e) { MakeIpEditor(e); }, "123", "45678", "123.456.   .   "},
        {"time",
         [](CMaskEdit& e) {
             e.EnableMask(QStringLiteral("dd dd"), QStringLiteral("__:__"), QLatin1Char(' '));
             e.SetValidChars(QStringLiteral(" 0123456789"));
             e.SetValue(QString(), true);
         },
         "12", "30", "12:30"},
        {"text limit", [](CMaskEdit& e) { e.SetLimitText(5); }, "abc", "defgh", "abcde"},
    };
    const QString clipboardBefore = QApplication::clipboard()->text();
    for (const Case& c : cases) {
        for (const bool byMenu : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byMenu ? ", the menu's Paste" : ", Ctrl+V"));
            CMaskEdit edit;
            c.make(edit);
            edit.resize(200, 24);
            edit.show();
            // The edit has the keys, as the operator's edit does: the menu gives them back as it closes.
            QApplication::setActiveWindow(&edit);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&edit, korvtest::kHangMs));
            edit.setFocus();
            QTest::keyClick(&edit, Qt::Key_Home);
            QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
            QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
            if (byMenu)
                ASSERT_TRUE(PasteFromTheMenu(edit));
            else
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(edit.text(), QString::fromLatin1(c.result));
        }
    }
    QApplication::clipboard()->setText(clipboardBefore);
}

// Ctrl+Z takes back what the operator typed, deleted or pasted, as in a plain edit; a text the
// owner assigned leaves nothing to take back.
TEST(MaskEdit, UndoTakesBackTheOperatorsEditsOnly)
{
    const QKeySequence undo(QKeySequence::Undo);
    const auto pressUndo = [&undo](CMaskEdit& edit) {
        QTest::keyClick(&edit, Qt::Key(undo[0].key()), undo[0].keyboardModifiers());
    };

    CMaskEdit plain;
    QTest::keyClicks(&plain, QStringLiteral("gate"));
    pressUndo(plain);
    EXPECT_EQ(plain.text(), QString());
    QTest::keyClicks(&plain, QStringLiteral("door"));
    plain.setCursorPosition(2);
    QTest::keyClick(&plain, Qt::Key_Backspace);
    EXPECT_EQ(plain.text(), QStringLiteral("dor"));
    pressUndo(plain);
    EXPECT_EQ(plain.text(), QStringLiteral("door"));

    CMaskEdit address;
    MakeIpEditor(address);
    QTest::keyClicks(&address, QStringLiteral("192.16"));
    EXPECT_EQ(address.text(), QStringLiteral("192.16 .   .   "));
    pressUndo(address);  // each place typed over is one step, as a replaced selection is
    EXPECT_EQ(address.text(), QStringLiteral("192.1  .   .   "));
    EXPECT_EQ(address.GetValue(), address.text());

    QApplication::clipboard()->setText(QStringLiteral("45"));
    address.setCursorPosition(8);
    QTest::keyClick(&address, Qt::Key_V, Qt::ControlModifier);
    const QString pasted = address.text();
    EXPECT_EQ(pasted.mid(8, 3), QStringLiteral("45 "));
    pressUndo(address);
    EXPECT_EQ(address.text().mid(8, 3), QStringLiteral("   "));

    ASSERT_TRUE(address.SetWindowText(QStringLiteral("10 .0  .0  .1  ")));
    const QString assigned = address.text();
    pressUndo(address);
    EXPECT_EQ(address.text(), assigned);
}

// The first x of the edit's middle line where a click puts the caret at `position`.
int XOfPosition(CMaskEdit& edit, int position)
{
    for (int x = 0; x < edit.width(); ++x)
        if (edit.cursorPositionAt(QPoint(x, edit.height() / 2)) == position)
            return x;
    return -1;
}

// A selection dragged from a literal: the character typed goes into the group after it, and the
// caret stays behind that character.
TEST(MaskEdit, TypingOverASelectionFromALiteralGoesOnBehindTheCharacter)
{
    struct Case {
        const char* mask;
        const char* inputTemplate;
        const char* before;
        int from;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {"dd dd", "__:__", "12:45", 2, "30", "12:30"},
        {"d d", "_._", "1.5", 1, "25", "1.2"},  // the 5 finds no place left
    };
    for (const Case& c : cases) {
        CMaskEdit edit;
        edit.EnableMask(QLatin1String(c.mask), QLatin1String(c.inputTemplate), QLatin1Char(' '));
        ASSERT_TRUE(edit.SetWindowText(QLatin1String(c.before)));
        edit.resize(120, 24);
        edit.show();
        const int from = XOfPosition(edit, c.from);
        ASSERT_GE(from, 0) << c.before;
        const int y = edit.height() / 2;
        SendMouseSteps(&edit, MouseDrag(Qt::LeftButton, QPoint(from, y), {QPoint(from + 20, y), QPoint(edit.width() - 4, y)}));
        ASSERT_EQ(edit.selectionStart(), c.from) << c.before;
        ASSERT_EQ(edit.selectedText(), QLatin1String(c.before).mid(c.from)) << c.before;
        QTest::keyClicks(&edit, QLatin1String(c.typed));
        EXPECT_EQ(edit.text(), QLatin1String(c.after)) << c.before;
    }
}

TEST(MaskEdit, OwnersCanWidenOrNarrowAnInputCode)
{
    HexLetterEdit edit;
    edit.EnableMask(QStringLiteral("CC"), QStringLiteral("__"), QLatin1Char(' '));
    edit.SetValue(QString(), true);
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("GAB"));
    EXPECT_EQ(edit.text(), QStringLiteral("AB"));
}
