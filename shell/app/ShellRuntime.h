/*
 * Puts the real dialogs, database and processes behind the CShellServices interface, through which
 * CKorvelApp reaches what lies outside the shell. The class adds no fields, so it does not check
 * the order of calls: the caller keeps it, as InitInstance and ExitInstance do.
 */
#pragma once

// The program's own shell services: the framework library, the dialogs, the database, the
// communication library, the background services and the process.

#include "shell/app/ShellServices.h"

class CShellRuntime : public CShellServices {
public:
    int InitFramework() override;
    QString UninitFramework() override;
    void ShowStartFailure(const QString& text) override;
    QString FrameworkNotice() override;
    // A negative result ends the start; 0 with a text in notice is a warning.
    int CheckDatabase(QString& notice) override;
    QString CheckStoredSecrets() override;
    int Login(QWidget* parent) override;
    int ReadSchemaVersion(QString& version) override;
    int UpgradeSchema(const QString& version) override;
    int Message(const QString& text, unsigned type) override;
    int InitCommunication() override;
    void InitCommPassword() override;
    int InitAPServiceParam() override;
    void StoreAPServiceParam() override;
    void StartUploadScheduler(QLibrary* accessLibrary) override;
    void StopUploadScheduler() override;
    void StartAPService(bool push) override;
    void StopAPService() override;
    void LogExit() override;
    // Returns 1 when the new process was started, 0 when not.
    int Restart() override;
    int OfferBackup(QWidget* parent) override;
    int UserManage(QWidget* parent, CSubSystem* subsystem, bool& usersChanged) override;
    int ChangePassword(QWidget* parent) override;
    int PrintOptions(QWidget* parent) override;
    int Options(QWidget* parent, quint32& changeMask) override;
    int About(QWidget* parent) override;
    void OpenHelpFile(const QString& path) override;
};
