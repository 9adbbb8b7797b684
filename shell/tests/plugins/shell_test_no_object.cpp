// GetSubSystem gives none: not accepted, but its start-up handler was bound before and is called.
#include "TestPlugin.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(0)

TEST_PLUGIN_EXPORT CSubSystem* GetSubSystem()
{
    testplugin::Record("get");
    return nullptr;
}
