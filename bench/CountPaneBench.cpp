// count_pane_bench: a count of every employee from the count pane, over a generated month.
//   count_pane_bench [--employees N] [--days D] [--recount]
// Opens the count site offscreen, waits for its department list, answers the confirmation and
// counts; with --recount over the results of a count made before (which go first). Prints the count's wall time, the longest gap between progress lines in the report pane
// (goal: at most 1 s) and the longest time the user-interface thread did not run its timer
// (goal: at most 50 ms). With KEEP set the temporary program folder stays.
#include "BenchProgram.h"
#include "CountFill.h"

#include "attendance/engine/AtServer.h"
#include "attendance/ui/AtDockCountPane.h"
#include "attendance/ui/AtPanes.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/AtSites.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/DockReportPane.h"
#include "ui/skin/Picture.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int employees = 2000;
    int days = 31;
    bool recount = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--employees") && i + 1 < argc) {
            employees = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--days") && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--recount")) {
            recount = true;
        } else {
            std::printf("count_pane_bench [--employees N (2000)] [--days D (31)] [--recount]\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    const BenchProgram program;
    const QDate first(2026, 3, 1);
    FillCountMonth(employees, days, first);
    if (recount && CAtServer().CountResult(nullptr, nullptr, 1, {}, first, first.addDays(days - 1)) < 0) {
        std::fprintf(stderr, "the first count failed\n");
        return 1;
    }

    InstallAtPaneMaker();
    SetAtToday([first] { return first.addMonths(1); });
    QWidget window;
    window.resize(1000, 700);
    window.show();
    CAtSiteCount site;
    site.Create(&window, 0xD0010015);
    site.setGeometry(window.rect());
    site.show();
    auto* pane = dynamic_cast<CAtDockCountPane*>(site.Pane(1));
    auto* report = site.ReportPane();
    if (!pane || !report) {
        std::fprintf(stderr, "the count site has no count pane\n");
        return 1;
    }
    while (pane->FirstLoadPending())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    pane->SetRange({first, first.addDays(days - 1)});

    // The confirmation is answered with OK as soon as it shows.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* box = dynamic_cast<CExMessageBox*>(QApplication::activeModalWidget())) {
            answer.stop();
            box->Button(0)->click();
        }
    });
    answer.start(5);

    // The user-interface thread's pulse and the arrival of report lines.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 lastLine = 0;
    qint64 longestLineGap = 0;
    QString longestGapEnd;  // the line that ended the longest gap
    int lines = report->Log().LineCount();
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        const int shown = report->Log().LineCount();
        if (shown != lines) {
            if (now - lastLine > longestLineGap)
                longestGapEnd = report->Log().Line(0);  // the newest line comes first
            longestLineGap = std::max(longestLineGap, now - lastLine);
            lastLine = now;
            lines = shown;
        }
    });
    clock.start();
    pulse.start(5);
    pane->Count(true);
    const qint64 counting = clock.elapsed();
    lastTick = lastLine = counting;
    longestGap = 0;
    while (pane->WorkerRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 total = clock.elapsed() - counting;
    std::printf("count of %d employees x %d days from the pane: %.2f s; longest gap between report lines %lld ms "
                "(goal <= 1000); longest user-interface stall %lld ms (goal <= 50)\n",
                employees, days, double(total) / 1000.0, static_cast<long long>(longestLineGap),
                static_cast<long long>(longestGap));
    std::printf("the longest gap between report lines ended with: %s\n", qPrintable(longestGapEnd));
    for (int i = report->Log().LineCount() - 1; i >= 0; --i)
        std::printf("  %s\n", qPrintable(report->Log().Line(i)));
    return 0;
}
