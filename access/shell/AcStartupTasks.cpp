#include "access/shell/AcStartupTasks.h"

#include "access/service/Downloads.h"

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
    AcStartupActions actions;
    // The upload dialog (bits 0 and 1) lives with the record transfer; the plug-in's entry adds it.
    actions.pushAPService = [] {
        // Every controller is tried, none is reported; the result is not looked at.
        ProgressReport silent(nullptr, nullptr);
        APServiceDownload(silent, nullptr, false);
    };
    return actions;
}
