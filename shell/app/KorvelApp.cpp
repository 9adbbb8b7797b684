#include "shell/app/KorvelApp.h"

#include "shell/antipassback/AntiPassbackService.h"
#include "shell/frame/KorvelFrame.h"
#include "shell/upgrade/SchemaUpgrade.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/StandardError.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/SubSystem.h"
#include "ui/UiServices.h"
#include "ui/dialogs/LoginRules.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace {

StartupHandlerFn g_accessStartupHandler = nullptr;

// The access plug-in's handler is also the one that pushes the anti-passback service address, on
// every start of the service that asks for it (start-up, or the options later).
void SetAccessStartupHandler(StartupHandlerFn handler)
{
    g_accessStartupHandler = handler;
    SetAntiPassbackPushHandler(handler ? AntiPassbackPushFn(handler) : AntiPassbackPushFn());
}

// The one line that says why start-up or a plug-in went wrong, on standard error.
void Report(const QString& line)
{
    ReportOnStandardError(line);
}

int ProfileInt(const QString& key, int fallback)
{
    QString text;
    return UiProfile()->GetProperty(key, text) ? ProfileTextToInt(text) : fallback;
}

} // namespace

QStringList CKorvelApp::DefaultPlugins()
{
    return {QStringLiteral("Velmora"), QStringLiteral("Quentil")};
}

CKorvelApp::CKorvelApp(CShellServices& services, QStringList plugins, QString pluginFolder)
    : m_services(services), m_pluginNames(std::move(plugins)), m_pluginFolder(std::move(pluginFolder))
{
}

CKorvelApp::~CKorvelApp()
{
    SetAccessStartupHandler(nullptr);
}

StartupHandlerFn CKorvelApp::AccessStartupHandler()
{
    return g_accessStartupHandler;
}

int CKorvelApp::InitInstance()
{
    SetDatabaseKind();
    if (!StartFramework() || !PrepareFolders())
        return 0;
    TellFrameworkNotice();
    if (!CheckDatabase())
        return 0;
    RestoreOperatorSettings();
    ReadLastSubSystem();
    if (!LogIn() || !CheckSchemaVersion())
        return 0;
    CheckStoredSecrets();
    ReadOptions();
    LoadPlugins();
    if (!StartCommunication())
        return 0;
    StartBackgroundServices();
    RunStartupTasks();
    if (!CreateMainWindow())
        return 0;
    ShowOperator();
    OpenLastSubSystem();
    ShowMainWindow();
    return 1;
}

// The upload scheduler ends before the plug-in it calls into goes; the anti-passback service,
// which calls into no plug-in, answers the controllers until the exit is logged.
int CKorvelApp::ExitInstance(int exitCode)
{
    StopUploadScheduler();
    FreePlugins();
    StopFramework();
    LogExit();
    StopAntiPassback();
    RestartIfRequested();
    return exitCode;
}

// --- start-up steps ---------------------------------------------------------------------------

void CKorvelApp::SetDatabaseKind()
{
    GetVersionControl()->m_nDBType = DbKind::SystemFile;
}

bool CKorvelApp::StartFramework()
{
    if (m_services.InitFramework()) {
        m_frameworkUp = true;
        return true;
    }
    // No language texts without the framework.
    m_services.ShowStartFailure(QStringLiteral(u"Harbix库初始化失败。\n"));
    if (const QString folder = ProgramFolder(); folder.isEmpty())
        Report(QStringLiteral("the program's own path could not be read, so its folder is unknown"));
    else
        Report(QStringLiteral("the language files, the skin picture or the profile in %1 could not be loaded").arg(folder));
    if (const QString failure = m_services.UninitFramework(); !failure.isEmpty())
        Report(failure);
    return false;
}

bool CKorvelApp::PrepareFolders()
{
    const QDir folder(ProgramFolder());
    for (const char* sub : {"Database", "Photos", "Snapshots", "Maps"}) {
        if (!folder.mkpath(QString::fromLatin1(sub))) {
            Report(QStringLiteral("cannot create %1").arg(folder.filePath(QString::fromLatin1(sub))));
            return false;
        }
    }
    return true;
}

// A profile that could not be read was kept aside: the operator hears of it once.
void CKorvelApp::TellFrameworkNotice()
{
    if (const QString notice = m_services.FrameworkNotice(); !notice.isEmpty())
        Tell(notice, MB_ICONWARNING);
}

// The login is the first to need the database: a file it cannot use ends the start here, with
// the file and the cause named; one that can only be read is named and the start goes on.
bool CKorvelApp::CheckDatabase()
{
    QString notice;
    const int rc = m_services.CheckDatabase(notice);
    if (!notice.isEmpty())
        Tell(notice, rc < 0 ? MB_ICONERROR : MB_ICONWARNING);
    else if (rc < 0)
        Report(QStringLiteral("the database cannot be used (%1)").arg(rc));
    return rc >= 0;
}

// The login offers "Administrator" or the last operator; expert mode as stored.
void CKorvelApp::RestoreOperatorSettings()
{
    m_subsystemToOpen = kDefaultSubSystem;
    PrepareLogin();
}

void CKorvelApp::ReadLastSubSystem()
{
    CUiProfile* profile = UiProfile();
    profile->FindContainer(QStringLiteral("System"), 1);
    QString text;
    if (profile->GetProperty(QStringLiteral("LastSystem"), text))
        m_subsystemToOpen = int(ProfileTextToDWORD(text));
}

bool CKorvelApp::LogIn()
{
    return m_services.Login(nullptr) != 0;
}

bool CKorvelApp::CheckSchemaVersion()
{
    QString version;
    const int rc = m_services.ReadSchemaVersion(version);
    if (rc == kNoDatabase) {
        Report(QStringLiteral("the database %1 cannot be opened").arg(DatabaseFilePath(QStringLiteral("Property2.mdb"))));
        return false;
    }
    if (rc < 0) {
        const QString text = Fmt(LangText(1, 0x11, 0, QStringLiteral("The database has no version. Version %s is needed.")),
                                 kCurrentSchemaVersion);
        Tell(text, MB_ICONERROR);
        return false;
    }
    // Compared as text: "0229" or "229 " is another version.
    if (version == kCurrentSchemaVersion)
        return true;
    const QString question = Fmt(LangText(1, 0x11, 1, QStringLiteral("The database is of another version. Upgrade it to version %s?")),
                                 kCurrentSchemaVersion);
    if (m_services.Message(question, MB_YESNO | MB_ICONWARNING) != IDYES) {
        Report(QStringLiteral("the database of version %1 was not upgraded to version %2").arg(version, kCurrentSchemaVersion));
        return false;
    }
    if (m_services.UpgradeSchema(version) == 0) {
        Report(QStringLiteral("the database could not be upgraded from version %1 to version %2").arg(version, kCurrentSchemaVersion));
        return false;
    }
    return true;
}

// Stored PINs get their lookup keys for this installation; secrets sealed elsewhere are named.
void CKorvelApp::CheckStoredSecrets()
{
    if (const QString notice = m_services.CheckStoredSecrets(); !notice.isEmpty())
        Tell(notice, MB_ICONWARNING);
}

void CKorvelApp::ReadOptions()
{
    CUiProfile* profile = UiProfile();
    profile->FindContainer(QStringLiteral("Options"), 1);
    GetVersionControl()->m_nCardFormat = ProfileInt(QStringLiteral("CardFmt"), GetVersionControl()->m_nCardFormat);
    m_startupBits = 0;
    if (ProfileInt(QStringLiteral("AutoEvent"), 0) != 0)
        m_startupBits |= kStartupCollectEvents;
    if (ProfileInt(QStringLiteral("AutoAlarm"), 0) != 0)
        m_startupBits |= kStartupCollectAlarms;
}

void CKorvelApp::LoadPlugins()
{
    const QString folder = m_pluginFolder.isEmpty() ? ProgramFolder() : m_pluginFolder;
    for (const QString& name : m_pluginNames) {
        LoadedPlugin plugin;
        if (LoadPlugin(folder, name, plugin) == kPluginAccepted)
            m_subsystems.append(plugin.subsystem);
        else
            Report(QStringLiteral("plug-in %1 left out: %2").arg(name, plugin.reason));
        m_plugins.push_back(std::move(plugin));
    }
    SetAccessStartupHandler(m_plugins.empty() ? nullptr : m_plugins.front().startupHandler);
}

void CKorvelApp::Tell(const QString& text, unsigned icon)
{
    m_services.Message(text, MB_OK | icon);
    Report(text);
}

LoadedPlugin* CKorvelApp::AccessPlugin()
{
    return !m_plugins.empty() && m_plugins.front().Accepted() ? &m_plugins.front() : nullptr;
}

bool CKorvelApp::StartCommunication()
{
    if (m_subsystems.isEmpty())
        return true;
    if (const int rc = m_services.InitCommunication(); rc < 0) {
        Report(QStringLiteral("the communication library could not start (%1)").arg(rc));
        return false;
    }
    m_services.InitCommPassword();
    return true;
}

void CKorvelApp::StartBackgroundServices()
{
    LoadedPlugin* access = AccessPlugin();
    if (!access)
        return;
    m_services.StartUploadScheduler(access->library.get());
    switch (m_services.InitAPServiceParam()) {
    case 0:
        m_services.StartAPService(false);
        break;
    case -2:
        m_services.StoreAPServiceParam();
        m_services.StartAPService(true);
        break;
    case -3:
        m_services.Message(LangText(0, 0, 200, QStringLiteral("The network interface of the anti-passback service is "
                                                               "gone; the service stays off.")),
                           MB_OK | MB_ICONWARNING);
        break;
    default:  // no network interface at all
        break;
    }
}

// The bits go to the access plug-in's handler, and what it leaves to the next plug-in's handler.
void CKorvelApp::RunStartupTasks()
{
    quint64 bits = m_startupBits;
    for (const LoadedPlugin& plugin : m_plugins) {
        if (!bits)
            return;
        if (plugin.startupHandler)
            bits &= ~plugin.startupHandler(bits);
    }
}

bool CKorvelApp::CreateMainWindow()
{
    m_frame = std::make_unique<CKorvelFrame>(*this);
    if (!m_frame->Create()) {
        m_frame.reset();
        return false;
    }
    return true;
}

void CKorvelApp::ShowOperator()
{
    m_frame->ShowOperator();
}

void CKorvelApp::OpenLastSubSystem()
{
    m_frame->SwitchSubSystem(m_subsystemToOpen);
}

QRect RestoredFrameGeometry(const QRect& workArea)
{
    // A new window's default place: three quarters of the work area, centred on it.
    const QSize size(workArea.width() * 3 / 4, workArea.height() * 3 / 4);
    return QRect(workArea.topLeft() + QPoint((workArea.width() - size.width()) / 2, (workArea.height() - size.height()) / 2),
                 size);
}

void CKorvelApp::ShowMainWindow()
{
    // The frame opens maximised; Restore brings it to this place, not to the bare minimum.
    if (const QScreen* screen = m_frame->screen() ? m_frame->screen() : QGuiApplication::primaryScreen())
        m_frame->setGeometry(RestoredFrameGeometry(screen->availableGeometry()));
    m_frame->showMaximized();
}

void CKorvelApp::ActivateSubSystem(int id)
{
    if (m_subsystems.isEmpty())
        return;
    CSubSystem* found = m_subsystems.front();
    for (CSubSystem* subsystem : m_subsystems) {
        if (subsystem->GetSystemID() == id) {
            found = subsystem;
            break;
        }
    }
    if (m_active)
        m_active->OnDeactivate();
    m_active = found;
    m_active->SetFrame(m_frame.get());
    m_active->OnActivate();
    if (m_frame)
        m_frame->RecalcLayout(true);
}

// --- shut-down steps --------------------------------------------------------------------------

void CKorvelApp::StopUploadScheduler()
{
    m_services.StopUploadScheduler();
}

void CKorvelApp::FreePlugins()
{
    // The frame and the sites of the plug-ins go before their code does.
    if (m_active)
        m_active->OnDeactivate();
    m_active = nullptr;
    m_frame.reset();
    for (CSubSystem* subsystem : m_subsystems)
        subsystem->SetFrame(nullptr);
    m_subsystems.clear();
    SetAccessStartupHandler(nullptr);
    for (LoadedPlugin& plugin : m_plugins) {
        if (plugin.Accepted())
            plugin.library->unload();
    }
    m_plugins.clear();
}

void CKorvelApp::StopFramework()
{
    if (m_frameworkUp) {
        if (const QString failure = m_services.UninitFramework(); !failure.isEmpty())
            Tell(failure, MB_ICONERROR);
    }
    m_frameworkUp = false;
}

void CKorvelApp::LogExit()
{
    m_services.LogExit();
}

void CKorvelApp::StopAntiPassback()
{
    m_services.StopAPService();
}

void CKorvelApp::RestartIfRequested()
{
    if (m_restart && !m_services.Restart())
        Report(QStringLiteral("the program could not be started again"));
}
