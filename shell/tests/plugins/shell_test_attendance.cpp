// Stands in for the attendance plug-in: subsystem 0xD001; its start-up handler takes only the
// event collection, so that what it leaves shows.
#include "TestPlugin.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(1)

TEST_PLUGIN_GET_SUBSYSTEM(CSubSystem::kAttendanceSystemId)
