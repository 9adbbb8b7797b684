// The program as main() starts it, with the access plug-in of the program folder: after the login
// every site of the access workspace is opened in turn through the frame's site commands, with no
// message shown. Renders build/test-output/korvel-access-controller.png.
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

// The site numbers that build something, and one that builds nothing.
const int kSites[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                      23, 24, 25, 26, 27, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

} // namespace

TEST(AccessProgram, ShowsEverySiteInTurnWithoutAMessage)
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
    CKorvelApp app(runtime, {QStringLiteral("Velmora")}, program);
    QStringList unexpected;
    ModalAnswerer answer([&unexpected](QWidget* modal) {
        if (auto* login = qobject_cast<CDlgLogin*>(modal)) {
            login->PasswordBox()->clear();
            login->accept();
        } else {
            unexpected << modal->metaObject()->className();
            modal->close();
        }
        return true;
    });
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
            QDir().mkpath(QStringLiteral(KORVEL_TEST_OUTPUT_DIR));
            const QImage picture = frame->grab().toImage();
            EXPECT_TRUE(picture.save(QStringLiteral(KORVEL_TEST_OUTPUT_DIR "/korvel-access-controller.png")));
            EXPECT_FALSE(picture.isNull());
        }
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
