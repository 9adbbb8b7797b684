#pragma once

// The downloads that run on a pane's worker: the incremental download ("Download Setup" of every
// record pane, and the download site's smart download) and the download of every controller.
// Each has its opening and closing lines and operator log entry; the progress lines the service
// reports meanwhile come from one rule, DownloadProgressLine.

#include "access/personnel/frame/StatusLine.h"

#include <atomic>
#include <functional>

class RecordPaneBase;

namespace record_frame {

constexpr unsigned kDownloadSection = 0xD0000017;

// One progress report of the service as a line: codes below 100 are parameter steps (text
// code + 7, black), 100..1999 phases and items (text code, blue), both formatted with the item
// and, when the value is not 0, the value; from 2000 failures (text code with the item, orange;
// a person a face terminal refused red), followed by "----" and the error text when the value
// is negative.
StatusLine DownloadProgressLine(int code, const QString& itemName, int value);

// progress(code, item name, value) as the walks hand it on.
using DownloadProgress = std::function<void(int code, const QString& itemName, int value)>;

// The service's progress callback (ProgressCallback) with a DownloadProgress as its context:
// the item's name, for the failure codes the error carried in `second`, and for the group steps
// the controller's name after the group's. Always 0: the download goes on.
int ForwardDownloadProgress(void* context, int code, const char16_t* first, const char16_t* second);

// The progress of a download on a pane's worker: each report is a line to `sink` (made by
// `line`); then the download waits at its worker's gate while the Stop question is up, before its
// next item.
using ProgressLineRule = StatusLine (*)(int code, const QString& itemName, int value);
DownloadProgress ProgressLines(StatusSink& sink, ProgressLineRule line = DownloadProgressLine);

// The texts (0, 0, n) of a download run and its operator log (0, 3, n).
struct DownloadRunTexts {
    unsigned begin, done, failed, stopped, someFailed;
    unsigned logDone, logFailed;
};
inline constexpr DownloadRunTexts kSmartDownloadTexts{103, 104, 105, 106, 107, 122, 123};
inline constexpr DownloadRunTexts kAllDownloadTexts{108, 109, 110, 111, 112, 124, 125};

// Runs download(progress) between its lines: a negative result is a failure (or the stop), a
// positive one counts failed controllers; both log the failure text. Returns the download's result.
int runDownloadWalk(StatusSink& sink, const std::function<int(const DownloadProgress&)>& download,
                    const DownloadRunTexts& texts = kSmartDownloadTexts);

// A download call on the worker: the service made with `stop`, its progress through `progress`.
using DownloadCall = std::function<int(std::atomic<int>* stop, const DownloadProgress& progress)>;
// Runs the walk of `texts` over `call` on the pane's worker; 0, or -1 when it could not start.
int StartDownloadRun(RecordPaneBase& pane, const DownloadRunTexts& texts, DownloadCall call);

} // namespace record_frame
