// Print Preview's own Print button with an operator who may not print (right 40): the preview
// opens (it asks no right), but its Print button follows the main window's Print rule, as the
// main menu's Print does. The event query of the seeded program, queried with its own button.
#include "tests/support/MenuBarClicks.h"
#include "tests/walk/WalkProgram.h"

#include "core/User.h"
#include "shell/frame/MainMenu.h"
#include "shell/printing/ListPrintView.h"
#include "ui/frame/CommandTarget.h"
#include "ui/grid/DockQueryResult.h"

#include <QPrintDialog>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace walk {

namespace print_right {

namespace {

constexpr int kEventQuerySite = 45;
constexpr int kPrintRight = 40;

TEST(PrintPreview, ItsPrintButtonTakesThePrintRight)
{
    WalkProgram program;
    QString failure;
    ASSERT_TRUE(program.Start(failure)) << failure.toStdString();
    road::Operator& op = program.Op();
    op.Switch(CSubSystem::kAccessSystemId);
    ASSERT_NE(op.Open(kEventQuerySite), nullptr);
    CDockQueryResult* result = ClickQueryButton(op);
    ASSERT_NE(result, nullptr) << "the query form's Query button";
    ASSERT_TRUE(road::WaitUntil([result] { return result->ItemCount() > 0; })) << "the seeded events";

    const QString rights = g_user.m_strRight;
    g_user.SetRight(kPrintRight, 0);
    QMenuBar* menu = program.Frame()->menuBar();
    EXPECT_FALSE(menubar::UseItem(menu, MainCommand::Print, false).enabled) << "the menu's Print asks the right";
    ASSERT_TRUE(menubar::UseItem(menu, MainCommand::PrintPreview, true).enabled) << "the preview asks none";
    ASSERT_TRUE(program.Frame()->IsPreview());
    auto* preview = program.Frame()->findChild<CLangPreviewView*>();
    ASSERT_NE(preview, nullptr);
    QToolButton* print = preview->PrintButton();
    ASSERT_NE(print, nullptr);

    for (const int right : {0, 1}) {
        g_user.SetRight(kPrintRight, right);
        CIdleUpdate::RunNow();
        EXPECT_EQ(print->isEnabled(), right == 1) << "with right " << right;
        road::ModalAnswers answers;
        if (right)
            answers.Expect("QPrintDialog", [](QWidget* modal) {
                qobject_cast<QDialog*>(modal)->reject();
                return true;
            });
        QTest::mouseClick(print, Qt::LeftButton, {}, print->rect().center());
        QApplication::processEvents();
        EXPECT_TRUE(answers.Pending().isEmpty()) << "with the right the printer is asked for";
        EXPECT_TRUE(answers.unexpected.isEmpty())
            << "with right " << right << ": " << answers.unexpected.join(u'\n').toStdString();
    }
    g_user.m_strRight = rights;
    preview->Close();
}

} // namespace

} // namespace print_right

} // namespace walk
