#pragma once

// What the shell's start-up, shut-down and main frame call outside themselves, behind one seam:
// the framework library, the operator's dialogs, the database, the communication library, the
// background services and the process. CShellRuntime is the program's own; tests put a recording
// stand-in in its place to check the order of the steps and what they pass.

#include <QString>
#include <QtGlobal>

class CSubSystem;
class QLibrary;
class QWidget;

class CShellServices {
public:
    virtual ~CShellServices() = default;

    // Framework library: languages, skin picture and profile; 1 when it started.
    virtual int InitFramework() = 0;
    // Writes the profile back; empty, or the text that says why the settings were not saved.
    virtual QString UninitFramework() = 0;
    // The plain message shown when the framework cannot start (no language texts then).
    virtual void ShowStartFailure(const QString& text) = 0;
    // What the operator must hear of the framework's start: a profile that could not be read and
    // where it was kept. Empty when nothing.
    virtual QString FrameworkNotice() = 0;
    // The database, before anything uses it: 0 when it can be used (notice empty, or a warning
    // that it can only be read); negative when it cannot, with the notice naming file and cause.
    virtual int CheckDatabase(QString& notice) = 0;
    // With the schema current: brings the PIN lookup keys up to date; empty, or the notice naming
    // the key file that the stored passwords and PINs need.
    virtual QString CheckStoredSecrets() = 0;

    // The login dialog; 1 when an operator logged in.
    virtual int Login(QWidget* parent) = 0;
    // VersionSN of the first row of table Version: 0; kNoDatabase when the database cannot be
    // opened; kNoVersionRow when the query fails or has no row.
    virtual int ReadSchemaVersion(QString& version) = 0;
    // The schema upgrade dialog from version; 1 when the database reached the current version.
    virtual int UpgradeSchema(const QString& version) = 0;
    // A message box of the framework; the answer (IDOK, IDYES, ...).
    virtual int Message(const QString& text, unsigned type) = 0;

    // Communication library start; negative ends the program.
    virtual int InitCommunication() = 0;
    // Controller registry: the communication password and the anti-passback service address.
    virtual void InitCommPassword() = 0;
    virtual int InitAPServiceParam() = 0;
    // Stores the address and port InitAPServiceParam took as defaults.
    virtual void StoreAPServiceParam() = 0;

    // Background services. The upload scheduler runs with the access plug-in's library; the
    // anti-passback service start pushes its address to the controllers first when push is set.
    virtual void StartUploadScheduler(QLibrary* accessLibrary) = 0;
    virtual void StopUploadScheduler() = 0;
    virtual void StartAPService(bool push) = 0;
    virtual void StopAPService() = 0;

    // The operator log entry of the program's end.
    virtual void LogExit() = 0;
    // Starts the program again (a new process); 1 when it started.
    virtual int Restart() = 0;

    // Dialogs of the main frame. Each returns the dialog's result (IDOK, IDCANCEL).
    virtual int OfferBackup(QWidget* parent) = 0;
    // usersChanged: set when users were added, renamed or deleted, whatever the result.
    virtual int UserManage(QWidget* parent, CSubSystem* subsystem, bool& usersChanged) = 0;
    virtual int ChangePassword(QWidget* parent) = 0;
    virtual int PrintOptions(QWidget* parent) = 0;
    // changeMask: which settings the operator changed (bits of the options dialog).
    virtual int Options(QWidget* parent, quint32& changeMask) = 0;
    virtual int About(QWidget* parent) = 0;
    // Shows a help file of the language folder.
    virtual void OpenHelpFile(const QString& path) = 0;
};

inline constexpr int kNoDatabase = -1;
inline constexpr int kNoVersionRow = -2;
