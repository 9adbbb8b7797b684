// A library without GetSubSystem: never accepted, its start-up handler never bound.
#include "TestPlugin.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(~quint64(0))
