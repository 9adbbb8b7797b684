// Built against another plug-in interface: refused before GetSubSystem or its handler is called.
#include "TestPlugin.h"

TEST_PLUGIN_EXPORT int GetSubSystemVersion()
{
    return kSubSystemInterfaceVersion + 1;
}

TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(~quint64(0))

TEST_PLUGIN_GET_SUBSYSTEM(CSubSystem::kAccessSystemId)
