/*
 * The overrides share one list of plain strings, so a test can compare the order of service calls
 * in a single check; some entries carry an argument or a state after a colon. Results and
 * out-parameters come from public fields that a test changes before it drives the application,
 * while the simpler dialogs answer with a fixed button. The optional application pointer is read
 * back during the shutdown calls, to note whether its plug-in list was already empty at that
 * moment.
 */
#pragma once

// A stand-in for the shell's services that records each call, in order, with what it was given,
// and answers as the test sets it.

#include "shell/app/KorvelApp.h"
#include "shell/app/ShellServices.h"

#include "ui/FrameworkMessages.h"

#include <QLibrary>
#include <QStringList>

class FakeShellServices : public CShellServices {
public:
    // Answers.
    int framework = 1;
    QString frameworkNotice;
    int database = 0;
    QString databaseNotice;
    QString secretsNotice;
    QString settingsNotSaved;
    int login = 1;
    int versionResult = 0;
    QString version = QStringLiteral("229");
    int messageAnswer = IDYES;
    int upgrade = 1;
    int communication = 0;
    int apParam = 0;
    quint32 optionsMask = 0;
    int userManageResult = IDCANCEL;
    bool usersChanged = false;
    CKorvelApp* app = nullptr;  // when set, Restart and StopAPService note whether the plug-ins were freed

    QStringList calls;
    // Message texts are kept apart from the calls, where a box appears only with its type, so an
    // expected call list does not depend on the wording.
    QStringList messages;

    int InitFramework() override { return Call("InitFramework", framework); }
    QString UninitFramework() override
    {
        calls << "UninitFramework";
        return settingsNotSaved;
    }
    void ShowStartFailure(const QString& text) override { calls << "ShowStartFailure:" + text; }
    QString FrameworkNotice() override
    {
        calls << "FrameworkNotice";
        return frameworkNotice;
    }
    int CheckDatabase(QString& notice) override
    {
        // The notice is filled whatever the result is, so a test can pair any result with any
        // text.
        notice = databaseNotice;
        return Call("CheckDatabase", database);
    }
    QString CheckStoredSecrets() override
    {
        calls << "CheckStoredSecrets";
        return secretsNotice;
    }
    int Login(QWidget*) override { return Call("Login", login); }
    int ReadSchemaVersion(QString& v) override
    {
        v = version;
        return Call("ReadSchemaVersion", versionResult);
    }
    int UpgradeSchema(const QString& v) override { return Call("UpgradeSchema:" + v, upgrade); }
    int Message(const QString& text, unsigned type) override
    {
        messages << text;
        // The type is written in base 16 without a prefix: 0x80000000 gives "Message:80000000".
        return Call(QStringLiteral("Message:%1").arg(type, 0, 16), messageAnswer);
    }
    int InitCommunication() override { return Call("InitCommunication", communication); }
    void InitCommPassword() override { calls << "InitCommPassword"; }
    int InitAPServiceParam() override { return Call("InitAPServiceParam", apParam); }
    void StoreAPServiceParam() override { calls << "StoreAPServiceParam"; }
    void StartUploadScheduler(QLibrary* library) override
    {
        // A null library and one that is not loaded both give "none".
        calls << "StartUploadScheduler:" + (library && library->isLoaded() ? QStringLiteral("loaded") : QStringLiteral("none"));
    }
    void StopUploadScheduler() override { calls << "StopUploadScheduler"; }
    void StartAPService(bool push) override { calls << QStringLiteral("StartAPService:%1").arg(push ? "push" : "plain"); }
    void StopAPService() override
    {
        // Without an application the entry is the bare name; with one it also shows whether the
        // plug-ins were freed before this call, which lets a test check the order of the two
        // steps.
        calls << (app ? QStringLiteral("StopAPService:%1").arg(PluginState()) : QStringLiteral("StopAPService"));
    }
    void LogExit() override { calls << "LogExit"; }
    int Restart() override
    {
        calls << QStringLiteral("Restart:%1").arg(PluginState());
        return 1;
    }
    int OfferBackup(QWidget*) override { return Call("OfferBackup", IDCANCEL); }
    int UserManage(QWidget*, CSubSystem*, bool& changed) override
    {
        changed = usersChanged;
        return Call("UserManage", userManageResult);
    }
    int ChangePassword(QWidget*) override { return Call("ChangePassword", IDOK); }
    int PrintOptions(QWidget*) override { return Call("PrintOptions", IDOK); }
    int Options(QWidget*, quint32& mask) override
    {
        mask = optionsMask;
        return Call("Options", IDOK);
    }
    int About(QWidget*) override { return Call("About", IDOK); }
    void OpenHelpFile(const QString& path) override { calls << "OpenHelpFile:" + path; }

private:
    QString PluginState() const
    {
        // A null application also gives "plugins loaded", because && binds before the conditional.
        return app && app->Plugins().empty() ? QStringLiteral("plugins freed") : QStringLiteral("plugins loaded");
    }
    int Call(const QString& name, int answer)
    {
        calls << name;
        return answer;
    }
};
