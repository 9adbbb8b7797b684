/*
 * Carries out the steps of CKorvelApp and the shell's dialogs by calling the framework, the
 * database, the communication library and the background services. The object keeps no state
 * between calls: a method that needs the database opens its own CDataBase, and the settings file
 * is asked about through the global g_property. Outcomes go back as codes or ready-made texts, and
 * CKorvelApp decides whether to show them or end the start. Order matters for some calls: the
 * framework starts first, and the upload scheduler stops before the plug-in whose function it
 * holds is freed.
 */
#include "shell/app/ShellRuntime.h"

#include "shell/app/KorvelApp.h"
#include "shell/antipassback/AntiPassbackService.h"
#include "shell/backup/DlgAbout.h"
#include "shell/backup/DlgDatabaseBackup.h"
#include "shell/frame/KorvelFrame.h"
#include "shell/options/DlgOptions.h"
#include "shell/upgrade/DlgUpdateDatabase.h"
#include "shell/upload/UploadService.h"

#include "communication/PortRates.h"
#include "controller/CommSettings.h"
#include "ui/Harbix.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/PropertiesManager.h"
#include "core/StandardError.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/crypto/PinSecret.h"
#include "core/crypto/StoredSecrets.h"
#include "core/db/DataBase.h"
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dialogs/DlgUserManage.h"
#include "ui/frame/SubSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

int CShellRuntime::InitFramework()
{
    return InitHarbix(kHarbixSkin | kHarbixProfile);
}

QString CShellRuntime::UninitFramework()
{
    // The path is taken before the shut-down, the write error after it, since the saving that can
    // fail happens in between.
    const QString path = g_property.Path();
    if (UninitHarbix())
        return {};
    return Fmt(LangText(0, 0, 201, QStringLiteral("The settings could not be saved to %s: %s")),
               QDir::toNativeSeparators(path), g_property.LastWriteError());
}

void CShellRuntime::ShowStartFailure(const QString& text)
{
    // A plain box: the framework's own box needs the framework that could not start.
    class StartFailureBox : public QMessageBox {
    public:
        using QMessageBox::QMessageBox;

    protected:
        void showEvent(QShowEvent* e) override
        {
            // The base class goes first: PrepareBoxFrame works on the size settled here.
            QMessageBox::showEvent(e);  // fixes the box's size
            PrepareBoxFrame(this);
        }
    };
    StartFailureBox box(QMessageBox::NoIcon, QStringLiteral("Korvel"), text, QMessageBox::Ok);
    SetBoxFrame(&box);
    box.exec();
}

// Tells two cases of a damaged settings file apart, kept under another name or left in place;
// empty when neither applies, and CKorvelApp then shows nothing.
QString CShellRuntime::FrameworkNotice()
{
    const QString path = QDir::toNativeSeparators(g_property.Path());
    if (const QString kept = g_property.KeptDamagedFile(); !kept.isEmpty())
        return Fmt(LangText(0, 0, 202, QStringLiteral("The settings file %s could not be read. It was kept as %s, and "
                                                       "the program starts with the default settings.")),
                   path, QDir::toNativeSeparators(kept));
    if (g_property.DamagedFileLeftInPlace())
        return Fmt(LangText(0, 0, 203, QStringLiteral("The settings file %s could not be read, nor kept aside. The "
                                                       "program starts with the default settings and leaves the file "
                                                       "as it is.")),
                   path);
    return {};
}

int CShellRuntime::CheckDatabase(QString& notice)
{
    notice.clear();
    CDataBase db;
    if (const int rc = db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType()); rc < 0) {
        notice = HarbixGetErrorMessage(rc);
        return rc;
    }
    // A database that can only be read gives a notice but still returns 0, so CKorvelApp warns and
    // goes on; a failed open gives a notice and a negative code, which ends the start.
    if (db.IsReadOnly())
        notice = Fmt(LangText(0, 0, 204, QStringLiteral("The database %s can only be read: no change can be stored in "
                                                         "it, nor the operator log.")),
                     QDir::toNativeSeparators(DatabaseFilePath(QStringLiteral("Property2.mdb"))));
    return 0;
}

QString CShellRuntime::CheckStoredSecrets()
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType()) < 0)
        return {};
    // Refreshing the lookup keys writes to the database, so a read-only one skips it and only has
    // its secrets counted.
    if (!db.IsReadOnly()) {
        int rc = db.TransBegin();
        if (rc >= 0)
            rc = RefreshPinKeys(db);
        if (rc >= 0)
            rc = db.TransCommit();
        // A failure of the begin, the refresh or the commit ends up here. It goes to standard
        // error only and does not stop the count below.
        if (rc < 0) {
            db.TransRollback();
            ReportOnStandardError(QStringLiteral("the PIN lookup keys could not be brought up to date: %1")
                                      .arg(HarbixGetErrorMessage(rc)));
        }
    }
    return UnreadableSecretsNotice(CountUnreadableSecrets(db));
}

int CShellRuntime::Login(QWidget* parent)
{
    return RunLoginDialog(parent) == IDOK ? 1 : 0;
}

// The version is handed back exactly as stored, because CKorvelApp compares it as text. A failed
// query and an empty table give the same result, kNoVersionRow; on either failure version is left
// untouched.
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

// The dialog does the upgrade. Closing it without acceptance returns 0, which CKorvelApp takes as
// a failed upgrade and ends the start.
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
    // The leading :: picks the global function; without it the method would call itself without
    // end.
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

// Hands the current address and port to the setter. CKorvelApp does this when InitAPServiceParam
// returned -2, before it starts the service with push.
void CShellRuntime::StoreAPServiceParam()
{
    quint32 address = 0;
    quint16 port = 0;
    GetAPServiceParam(address, port);
    SetAPServiceParam(address, port);
}

void CShellRuntime::StartUploadScheduler(QLibrary* accessLibrary)
{
    // The texts before and after each upload go to status pane 1 of the main window, when it is up.
    SetUploadStatusPane([](int pane, const QString& text) {
        // The window is looked up for each text rather than remembered: the scheduler starts
        // before the main window exists, and a text that finds no frame is dropped.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<CKorvelFrame*>(window))
                frame->SetStatusText(pane, text);
    });
    // resolve gives null for a name the library does not export, so a missing library and a
    // missing export reach the scheduler alike, as a null function.
    const auto upload = accessLibrary != nullptr
                          ? reinterpret_cast<UploadRecordSilentlyProc>(accessLibrary->resolve("UploadRecordSilently"))
                          : nullptr;
    ::StartUploadScheduler(upload);
}

void CShellRuntime::StopUploadScheduler()
{
    ::StopUploadScheduler();
}

void CShellRuntime::StartAPService(bool push)
{
    StartAntiPassbackService(push);
}

void CShellRuntime::StopAPService()
{
    StopAntiPassbackService();
}

void CShellRuntime::LogExit()
{
    InsertLog(LangText(0, 3, 1, QStringLiteral("Exit the program")), 0);
}

int CShellRuntime::Restart()
{
    // The detached process outlives this one. It gets no arguments, so those of the current run
    // are not passed on.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {}) ? 1 : 0;
}

int CShellRuntime::OfferBackup(QWidget* parent)
{
    CDlgDatabaseBackup dialog(parent);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CShellRuntime::UserManage(QWidget* parent, CSubSystem* subsystem, bool& usersChanged)
{
    // Set before the first return, so the caller has a definite value even without a subsystem.
    usersChanged = false;
    if (!subsystem)
        return IDCANCEL;
    const int* table = nullptr;
    const int count = subsystem->GetRightTable(&table);
    int changed = 0;
    const int result = RunUserManage(parent, subsystem->GetSystemID(), table, count, subsystem->GetRightField(), &changed);
    // Taken from the dialog's own report, not from its result, so changes count even when the
    // result is not IDOK.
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

int CShellRuntime::Options(QWidget* parent, quint32& changeMask)
{
    CDlgOptions dialog(parent);
    const bool stored = dialog.exec() == QDialog::Accepted;
    // A cancelled dialog reports no changes, whatever was touched in it.
    changeMask = stored ? dialog.ChangeMask() : 0;
    return stored ? IDOK : IDCANCEL;
}

int CShellRuntime::About(QWidget* parent)
{
    QList<QPair<QString, QString>> subsystems;
    // Only the main window as parent leads to the subsystems; with another parent the list stays
    // empty.
    if (auto* frame = qobject_cast<CKorvelFrame*>(parent)) {
        for (CSubSystem* subsystem : frame->App().SubSystems()) {
            QString name;
            subsystem->GetName(name);
            subsystems.append({name, subsystem->GetVersionText()});
        }
    }
    CDlgAbout dialog(subsystems, parent);
    dialog.exec();
    return IDOK;
}

void CShellRuntime::OpenHelpFile(const QString& path)
{
    // fromLocalFile keeps characters such as # or % as part of the file name instead of reading
    // them as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
