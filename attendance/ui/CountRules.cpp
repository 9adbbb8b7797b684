/*
 * Works out the count pane's dates and words its report lines, with texts looked up by id in the
 * pane's section.
 */
#include "attendance/ui/CountRules.h"

#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "ui/UiServices.h"

namespace count_pane {

namespace {

QString PaneText(unsigned id)
{
    QString text;
    UiGetString(1, kTexts, id, text);
    return text;
}

} // namespace

DateRange PreviousMonth(const QDate& today)
{
    // Starting from day 1 avoids short months: 31 March 2024 gives 1 February, and a month later
    // less one day is 29 February. January goes back to December of the year before.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {first, first.addMonths(1).addDays(-1)};
}

DateRange KeepOrdered(DateRange range, int changedRow)
{
    // With 10 May to 5 May, a changed start row gives 10 May twice, otherwise 5 May twice.
    if (range.start > range.end) {
        if (changedRow == kStartDateRow)
            range.end = range.start;
        else
            range.start = range.end;
    }
    return range;
}

std::optional<ReportLine> ProgressLine(int code, int value)
{
    switch (code) {
    case 1:
        return ReportLine{Fmt(PaneText(kProgress), value), kGreen};
    case 2:
        return ReportLine{PaneText(kEvaluated), kBlack};
    case 3:
        return ReportLine{PaneText(kFinished), kBlack};
    default:
        return std::nullopt;
    }
}

std::vector<ReportLine> EndLines(int result, const DateRange& range)
{
    if (result >= 0)
        return {ReportLine{PaneText(kSucceeded), kGreen}};
    return {ReportLine{HarbixGetErrorMessage(result, 0), kRed},
            ReportLine{Fmt(PaneText(kIncomplete), range.start.toString(Qt::ISODate), range.end.toString(Qt::ISODate)), kRed}};
}

} // namespace count_pane
