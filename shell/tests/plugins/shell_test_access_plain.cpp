// An access plug-in without a start-up handler.
#include "TestPlugin.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
TEST_PLUGIN_LOG_ENTRIES

TEST_PLUGIN_GET_SUBSYSTEM(CSubSystem::kAccessSystemId)
