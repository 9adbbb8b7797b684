#include "access/transfer/TransferWalks.h"

#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/RecordWalks.h"
#include "access/service/EventUpload.h"
#include "access/service/ServiceStop.h"

using namespace record_frame;

namespace {

// The selected controllers as the command walk sees them; `run` is the call for one of them,
// with its black begin line and operator log before it and the failure's operator log after it.
class ControllerRun : public CommandWalkTarget {
public:
    ControllerRun(const TransferKindSpec& spec, const std::vector<CControllerData>& controllers,
                  std::function<int(int index)> run)
        : m_spec(spec), m_controllers(controllers), m_run(std::move(run)) {}
    int count() const override { return int(m_controllers.size()); }
    QString name(int index) const override { return m_controllers[size_t(index)].CtrlName; }
    int run(int index) override { return m_run(index); }
    void before(int index, StatusSink& sink) override
    {
        sink.line({{1, m_spec.section, m_spec.itemBegin}, name(index), 0, kBlack});
        sink.operatorLog({0, 3, m_spec.logBegin}, name(index));
    }
    bool after(int index, int result, StatusSink& sink) override
    {
        if (result < 0)
            sink.operatorLog({0, 3, m_spec.logFailed}, name(index));
        return false;
    }

private:
    const TransferKindSpec& m_spec;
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
    const DownloadProgress progress = ProgressLines(sink);
    ControllerRun target(TransferKindOf(TransferKind::Download), controllers, [&](int index) {
        // A device call the stop flag cut short ends the controller as stopped.
        return StoppedIfCancelled(service.SetupDownload(&stop, controllers[size_t(index)], &ForwardDownloadProgress,
                                                        const_cast<DownloadProgress*>(&progress)));
    });
    return runCommandWalk(RunTextIds(TransferKindOf(TransferKind::Download)), stop, sink, target);
}

int runUploads(ITransferService& service, TransferKind kind, std::atomic<int>& stop, StatusSink& sink,
               const std::vector<CControllerData>& controllers, const UploadedRows& rows)
{
    ControllerRun target(TransferKindOf(kind), controllers, [&](int index) {
        const int ctrlId = controllers[size_t(index)].CtrlID;
        // An empty memory is nothing to upload, not a failure; a device call the stop flag cut
        // short ends the controller as stopped.
        const int r = kind == TransferKind::AlarmUpload
                          ? service.AlarmUpload(&stop, ctrlId, &ForwardUploaded<CAlarmRecordData>,
                                                const_cast<std::function<void(const CAlarmRecordData&)>*>(&rows.alarm))
                          : service.EventUpload(&stop, ctrlId, &ForwardUploaded<CEventRecordData>,
                                                const_cast<std::function<void(const CEventRecordData&)>*>(&rows.event));
        return EmptyMemoryIsDone(StoppedIfCancelled(r));
    });
    return runCommandWalk(RunTextIds(TransferKindOf(kind)), stop, sink, target);
}
