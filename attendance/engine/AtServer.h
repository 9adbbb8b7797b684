#pragma once

#include "access/service/DataService.h"
#include "access/service/Transaction.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/CareSettings.h"
#include "attendance/engine/DayRegular.h"
#include "attendance/engine/GlobalRegular.h"
#include "attendance/engine/Registrations.h"
#include "attendance/engine/ShiftPlan.h"
#include "core/WorkerGate.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>

// The data service of the attendance plug-in: the members it shares with the access service come
// from CDataService, the attendance members are its own. Callers create one object per operation
// (as a rule on a pane's worker thread), call one member and drop it; every member opens its own
// connection and closes it before it returns. Results: 0 or more success, a negative code
// otherwise (AtErrors.h, the database's codes, -3501 for a full id range). The stop flag belongs
// to the caller, who writes 1 to stop; the lists, the shift-plan list and the count then return -53.
class CAtServer : public CDataService {
public:
    explicit CAtServer(std::atomic<int>* stopFlag = nullptr) : CDataService(stopFlag, ServiceFlavour::Attendance) {}

    // --- global rule -----------------------------------------------------------------------
    // Writes the rule and refreshes the cache. Switching from extended to basic mode deletes every
    // shift plan and day rule in the same transaction.
    int SaveGlobalRegular(CGlobalRegular& rule);
    // Minutes since midnight; -61 for an invalid date-time.
    static int GetTime(const QDateTime& time);

    // --- day rules and attendance holidays ----------------------------------------------------
    // List callbacks get the caller's value and one reused record; a negative result stops the
    // list and becomes its result.
    int DayRegularList(RecordCallback<CDayRegular> callback, void* user);
    // -3502 with the error bits in CheckMask for an empty or used name; sets RegularID.
    int DayRegularAdd(CDayRegular& rule);
    // Runs the checks CheckMask asks for (and the name checks when ChangeMask bit 0 is set).
    int DayRegularUpdate(CDayRegular& rule);
    // Deletes the rule, clears its days in the shift plans and removes plans left empty, in one transaction.
    int DayRegularDel(int regularId);

    int HolidayList(RecordCallback<CHoliday> callback, void* user);
    // -3502 with ErrorMask for an empty (after trimming) or used name, or a range that shares a day
    // with another holiday; sets HolidayID.
    int HolidayAdd(CHoliday& holiday);
    int HolidayUpdate(CHoliday& holiday);
    int HolidayDel(int holidayId);

    // --- shift plans ---------------------------------------------------------------------------
    // Reads one employee's month (any day of it) into the calendar of the listed employees and into
    // his tree item's data. `first` set: the calendar takes his days; otherwise days on which he
    // differs are marked. Clears `first`. Fills the names of the calendar's common rules.
    int ShiftList(int employeeId, int& first, const QDate& month, std::array<CTeamRegularCalendar, 31>& calendar,
                  CTeamRegularData& data);
    // Sets day `day.Day` of his month to `day.RegularID`: the statement's result; -3511 when the
    // month row was created; -3512 when several rows were found: they were merged into one (the
    // first rule named for a day wins) and the day was set.
    int TeamRegularSegmentUpdate(const CTeamRegular& day, int employeeId, const QDate& month);
    // The same for several days of one month, in one transaction.
    int TeamRegularMonthUpdate(const QVector<CTeamRegular>& days, int employeeId, const QDate& month);
    // -3513 when the employee has a plan in a month of the range.
    int TeamRegularFind(const CTeamRegularType& type, int employeeId);
    // Applies the pattern over the range, one month row at a time, in one transaction (PlanWrite modes).
    int TeamRegularUpdate(const CTeamRegularType& type, int employeeId, const TeamPattern& pattern, int mode);
    // Deletes the month rows without any rule.
    int TeamRegularDel();
    // A walk over many employees keeps one connection for all of them (each write still has its
    // own transaction): it opens it here and hands it to the calls below.
    int OpenShiftSession(CDataBase& db);
    int ShiftList(CDataBase& db, int employeeId, int& first, const QDate& month,
                  std::array<CTeamRegularCalendar, 31>& calendar, CTeamRegularData& data);
    int TeamRegularMonthUpdate(CDataBase& db, const QVector<CTeamRegular>& days, int employeeId, const QDate& month);
    int TeamRegularFind(CDataBase& db, const CTeamRegularType& type, int employeeId);
    int TeamRegularUpdate(CDataBase& db, const CTeamRegularType& type, int employeeId, const TeamPattern& pattern,
                          int mode);

    // --- leave, overtime and manual signs ---------------------------------------------------
    // Paged lists over the days from..to for the given employees: first a header record (employee
    // id -1) with the page count and the page shown, then the rows of that page. Page 0 shows the
    // first page, a negative page or one beyond the last the last; a page size of 0 or less lists
    // every row.
    using LeaveCallback = int (*)(void* user, CLeave1& leave, int pages, int page);
    using OvertimeCallback = int (*)(void* user, COvertime& overtime, int pages);  // header: page in OMinutes
    using SourceSignCallback = int (*)(void* user, CSourceSign& sign, int pages, int page);

    int LeaveList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page, int pageSize,
                  LeaveCallback callback, void* user);
    // 1 found and filled, 0 no such leave.
    int LeaveFind(CLeave1& leave);
    // -3508 when it clashes with another leave of the employee; sets LeaveID.
    int LeaveAdd(CLeave1& leave);
    int LeaveDel(const CLeave1& leave);
    int LeaveUpdate(CLeave1& leave, const CLeave1& old);

    int OvertimeList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                     int pageSize, OvertimeCallback callback, void* user);
    // -3509 when the span (whole minutes) overlaps another registration of the employee.
    int OvertimeAdd(COvertime& overtime);
    int OvertimeDel(const COvertime& overtime);
    // The row of the employee starting at old's start minute takes the new values.
    int OvertimeUpdate(COvertime& overtime, const COvertime& old);

    int SourceSignList(const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                       int pageSize, SourceSignCallback callback, void* user);
    // -3510 when the employee already has a sign at that minute.
    int SourceSignAdd(CSourceSign& sign);
    int SourceSignDel(const CSourceSign& sign);
    int SourceSignUpdate(CSourceSign& sign, const CSourceSign& old);
    // A page's edit over what is stored now: the stored row of `opened` (the record as the page
    // listed it) with the fields the operator changed (where `edited` differs from `opened`) laid
    // over it, into `edited`. 1 when the row was read, 0 without a row (`edited` unchanged), or
    // the query's error.
    int LeaveOverStored(CLeave1& edited, const CLeave1& opened);
    int OvertimeOverStored(COvertime& edited, const COvertime& opened);
    int SourceSignOverStored(CSourceSign& edited, const CSourceSign& opened);

    // --- attendance count ----------------------------------------------------------------------
    // Progress: (user, 1, percent done) as the employees are counted, then (user, 2, 0).
    using CountCallback = int (*)(void* user, int code, int value);
    enum CountProgressCode { CountPercent = 1, CountEvaluated = 2 };

    // Rebuilds AttResult for the days from..to: all employees (`all` non-zero) or those of the given
    // departments. Deletes the old results of the range, evaluates every employee-day against his
    // shift plan in the global rule's mode, then adds the registered overtime. The result of the
    // last statement; 0 when the selection has no employee; -53 when stopped (the range is then
    // partly rebuilt, and a new count rebuilds it); a database error.
    int CountResult(CountCallback callback, void* user, int all, const QVector<int>& departments, const QDate& from,
                    const QDate& to);
    // Appends the employees of each department, in department order. A failed move ends its
    // department's list and is the result; a failed query ends the walk with its error.
    int GetEmpCountResult(const QVector<int>& departments, QVector<int>& employees);

    // The count evaluates its employees on this many workers at once (0, the default: one per
    // processor the process may use); the rows it stores are the same for any number.
    void SetCountWorkers(int workers);
    // The clock (milliseconds) that times the count's progress reports; null: the steady clock.
    void SetCountClock(std::function<int64_t()> clock);

private:
    struct CountRun;
    // The employee and day loop of a count: workers evaluate, this thread writes in list order.
    int CountEmployees(CountRun& run, CountCallback callback, void* user);

    // Opens the database on a connection of its own (one that sees `stop`) and runs `body(db)` on
    // it: the body's result, or the open's error.
    template <class Body>
    static int WithDatabase(Body body, std::atomic<int>* stop = nullptr)
    {
        CDataBase db(stop);
        const int rc = OpenDatabase(db);
        return rc < 0 ? rc : body(db);
    }
    // Opens the database on `db` and runs `body(db)` in one transaction, committed when the body
    // succeeds and rolled back otherwise: the body's result, or the error of the open, begin or commit.
    template <class Body>
    static int InTransaction(CDataBase& db, Body body)
    {
        const int rc = OpenDatabase(db);
        return rc < 0 ? rc : InOpenTransaction(db, body);
    }
    // The same on an open connection.
    template <class Body>
    static int InOpenTransaction(CDataBase& db, Body body)
    {
        int rc = 0;
        Transaction transaction(db);
        if ((rc = transaction.Begun()) < 0 || (rc = body(db)) < 0)
            return rc;
        const int committed = transaction.Commit();
        return committed < 0 ? committed : rc;
    }
    // Opens the database on `db` and runs `body(db)` in one transaction, as InTransaction, for a
    // body that reads many rows before it writes: where it finds its worker held (the Stop question
    // is up, core/WorkerGate.h) it answers AtError::GaveWay, the transaction is rolled back, so that
    // nothing waits on its lock meanwhile, and the body runs again from its start once the gate
    // opens, unless a stop was asked (-53).
    template <class Body>
    int InTransactionGivingWay(CDataBase& db, Body body)
    {
        const int rc = OpenDatabase(db);
        if (rc < 0)
            return rc;
        for (;;) {
            const int result = InOpenTransaction(db, body);
            if (result != AtError::GaveWay)
                return result;
            WaitAtWorkerGate();
            if (StopFlag() && StopFlag()->load() != 0)
                return AtError::Stopped;
        }
    }
    // In one transaction: `clashCode` when `countClashes` finds a row, else the result of `write`;
    // under the caller's stop flag.
    int WriteUnlessClash(const QString& countClashes, const QVariantList& clashParams, int clashCode,
                         const QString& write, const QVariantList& writeParams);
    // A free id of `table` in lo..hi, without filling gaps, on the caller's connection.
    static int NewId(int& id, CDataBase& db, const char* table, const char* column, int lo, int hi)
    {
        return GetID(id, db, QLatin1String(table), QLatin1String(column), lo, hi, 0);
    }
    static int DeleteEmptyPlans(CDataBase& db);

    int m_countWorkers = 0;
    std::function<int64_t()> m_countClock;
};
