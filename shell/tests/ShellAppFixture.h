#pragma once

// The fixture of the tests that start the shell: the stand-in plug-ins held loaded, a profile in
// memory, a program folder of the test's own and the recording services; the process-wide
// settings the shell changes are put back afterwards.

#include "shell/tests/FakeShellServices.h"
#include "shell/tests/ShellTestSupport.h"

#include "shell/app/KorvelApp.h"
#include "shell/app/PluginLoader.h"

#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/UiServices.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>

inline const QString kPluginDir = QStringLiteral(SHELL_TEST_PLUGIN_DIR);


// A stand-in plug-in held loaded by the test (dlopen counts each holder), so that its log
// outlives the shell's use of it.
class PluginProbe {
public:
    explicit PluginProbe(const QString& name)
        : m_handle(dlopen(PluginLibraryPath(kPluginDir, name).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_handle, nullptr) << name.toStdString();
        Reset();
    }
    ~PluginProbe()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    PluginProbe(const PluginProbe&) = delete;
    PluginProbe& operator=(const PluginProbe&) = delete;

    std::string Log()
    {
        auto log = reinterpret_cast<const char* (*)()>(Entry("TestPluginLog"));
        return log ? log() : "<no log>";
    }
    void Reset()
    {
        if (auto reset = reinterpret_cast<void (*)()>(Entry("TestPluginReset")))
            reset();
        RefuseLeave(0);
        ManageResult(0);
    }
    void RefuseLeave(int refuse)
    {
        if (auto set = reinterpret_cast<void (*)(int)>(Entry("TestPluginRefuseLeave")))
            set(refuse);
    }

    void ManageResult(int result)
    {
        if (auto set = reinterpret_cast<void (*)(int)>(Entry("TestPluginManageResult")))
            set(result);
    }

private:
    void* Entry(const char* name) { return m_handle ? dlsym(m_handle, name) : nullptr; }

    void* m_handle;
};

// Every stand-in plug-in, held for the whole test; the process-wide settings the shell changes,
// put back afterwards.
struct ShellAppTest : ::testing::Test {
    ShellProgramFolder folder;
    CMemoryProfile profile;
    FakeShellServices services;
    std::map<QString, std::unique_ptr<PluginProbe>> probes;
    CUser savedUser = g_user;
    CVersionControl savedSettings = *GetVersionControl();

    void SetUp() override
    {
        ASSERT_TRUE(folder.IsValid());
        SetUiProfile(&profile);
        for (const char* name : {"shell_test_access", "shell_test_access_plain", "shell_test_attendance",
                                 "shell_test_no_entry", "shell_test_no_object", "shell_test_other_version",
                                 "shell_test_no_version"})
            probes[QString::fromLatin1(name)] = std::make_unique<PluginProbe>(QString::fromLatin1(name));
    }
    void TearDown() override
    {
        SetUiProfile(nullptr);
        g_user = savedUser;
        *GetVersionControl() = savedSettings;
    }
    std::string Log(const char* plugin) { return probes.at(QString::fromLatin1(plugin))->Log(); }
    void SetOption(const char* container, const char* key, const QString& value)
    {
        profile.FindContainer(QString::fromLatin1(container), 1);
        profile.SetProperty(QString::fromLatin1(key), value);
    }
};

