// The entry points of the access plug-in; nothing else leaves the library.

#include "access/service/EventUpload.h"
#include "access/shell/AcStartupTasks.h"
#include "access/shell/AcVideo.h"
#include "access/shell/SystemAccess.h"
#include "access/transfer/DlgStartup.h"
#include "core/db/DataBase.h"
#include "ui/frame/SubSystemVersion.h"

#include <new>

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
    AcStartupActions actions = DefaultStartupActions();
    actions.runUploadDialog = RunStartupUploadDialog;
    return RunStartupTasks(mask, actions);
}

// The scheduler's unattended upload of the D-family controllers' events and alarms. `progress` is
// a SilentUploadCallback or null; -53 when stopped through the flag.
VELMORA_EXPORT int UploadRecordSilently(std::atomic<int>* stopFlag, void* progress, intptr_t user)
{
    try {
        return SilentRecordUpload(stopFlag, reinterpret_cast<SilentUploadCallback>(progress), user);
    } catch (const std::bad_alloc&) {
        return ServiceError::OutOfMemory;
    } catch (...) {
        return DbError::Failed;
    }
}
