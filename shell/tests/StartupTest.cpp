// Start-up and shut-down of the shell with the stand-in plug-ins of shell/tests/plugins and a
// recording stand-in for everything else: which plug-ins are taken, the order of the steps, the
// start-up task bits handed along the handlers, the endings of start-up, and shut-down.
#include "shell/tests/ShellAppFixture.h"

#include "shell/antipassback/AntiPassbackService.h"
#include "shell/app/KorvelApp.h"
#include "shell/frame/KorvelFrame.h"
#include "shell/options/ProgramOptions.h"

#include "controller/CommSettings.h"
#include "core/PropertiesManager.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/bars/ExToolBar.h"
#include "ui/frame/SubSystem.h"
#include "ui/UiServices.h"

#include <QDir>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

using StartupTest = ShellAppTest;

// Lists the file names of the plug-ins the shell accepted, in the order app.Plugins() holds them.
// The tests compare the list as a whole, so a changed order fails just as a missing name does.
QStringList AcceptedNames(const CKorvelApp& app)
{
    QStringList names;
    for (const LoadedPlugin& plugin : app.Plugins())
        if (plugin.Accepted())
            names << plugin.fileName;
    return names;
}

} // namespace

TEST_F(StartupTest, PluginsAreTakenOrLeftOutAndTheTaskBitsGoAlongTheHandlers)
{
    // The steps that come before communication in each row. They are the same whichever plug-ins
    // load, even when none does, so a row lists only what follows.
    const QStringList common = {"InitFramework", "FrameworkNotice", "CheckDatabase", "Login", "ReadSchemaVersion",
                                "CheckStoredSecrets"};
    // The first members up to apParam are the input, the rest what is expected. The log map names
    // only plug-ins that have a probe: Log() looks names up with at(), which throws for
    // shell_test_missing.
    struct Case {
        const char* name;
        QStringList plugins;
        const char* autoEvent;
        const char* autoAlarm;
        int apParam;
        QStringList accepted;
        QStringList afterSchema;  // the calls that follow the schema check
        std::map<std::string, std::string> pluginLogs;
        int active;
        std::string leftOutWhy;  // in the line of each plug-in left out
    };
    // Two pairs of rows show how bits travel. In the first row the access handler takes 3, nothing
    // is left, and the attendance log stays at "get". With shell_test_no_object the handler gets 1
    // and takes nothing, so attendance is called with 1 as well. The ids appear in decimal in the
    // logs: 53248 is 0xD000 and 53249 is 0xD001.
    const Case cases[] = {
        {"both plug-ins, both tasks: the access handler takes them",
         {"shell_test_access", "shell_test_attendance"}, "1", "1", 0,
         {"shell_test_access", "shell_test_attendance"},
         {"InitCommunication", "InitCommPassword", "StartUploadScheduler:loaded", "InitAPServiceParam",
          "StartAPService:plain"},
         {{"shell_test_access", "get startup:3 activate:53248 site:1"}, {"shell_test_attendance", "get"}},
         0xD000, ""},
        {"access plug-in missing: no background services, the attendance handler gets the tasks",
         {"shell_test_missing", "shell_test_attendance"}, "1", "1", 0,
         {"shell_test_attendance"},
         {"InitCommunication", "InitCommPassword"},
         {{"shell_test_attendance", "get startup:3 activate:53249 site:1"}},
         0xD001, "no library shell_test_missing"},
        {"no GetSubSystem: left out, its handler never bound",
         {"shell_test_no_entry", "shell_test_attendance"}, "0", "1", 0,
         {"shell_test_attendance"},
         {"InitCommunication", "InitCommPassword"},
         {{"shell_test_no_entry", ""}, {"shell_test_attendance", "get startup:2 activate:53249 site:1"}},
         0xD001, "exports no GetSubSystem"},
        {"GetSubSystem gives none: left out, but its handler was bound and is called first",
         {"shell_test_no_object", "shell_test_attendance"}, "1", "0", 0,
         {"shell_test_attendance"},
         {"InitCommunication", "InitCommPassword"},
         {{"shell_test_no_object", "get startup:1"}, {"shell_test_attendance", "get startup:1 activate:53249 site:1"}},
         0xD001, "gave no subsystem"},
        {"access plug-in without a handler; service defaults taken, stored and pushed",
         {"shell_test_access_plain", "shell_test_attendance"}, "1", "0", -2,
         {"shell_test_access_plain", "shell_test_attendance"},
         {"InitCommunication", "InitCommPassword", "StartUploadScheduler:loaded", "InitAPServiceParam",
          "StoreAPServiceParam", "StartAPService:push"},
         {{"shell_test_access_plain", "get activate:53248 site:1"}, {"shell_test_attendance", "get startup:1"}},
         0xD000, ""},
        {"no start-up task: no handler is called; no network interface: the service stays off",
         {"shell_test_access", "shell_test_attendance"}, "0", "0", -1,
         {"shell_test_access", "shell_test_attendance"},
         {"InitCommunication", "InitCommPassword", "StartUploadScheduler:loaded", "InitAPServiceParam"},
         {{"shell_test_access", "get activate:53248 site:1"}, {"shell_test_attendance", "get"}},
         0xD000, ""},
        {"another interface version: refused before GetSubSystem or its handler is called",
         {"shell_test_other_version", "shell_test_attendance"}, "1", "0", 0,
         {"shell_test_attendance"},
         {"InitCommunication", "InitCommPassword"},
         {{"shell_test_other_version", ""}, {"shell_test_attendance", "get startup:1 activate:53249 site:1"}},
         0xD001,
         "built for plug-in interface version " + std::to_string(kSubSystemInterfaceVersion + 1)
             + ", this program needs version " + std::to_string(kSubSystemInterfaceVersion)},
        {"no interface version reported: refused the same way",
         {"shell_test_no_version", "shell_test_attendance"}, "0", "1", 0,
         {"shell_test_attendance"},
         {"InitCommunication", "InitCommPassword"},
         {{"shell_test_no_version", ""}, {"shell_test_attendance", "get startup:2 activate:53249 site:1"}},
         0xD001, "reports no plug-in interface version"},
        {"no plug-in at all: no communication, an empty workspace",
         {"shell_test_missing", "shell_test_no_entry"}, "1", "1", 0,
         {},
         {},
         {{"shell_test_no_entry", ""}},
         0, ""},
    };
    // The rows share the fixture's probes, profile and services, so the top of the loop has to
    // bring each of them back to a known state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probes keep the libraries loaded between rows, and with them their static logs.
        // Without this reset a row would also see the calls of the rows before it.
        for (auto& [name, probe] : probes)
            probe->Reset();
        // A fresh recorder drops the calls and answers of the previous row. It must come before
        // apParam is set, or it would wipe that value.
        services = FakeShellServices();
        services.apParam = c.apParam;
        // Both options are written in each row, "0" included, because the profile is not emptied
        // here and would otherwise still hold the previous row's value.
        SetOption("Options", "AutoEvent", QString::fromLatin1(c.autoEvent));
        SetOption("Options", "AutoAlarm", QString::fromLatin1(c.autoAlarm));
        // Activation overwrites LastSystem, so a row that ended in 53249 would steer the next one.
        // Asking for 53248 each time also shows the fallback: where the access plug-in is not
        // accepted, the attendance subsystem opens instead.
        profile.FindContainer(QStringLiteral("System"), 1);
        profile.SetProperty(QStringLiteral("LastSystem"), QStringLiteral("53248"));

        CKorvelApp app(services, c.plugins, kPluginDir);
        // The capture must be ended before the ASSERT below. A failed ASSERT leaves the test
        // function at once, and a capture still open would disturb the next test that starts one.
        testing::internal::CaptureStderr();
        const int started = app.InitInstance();
        const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_EQ(started, 1);
        // The plug-ins left out must be gone from this list while the accepted ones keep the order
        // in which they were named.
        EXPECT_EQ(AcceptedNames(app), c.accepted);
        // One line on standard error for each plug-in left out, naming it.
        for (const QString& name : c.plugins) {
            const QStringList lines = errors.split(u'\n').filter(QStringLiteral("plug-in %1 left out").arg(name));
            // An accepted plug-in must leave no such line, and one left out exactly one. A second
            // line for the same plug-in fails too.
            EXPECT_EQ(lines.size(), c.accepted.contains(name) ? 0 : 1) << errors.toStdString();
            for (const QString& line : lines)
                EXPECT_TRUE(line.contains(QString::fromStdString(c.leftOutWhy))) << line.toStdString();
        }
        // The whole list is compared, so an extra call or a swapped order fails. With apParam -1,
        // for example, the list has to end at InitAPServiceParam, which proves that no
        // StartAPService followed.
        EXPECT_EQ(services.calls, common + c.afterSchema);
        // Read before ExitInstance, because shut-down adds a deactivate entry to the log of the
        // active subsystem.
        for (const auto& [plugin, log] : c.pluginLogs)
            EXPECT_EQ(Log(plugin.c_str()), log) << plugin;
        // 0 stands for no active subsystem, as in the last row, where start-up still succeeds and
        // shows a frame.
        EXPECT_EQ(app.ActiveSubSystem() ? app.ActiveSubSystem()->GetSystemID() : 0, c.active);
        ASSERT_NE(app.Frame(), nullptr);
        EXPECT_TRUE(app.Frame()->isVisible());
        // A reason is present exactly when a plug-in was left out: neither a silent refusal nor an
        // accepted plug-in with a reason passes.
        for (const LoadedPlugin& plugin : app.Plugins())
            EXPECT_EQ(plugin.reason.isEmpty(), plugin.Accepted()) << plugin.fileName.toStdString();
        app.ExitInstance();
    }
}

// Each row starts with an empty profile and writes only the keys it names, so an absent key can be
// told from a stored one. The recorder is not renewed between rows, since no call list is checked
// here.
TEST_F(StartupTest, TheProfileGivesExpertModeTheOperatorTheCardFormatAndTheSubsystemToOpen)
{
    // A null text means that the key is not written at all, which is a different case from storing
    // "0".
    struct Case {
        const char* expertMode;  // nullptr: absent
        const char* lastUser;
        const char* lastSystem;
        const char* cardFormat;
        int expert;
        const char* user;
        int active;
        int cardFormatValue;
    };
    // The last row holds two conversions: ExpertMode "7" becomes 1, so any nonzero number is meant
    // to count as on, and 53250 is 0xD002, which neither plug-in has, so the first subsystem,
    // 0xD000, opens.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 1, "Administrator", 0xD000, 0},
        {"0", "mara", "53249", "1", 0, "mara", 0xD001, 1},
        {"7", nullptr, "53250", "2", 1, "Administrator", 0xD000, 2},  // a subsystem not loaded: the first one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastSystem ? c.lastSystem : "none");
        // Assigning keeps the object at the same address, so the pointer given to SetUiProfile in
        // SetUp stays valid. It also removes the LastSystem that the previous row's activation
        // stored.
        profile = CMemoryProfile();
        // These settings are process-wide and would carry over from row to row. Starting from 1
        // and 0 makes a value read from the profile visible: the second row must turn them into 0
        // and 1.
        GetVersionControl()->m_bExpertMode = 1;
        GetVersionControl()->m_nCardFormat = 0;
        if (c.expertMode)
            SetOption("Version", "ExpertMode", QString::fromLatin1(c.expertMode));
        if (c.lastUser)
            SetOption("Version", "LastUser", QString::fromLatin1(c.lastUser));
        if (c.lastSystem)
            SetOption("System", "LastSystem", QString::fromLatin1(c.lastSystem));
        if (c.cardFormat)
            SetOption("Options", "CardFmt", QString::fromLatin1(c.cardFormat));
        CKorvelApp app(services, {"shell_test_access", "shell_test_attendance"}, kPluginDir);
        ASSERT_EQ(app.InitInstance(), 1);
        EXPECT_EQ(GetVersionControl()->m_bExpertMode, c.expert);
        // The third row expects Administrator although the second left mara in the process-wide
        // g_user, so start-up has to set the name even when the profile has no LastUser.
        EXPECT_EQ(g_user.m_strUserName, QLatin1String(c.user));
        EXPECT_EQ(GetVersionControl()->m_nCardFormat, c.cardFormatValue);
        EXPECT_EQ(GetVersionControl()->m_nDBType, 0);
        // Stops the test here if nothing is active, since the next line uses the pointer.
        ASSERT_NE(app.ActiveSubSystem(), nullptr);
        EXPECT_EQ(app.ActiveSubSystem()->GetSystemID(), c.active);
        // Activation stores the subsystem as the last one.
        EXPECT_EQ(profile.Container(QStringLiteral("System")).value(QStringLiteral("LastSystem")),
                  QString::number(c.active));
        EXPECT_EQ(app.Frame()->StatusBar()->PaneText(CKorvelFrame::kUserPane), QStringLiteral("User: ") + c.user);
        app.ExitInstance();
    }
}

// Each row sets the answers of the services so that start-up ends at one particular step. The last
// call in the expected list is then the point where it stopped, and any later call is an error.
TEST_F(StartupTest, EachEndingOfStartUpStopsWhereItShould)
{
    struct Case {
        const char* name;
        int framework, login, versionResult;
        const char* version;
        int answer, upgrade, communication;
        int started;
        QStringList calls;  // up to the end of start-up
    };
    // One accepted plug-in is enough, because it makes the communication and service steps run in
    // the rows that get that far.
    const QStringList plugins = {"shell_test_access"};
    const QStringList afterPlugins = {"InitCommunication", "InitCommPassword", "StartUploadScheduler:loaded",
                                      "InitAPServiceParam", "StartAPService:plain"};
    const QStringList before = {"InitFramework", "FrameworkNotice", "CheckDatabase", "Login"};
    // The version is compared as text: "229" passes without a question, while "0229" and "229 "
    // both bring up the question Message:34. The number after Message: is hexadecimal, so 34 is a
    // yes/no box with the warning icon and 10 an error box. Login cancelled and no database end
    // without any message from the shell.
    const Case cases[] = {
        {"framework fails", 0, 1, 0, "229", IDYES, 1, 0, 0,
         {"InitFramework", QString::fromUtf8("ShowStartFailure:Harbix库初始化失败。\n"), "UninitFramework"}},
        {"login cancelled", 1, 0, 0, "229", IDYES, 1, 0, 0, before},
        {"no database", 1, 1, kNoDatabase, "229", IDYES, 1, 0, 0, before + QStringList{"ReadSchemaVersion"}},
        {"no version row", 1, 1, kNoVersionRow, "", IDYES, 1, 0, 0,
         before + QStringList{"ReadSchemaVersion", "Message:10"}},
        {"another version, declined", 1, 1, 0, "0229", IDNO, 1, 0, 0,
         before + QStringList{"ReadSchemaVersion", "Message:34"}},
        {"a trailing blank is another version; upgrade fails", 1, 1, 0, "229 ", IDYES, 0, 0, 0,
         before + QStringList{"ReadSchemaVersion", "Message:34", "UpgradeSchema:229 "}},
        {"upgraded", 1, 1, 0, "218", IDYES, 1, 0, 1,
         before + QStringList{"ReadSchemaVersion", "Message:34", "UpgradeSchema:218", "CheckStoredSecrets"}
             + afterPlugins},
        {"communication fails", 1, 1, 0, "229", IDYES, 1, -5, 0,
         before + QStringList{"ReadSchemaVersion", "CheckStoredSecrets", "InitCommunication"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults come first and the row's answers after them, so nothing set for an earlier
        // ending stays in force.
        services = FakeShellServices();
        services.framework = c.framework;
        services.login = c.login;
        services.versionResult = c.versionResult;
        services.version = QString::fromUtf8(c.version);
        services.messageAnswer = c.answer;
        services.upgrade = c.upgrade;
        services.communication = c.communication;
        CKorvelApp app(services, plugins, kPluginDir);
        EXPECT_EQ(app.InitInstance(), c.started);
        // Compared before ExitInstance, because shut-down records calls of its own that are not
        // part of start-up.
        EXPECT_EQ(services.calls, c.calls);
        // A failed start must leave no frame behind, whichever step it failed at.
        EXPECT_EQ(app.Frame() != nullptr, c.started != 0);
        // These two endings must tell the operator which version the program needs, hence the
        // search for 229. The count is asserted first because messages[0] must exist. Rows
        // answered with yes also show the question, but only their calls are checked.
        if (c.versionResult == kNoVersionRow || c.answer == IDNO) {
            ASSERT_EQ(services.messages.size(), 1);
            EXPECT_TRUE(services.messages[0].contains(QLatin1String("229")));
        }
        app.ExitInstance();
    }
}

// Two stages in one run: first start-up finds the stored interface gone (-3), warns and starts no
// service, then an options change is applied while the shell is still running. The second stage
// has to come before ExitInstance, since shut-down clears the start-up handler through which the
// plug-in is reached.
TEST_F(StartupTest, AnInterfaceThatIsGoneLeavesTheServiceOffAndOneChosenLaterIsPushed)
{
    services.apParam = -3;
    CKorvelApp app(services, {"shell_test_access"}, kPluginDir);
    ASSERT_EQ(app.InitInstance(), 1);
    EXPECT_TRUE(services.calls.contains(QStringLiteral("Message:30")));
    EXPECT_FALSE(services.calls.filter(QStringLiteral("StartAPService")).size());
    // Drops the entries of start-up, so that the log compared below holds only what the options
    // change caused.
    probes.at(QStringLiteral("shell_test_access"))->Reset();

    // The operator then picks an interface in the options: the controllers are told the address.
    ASSERT_EQ(g_property.Initialize(QDir(folder.Path()).filePath(QStringLiteral("profile.xml"))), 1);
    // The service parameters are process-wide and the fixture does not put them back, so the test
    // keeps them here and restores them itself at the end.
    quint32 savedAddress = 0;
    quint16 savedPort = 0;
    GetAPServiceParam(savedAddress, savedPort);
    // The model begins with the current port. The edits below then make address and port differ
    // from the starting values, and ApplyOptions works from that model.
    OptionsValues start;
    start.servicePort = savedPort;
    OptionsModel options(start);
    // The address is given in network byte order, hence htonl; INADDR_LOOPBACK keeps the service
    // on this machine.
    options.Edit().serviceAddress = htonl(INADDR_LOOPBACK);
    options.Edit().servicePort = 0; // any free port
    ProgramOptionsEffects effects;
    ApplyOptions(options, effects);
    // ApplyOptions works through ProgramOptionsEffects and not through the recording services, so
    // the real service is stopped here before its parameters are put back.
    StopAntiPassbackService();
    // Bit 4 is separate from the task bits 1 and 2. The exact match means that the handler was
    // called once, with that bit alone.
    EXPECT_EQ(Log("shell_test_access"), "startup:4");
    SetAPServiceParam(savedAddress, savedPort);
    // The property store was opened on profile.xml in the test's temporary folder, so it is closed
    // before the fixture removes that folder.
    g_property.Uninitialize();
    app.ExitInstance();
}

// Runs the same shut-down without and with a restart. The two expected lists differ only in the
// Restart entry at the end, which has to come after the plug-ins are freed.
TEST_F(StartupTest, ShutDownStopsTheSchedulerFirstTheAntiPassbackServiceAfterTheExitLogAndRestartsLast)
{
    for (const int restart : {0, 1}) {
        SCOPED_TRACE(restart);
        services = FakeShellServices();
        CKorvelApp app(services, {"shell_test_access", "shell_test_attendance"}, kPluginDir);
        services.app = &app;
        ASSERT_EQ(app.InitInstance(), 1);
        // Log and calls are cleared once start-up is done, so that only shut-down is compared. The
        // probe's own hold on the library is what lets its log be read after the shell has freed
        // the plug-in.
        probes.at(QStringLiteral("shell_test_access"))->Reset();
        services.calls.clear();
        app.SetRestart(restart);
        // The exit code handed in comes back unchanged, with a restart requested or not.
        EXPECT_EQ(app.ExitInstance(7), 7);
        QStringList expected = {"StopUploadScheduler", "UninitFramework", "LogExit", "StopAPService:plugins freed"};
        if (restart)
            expected << "Restart:plugins freed";
        EXPECT_EQ(services.calls, expected);
        // The active subsystem let its site go before its library was freed.
        EXPECT_EQ(Log("shell_test_access"), "deactivate:53248");
        EXPECT_TRUE(app.Plugins().empty());
        EXPECT_EQ(app.Frame(), nullptr);
        // The handler is reached through a static function, so it could outlive the app object. It
        // must be null once the libraries are freed, or a later call would jump into unloaded
        // code.
        EXPECT_EQ(CKorvelApp::AccessStartupHandler(), nullptr);
    }
}

// Each row gives the services one notice text to report at a different step. The notice must reach
// the operator once as a message and once as a line on standard error.
TEST_F(StartupTest, WhatTheStartAndTheEndMustTellIsShownAndWrittenToStandardError)
{
    // The arrange function changes a fresh recorder just before the app is built, because the rows
    // set different members and one of them sets two.
    struct Case {
        const char* name;
        std::function<void(FakeShellServices&)> arrange;
        int started;
        unsigned icon;  // of the one message
    };
    const Case cases[] = {
        {"a damaged profile kept aside", [](FakeShellServices& s) { s.frameworkNotice = QStringLiteral("notice"); }, 1,
         MB_ICONWARNING},
        {"a database that can only be read", [](FakeShellServices& s) { s.databaseNotice = QStringLiteral("notice"); },
         1, MB_ICONWARNING},
        {"a database that cannot be used",
         [](FakeShellServices& s) {
             // The failing result and its notice go together: the same notice member in the row
             // above, without a failing result, gives only a warning and lets start-up succeed.
             s.database = -3004;
             s.databaseNotice = QStringLiteral("notice");
         },
         0, MB_ICONERROR},
        {"secrets sealed elsewhere", [](FakeShellServices& s) { s.secretsNotice = QStringLiteral("notice"); }, 1,
         MB_ICONWARNING},
        {"settings not saved at the end", [](FakeShellServices& s) { s.settingsNotSaved = QStringLiteral("notice"); },
         1, MB_ICONERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services = FakeShellServices();
        c.arrange(services);
        CKorvelApp app(services, {"shell_test_access"}, kPluginDir);
        // The capture spans start-up and shut-down because the notice about unsaved settings
        // appears only at the end. The checks in between are EXPECTs, which do not leave the
        // function, so the capture is always ended.
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.InitInstance(), c.started);
        app.ExitInstance();
        const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(services.messages, QStringList{QStringLiteral("notice")});
        // The flags are written in base 16 to match the recorder: MB_OK with MB_ICONWARNING gives
        // Message:30, with MB_ICONERROR Message:10. Comparing the filtered list also rules out a
        // second box.
        EXPECT_EQ(services.calls.filter(QStringLiteral("Message:")),
                  QStringList{QStringLiteral("Message:%1").arg(MB_OK | c.icon, 0, 16)});
        // Counts the complete line with its program prefix and line end, so a notice written twice
        // or without the prefix fails.
        EXPECT_EQ(errors.count(QStringLiteral("Korvel: notice\n")), 1) << errors.toStdString();
    }
}
