// shift_save: the shift-plan calendar's saves over a generated staff.
//   shift_save [--employees N (500)] [--months M (12)]
// A plan save of one month in which every day of every employee changes (half of them have the
// month stored, half get it created), and a rotating pattern applied over M months to every
// employee (the first month stored for half of them, the overwrite answered Yes). Goal: each
// under 3 s. With KEEP set the temporary program folder stays.
#include "attendance/ui/shift/ShiftRules.h"
#include "attendance/ui/shift/ShiftWalks.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Compared without rounding but printed with no decimals, so a goal of 2.5 would be judged exactly
// yet shown as a whole number.
constexpr double kGoalSeconds = 3.0;

// A sink for running the saves without a window: it drops all text and keeps just a count of the
// lines that carry a non-zero error, which Report turns into a mark.
class NoLines : public record_frame::StatusSink {
public:
    void toTop() override {}
    void line(const record_frame::StatusLine& line) override { failed += line.error != 0 ? 1 : 0; }
    void operatorLog(const record_frame::TextRef&, const QString&) override {}
    int failed = 0;
};

// A failed statement ends the process with exit code 1, so callers check nothing and no save is
// timed over a half-filled database.
void Run(CDataBase& db, const QString& sql, const QVariantList& params = {})
{
    if (db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

void Report(const char* what, qint64 ms, const NoLines& lines)
{
    // The limit is exclusive: 2999 ms is met, 3000 ms is not. The failure mark is independent of
    // the verdict, so a fast run with errors prints both "met" and "FAILURES".
    std::printf("%-44s %8.3f s  (goal < %.0f s: %s)%s\n", what, double(ms) / 1000.0, kGoalSeconds,
                double(ms) / 1000.0 < kGoalSeconds ? "met" : "NOT met", lines.failed ? "  FAILURES" : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int employees = 500;
    int months = 12;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--employees") && i + 1 < argc) {
            employees = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--months") && i + 1 < argc) {
            months = std::atoi(argv[++i]);
        } else {
            std::printf("shift_save [--employees N (500)] [--months M (12)]\n");
            // An option given last without its value also lands here and exits with 2; --help
            // alone exits with 0.
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    QTemporaryDir folder;
    // Being set is enough: KEEP with an empty value also keeps the folder.
    folder.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
    SetProgramFolder(folder.path());
    // January has 31 days, so the plan save below can change the full range of days.
    const QDate first(2026, 1, 1);
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0) {
            std::fprintf(stderr, "cannot open the database\n");
            return 1;
        }
        Run(db, QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Early'), (2, 'Late')"));
        // The recursion yields ids 1 to the employee count, the same ids and names that the staff
        // list below is built with.
        Run(db, QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
                               "INSERT INTO Employee (EmployeeID, EmployeeName) SELECT id, 'Employee ' || id FROM n"),
            {employees});
        // Even ids get a stored month with day 1 filled: 250 of 500 employees.
        Run(db, QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1) SELECT EmployeeID, ?, 1 FROM Employee "
                               "WHERE EmployeeID % 2 = 0"),
            {first.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))});
    }
    std::vector<shift_plan::PlanEmployee> staff;
    for (int id = 1; id <= employees; ++id)
        staff.push_back({id, QStringLiteral("Employee %1").arg(id), {}});
    // Shared by the load and both saves; nothing here sets it, so no stop is requested.
    std::atomic<int> stop = 0;

    {
        NoLines lines;
        // Loaded before the timer starts, so the figure covers the save alone. The caches are
        // matched to staff by index.
        shift_plan::PlanLoad load = shift_plan::RunPlanLoad(staff, first, &stop, lines);
        for (size_t i = 0; i < staff.size(); ++i)
            staff[i].cache = load.caches[i];
        PlanDays values;
        // Shift 2 differs from the 1 stored in D1, so that day is a real change too.
        values.fill(2);
        uint32_t every = 0;
        for (int d = 1; d <= 31; ++d)
            every = shift_plan::FollowModified(every, d, true);
        QElapsedTimer timer;
        timer.start();
        const shift_plan::WalkEnd end = shift_plan::RunPlanSave(staff, first, values, every, &stop, lines);
        Report(qPrintable(QStringLiteral("plan save, one month, %1 employees").arg(employees)), timer.elapsed(), lines);
        if (!end.done)
            return 1;
    }
    {
        // Adding the months before taking off a day gives the last day of the span: 12 months from
        // 2026-01-01 reach 2027-01-01, then 2026-12-31.
        const CTeamRegularType type{1, QDateTime(first, QTime()),
                                    QDateTime(first.addMonths(months).addDays(-1), QTime()), 7};
        TeamPattern pattern = shift_plan::EmptyPattern(type);
        pattern[1] = CTeamRegular{1, -1, QStringLiteral("Early")};
        pattern[2] = CTeamRegular{2, -1, QStringLiteral("Late")};
        NoLines lines;
        QElapsedTimer timer;
        timer.start();
        // The callback stands in for the user's reply, so the run never waits for input.
        const shift_plan::WalkEnd end = shift_plan::RunPatternSave(staff, type, pattern, &stop, lines,
                                                                   [] { return shift_plan::Answer::Yes; });
        Report(qPrintable(QStringLiteral("pattern apply, %1 months, %2 employees").arg(months).arg(employees)),
               timer.elapsed(), lines);
        if (!end.done)
            return 1;
    }
    // Reached when both saves ran to completion; a missed goal or a counted failure shows in the
    // printed lines, not in the exit code.
    return 0;
}
