// The program as main() starts it, with both plug-ins of the program folder: after the login the
// attendance subsystem is made active and every site of its two tabs is opened in turn through the
// frame's site commands, with no message shown. Renders build/test-output/korvel-attendance-*.png.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "ui/FrameworkMessages.h"
#include "ui/dock/DockPane.h"

#include <QMenuBar>
#include <QSet>
#include <QTreeWidget>

TEST(QuentilProgram, OpensEverySiteOfBothTabsWithoutAMessage)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_EQ(app.SubSystems().size(), 2) << "both plug-ins are hosted";
    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    GetVersionControl()->m_bExpertMode = 1;
    app.ActivateSubSystem(0xD001);
    CSubSystem* attendance = app.ActiveSubSystem();
    ASSERT_NE(attendance, nullptr);
    ASSERT_EQ(attendance->GetSystemID(), 0xD001);
    frame->showNormal();
    frame->resize(1100, 700);
    QStringList menus;
    for (QAction* a : frame->menuBar()->actions())
        menus << a->text();
    EXPECT_TRUE(menus.contains(QStringLiteral("&Setup")) && menus.contains(QStringLiteral("&Report")))
        << menus.join(u' ').toStdString();

    for (int site = 0; site <= 43; ++site) {
        if (site > 22 && site < 32)
            continue;
        SCOPED_TRACE(site);
        frame->OnCmdMsg(kSiteCommandBase + unsigned(site));
        QApplication::processEvents();
        EXPECT_EQ(attendance->CurrentSite(), site);
        EXPECT_EQ(attendance->CurrentTab(), site < 32 ? 0 : 1);
        CDockSiteBase* shown = frame->CurrentSite();
        EXPECT_EQ(shown, attendance->Site());
        if (site == 22 || site == 38) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->Panes().isEmpty());
        EXPECT_TRUE(shown->isVisible());
        if (site == 21) {
            // The count site lists its departments when it opens, with its tree disabled, and
            // refuses to be left until the list is there: the run waits for it, as an operator would.
            EXPECT_TRUE(PluginProgramRun::WaitWhileTreesDisabled(shown));
            const QImage shot = PluginProgramRun::SaveShot(frame, QStringLiteral("korvel-attendance-count.png"));
            // The configuration tree is shown at the left of the site, and drawn in the picture.
            QWidget* tree = attendance->LeftPane();
            ASSERT_NE(tree, nullptr);
            EXPECT_TRUE(tree->isVisible());
            const QRect area(tree->mapTo(frame, QPoint(0, 0)), tree->size());
            EXPECT_LT(area.right(), shown->mapTo(frame, QPoint(0, 0)).x());
            QSet<QRgb> colours;
            const QImage drawn = shot.copy(area);
            for (int y = 0; y < drawn.height(); y += 2)
                for (int x = 0; x < drawn.width(); x += 2)
                    colours.insert(drawn.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << "the tree's items and images are drawn";
        }
        if (site == 36)
            PluginProgramRun::SaveShot(frame, QStringLiteral("korvel-attendance-query.png"));
        EXPECT_TRUE(PluginProgramRun::WaitForSearch(shown));
    }
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
