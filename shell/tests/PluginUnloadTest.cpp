// A plug-in unloaded by the shell keeps its code mapped to the program's end: the Qt libraries a
// plug-in brings in leave clean-ups with the application object, and the application object goes
// last. Code unmapped before then made the program crash on its way out.
#include "shell/tests/ShellAppFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(PluginUnload, APluginsCodeOutlivesItsUnload)
{
    LoadedPlugin plugin;
    ASSERT_EQ(LoadPlugin(kPluginDir, QStringLiteral("shell_test_attendance"), plugin), kPluginAccepted)
        << plugin.reason.toStdString();
    auto* entry = reinterpret_cast<void*>(plugin.library->resolve("TestPluginLog"));
    ASSERT_NE(entry, nullptr);
    plugin.library->unload();
    Dl_info info{};
    EXPECT_NE(dladdr(entry, &info), 0) << "the plug-in's code is gone";
}
