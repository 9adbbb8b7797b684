// The program's own start as main() runs it, with the stand-in plug-ins: the framework comes up
// from a copy of the program folder, the login shows and is answered, the database is created,
// the main frame opens; shut-down writes the profile and logs the end. Renders
// build/test-output/korvel-login.png and build/test-output/korvel-after-login.png.
#include "tests/support/ModalAnswer.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/TestPaths.h"
#include "shell/tests/ShellAppFixture.h"

#include "shell/app/ShellRuntime.h"
#include "shell/backup/DlgDatabaseBackup.h"
#include "shell/frame/KorvelFrame.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "ui/bars/ExToolBar.h"
#include "ui/DialogFrame.h"
#include "ui/dialogs/DlgLogin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

TEST(ProgramStart, ShowsTheLoginThenTheMainFrameAndLogsTheEnd)
{
    const KeepLanguage languageAsBefore;  // the start-up loads the copied languages
    ShellProgramFolder folder;
    const QString program = TestProgramDir();
    ASSERT_TRUE(CopyTree(program + QStringLiteral("/Languages"), folder.Path() + QStringLiteral("/Languages")));
    for (const char* file : {"ioskin.dat", "login.png"})
        ASSERT_TRUE(QFile::copy(program + u'/' + QLatin1String(file), folder.Path() + u'/' + QLatin1String(file))) << file;
    const CUser savedUser = g_user;
    const CVersionControl savedSettings = *GetVersionControl();
    g_user = CUser();

    CShellRuntime runtime;
    CKorvelApp app(runtime, {"shell_test_access", "shell_test_attendance"}, kPluginDir);
    QImage loginPicture;
    QString offered;
    bool backupOffered = false;
    ModalAnswerer answer([&](QWidget* modal) {
        // The close offers the backup; it is declined.
        if (auto* backup = qobject_cast<CDlgDatabaseBackup*>(modal)) {
            backupOffered = true;
            backup->reject();
            return false;
        }
        auto* login = qobject_cast<CDlgLogin*>(modal);
        if (!login)
            return true;
        loginPicture = login->grab().toImage();
        offered = login->NameBox()->text();
        login->PasswordBox()->clear();  // the administrator's password is empty until his first login
        login->accept();
        return true;
    });
    ASSERT_EQ(app.InitInstance(), 1);
    EXPECT_EQ(offered, QStringLiteral("Administrator"));
    QDir().mkpath(TestOutputDir());
    ASSERT_FALSE(loginPicture.isNull());
    EXPECT_TRUE(loginPicture.save(TestOutputDir() + QStringLiteral("/korvel-login.png")));

    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_GT(g_user.m_nUserID, 0);
    EXPECT_EQ(frame->StatusBar()->PaneText(CKorvelFrame::kUserPane), QStringLiteral("User: Administrator"));
    // The program's name, then the access subsystem's.
    EXPECT_EQ(frame->windowTitle(), LangText(0, 0, 0) + QStringLiteral(" - ") + LangText(0, 0xD0000000u, 0));
    ASSERT_NE(app.ActiveSubSystem(), nullptr);
    EXPECT_EQ(app.ActiveSubSystem()->GetSystemID(), 0xD000);
    // Restore brings it to a usable size, not the bare minimum of the widgets.
    frame->showNormal();
    QApplication::processEvents();
    const QRect work = frame->screen()->availableGeometry();
    // (a new window's default: three quarters of the work area)
    EXPECT_GE(frame->width(), work.width() * 3 / 4) << frame->width() << "x" << frame->height();
    EXPECT_GE(frame->height(), work.height() * 3 / 4) << frame->width() << "x" << frame->height();
    EXPECT_TRUE(work.contains(frame->geometry())) << frame->x() << "," << frame->y();
    frame->resize(960, 600);
    QApplication::processEvents();
    const QImage shown = frame->grab().toImage();
    EXPECT_TRUE(shown.save(TestOutputDir() + QStringLiteral("/korvel-after-login.png")));
    for (const char* sub : {"Database", "Photos", "Snapshots", "Maps"})
        EXPECT_TRUE(QDir(folder.Path()).exists(QLatin1String(sub))) << sub;

    frame->close();
    EXPECT_TRUE(backupOffered);
    app.ExitInstance();
    EXPECT_TRUE(QFile::exists(folder.Path() + QStringLiteral("/profile.xml")));
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
    ASSERT_EQ(db.Query(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid DESC"), 0, 1), 0);
    ASSERT_TRUE(db.HasData());
    EXPECT_EQ(db.GetField(0).toString(), LangText(0, 3, 1));
    db.Close();

    g_user = savedUser;
    *GetVersionControl() = savedSettings;
}

TEST(ProgramStart, TheStartFailureBoxHasItsCloseButtonOnly)
{
    CShellRuntime runtime;
    bool seen = false;
    testsupport::ModalAnswer answer("the start-failure box", testsupport::IsWindowOf<QMessageBox>, [&](QWidget* box) {
        const Qt::WindowFlags flags = box->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
        EXPECT_TRUE(IsFixedBox(box));
        seen = true;
        static_cast<QMessageBox*>(box)->done(0);
        return true;
    });
    runtime.ShowStartFailure(QStringLiteral("The framework could not start."));
    EXPECT_TRUE(seen);
}
