#pragma once

// The program as main() starts it, from a copy of the program folder with the plug-ins named:
// the login is answered with the administrator's empty password, any other modal window is
// recorded and closed, and the set-up sites' network search goes to a quiet loopback port. The
// operator and the program settings are restored afterwards.

#include "tests/support/TestPaths.h"
#include "shell/tests/ShellTestSupport.h"

#include "shell/app/KorvelApp.h"
#include "shell/app/ShellRuntime.h"
#include "shell/frame/KorvelFrame.h"

#include "communication/CommSite.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "protocol/include/Pellogen.h"
#include "ui/dialogs/DlgLogin.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <arpa/inet.h>

#include <memory>

class PluginProgramRun {
public:
    static constexpr int kWorkerWaitMs = korvtest::kHangMs;
    // Discovery goes to a loopback port where nothing answers.
    static constexpr uint32_t kQuietDiscoveryPort = 9;

    explicit PluginProgramRun(const QStringList& plugins)
        : m_plugins(plugins), m_savedUser(g_user), m_savedSettings(*GetVersionControl()),
          m_app(std::make_unique<CKorvelApp>(m_runtime, plugins, TestProgramDir())),
          m_answer([this](QWidget* modal) {
              if (auto* login = qobject_cast<CDlgLogin*>(modal)) {
                  login->PasswordBox()->clear();
                  login->accept();
              } else {
                  unexpected << modal->metaObject()->className() + (u' ' + modal->windowTitle());
                  modal->close();
              }
              return true;
          })
    {
        const QString program = TestProgramDir();
        EXPECT_TRUE(CopyTree(program + QStringLiteral("/Languages"), m_folder.Path() + QStringLiteral("/Languages")));
        for (const char* file : {"ioskin.dat", "login.png", "AcList.bmp"}) {
            const QString from = program + u'/' + QLatin1String(file);
            if (QFile::exists(from)) {
                EXPECT_TRUE(QFile::copy(from, m_folder.Path() + u'/' + QLatin1String(file)));
            }
        }
        g_user = CUser();
        EXPECT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, kQuietDiscoveryPort), 0);
    }
    ~PluginProgramRun()
    {
        Exit();
        Pellogen_SetDiscoveryTarget(0, 0);
        g_user = m_savedUser;
        *GetVersionControl() = m_savedSettings;
    }
    PluginProgramRun(const PluginProgramRun&) = delete;
    PluginProgramRun& operator=(const PluginProgramRun&) = delete;

    CKorvelApp& App() { return *m_app; }

    // Ends the program and starts it again in the same folder, with what it kept (the profile, the
    // database); the result of the new start-up.
    int Restart()
    {
        Exit();
        g_user = CUser();
        m_app = std::make_unique<CKorvelApp>(m_runtime, m_plugins, TestProgramDir());
        return m_app->InitInstance();
    }

    // The set-up sites search the network when they open; waits for the search to end.
    static bool WaitForSearch(CDockSiteBase* shown)
    {
        auto* comm = dynamic_cast<CCommSite*>(shown);
        if (!comm)
            return true;
        QDeadlineTimer deadline(kWorkerWaitMs);
        while (comm->ListPane().Worker().Exists() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !comm->ListPane().Worker().Exists();
    }

    // A site's workers disable its trees while they run: waits until none of them is disabled.
    static bool WaitWhileTreesDisabled(CDockSiteBase* site)
    {
        const auto busy = [site] {
            for (QTreeWidget* tree : site->findChildren<QTreeWidget*>())
                if (!tree->isEnabled())
                    return true;
            return false;
        };
        QDeadlineTimer deadline(kWorkerWaitMs);
        do
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (busy() && !deadline.hasExpired());
        QApplication::processEvents();
        return !busy();
    }

    // Renders widget to build/test-output/name; the picture.
    static QImage SaveShot(QWidget* widget, const QString& name)
    {
        QDir().mkpath(TestOutputDir());
        const QImage picture = widget->grab().toImage();
        EXPECT_TRUE(picture.save(TestOutputDir() + QStringLiteral("/") + name));
        return picture;
    }

    // Modal windows other than the login, with their titles.
    QStringList unexpected;

private:
    void Exit()
    {
        if (m_app->Frame())
            m_app->Frame()->close();
        m_app->ExitInstance();
    }

    ShellProgramFolder m_folder;
    QStringList m_plugins;
    CUser m_savedUser;
    CVersionControl m_savedSettings;
    CShellRuntime m_runtime;
    std::unique_ptr<CKorvelApp> m_app;
    ModalAnswerer m_answer;
};
