// The entry points of the access plug-in; nothing else leaves the library.

#include "access/shell/AcStartupTasks.h"
#include "access/shell/AcVideo.h"
#include "access/shell/SystemAccess.h"
#include "ui/frame/SubSystemVersion.h"

#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The video settings are read once, when the library loads.
[[maybe_unused]] const int g_videoSettingsRead = [] {
    LoadVideoParam();
    return 1;
}();

} // namespace

KORVEL_SUBSYSTEM_VERSION_ENTRY()

VELMORA_EXPORT CSubSystem* GetSubSystem()
{
    return &AccessSubSystem();
}

VELMORA_EXPORT quint64 StartupHandler(quint64 mask)
{
    return RunStartupTasks(mask, DefaultStartupActions());
}
