#include "access/shell/AcStartupTasks.h"

quint64 RunStartupTasks(quint64 mask, const AcStartupActions& actions)
{
    if (!(mask & kStartupAllTasks))
        return kStartupAllTasks;
    quint64 handled = 0;
    if (mask & (kStartupUploadEvents | kStartupUploadAlarms)) {
        // Both upload bits count as handled whatever the dialog did.
        if (actions.runUploadDialog)
            actions.runUploadDialog(mask);
        handled |= kStartupUploadEvents | kStartupUploadAlarms;
    }
    if (mask & kStartupPushAPService) {
        // The push reports nothing here; a controller it missed gets the address with its next download.
        if (actions.pushAPService)
            actions.pushAPService();
        handled |= kStartupPushAPService;
    }
    return handled;
}

AcStartupActions DefaultStartupActions()
{
    // The upload dialog and the service push come with the monitoring part and the data
    // service's downloads; until then these tasks have nothing to run.
    return {};
}
