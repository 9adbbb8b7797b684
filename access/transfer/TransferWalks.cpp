#include "access/transfer/TransferWalks.h"

#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/RecordWalks.h"
#include "access/service/EventUpload.h"

using namespace record_frame;

namespace {

// The selected controllers as the command walk sees them; `run` is the call for one of them.
class ControllerRun : public CommandWalkTarget {
public:
    ControllerRun(const std::vector<CControllerData>& controllers, std::function<int(int index)> run)
        : m_controllers(controllers), m_run(std::move(run)) {}
    int count() const override { return int(m_controllers.size()); }
    QString name(int index) const override { return m_controllers[size_t(index)].CtrlName; }
    int run(int index) override { return m_run(index); }

private:
    const std::vector<CControllerData>& m_controllers;
    std::function<int(int index)> m_run;
};

template <class Record>
int ForwardUploaded(void* context, Record& record)
{
    (*static_cast<const std::function<void(const Record&)>*>(context))(record);
    return 0;
}

} // namespace

int runSetupDownloads(ITransferService& service, std::atomic<int>& stop, StatusSink& sink,
                      std::vector<CControllerData>& controllers)
{
    const DownloadProgress progress = [&sink](int code, const QString& item, int value) {
        sink.line(DownloadProgressLine(code, item, value));
    };
    ControllerRun target(controllers, [&](int index) {
        return service.SetupDownload(&stop, controllers[size_t(index)], &OnDownloadProgress,
                                     const_cast<DownloadProgress*>(&progress));
    });
    return runCommandWalk(RunTextIds(TransferKindOf(TransferKind::Download)), stop, sink, target);
}

int runUploads(ITransferService& service, TransferKind kind, std::atomic<int>& stop, StatusSink& sink,
               const std::vector<CControllerData>& controllers, const UploadedRows& rows)
{
    ControllerRun target(controllers, [&](int index) {
        const int ctrlId = controllers[size_t(index)].CtrlID;
        // An empty memory is nothing to upload, not a failure.
        const int r = kind == TransferKind::AlarmUpload
                          ? service.AlarmUpload(&stop, ctrlId, &ForwardUploaded<CAlarmRecordData>,
                                                const_cast<std::function<void(const CAlarmRecordData&)>*>(&rows.alarm))
                          : service.EventUpload(&stop, ctrlId, &ForwardUploaded<CEventRecordData>,
                                                const_cast<std::function<void(const CEventRecordData&)>*>(&rows.event));
        return EmptyMemoryIsDone(r);
    });
    return runCommandWalk(RunTextIds(TransferKindOf(kind)), stop, sink, target);
}
