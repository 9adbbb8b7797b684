// The main frame over the stand-in plug-ins: its look, the menu it builds, the subsystem switch,
// the close sequence, context help, status texts from other threads, and the re-activations of
// the options and database commands. Renders build/test-output/korvel-main-frame.png.
#include "tests/support/MenuTextSupport.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/TestPaths.h"
#include "shell/tests/ShellAppFixture.h"

#include "shell/frame/KorvelFrame.h"
#include "shell/frame/MainMenu.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"

#include "ui/bars/ExToolBar.h"
#include "ui/bars/LockKeyPanes.h"
#include "ui/FrameworkMessages.h"
#include "ui/skin/Picture.h"
#include "ui/frame/SubSystem.h"
#include "ui/bars/TabTool.h"
#include "ui/panes/DockWebPane.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTest>
#include <QUrl>
#include <thread>

namespace {

// Lists one level only, without going into popups. A separator becomes "-", so its presence can be
// checked like a caption.
QStringList Captions(const CMenuModel& menu)
{
    QStringList captions;
    for (const CMenuItem& item : menu.Items())
        captions << (item.kind == CMenuItem::Kind::Separator ? QStringLiteral("-") : item.text);
    return captions;
}

QStringList BarCaptions(QMenuBar* bar)
{
    QStringList captions;
    for (QAction* a : bar->actions())
        captions << a->text();
    return captions;
}

// Starts the whole application over two test plug-ins for each test, with the access subsystem
// expected to be the active one. Tests drive the frame by command numbers and read the effects
// from the plug-in logs and the service calls.
struct KorvelFrameTest : ShellAppTest {
    std::unique_ptr<CKorvelApp> app;
    CKorvelFrame* frame = nullptr;

    // The skin is loaded and the fake is given the application before InitInstance, so both are in
    // place while the frame is built. If the assertion fails, the test body is skipped but
    // TearDown still runs.
    void SetUp() override
    {
        ShellAppTest::SetUp();
        GetGlobalPicture()->Load(TestProgramDir() + QStringLiteral("/ioskin.dat"));
        app = std::make_unique<CKorvelApp>(services, QStringList{"shell_test_access", "shell_test_attendance"}, kPluginDir);
        services.app = app.get();
        ASSERT_EQ(app->InitInstance(), 1);
        frame = app->Frame();
        frame->showNormal();
        // A fixed size and a round of events settle the layout before a test measures or renders
        // it.
        frame->resize(900, 560);
        QApplication::processEvents();
        // Start-up leaves its own entries in the logs and the call list. Dropping them here lets
        // the tests expect only what their own commands cause.
        for (auto& [name, probe] : probes)
            probe->Reset();
        services.calls.clear();
    }
    // Undoes SetUp in reverse: the application shuts down and is destroyed while the skin is still
    // loaded, and the base fixture goes last.
    void TearDown() override
    {
        app->ExitInstance();
        app.reset();
        GetGlobalPicture()->Unload();
        ShellAppTest::TearDown();
    }
    // Gives 0 when no subsystem is active, so a failed switch shows up as a wrong number and not
    // as a null access.
    int ActiveId() const { return app->ActiveSubSystem() ? app->ActiveSubSystem()->GetSystemID() : 0; }
};

} // namespace

TEST(MainMenu, LanguageAndModulePopupsOnlyWithAChoiceAndTheFragmentsFusedInOrder)
{
    struct Case {
        int languages, subsystems;
        QStringList captions;
    };
    // With one language and one subsystem the bar is Platform, View, System, Help once System is
    // in, so Tab and Site land before System. With two of each it is Platform, View, System,
    // Language, Module, Help, and they land between Language and Module.
    const Case cases[] = {
        // The subsystem's menu goes in at position 2 first; the tab and site menus then go before
        // the last two popups, wherever those are.
        {1, 1, {"&Platform", "&View", "Tab", "Site", "System", "&Help"}},
        {2, 1, {"&Platform", "&View", "System", "Tab", "Site", "&Language", "&Help"}},
        {1, 2, {"&Platform", "&View", "System", "Tab", "Site", "&Module", "&Help"}},
        {2, 2, {"&Platform", "&View", "System", "&Language", "Tab", "Site", "&Module", "&Help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.languages << " languages, " << c.subsystems << " subsystems");
        // CompleteMainMenu changes the menu it is given, so each case starts from a fresh one.
        CMenuModel menu = MainMenuResource();
        CMenuModel system, tab, view, site;
        system.AddPopup(QStringLiteral("System")).AddCommand(0x9000, QStringLiteral("Controllers"));
        tab.AddPopup(QStringLiteral("Tab")).AddCommand(0x9001, QStringLiteral("Doors"));
        // Unlike the other fragments this one holds a bare command and no popup, since its items
        // go into the existing View popup.
        view.AddCommand(kShowPaneCommandBase + 1, QStringLiteral("Report"));
        site.AddPopup(QStringLiteral("Site")).AddCommand(0x9002, QStringLiteral("Download"));
        MainMenuParts parts;
        for (int n = 0; n < c.languages; ++n)
            parts.languages << QStringLiteral("Language %1").arg(n);
        for (int n = 0; n < c.subsystems; ++n)
            parts.subsystems.append({0xD000 + n, QStringLiteral("Subsystem %1").arg(n)});
        parts.systemMenu = &system;
        parts.tabMenu = &tab;
        parts.viewMenu = &view;
        parts.siteMenu = &site;
        // True in the two rows with one language, so both outcomes of the separator check below
        // are covered.
        parts.contentHelp = c.languages == 1;
        CompleteMainMenu(menu, parts);
        EXPECT_EQ(Captions(menu), c.captions);
        // Without a content page the separator above About goes.
        EXPECT_EQ(Captions(*menu.Item(menu.Count() - 1).sub).contains(QStringLiteral("-")), parts.contentHelp);
        // The site's view items close the View popup.
        EXPECT_EQ(menu.Item(1).sub->Items().back().id, kShowPaneCommandBase + 1);
        // Popups that a case leaves out are simply not met here; the caption check above has
        // already settled which ones exist. The second entry must carry the second number, 0xD001
        // for a subsystem and the base plus 1 for a language.
        for (const CMenuItem& popup : menu.Items()) {
            if (popup.text == QLatin1String("&Module")) {
                ASSERT_EQ(popup.sub->Count(), 2);
                EXPECT_EQ(popup.sub->Item(1).id, 0xD001u);
            }
            if (popup.text == QLatin1String("&Language")) {
                EXPECT_EQ(popup.sub->Item(1).id, kLanguageCommandBase + 1);
            }
        }
    }
}

TEST(MainMenu, EveryEntryShowsItsEnglishText)
{
    const ScopedEnglishTexts english;
    ASSERT_TRUE(english.Loaded());
    CMenuModel menu = MainMenuResource();
    HarbixChangeMenu(&menu, kMainMenuSection, 0, 0);
    // The list holds the entries that differ, so a failure names them and does not just report a
    // count.
    const QStringList wrong = EntriesWithoutTheirText(menu, kMainMenuSection);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
}

TEST_F(KorvelFrameTest, ShowsTheBarsTheSiteAndTheOperatorAndRendersThem)
{
    EXPECT_EQ(frame->windowTitle(), LangText(0, 0, 0, QStringLiteral("Korvel Management Platform")));
    EXPECT_EQ(frame->StatusBar()->PaneText(CKorvelFrame::kUserPane), QStringLiteral("User: Administrator"));
    EXPECT_EQ(frame->TabTool()->ButtonCount(), 1);
    ASSERT_NE(frame->CurrentSite(), nullptr);
    // No language is loaded here, so the Language popup is left out; two subsystems make Module.
    EXPECT_EQ(BarCaptions(frame->menuBar()), (QStringList{"&Platform", "&View", "&Module", "&Help"}));

    const QImage image = frame->grab().toImage();
    QDir().mkpath(TestOutputDir());
    ASSERT_TRUE(image.save(TestOutputDir() + QStringLiteral("/korvel-main-frame.png")));
    // The tool bar is painted from the skin; the site below it is a plain window.
    const QPoint toolBar = frame->ToolBar()->mapTo(frame, QPoint(frame->ToolBar()->width() / 2, 2));
    const QRect site = QRect(frame->CurrentSite()->mapTo(frame, QPoint(0, 0)), frame->CurrentSite()->size());
    EXPECT_TRUE(site.isValid());
    // The site is sampled a third of its height below its centre: for a site 300 pixels high, 100
    // pixels down.
    EXPECT_NE(image.pixelColor(toolBar), image.pixelColor(site.center() + QPoint(0, site.height() / 3)));
}

TEST_F(KorvelFrameTest, TheModuleCommandSwitchesOnlyToAnotherSubsystemAndOnlyWithTheSitesConsent)
{
    // Choosing the subsystem that is already active must do nothing, not even ask the site.
    frame->OnCmdMsg(0xD000);
    EXPECT_EQ(Log("shell_test_access"), "");
    EXPECT_EQ(ActiveId(), 0xD000);

    // A refused leave must keep the old subsystem active and add neither a question nor a
    // deactivation to its log.
    probes.at(QStringLiteral("shell_test_access"))->RefuseLeave(1);
    frame->OnCmdMsg(0xD001);
    EXPECT_EQ(Log("shell_test_access"), "");
    EXPECT_EQ(ActiveId(), 0xD000);

    probes.at(QStringLiteral("shell_test_access"))->RefuseLeave(0);
    frame->OnCmdMsg(0xD001);
    // The logs write the subsystem numbers in decimal: 53248 is 0xD000 and 53249 is 0xD001. Each
    // plug-in has its own log, so these two checks do not fix the order between the plug-ins.
    EXPECT_EQ(Log("shell_test_access"), "testdev:53248 deactivate:53248");
    EXPECT_EQ(Log("shell_test_attendance"), "activate:53249 site:1");
    EXPECT_EQ(ActiveId(), 0xD001);
    CCmdUI ui(0xD001);
    frame->OnUpdateCmdMsg(ui);
    EXPECT_EQ(ui.Checked(), 1);
}

TEST_F(KorvelFrameTest, CloseLeavesThePreviewFirstAsksTheSiteAndOffersTheBackupUnlessRestarting)
{
    frame->SetPreviewView(new QWidget);  // the frame's from now on
    frame->SetPreview(true);
    // The first close is used up by leaving the preview: it is refused, the frame stays, and no
    // service is called.
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->IsPreview());
    EXPECT_TRUE(services.calls.isEmpty());

    probes.at(QStringLiteral("shell_test_access"))->RefuseLeave(1);
    EXPECT_FALSE(frame->close());
    // OnRestartRequest returns 0 both when the site refuses and when the frame closes, so only the
    // visibility and the restart flag tell the two apart.
    EXPECT_EQ(frame->OnRestartRequest(), 0);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(services.calls.isEmpty());
    probes.at(QStringLiteral("shell_test_access"))->RefuseLeave(0);

    // The restart round comes first and leaves the frame hidden and the restart flag set, so each
    // round shows the frame again and clears the flag before it closes.
    for (const int restart : {1, 0}) {
        SCOPED_TRACE(restart);
        services.calls.clear();
        frame->show();
        app->SetRestart(0);
        if (restart)
            EXPECT_EQ(frame->OnRestartRequest(), 0);
        else
            EXPECT_TRUE(frame->close());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(app->RestartRequested(), restart);
        EXPECT_EQ(services.calls, restart ? QStringList() : QStringList{"OfferBackup"});
        // The log is not reset between the rounds, so only its end is compared.
        EXPECT_TRUE(Log("shell_test_access").ends_with("testdev:53248"));
    }
}

namespace {

// Help texts of the access subsystem: page 3 of its context help, and the Quick Start file.
int HelpTexts(int type, unsigned mainId, unsigned stringId, QString& text)
{
    // The subsystem number sits in the upper 16 bits of the main number and the part in the lower
    // ones: 0xD0000005 is the context help and 0xD0000000 the subsystem itself. For any other key
    // the text is left alone and the answer is 0.
    if (type == 0 && mainId == (0xD000u << 16) + 5 && stringId == 3)
        text = QStringLiteral("doors.html");
    else if (type == 0 && mainId == 0xD000u << 16 && stringId == 2)
        text = QStringLiteral("quick.html");
    else
        return 0;
    return 1;
}

} // namespace

TEST_F(KorvelFrameTest, ContextHelpAndHelpFilesComeFromTheSubsystemsTexts)
{
    const ScopedEnglishTexts english;  // the help folder is the language's
    ASSERT_TRUE(english.Loaded());
    SetUiTextLookup(&HelpTexts);
    QString folder;
    ASSERT_TRUE(g_language.GetResourceDirectory(folder));
    CWebWnd* browser = frame->CurrentSite()->HelpWebPane()->Browser();

    // Starts at a value that is neither of the two expected answers, 0 and -1, so a reply that was
    // never written would fail the check.
    int answer = -2;
    // Called by name, so this also fails if the method can no longer be invoked through the
    // meta-object with an unsigned argument. The direct connection runs it at once, which the
    // return value needs.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "OnContextHelp", Qt::DirectConnection, Q_RETURN_ARG(int, answer),
                                          Q_ARG(unsigned, 3u)));
    EXPECT_EQ(answer, 0);
    const QString page = QUrl::fromLocalFile(folder + QStringLiteral("doors.html")).toString();
    EXPECT_EQ(browser->CurrentAddress(), page);
    EXPECT_EQ(frame->OnContextHelp(4), -1);  // no page for topic 4: the pane stays
    EXPECT_EQ(browser->CurrentAddress(), page);

    frame->OnCmdMsg(MainCommand::QuickStart);
    // The file name is joined straight onto the folder, so the folder has to end with its
    // separator.
    EXPECT_EQ(services.calls, (QStringList{"OpenHelpFile:" + folder + "quick.html"}));
    CCmdUI content(MainCommand::Content);
    frame->OnUpdateCmdMsg(content);
    EXPECT_EQ(content.Removed(), 1);
    // The lookup is not tied to the frame, so it is cleared here to keep these help texts out of
    // later tests.
    SetUiTextLookup(nullptr);
}

TEST_F(KorvelFrameTest, AStatusTextPostedFromAnotherThreadReachesItsPane)
{
    // The queued call only posts an event with copies of its arguments; the pane itself is changed
    // later, on the frame's own thread. Joining first ensures that the event is posted before the
    // wait, and the wait runs the event loop that delivers it.
    std::thread worker([this] {
        QMetaObject::invokeMethod(frame, "SetStatusPaneText", Qt::QueuedConnection, Q_ARG(int, CKorvelFrame::kUploadPane),
                                  Q_ARG(QString, QStringLiteral("Uploading records")));
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return frame->StatusBar()->PaneText(CKorvelFrame::kUploadPane) == QLatin1String("Uploading records"); },
        5000));
}

// The CAP and NUM panes show the lock keys as the display has them after each key, and nothing
// while a key is off.
TEST_F(KorvelFrameTest, TheCapAndNumPanesShowTheLockKeys)
{
    LockKeys display;  // what the display reports, as the operator's keys left it
    // The reader captures the variable by reference, so each later assignment to it is what the
    // panes read next.
    frame->LockKeyPanes()->SetReader([&display] { return display; });
    struct Step {
        Qt::Key key;
        LockKeys after;
        const char* caps;
        const char* num;
    };
    // The A key changes no lock and must leave both panes as they are. The two locks then go off
    // one at a time, so clearing one pane must not clear the other.
    const Step steps[] = {
        {Qt::Key_CapsLock, {true, false}, "CAP", ""},
        {Qt::Key_NumLock, {true, true}, "CAP", "NUM"},
        {Qt::Key_A, {true, true}, "CAP", "NUM"},
        {Qt::Key_CapsLock, {false, true}, "", "NUM"},
        {Qt::Key_NumLock, {false, false}, "", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        // The new state has to be in place before the key arrives, since the key is what makes the
        // panes read it.
        display = s.after;
        QTest::keyClick(frame, s.key);
        // Waits up to 2 seconds, so the panes may also follow the key a little later through the
        // event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return frame->StatusBar()->PaneText(CKorvelFrame::kCapsPane) == QLatin1String(s.caps)
                   && frame->StatusBar()->PaneText(CKorvelFrame::kNumPane) == QLatin1String(s.num);
        }, 2000)) << frame->StatusBar()->PaneText(CKorvelFrame::kCapsPane).toStdString() << "|"
                  << frame->StatusBar()->PaneText(CKorvelFrame::kNumPane).toStdString();
    }
}

TEST_F(KorvelFrameTest, OptionsReactivateOnlyTheEmployeeSitesAndOnlyForTheirChanges)
{
    struct Case {
        int site;
        quint32 mask;
        bool reactivated;
    };
    // Both the site and the bit count: bit 4 acts on site 15 but not on site 1, and bit 3 does
    // nothing on site 15.
    const Case cases[] = {{15, 1u << 4, true}, {43, 1u << 19, true}, {15, 1u << 3, false}, {1, 1u << 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "site " << c.site << " mask " << c.mask);
        frame->OnCmdMsg(kSiteCommandBase + unsigned(c.site));
        // Reset after the site switch, so that entries from the switch itself cannot be taken for
        // a reactivation.
        probes.at(QStringLiteral("shell_test_access"))->Reset();
        services.optionsMask = c.mask;
        frame->OnCmdMsg(MainCommand::Options);
        // Only the start of the log is compared, so entries that follow the reactivation do not
        // matter.
        EXPECT_EQ(Log("shell_test_access").starts_with("deactivate:53248 activate:53248"), c.reactivated);
    }
}

TEST_F(KorvelFrameTest, ExpertModeIsStoredAndRemovesTheOptionsWhenOff)
{
    // The command toggles the flag, so it is set to a known 1 first; the first command then gives
    // 0 and the second brings it back.
    GetVersionControl()->m_bExpertMode = 1;
    frame->OnCmdMsg(MainCommand::ExpertMode);
    EXPECT_EQ(GetVersionControl()->m_bExpertMode, 0);
    EXPECT_EQ(profile.Container(QStringLiteral("Version")).value(QStringLiteral("ExpertMode")), QStringLiteral("0"));
    EXPECT_TRUE(Log("shell_test_access").starts_with("deactivate:53248 activate:53248"));
    CCmdUI options(MainCommand::Options);
    frame->OnUpdateCmdMsg(options);
    EXPECT_EQ(options.Removed(), 1);
    frame->OnCmdMsg(MainCommand::ExpertMode);
    // A fresh object is used for the second query, because the first one still holds its removed
    // state.
    CCmdUI again(MainCommand::Options);
    frame->OnUpdateCmdMsg(again);
    EXPECT_EQ(again.Removed(), 0);
}

TEST_F(KorvelFrameTest, DatabaseManagementRestartsWithoutTheBackupOfferOrRefreshes)
{
    struct Case {
        int result;
        std::string log;
        QStringList calls;
        bool closed;
    };
    // The closing row has to stay last: it leaves the frame hidden and the restart flag set, and
    // the loop restores neither.
    const Case cases[] = {
        {0, "manage", {}, false},
        {2, "manage deactivate:53248 activate:53248 site:1", {}, false},
        {1, "manage", {"Message:80000000"}, true},  // a plain box, then the close: no backup offer before a restart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        probes.at(QStringLiteral("shell_test_access"))->Reset();
        probes.at(QStringLiteral("shell_test_access"))->ManageResult(c.result);
        services.calls.clear();
        frame->OnCmdMsg(MainCommand::DatabaseManage);
        EXPECT_TRUE(Log("shell_test_access").starts_with(c.log)) << Log("shell_test_access");
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(!frame->isVisible(), c.closed);
        EXPECT_EQ(app->RestartRequested(), c.closed ? 1 : 0);
    }
}

TEST_F(KorvelFrameTest, UserManagementReactivatesAfterOkOrForTheOperatorLogAfterChanges)
{
    struct Case {
        int site, result;
        bool changed, reactivated;
    };
    // OK reactivates even without reported changes. After a cancel it takes both site 49 and a
    // change, and the last two rows each lack one of these.
    const Case cases[] = {{1, IDOK, false, true}, {49, IDCANCEL, true, true}, {1, IDCANCEL, true, false},
                          {49, IDCANCEL, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "site " << c.site << " result " << c.result << " changed " << c.changed);
        frame->OnCmdMsg(kSiteCommandBase + unsigned(c.site));
        probes.at(QStringLiteral("shell_test_access"))->Reset();
        services.userManageResult = c.result;
        services.usersChanged = c.changed;
        frame->OnCmdMsg(MainCommand::UserManage);
        EXPECT_EQ(Log("shell_test_access").starts_with("deactivate:53248 activate:53248"), c.reactivated);
    }
}

TEST_F(KorvelFrameTest, TheToolbarCommandHidesTheBarAndTheWorkspaceMovesUp)
{
    const int tabTop = frame->TabTool()->geometry().top();
    frame->OnCmdMsg(MainCommand::ToolBar);
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    // The position is read right after the command, with no events processed in between, so the
    // command itself must redo the layout. A smaller top value means higher up.
    EXPECT_LT(frame->TabTool()->geometry().top(), tabTop);
    CCmdUI hidden(MainCommand::ToolBar);
    frame->OnUpdateCmdMsg(hidden);
    EXPECT_EQ(hidden.Checked(), 0);
    frame->OnCmdMsg(MainCommand::ToolBar);
    EXPECT_TRUE(frame->ToolBar()->isVisible());
    // Showing the bar again must restore the exact old position, so repeated toggling cannot make
    // the workspace drift.
    EXPECT_EQ(frame->TabTool()->geometry().top(), tabTop);
}
