// The entry points of the attendance plug-in; nothing else leaves the library.

#include "attendance/ui/AtPanes.h"
#include "attendance/ui/SystemAttendance.h"
#include "ui/frame/SubSystemVersion.h"

#define QUENTIL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The attendance panes join the site family when the library loads.
[[maybe_unused]] const int g_panesInstalled = [] {
    InstallAtPaneMaker();
    return 1;
}();

} // namespace

KORVEL_SUBSYSTEM_VERSION_ENTRY()

QUENTIL_EXPORT CSubSystem* GetSubSystem()
{
    return AttendanceGetSubSystem();
}
