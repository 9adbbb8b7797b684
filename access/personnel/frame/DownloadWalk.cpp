/*
 * Turns the progress reports of a download into status lines and frames the run with opening,
 * closing and log texts. A callback with a C-style context passes each report to a
 * DownloadProgress function, which writes the line and then waits at the worker's gate.
 */
#include "access/personnel/frame/DownloadWalk.h"

#include "access/service/ServiceTypes.h"
#include "core/WorkerGate.h"

namespace record_frame {

namespace {
constexpr int kFirstItemCode = 100;
constexpr int kFirstFailureCode = 2000;
constexpr unsigned kParameterTextOffset = 7;
} // namespace

StatusLine DownloadProgressLine(int code, const QString& itemName, int value)
{
    // Only a negative value survives here: code 2003 with value 7 gives text 2003 and value 0.
    if (code >= kFirstFailureCode)
        return {{1, kDownloadSection, unsigned(code)}, itemName, value < 0 ? value : 0,
                code == ProgressFacePersonRefused ? kRed : kUnchanged};
    // Code 5 takes text 12.
    if (code < kFirstItemCode)
        return {{1, kDownloadSection, unsigned(code) + kParameterTextOffset}, itemName, 0, kBlack, value};
    return {{1, kDownloadSection, unsigned(code)}, itemName, 0, kBlue, value};
}

int ForwardDownloadProgress(void* context, int code, const char16_t* first, const char16_t* second)
{
    // The cast is unchecked, so the context must point to a live DownloadProgress.
    const auto& progress = *static_cast<const DownloadProgress*>(context);
    QString name = first ? QString::fromUtf16(first) : QString();
    int value = 0;
    if (code >= kFirstFailureCode)
        value = ProgressErrorCode(second);
    else if (second && (code == ProgressGroupGranted || code == ProgressGroupMembers))
        name += QStringLiteral(" - ") + QString::fromUtf16(second);
    progress(code, name, value);
    return 0;
}

DownloadProgress ProgressLines(StatusSink& sink, ProgressLineRule line)
{
    // The sink is held by reference and must outlive the returned function. The line goes out
    // before the wait, so the latest report is visible while the worker is held.
    return [&sink, line](int code, const QString& itemName, int value) {
        sink.line(line(code, itemName, value));
        WaitAtWorkerGate();
    };
}

int runDownloadWalk(StatusSink& sink, const std::function<int(const DownloadProgress&)>& download,
                    const DownloadRunTexts& texts)
{
    sink.toTop();
    sink.line({{0, 0, texts.begin}, {}, 0, kBlack});
    const int result = download(ProgressLines(sink));
    // The stop is tested before the other negative results, which would show it as an error value.
    if (result == kStopped)
        sink.line({{0, 0, texts.stopped}, {}, 0, kRed});
    else if (result < 0)
        sink.line({{0, 0, texts.failed}, {}, result, kRed});
    else if (result > 0)
        sink.line({{0, 0, texts.someFailed}, {}, 0, kRed});
    else
        sink.line({{0, 0, texts.done}, {}, 0, kGreen});
    // A positive result counts controllers that failed: the log says so too.
    sink.operatorLog({0, 3, result != 0 ? texts.logFailed : texts.logDone}, {});
    return result;
}

} // namespace record_frame
