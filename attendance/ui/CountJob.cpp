/*
 * Runs one count from start to finish on the calling thread and reports it line by line. RunCount
 * hands its report function to the engine as an untyped pointer, which OnCountProgress casts back
 * for each progress code that has a line.
 */
#include "attendance/ui/CountJob.h"

#include "attendance/engine/AtServer.h"
#include "core/OperatorLog.h"
#include "ui/UiServices.h"

namespace count_pane {

namespace {

int OnCountProgress(void* user, int code, int value)
{
    if (std::optional<ReportLine> line = ProgressLine(code, value))
        (*static_cast<const LineReport*>(user))(*line);
    return 0;  // the count always goes on
}

} // namespace

int RunCount(const CountRequest& request, std::atomic<int>* stop, const LineReport& report)
{
    QString started;
    UiGetString(1, kTexts, kStarted, started);
    report(ReportLine{started, kBlack});
    CAtServer server(stop);
    // The pointer to report is used during this call only; the cast drops a const that
    // OnCountProgress puts back.
    const int result = server.CountResult(OnCountProgress, const_cast<LineReport*>(&report), request.all ? 1 : 0,
                                          request.departments, request.range.start, request.range.end);
    for (const ReportLine& line : EndLines(result, request.range))
        report(line);
    // A failed or stopped count leaves no log entry.
    if (result >= 0) {
        QString logText;
        UiGetString(0, kLogSection, kLogCounted, logText);
        InsertLog(logText);
    }
    return result;
}

} // namespace count_pane
