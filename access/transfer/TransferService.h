#pragma once

// What the transfer panes ask of a data service: the controller list, the three downloads and the
// two record uploads. The access plug-in serves them with CAcServer; the attendance plug-in's
// event-upload site with CAtServer, which has the list and the event upload only. Each call makes
// its service object on the calling worker with the pane's stop flag.

#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"
#include "controller/ControllerData.h"

#include <atomic>
#include <memory>

class ITransferService {
public:
    // The answer of a call the service does not have.
    static constexpr int kNotOffered = -1;

    virtual ~ITransferService() = default;
    virtual int CtrlList(std::atomic<int>* stop, RecordCallback<CControllerData> row, void* context) = 0;
    virtual int SetupDownload(std::atomic<int>* stop, CControllerData& controller, ProgressCallback progress,
                              void* context) = 0;
    virtual int SmartDownload(std::atomic<int>* stop, ProgressCallback progress, void* context) = 0;
    virtual int AllDownload(std::atomic<int>* stop, ProgressCallback progress, void* context) = 0;
    virtual int EventUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CEventRecordData> row,
                            void* context) = 0;
    virtual int AlarmUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CAlarmRecordData> row,
                            void* context) = 0;
};

// ITransferService over a data service class (CAcServer, CAtServer): the calls it has.
template <class Server>
class TransferServiceOf : public ITransferService {
public:
    int CtrlList(std::atomic<int>* stop, RecordCallback<CControllerData> row, void* context) override
    {
        return Server(stop).CtrlList(row, context);
    }
    int SetupDownload(std::atomic<int>* stop, CControllerData& controller, ProgressCallback progress,
                      void* context) override
    {
        if constexpr (requires(Server s) { s.SetupDownload(controller, progress, context); })
            return Server(stop).SetupDownload(controller, progress, context);
        return kNotOffered;
    }
    int SmartDownload(std::atomic<int>* stop, ProgressCallback progress, void* context) override
    {
        if constexpr (requires(Server s) { s.SmartDownload(progress, context); })
            return Server(stop).SmartDownload(progress, context);
        return kNotOffered;
    }
    int AllDownload(std::atomic<int>* stop, ProgressCallback progress, void* context) override
    {
        if constexpr (requires(Server s) { s.AllDownload(progress, context); })
            return Server(stop).AllDownload(progress, context);
        return kNotOffered;
    }
    int EventUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CEventRecordData> row, void* context) override
    {
        return Server(stop).EventUpload(ctrlId, row, context);
    }
    int AlarmUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CAlarmRecordData> row, void* context) override
    {
        if constexpr (requires(Server s) { s.AlarmUpload(ctrlId, row, context); })
            return Server(stop).AlarmUpload(ctrlId, row, context);
        return kNotOffered;
    }
};

// The access plug-in's service.
std::shared_ptr<ITransferService> AccessTransferService();
