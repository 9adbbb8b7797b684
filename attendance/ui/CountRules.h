#pragma once

// The rules of the count pane as plain functions: the default date range, the date rule of the
// two rows, the progress lines and the lines that end a count. No widgets.

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace count_pane {

inline constexpr unsigned kTexts = 0xD001000Eu;
inline constexpr unsigned kDepartmentTexts = 0xD000000Fu;
// Text ids of the pane's section.
enum TextId : unsigned {
    kCaption = 1,
    kRangeBand = 2,
    kStartRow = 3,
    kEndRow = 4,
    kTreeBand = 5,
    kRootItem = 6,
    kStarted = 11,
    kProgress = 12,
    kSucceeded = 13,
    kConfirm = 14,
    kEvaluated = 15,
    kFinished = 16,
    kIncomplete = 17,
};
// Rows of the date grid (their data words).
inline constexpr int kStartDateRow = 1;
inline constexpr int kEndDateRow = 2;
// The operator-log text of a count that succeeded: (0, 3, 121).
inline constexpr unsigned kLogSection = 3;
inline constexpr unsigned kLogCounted = 121;

inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kGreen = 0x008000;
inline constexpr uint32_t kRed = 0x0000FF;

struct DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
};

// A report line as the pane shows it.
struct ReportLine {
    QString text;
    uint32_t colour = kBlack;
    bool operator==(const ReportLine&) const = default;
};

// The month before today's: its first and last day.
DateRange PreviousMonth(const QDate& today);
// After a row was changed: a start later than the end moves the end to it when the start row
// changed, otherwise the start to the end.
DateRange KeepOrdered(DateRange range, int changedRow);

// The line of a progress code of the count (1 percent done, 2 evaluated, 3 finished); none for
// other codes.
std::optional<ReportLine> ProgressLine(int code, int value);
// The lines that end a count with result: the green success line; or the error in red followed
// by a red line saying that the results of the range are incomplete, since a failed or stopped
// count leaves the range partly rebuilt.
std::vector<ReportLine> EndLines(int result, const DateRange& range);

} // namespace count_pane
