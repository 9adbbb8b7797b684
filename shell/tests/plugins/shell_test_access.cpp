// Stands in for the access plug-in: subsystem 0xD000; its start-up handler takes every task.
#include "TestPlugin.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
TEST_PLUGIN_LOG_ENTRIES
TEST_PLUGIN_STARTUP_HANDLER(~quint64(0))

TEST_PLUGIN_GET_SUBSYSTEM(CSubSystem::kAccessSystemId)
