// The print preview of the event query in the real program, worked as the operator works it: it
// has the keys (Page Down turns a page, Esc and Close end it) and gives them back to the list; and
// the workspace never changes under it: a site switch, a workspace switch and a relogin chosen
// from the main menu end the preview first, so no preview of a pane that is gone stays up and the
// next operator never sees the last one's list.
#include "tests/support/MenuBarClicks.h"
#include "tests/walk/WalkProgram.h"

#include "core/Language.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "shell/frame/MainMenu.h"
#include "shell/printing/ListPrintView.h"
#include "ui/UiServices.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/grid/DockQueryResult.h"

#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace walk {

namespace preview_hold {

namespace {

constexpr int kCardQuerySite = 44;
constexpr int kEventQuerySite = 45;
// Content rows this high (tenths of a millimetre) put one event on a page.
constexpr int kTallRows = 999;

// The previews the frame still holds, shown or not, once the deletions due have run.
int PreviewsLeft(QWidget* frame)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(frame->findChildren<CLangPreviewView*>().size());
}

bool PreviewShown(QWidget* frame)
{
    for (CLangPreviewView* view : frame->findChildren<CLangPreviewView*>())
        if (view->isVisible())
            return true;
    return false;
}

// The program with the event query previewed: an operator with no right at all is stored as User
// Management stores one, and the print settings put one event on a page.
class PreviewedEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString failure;
        ASSERT_TRUE(program.Start(failure)) << failure.toStdString();
        frame = program.Frame();
        CDataBase db;
        ASSERT_GE(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO \"User\" (UserID, UserName, UserPassword) VALUES (7, 'Clerk', ?)"),
                            {CUser::HashPassword(QStringLiteral("clerk-7"))}),
                  0);
        CUiProfile* profile = UiProfile();
        ASSERT_TRUE(profile->FindContainer(QStringLiteral("PrintParam"), 1));
        profile->SetProperty(QStringLiteral("ContentSize"), kTallRows);
    }

    // The event query, opened after the card query (Previous View leads back there) and queried
    // with its own button; then the operator clicks the first event and chooses Print Preview.
    void PreviewEvents()
    {
        road::Operator& op = program.Op();
        op.Switch(CSubSystem::kAccessSystemId);
        ASSERT_NE(op.Open(kCardQuerySite), nullptr);
        ASSERT_NE(op.Open(kEventQuerySite), nullptr);
        result = ClickQueryButton(op);
        ASSERT_NE(result, nullptr) << "the query form's Query button";
        QTableView* list = result->GetList();
        ASSERT_TRUE(road::WaitUntil([&] { return result->ItemCount() >= 3 && op.WaitIdle() && list->isEnabled(); }))
            << "the seeded events";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
        ASSERT_EQ(QApplication::focusWidget(), list);
        ASSERT_TRUE(menubar::UseItem(frame->menuBar(), MainCommand::PrintPreview, true).enabled);
        ASSERT_TRUE(frame->IsPreview());
    }

    WalkProgram program;
    CKorvelFrame* frame = nullptr;
    CDockQueryResult* result = nullptr;
};

// The preview has the keys while it shows: Page Down turns a page, Esc ends it as Close does, and
// the list has the keys back after it.
TEST_F(PreviewedEvents, ThePreviewHasTheKeysAndGivesThemBack)
{
    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Close");
        PreviewEvents();
        auto* preview = frame->findChild<CLangPreviewView*>();
        ASSERT_NE(preview, nullptr);
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(preview->isAncestorOf(keys)) << "the keys are in " << keys->metaObject()->className();
        EXPECT_GE(preview->PageCount(), 3);
        QTest::keyClick(keys, Qt::Key_PageDown);
        EXPECT_EQ(preview->Preview()->currentPage(), 2) << "Page Down turns a page";
        if (byEsc) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QToolButton* close = nullptr;
            for (QToolButton* button : preview->findChildren<QToolButton*>())
                if (button->text() == LangText(1, 12, 27, QStringLiteral("Close")))
                    close = button;
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        }
        EXPECT_FALSE(frame->IsPreview());
        EXPECT_EQ(QApplication::focusWidget(), result->GetList()) << "the keys are back in the list";
        EXPECT_EQ(PreviewsLeft(frame), 0);
    }
}

// A site switch, a workspace switch and a relogin chosen from the main menu with the preview up:
// the preview ends first, and nothing of it is left.
TEST_F(PreviewedEvents, TheWorkspaceNeverChangesUnderThePreview)
{
    struct Change {
        const char* what;
        unsigned command;
        std::function<bool()> done;
    };
    bool previewUnderLogin = true;
    const Change changes[] = {
        {"Previous View", MainCommand::PreviousView,
         [&] { return program.App().ActiveSubSystem()->CurrentSite() == kCardQuerySite; }},
        {"the attendance workspace", unsigned(CSubSystem::kAttendanceSystemId),
         [&] { return program.App().ActiveSubSystem()->GetSystemID() == CSubSystem::kAttendanceSystemId; }},
        {"Relogin", MainCommand::Relogin, [&] { return g_user.m_strUserName == QLatin1String("Clerk"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        PreviewEvents();
        road::ModalAnswers answers;
        if (c.command == MainCommand::Relogin)
            answers.Expect("CDlgLogin", [&](QWidget* modal) {
                previewUnderLogin = frame->IsPreview() || PreviewShown(frame);
                auto* login = qobject_cast<CDlgLogin*>(modal);
                login->NameBox()->setText(QStringLiteral("Clerk"));
                login->PasswordBox()->setText(QStringLiteral("clerk-7"));
                login->accept();
                return true;
            });
        ASSERT_TRUE(menubar::UseItem(frame->menuBar(), c.command, true).enabled);
        program.Op().WaitIdle();
        EXPECT_TRUE(c.done());
        EXPECT_FALSE(frame->IsPreview());
        EXPECT_FALSE(PreviewShown(frame));
        EXPECT_EQ(PreviewsLeft(frame), 0) << "no preview of a pane that is gone";
        EXPECT_TRUE(answers.Pending().isEmpty()) << answers.Pending().join(u',').toStdString();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u'\n').toStdString();
    }
    EXPECT_FALSE(previewUnderLogin) << "the preview ends before the login asks";
}

// View > Toolbar under the preview, which hides the bar, shows and sets the bar as it comes back
// after the preview, and leaves the preview up.
TEST_F(PreviewedEvents, ViewToolbarUnderThePreviewShowsAndSetsTheBarAsItComesBack)
{
    ASSERT_TRUE(frame->ToolBar()->isVisible());
    PreviewEvents();
    EXPECT_FALSE(frame->ToolBar()->isVisible()) << "the preview hides the bar";
    EXPECT_TRUE(menubar::UseItem(frame->menuBar(), MainCommand::ToolBar, false).checked) << "the bar was on";
    ASSERT_TRUE(menubar::UseItem(frame->menuBar(), MainCommand::ToolBar, true).enabled);
    EXPECT_TRUE(frame->IsPreview()) << "the preview stays";
    EXPECT_FALSE(menubar::UseItem(frame->menuBar(), MainCommand::ToolBar, false).checked);
    auto* preview = frame->findChild<CLangPreviewView*>();
    ASSERT_NE(preview, nullptr);
    QToolButton* close = nullptr;
    for (QToolButton* button : preview->findChildren<QToolButton*>())
        if (button->text() == LangText(1, 12, 27, QStringLiteral("Close")))
            close = button;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_FALSE(frame->IsPreview());
    EXPECT_FALSE(frame->ToolBar()->isVisible()) << "turned off under the preview";
    // On again, as the program started.
    ASSERT_TRUE(menubar::UseItem(frame->menuBar(), MainCommand::ToolBar, true).enabled);
    EXPECT_TRUE(frame->ToolBar()->isVisible());
    EXPECT_TRUE(menubar::UseItem(frame->menuBar(), MainCommand::ToolBar, false).checked);
}

} // namespace

} // namespace preview_hold

} // namespace walk
