/*
 * Keeps one upload scheduler for the whole process and links it to the profile, the language texts
 * and the status pane. Starting remembers the upload function, so that a restart can read the
 * schedule again and reuse it. Status texts are posted from the scheduler's thread to the
 * user-interface thread.
 */
#include "shell/upload/UploadService.h"

#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "ui/panes/UiThreadPost.h"

#include <QCoreApplication>

namespace {

constexpr int kUploadStatusPane = 1;

struct UploadService {
    UploadScheduler scheduler;
    UploadSchedule schedule;
    UploadRecordSilentlyProc upload = nullptr;
    std::function<void(int, const QString&)> setText;
};

UploadService& Service()
{
    // The scheduler's clock is a static completed during this construction, so it is destroyed
    // later and still exists while the scheduler's destructor joins the thread.
    static UploadService service;
    return service;
}

// Hands each text to the user-interface thread; the scheduler's thread never touches a window.
// The sink is copied when the thread starts, so nothing is shared with it afterwards.
UploadScheduler::StatusSink PostingSink(std::function<void(int, const QString&)> setText)
{
    if (!setText)
        return {};
    return [setText](const QString& text) {
        if (QCoreApplication::instance() != nullptr)
            PostToUiThread(QCoreApplication::instance(), [setText, text] { setText(kUploadStatusPane, text); });
    };
}

void StartWithCurrentSchedule()
{
    UploadService& s = Service();
    s.schedule = ReadUploadSchedule(*GetGlobalPropMgr(), s.schedule);
    s.scheduler.Start(s.schedule, s.upload, PostingSink(s.setText), LangText(1, 16, 30), LangText(1, 16, 31),
                      LangText(1, 16, 32));
}

} // namespace

void SetUploadStatusPane(std::function<void(int pane, const QString& text)> setText)
{
    // A running thread keeps its own copy, so a new function takes effect at the next start.
    Service().setText = std::move(setText);
}

void StartUploadScheduler(UploadRecordSilentlyProc upload)
{
    Service().upload = upload;
    StartWithCurrentSchedule();
}

void StopUploadScheduler()
{
    Service().scheduler.Stop();
}

void RestartUploadScheduler()
{
    // Start refuses while the old thread is joinable, so that one must be joined first.
    StopUploadScheduler();
    StartWithCurrentSchedule();
}

bool UploadSchedulerRunning()
{
    return Service().scheduler.IsRunning();
}
