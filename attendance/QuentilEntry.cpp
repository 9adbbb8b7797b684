// The entry points of the attendance plug-in; nothing else leaves the library.

#include "ui/frame/SubSystemVersion.h"

KORVEL_SUBSYSTEM_VERSION_ENTRY()
