// Download Setup: the incremental download of what the change marks ask for, on the pane's
// worker, with its progress in the site's report pane.
#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr int kFirstFailureCode = 2000;

} // namespace

// The service's progress callback onto the walk's progress: the item's name, and for the
// failure codes the error carried in the second argument. The controller name of the group
// steps (119, 120) follows the group's name.
int ForwardDownloadProgress(void* context, int code, const char16_t* first, const char16_t* second)
{
    const auto& progress = *static_cast<const DownloadProgress*>(context);
    QString name = first ? QString::fromUtf16(first) : QString();
    int error = 0;
    if (code >= kFirstFailureCode)
        error = ProgressErrorCode(second);
    else if (second && (code == ProgressGroupGranted || code == ProgressGroupMembers))
        name += QStringLiteral(" - ") + QString::fromUtf16(second);
    progress(code, name, error);
    return 0;
}

void StartSmartDownload(RecordPaneBase& pane)
{
    std::atomic<int>* stop = pane.Slot().stopFlag();
    pane.StartSinkWorker([stop](StatusSink& sink) {
        runDownloadWalk(sink, [stop](const DownloadProgress& progress) {
            CAcServer server(stop);
            return server.SmartDownload(&ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
        });
    });
}
