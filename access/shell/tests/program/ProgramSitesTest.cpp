// The program as main() starts it, with the access plug-in of the program folder: after the login
// every site of the access workspace is opened in turn through the frame's site commands, with no
// message shown. Renders build/test-output/korvel-access-controller.png.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "ui/FrameworkMessages.h"
#include "ui/dock/DockPane.h"

#include <QMenuBar>

namespace {

// The site numbers that build something, and one that builds nothing.
const int kSites[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                      23, 24, 25, 26, 27, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

} // namespace

TEST(AccessProgram, ShowsEverySiteInTurnWithoutAMessage)
{
    PluginProgramRun run({QStringLiteral("Velmora")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    CSubSystem* access = app.ActiveSubSystem();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetSystemID(), 0xD000);
    EXPECT_EQ(access->GetVersionText(), QStringLiteral("V2.0.00258"));
    frame->showNormal();
    frame->resize(1100, 700);
    // The subsystem's pop-ups join the program's menu bar.
    QStringList menus;
    for (QAction* a : frame->menuBar()->actions())
        menus << a->text();
    EXPECT_TRUE(menus.contains(QStringLiteral("S&etup")) && menus.contains(QStringLiteral("&Query")))
        << menus.join(u' ').toStdString();

    for (int site : kSites) {
        SCOPED_TRACE(site);
        frame->OnCmdMsg(kSiteCommandBase + unsigned(site));
        QApplication::processEvents();
        EXPECT_EQ(access->CurrentSite(), site);
        CDockSiteBase* shown = frame->CurrentSite();
        EXPECT_EQ(shown, access->Site());
        if (site == 27) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->Panes().isEmpty());
        EXPECT_TRUE(shown->isVisible());
        if (site == 8) {
            EXPECT_FALSE(PluginProgramRun::SaveShot(frame, QStringLiteral("korvel-access-controller.png")).isNull());
        }
        EXPECT_TRUE(PluginProgramRun::WaitForSearch(shown));
    }
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
