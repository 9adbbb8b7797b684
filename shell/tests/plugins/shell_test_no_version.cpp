// Reports no plug-in interface version (built before there was one): refused like another version.
#include "TestPlugin.h"

TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(~quint64(0))

TEST_PLUGIN_GET_SUBSYSTEM(CSubSystem::kAccessSystemId)
