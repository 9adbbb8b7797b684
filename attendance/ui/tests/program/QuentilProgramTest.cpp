// The program as main() starts it, with both plug-ins of the program folder: after the login the
// attendance subsystem is made active and every site of its two tabs is opened in turn through the
// frame's site commands, with no message shown. Renders build/test-output/korvel-attendance-*.png.
#include "shell/tests/ShellTestSupport.h"

#include "shell/app/KorvelApp.h"
#include "shell/app/ShellRuntime.h"
#include "shell/frame/KorvelFrame.h"

#include "communication/CommSite.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "protocol/include/Pellogen.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/LeftPane.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <arpa/inet.h>

namespace {

constexpr int kWorkerWaitMs = 30000;
// Discovery goes to a loopback port where nothing answers.
constexpr uint32_t kQuietDiscoveryPort = 9;

void SaveShot(QWidget* widget, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVEL_TEST_OUTPUT_DIR));
    const QImage picture = widget->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral(KORVEL_TEST_OUTPUT_DIR "/") + QLatin1String(name)));
}

} // namespace

TEST(QuentilProgram, OpensEverySiteOfBothTabsWithoutAMessage)
{
    ShellProgramFolder folder;
    const QString program = QStringLiteral(KORVEL_PROGRAM_DIR);
    ASSERT_TRUE(CopyTree(program + QStringLiteral("/Languages"), folder.Path() + QStringLiteral("/Languages")));
    for (const char* file : {"ioskin.dat", "login.png", "AcList.bmp"}) {
        const QString from = program + u'/' + QLatin1String(file);
        if (QFile::exists(from)) {
            ASSERT_TRUE(QFile::copy(from, folder.Path() + u'/' + QLatin1String(file)));
        }
    }
    const CUser savedUser = g_user;
    const CVersionControl savedSettings = *GetVersionControl();
    g_user = CUser();
    ASSERT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, kQuietDiscoveryPort), 0);

    CShellRuntime runtime;
    CKorvelApp app(runtime, {QStringLiteral("Velmora"), QStringLiteral("Quentil")}, program);
    QStringList unexpected;
    ModalAnswerer answer([&unexpected](QWidget* modal) {
        if (auto* login = qobject_cast<CDlgLogin*>(modal)) {
            login->PasswordBox()->clear();
            login->accept();
        } else {
            unexpected << modal->metaObject()->className() + (u' ' + modal->windowTitle());
            modal->close();
        }
        return true;
    });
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

    std::vector<int> sites;
    for (int site = 0; site <= 43; ++site)
        if (site <= 22 || site >= 32)
            sites.push_back(site);
    for (int site : sites) {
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
        if (site == 21)
            SaveShot(frame, "korvel-attendance-count.png");
        if (site == 36)
            SaveShot(frame, "korvel-attendance-query.png");
        // The set-up sites search the network when they open; the search ends before the next site.
        if (auto* comm = dynamic_cast<CCommSite*>(shown)) {
            QDeadlineTimer deadline(kWorkerWaitMs);
            while (comm->ListPane().Worker().Exists() && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_FALSE(comm->ListPane().Worker().Exists());
        }
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u',').toStdString();

    frame->close();
    app.ExitInstance();
    Pellogen_SetDiscoveryTarget(0, 0);
    g_user = savedUser;
    *GetVersionControl() = savedSettings;
}
