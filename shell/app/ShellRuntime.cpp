#include "shell/app/ShellRuntime.h"

#include "shell/app/KorvelApp.h"
#include "shell/upgrade/DlgUpdateDatabase.h"

#include "communication/PortRates.h"
#include "controller/CommSettings.h"
#include "ui/Harbix.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dialogs/DlgUserManage.h"
#include "ui/frame/SubSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

int CShellRuntime::InitFramework()
{
    return InitHarbix(kHarbixSkin | kHarbixProfile);
}

void CShellRuntime::UninitFramework()
{
    UninitHarbix();
}

void CShellRuntime::ShowStartFailure(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Korvel"), text, QMessageBox::Ok);
}

int CShellRuntime::Login(QWidget* parent)
{
    return RunLoginDialog(parent) == IDOK ? 1 : 0;
}

int CShellRuntime::ReadSchemaVersion(QString& version)
{
    CDataBase db;
    if (db.Open(QStringLiteral("property2.mdb"), 1, GetDBType()) < 0)
        return kNoDatabase;
    if (db.Query(QStringLiteral("SELECT VersionSN FROM Version"), 0, 1) < 0 || !db.HasData())
        return kNoVersionRow;
    version = db.GetField(QStringLiteral("VersionSN")).toString();
    return 0;
}

int CShellRuntime::UpgradeSchema(const QString& version)
{
    CDlgUpdateDatabase dialog(version);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int CShellRuntime::Message(const QString& text, unsigned type)
{
    return ExMessageBox(text, type);
}

int CShellRuntime::InitCommunication()
{
    return ::InitCommunication();
}

void CShellRuntime::InitCommPassword()
{
    ::InitCommPassword();
}

int CShellRuntime::InitAPServiceParam()
{
    return ::InitAPServiceParam();
}

void CShellRuntime::StoreAPServiceParam()
{
    quint32 address = 0;
    quint16 port = 0;
    GetAPServiceParam(address, port);
    SetAPServiceParam(address, port);
}

void CShellRuntime::StartUploadScheduler(QLibrary*)
{
}

void CShellRuntime::StopUploadScheduler()
{
}

void CShellRuntime::StartAPService(bool push)
{
    if (push && CKorvelApp::AccessStartupHandler())
        CKorvelApp::AccessStartupHandler()(kStartupPushAPService);
}

void CShellRuntime::StopAPService()
{
}

void CShellRuntime::LogExit()
{
    InsertLog(LangText(0, 3, 1, QStringLiteral("Exit the program")), 0);
}

int CShellRuntime::Restart()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {}) ? 1 : 0;
}

int CShellRuntime::OfferBackup(QWidget*)
{
    return IDCANCEL;
}

int CShellRuntime::UserManage(QWidget* parent, CSubSystem* subsystem, bool& usersChanged)
{
    usersChanged = false;
    if (!subsystem)
        return IDCANCEL;
    const int* table = nullptr;
    const int count = subsystem->GetRightTable(&table);
    int changed = 0;
    const int result = RunUserManage(parent, subsystem->GetSystemID(), table, count, subsystem->GetRightField(), &changed);
    usersChanged = changed != 0;
    return result;
}

int CShellRuntime::ChangePassword(QWidget* parent)
{
    return RunChangePasswordDialog(parent);
}

int CShellRuntime::PrintOptions(QWidget* parent)
{
    return RunPrintOptionDialog(parent);
}

int CShellRuntime::Options(QWidget*, quint32& changeMask)
{
    changeMask = 0;
    return IDCANCEL;
}

int CShellRuntime::About(QWidget*)
{
    return IDOK;
}

void CShellRuntime::OpenHelpFile(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
