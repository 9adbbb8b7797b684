/*
 * Walks the selected employees one by one over a single database session to read their month, save
 * edited days or apply a pattern. Before each employee the walk passes the worker's gate and looks
 * at the stop flag, so a stop takes effect between two employees or through a service call that
 * returns the stopped code. Results per employee travel in a vector of caches parallel to the
 * employee list. The saves go on past an employee whose write fails, and count as done only
 * without a stop or a failure; a load ends at its first failed read.
 */
#include "attendance/ui/shift/ShiftWalks.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "attendance/ui/shift/ShiftRules.h"
#include "core/WorkerGate.h"

#include <optional>

using record_frame::kBlack;
using record_frame::kGreen;
using record_frame::kRed;
using record_frame::StatusLine;
using record_frame::TextRef;

namespace shift_plan {

namespace {

constexpr TextRef kNoEmployee{1, 0xD0000002u, 101};
constexpr TextRef kPatternLog{0, 3, 105};

TextRef WalkText(unsigned id)
{
    return {1, kTexts, id};
}

// A walk's look before its next employee: the Stop question holds it here.
bool Stopped(const std::atomic<int>* stop)
{
    // The wait comes first, so that a stop chosen while the worker was held is seen at once; read
    // before the wait, the flag would be out of date and one more employee would be handled. A
    // null flag means the walk cannot be stopped here.
    WaitAtWorkerGate();
    return stop && stop->load() != 0;
}

// The overwrite question, never on top of the Stop question: one that finds the worker held is
// not shown; the walk waits at its gate for the Stop answer and asks again, or ends on a stop
// (nullopt).
std::optional<Answer> AskAtGate(const std::atomic<int>* stop, const AskOverwrite& ask)
{
    // Held leads back to Stopped, which blocks at the gate, so the loop does not spin while the
    // Stop question is open.
    for (;;) {
        if (Stopped(stop))
            return std::nullopt;
        if (const Answer answer = ask(); answer != Answer::Held)
            return answer;
    }
}

// Keeps the order of the employees: the walks rely on caches[i] belonging to employees[i].
std::vector<PlanDays> CachesOf(const std::vector<PlanEmployee>& employees)
{
    std::vector<PlanDays> caches;
    for (const PlanEmployee& e : employees)
        caches.push_back(e.cache);
    return caches;
}

// The last line of a save and whether it was done.
bool EndSave(bool stopped, bool failed, record_frame::StatusSink& sink)
{
    // A stop outranks a failure: a save with one failed employee that is then stopped ends with
    // the stopped line alone.
    if (stopped)
        sink.line({record_frame::kStoppedText, {}, 0, kRed});
    else if (failed)
        sink.line({WalkText(kSomeFailed), {}, 0, kRed});
    else
        sink.line({WalkText(kSaved), {}, 0, kBlack});
    return !stopped && !failed;
}

// One connection for the whole walk; a failure to open it is reported in red with the save's
// failure line.
bool OpenSession(CAtServer& server, CDataBase& db, record_frame::StatusSink& sink)
{
    const int rc = server.OpenShiftSession(db);
    if (rc >= 0)
        return true;
    sink.line({TextRef{}, {}, rc, kRed});
    sink.line({WalkText(kSomeFailed), {}, 0, kRed});
    return false;
}

} // namespace

PlanLoad RunPlanLoad(const std::vector<PlanEmployee>& employees, const QDate& month, std::atomic<int>* stop,
                     record_frame::StatusSink& sink)
{
    CAtServer server(stop);
    CDataBase db;
    if (const int rc = server.OpenShiftSession(db); rc < 0) {
        sink.line({TextRef{}, {}, rc, kRed});
        PlanLoad load;
        load.caches = CachesOf(employees);
        load.error = rc;
        return load;
    }
    return MergePlans(employees, stop, sink,
                      [&](int employeeId, int& first, std::array<CTeamRegularCalendar, 31>& calendar,
                          CTeamRegularData& data) {
                          return server.ShiftList(db, employeeId, first, month, calendar, data);
                      });
}

PlanLoad MergePlans(const std::vector<PlanEmployee>& employees, std::atomic<int>* stop,
                    record_frame::StatusSink& sink, const MonthRead& read)
{
    PlanLoad load;
    load.caches = CachesOf(employees);
    // Declared outside the loop and passed by reference, so that what one read changes in it
    // reaches the next employee's read.
    int first = 1;
    for (size_t i = 0; i < employees.size(); ++i) {
        if (Stopped(stop)) {
            sink.line({record_frame::kStoppedText, {}, 0, kRed});
            // The error stays 0, which lets the caller show the partial merge; employees not
            // reached keep the cache they came with.
            break;
        }
        CTeamRegularData data;
        const int rc = read(employees[i].id, first, load.calendar, data);
        if (rc < 0) {
            // A read the stop cut short leaves the calendar cleared without a word.
            if (rc != AtError::Stopped)
                sink.line({TextRef{}, {}, rc, kRed});
            // Callers must go by the error and not by the calendar, which may still hold days
            // merged from earlier employees.
            load.error = rc;
            return load;
        }
        std::copy(data.RegularID.begin(), data.RegularID.end(), load.caches[i].begin());
    }
    return load;
}

WalkEnd RunPlanSave(const std::vector<PlanEmployee>& employees, const QDate& month, const PlanDays& values,
                    uint32_t modifiedDays, std::atomic<int>* stop, record_frame::StatusSink& sink)
{
    WalkEnd end;
    end.caches = CachesOf(employees);
    sink.toTop();
    sink.line({WalkText(kSaving), {}, 0, kBlack});
    if (employees.empty()) {
        sink.line({kNoEmployee, {}, 0, kRed});
        return end;
    }
    CAtServer server(stop);
    CDataBase db;
    if (!OpenSession(server, db, sink))
        return end;
    bool stopped = false;
    bool failed = false;
    for (size_t i = 0; i < employees.size(); ++i) {
        if (Stopped(stop)) {
            stopped = true;
            break;
        }
        const PlanEmployee& employee = employees[i];
        // Example: modifiedDays 0x28 marks days 3 and 5, both now rule 10. An employee whose cache
        // already has 10 on day 3 gets only day 5 written; one who has 10 on both is skipped
        // without a call or a line.
        const QVector<CTeamRegular> days = DaysToWrite(modifiedDays, values, end.caches[i]);
        if (days.isEmpty())
            continue;
        const int rc = server.TeamRegularMonthUpdate(db, days, employee.id, month);
        if (rc == AtError::Stopped) {
            stopped = true;
            break;
        }
        // The two excluded codes accompany a month that was written. Taken as failures, they would
        // leave the cache behind the database and report the employee in red.
        if (rc < 0 && rc != AtError::PlanCreated && rc != AtError::PlanRepeated) {
            sink.line({WalkText(kSaveFailed), employee.name, rc, kRed});
            failed = true;
            // His cache stays as it was, so a later save with these caches still finds his days to
            // write.
            continue;
        }
        if (rc == AtError::PlanCreated)
            sink.line({WalkText(kMonthCreated), employee.name, 0, kGreen});
        else if (rc == AtError::PlanRepeated)
            sink.line({WalkText(kMonthsMerged), employee.name, 0, kGreen});
        for (const CTeamRegular& day : days) {
            // Days count from 1 and the cache from 0: day 5 goes to index 4. This happens only
            // after the write succeeded, so a repeated save skips what is already stored.
            end.caches[i][size_t(day.Day - 1)] = day.RegularID;
            sink.line({WalkText(kDaySaved), employee.name, 0, kGreen, day.Day});
        }
    }
    end.done = EndSave(stopped, failed, sink);
    return end;
}

WalkEnd RunPatternSave(const std::vector<PlanEmployee>& employees, const CTeamRegularType& type,
                       const TeamPattern& pattern, std::atomic<int>* stop, record_frame::StatusSink& sink,
                       const AskOverwrite& ask)
{
    WalkEnd end;
    end.caches = CachesOf(employees);
    sink.toTop();
    sink.line({WalkText(kSaving), {}, 0, kBlack});
    CAtServer server(stop);
    CDataBase db;
    if (!OpenSession(server, db, sink))
        return end;
    int mode = 3;  // only months without a plan
    bool stopped = false;
    for (const PlanEmployee& employee : employees) {
        if (Stopped(stop)) {
            stopped = true;
            break;
        }
        const int rc = server.TeamRegularFind(db, type, employee.id);
        if (rc == AtError::PlanExists) {
            const std::optional<Answer> answer = AskAtGate(stop, ask);
            if (!answer) {
                stopped = true;
                break;
            }
            // No pattern has been written yet at this point, so cancelling changes no plan; done
            // stays false and the marks stay.
            if (*answer == Answer::Cancel)
                return end;
            if (*answer == Answer::Yes || *answer == Answer::No) {
                // One Yes or No holds for the whole selection, so the remaining employees need no
                // check and the writing pass uses this mode for each of them.
                mode = *answer == Answer::Yes ? PlanWrite::Every : PlanWrite::EmptyOnly;
                break;
            }
        } else if (rc == AtError::Stopped) {
            stopped = true;
            break;
        } else if (rc < 0) {
            // A failed check ends the save before the first write, whereas a failed write below
            // costs only that employee.
            sink.line({WalkText(kSaveFailed), employee.name, rc, kRed});
            return end;
        }
    }
    // A stop during the check must end here, or the writing pass would start with a mode the
    // operator never settled.
    if (stopped) {
        EndSave(true, false, sink);
        return end;
    }
    bool failed = false;
    for (const PlanEmployee& employee : employees) {
        if (Stopped(stop)) {
            stopped = true;
            break;
        }
        const int rc = server.TeamRegularUpdate(db, type, employee.id, pattern, mode);
        if (rc == AtError::Stopped) {
            stopped = true;
            break;
        }
        if (rc < 0) {
            sink.line({WalkText(kPatternFailed), employee.name, rc, kRed});
            failed = true;
            continue;
        }
        sink.line({WalkText(kPatternApplied), employee.name, 0, kGreen});
        // Reached only after a successful write, so failed employees do not enter the operator
        // log.
        sink.operatorLog(kPatternLog, employee.name);
    }
    end.done = EndSave(stopped, failed, sink);
    return end;
}

} // namespace shift_plan
