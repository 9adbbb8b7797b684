#pragma once

#include "shell/upload/UploadScheduler.h"

#include <functional>

// The program's one upload scheduler, used by start-up, shut-down and the options dialog, all on
// the user-interface thread.

// Where the texts before and after each upload go: the main window's status pane 1. The sink is
// called on the user-interface thread (each text is posted there as a queued call).
void SetUploadStatusPane(std::function<void(int pane, const QString& text)> setText);

// Start-up: remembers the access plug-in's upload function (null when it exports none), reads the
// schedule and starts the thread when a schedule is set.
void StartUploadScheduler(UploadRecordSilentlyProc upload);
// Shut-down, and the options dialog before a restart.
void StopUploadScheduler();
// The options dialog after the schedule changed: stop, read the schedule again, start when set.
void RestartUploadScheduler();
bool UploadSchedulerRunning();
