#pragma once

// The application object of Korvel: start-up and shut-down as ordered steps, the accepted
// plug-ins, and the switch of the active subsystem. Everything outside the shell that the steps
// call goes through CShellServices.

#include "shell/app/PluginLoader.h"
#include "shell/app/ShellServices.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class CKorvelFrame;
class CSubSystem;
class QRect;

// Where the main window goes when it is restored from maximised, in a work area.
QRect RestoredFrameGeometry(const QRect& workArea);

class CKorvelApp {
public:
    // The plug-ins by file name, in load order: the access plug-in first.
    static QStringList DefaultPlugins();
    static constexpr int kDefaultSubSystem = 0xD000;

    // plugins: file names looked up in pluginFolder (the program folder when empty).
    explicit CKorvelApp(CShellServices& services, QStringList plugins = DefaultPlugins(),
                        QString pluginFolder = QString());
    ~CKorvelApp();
    CKorvelApp(const CKorvelApp&) = delete;
    CKorvelApp& operator=(const CKorvelApp&) = delete;

    // 1: the main window is up and the event loop may run; 0: start-up ended the program.
    int InitInstance();
    // Stops the upload scheduler, frees the plug-ins, shuts the framework down, logs the end, stops
    // the anti-passback service and starts the program again when a restart was asked for.
    // Returns the exit code.
    int ExitInstance(int exitCode = 0);

    // Makes the subsystem with id active (the first one when no loaded subsystem has it).
    void ActivateSubSystem(int id);

    CShellServices& Services() const { return m_services; }
    CSubSystem* ActiveSubSystem() const { return m_active; }
    const QList<CSubSystem*>& SubSystems() const { return m_subsystems; }
    CKorvelFrame* Frame() const { return m_frame.get(); }
    // The plug-ins as loaded, accepted or not, in load order.
    const std::vector<LoadedPlugin>& Plugins() const { return m_plugins; }
    int SubSystemToOpen() const { return m_subsystemToOpen; }
    quint64 StartupBits() const { return m_startupBits; }

    void SetRestart(int restart) { m_restart = restart; }
    int RestartRequested() const { return m_restart; }

    // The access plug-in's StartupHandler (none when absent); the anti-passback service start
    // calls it with kStartupPushAPService.
    static StartupHandlerFn AccessStartupHandler();

private:
    // Start-up steps, in order.
    void SetDatabaseKind();
    bool StartFramework();
    bool PrepareFolders();
    void TellFrameworkNotice();
    bool CheckDatabase();
    void RestoreOperatorSettings();
    void ReadLastSubSystem();
    bool LogIn();
    bool CheckSchemaVersion();
    void CheckStoredSecrets();
    void ReadOptions();
    void LoadPlugins();
    bool StartCommunication();
    void StartBackgroundServices();
    void RunStartupTasks();
    bool CreateMainWindow();
    void ShowOperator();
    void OpenLastSubSystem();
    void ShowMainWindow();

    // Shut-down steps, in order.
    void StopUploadScheduler();
    void FreePlugins();
    void StopFramework();
    void LogExit();
    void StopAntiPassback();
    void RestartIfRequested();

    LoadedPlugin* AccessPlugin();
    // Shows the text to the operator and puts it on standard error.
    void Tell(const QString& text, unsigned icon);

    CShellServices& m_services;
    QStringList m_pluginNames;
    QString m_pluginFolder;

    CSubSystem* m_active = nullptr;
    QList<CSubSystem*> m_subsystems;     // accepted, in load order; not owned
    std::vector<LoadedPlugin> m_plugins;  // every plug-in tried, in load order
    int m_restart = 0;

    int m_subsystemToOpen = kDefaultSubSystem;
    quint64 m_startupBits = 0;
    bool m_frameworkUp = false;
    std::unique_ptr<CKorvelFrame> m_frame;
};
