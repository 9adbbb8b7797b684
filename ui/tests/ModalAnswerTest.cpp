// The tests' shared answer for modal windows: a save dialog whose name field has the focus still
// gets its file, and a window nobody answers fails the test in its bound instead of hanging it.
#include "tests/support/ModalAnswer.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A save dialog whose name field has the focus from the moment it is shown, before any answer
// can come: selectFile() then leaves the name alone, and Save with an empty name only opens the
// folder.
class FocusedSaveDialog : public QFileDialog {
public:
    FocusedSaveDialog()
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setOption(QFileDialog::DontUseNativeDialog);
    }
    bool focusedAtShow = false;

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        QApplication::setActiveWindow(this);
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        focusedAtShow = name->hasFocus();
    }
};

TEST(ModalAnswer, ASaveDialogWithTheNameFieldFocusedGetsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("daily.xlsx"));
    testsupport::FileAnswer answer(path);
    FocusedSaveDialog dialog;
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.focusedAtShow);
    EXPECT_EQ(answer.Seen(), 1);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{path});
}

// A dialog whose answer is never ready: the bound fails the test and closes it.
void ExecUnansweredDialog()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Nobody answers"));
    testsupport::ModalAnswer never("the dialog nobody answers", testsupport::IsWindowOf<QDialog>,
                                   [](QWidget*) { return false; }, 1, 300);
    QDeadlineTimer guard(korvtest::kHangMs);
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(guard.hasExpired());
}

TEST(ModalAnswer, AWindowStillOpenPastItsBoundFailsTheTestAndIsClosed)
{
    EXPECT_NONFATAL_FAILURE(ExecUnansweredDialog(), "the dialog nobody answers");
}

// Answers that wait for each other take the windows in turn, each the first one it is ready for.
TEST(ModalAnswer, ChainedAnswersTakeTheWindowsInTurn)
{
    int order = 0;
    int firstAt = 0;
    int secondAt = 0;
    testsupport::ModalAnswer first("the first dialog", testsupport::IsWindowOf<QDialog>, [&](QWidget* window) {
        firstAt = ++order;
        static_cast<QDialog*>(window)->accept();
        return true;
    });
    testsupport::ModalAnswer second(
        "the second dialog", testsupport::IsWindowOf<QDialog>,
        [&](QWidget* window) {
            if (first.Seen() == 0)
                return false;
            secondAt = ++order;
            static_cast<QDialog*>(window)->reject();
            return true;
        });
    QDialog one;
    QDialog two;
    EXPECT_EQ(one.exec(), int(QDialog::Accepted));
    EXPECT_EQ(two.exec(), int(QDialog::Rejected));
    EXPECT_EQ(firstAt, 1);
    EXPECT_EQ(secondAt, 2);
}

} // namespace
