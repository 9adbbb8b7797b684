#pragma once

// The incremental download that "Download Setup" runs on a pane's worker: its opening and
// closing lines, the operator log entry, and the progress lines the service reports meanwhile.
// The real download worker comes with the record transfer; until then StartSmartDownload runs
// this walk over the service's SmartDownload.

#include "access/personnel/frame/StatusLine.h"

#include <atomic>
#include <functional>

namespace record_frame {

constexpr unsigned kDownloadSection = 0xD0000017;

// One progress report of the service: (code, item name, error).
StatusLine downloadProgressLine(int code, const QString& itemName, int error);

// progress(code, item name, error) as the service calls it.
using DownloadProgress = std::function<void(int code, const QString& itemName, int error)>;

// Runs download(progress) between its lines; returns its result.
int runDownloadWalk(StatusSink& sink, const std::function<int(const DownloadProgress&)>& download);

} // namespace record_frame
