// The downloads on a pane's worker, with their progress in the site's report pane.
#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "access/service/AcServer.h"

using namespace record_frame;

int record_frame::StartDownloadRun(RecordPaneBase& pane, const DownloadRunTexts& texts, DownloadCall call)
{
    std::atomic<int>* stop = pane.Slot().stopFlag();
    // The closure holds its own copies of texts and call, so it does not depend on the caller's
    // variables. The stop flag is held as a bare pointer, so the flag must outlive the run.
    return pane.StartSinkWorker([stop, texts, call = std::move(call)](StatusSink& sink) {
        runDownloadWalk(sink, [&](const DownloadProgress& progress) { return call(stop, progress); }, texts);
    });
}

void StartSmartDownload(RecordPaneBase& pane)
{
    StartDownloadRun(pane, kSmartDownloadTexts, [](std::atomic<int>* stop, const DownloadProgress& progress) {
        CAcServer server(stop);
        // The address of the walk's own progress object goes along with the callback, which lets
        // the server's progress reach the walk's sink.
        return server.SmartDownload(&ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
    });
}
