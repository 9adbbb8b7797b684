#pragma once

// The runs of the transfer panes over the selected controllers, free of widgets: the setup
// download and the event or alarm upload, on a service and a status sink. The pane calls them on
// its worker with copies of the selected controllers.

#include "access/personnel/frame/StatusLine.h"
#include "access/transfer/TransferKinds.h"
#include "access/transfer/TransferService.h"

#include <atomic>
#include <functional>
#include <vector>

// Where the uploaded records go, one call per stored record (on the worker).
struct UploadedRows {
    std::function<void(const CEventRecordData&)> event;
    std::function<void(const CAlarmRecordData&)> alarm;
};

// Downloads the setup of each controller in order, with the progress of each; a failed one does
// not stop the others, the stop flag ends the run before the next. 0, the last failure, or -53.
int runSetupDownloads(ITransferService& service, std::atomic<int>& stop, record_frame::StatusSink& sink,
                      std::vector<CControllerData>& controllers);

// Uploads the records of `kind` (events or alarms) of each controller in order, as above; the
// records reach `rows`.
int runUploads(ITransferService& service, TransferKind kind, std::atomic<int>& stop, record_frame::StatusSink& sink,
               const std::vector<CControllerData>& controllers, const UploadedRows& rows);
