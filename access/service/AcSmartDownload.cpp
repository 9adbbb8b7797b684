// The incremental download: everything the change marks name, controller by controller.
#include "access/service/APRequests.h"
#include "access/service/DownloadSteps.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/DownloadRecords.h"
#include "access/service/Downloads.h"
#include "access/service/ModifyFlag.h"
#include "access/service/ServiceStop.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/db/DataBase.h"

#include <QtEndian>
#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace download;

// ---- incremental download -----------------------------------------------------------------------

namespace {

// One SmartDownload run: its connections, its cache of open controllers, the controllers it no
// longer serves, and its reports.
class IncrementalRun {
public:
    // The stop flag goes to the two reading connections only; m_marks is built without it, so a
    // record sent just before a stop can still have its mark cleared.
    IncrementalRun(std::atomic<int>* stop, ProgressCallback progress, void* context)
        : m_stop(stop), m_db(stop), m_db2(stop), m_report(progress, context)
    {
    }

    int Run();

private:
    // A controller's row as read when it was opened, with its open connection. m_cache owns it for
    // the length of the run, so a pointer from Open stays good in later phases.
    struct Bind {
        CControllerData controller;
        OpenedController device;
    };

    bool Stopped() const { return AnyStopRequested(m_stop); }
    // A controller enters m_skip when its full download is tried or when it refuses a record.
    // Nothing takes it out again during the run.
    bool Skipped(int ctrlId) const { return m_skip.count(ctrlId) != 0; }
    // The cached handle of a controller, opened at most once per run: 0, or the open's error.
    int Open(int ctrlId, Bind*& bind);
    // One record's step on its controller: the stop's error once the run is stopped, 0 when the
    // run no longer serves the controller, the open's error, else what `step` returns (a
    // negative result ends the phase).
    int OnController(int ctrlId, const std::function<int(Bind&)>& step);
    // The card holder `employeeId` with the lift floors of controller `ctrlId`: 1 with `holder`
    // read, 0 when he has no row, or the query's error.
    int ReadHolder(int ctrlId, int employeeId, CardHolder& holder);
    // Records a refused record: the controller gets a full download next time.
    int MarkForFullDownload(const Bind& bind, int error);
    // 0 for a sent record; a refused one (negative `sent`) marks the controller as above.
    int MarkIfRefused(const Bind& bind, int sent) { return sent < 0 ? MarkForFullDownload(bind, sent) : 0; }
    // The mild failure: it is reported, the record keeps its mark because the caller does not
    // write it, and the controller is still served. MarkForFullDownload is the hard one.
    void StepFailed(const Bind& bind, int error) { m_report.Failure(ProgressStepFailed, bind.controller.CtrlName, error); }
    // Marks follow what the controllers were given, whatever the stop flag: a mark is cleared
    // only on the rows of `sql`'s condition that nobody wrote since the run began (a row written
    // meanwhile may hold what was not sent, and keeps its mark for the next run).
    void WriteMark(const QString& sql, const QVariantList& params, const QString& name)
    {
        // `sql` must end in a WHERE condition without a bare OR, because the stamp test is
        // appended with AND and m_since is bound last. With m_since 500, a row stamped 500 loses
        // its mark and one stamped 501 keeps it.
        const int r = m_marks.Excute(sql + QStringLiteral(" AND ModifyStamp <= ?"), params + QVariantList{m_since});
        // A mark that could not be written is only reported. It stays on the row, so the worst
        // outcome is that the next run sends the record again.
        if (r < 0)
            m_report.Failure(ProgressMarkNotWritten, name, r);
    }
    int Ids(const QString& sql, const QVariantList& params, std::vector<std::vector<QVariant>>& rows, int columns);

    int RebuildControllers();
    int AntiPassback();
    int Parameters();
    int AlarmPoints();
    int Doors();
    int Readers();
    int Schedules(bool week);
    int GroupRights();
    // The rights of one group on one controller; a group new there takes its members in step along.
    int GroupRightsOn(Bind& bind, int ctrlId, int group);
    int ChangedData();
    int ChangedAndDeparted();

    std::atomic<int>* m_stop;
    // m_db reads the work lists of the phases, m_db2 the single records inside a step. A step may
    // overwrite the result of m_db2, so nothing may walk that result while a step runs.
    CDataBase m_db, m_db2;
    CDataBase m_marks;   // without the stop flag
    ProgressReport m_report;
    // Holds only controllers that opened; a failed open leaves no entry.
    std::map<int, std::unique_ptr<Bind>> m_cache;
    std::set<int> m_skip;
    qint64 m_since = 0;   // the last change stamp before the run read anything
};

// Copies the first `columns` fields of the whole result before returning, so m_db is free again
// while the caller walks the rows. Callers pick the values by their place in the SELECT. An empty
// result gives 0 and no rows; after an error `rows` may hold a part of the result.
int IncrementalRun::Ids(const QString& sql, const QVariantList& params, std::vector<std::vector<QVariant>>& rows,
                        int columns)
{
    rows.clear();
    int r = m_db.Query(sql, params);
    for (; r >= 0 && m_db.HasData(); r = m_db.MoveNext()) {
        std::vector<QVariant> row;
        for (int i = 0; i < columns; ++i)
            row.push_back(m_db.GetField(i));
        rows.push_back(std::move(row));
    }
    return r < 0 ? r : 0;
}

// `bind` is set only on success. The phases pass an error from here on, so a controller that
// cannot be opened ends the run, and the marks not yet cleared wait for the next one.
int IncrementalRun::Open(int ctrlId, Bind*& bind)
{
    auto found = m_cache.find(ctrlId);
    if (found != m_cache.end()) {
        bind = found->second.get();
        return 0;
    }
    auto fresh = std::make_unique<Bind>();
    // This replaces the current result of m_db2, so a caller must have finished with that
    // connection before it asks for a controller.
    int r = m_db2.Query(QStringLiteral("SELECT * FROM Controller WHERE CtrlID = ?"), {ctrlId});
    if (r < 0)
        return r;
    CAcServer reader;
    reader.ControllerFromRow(m_db2, fresh->controller);
    if ((r = fresh->device.Open(fresh->controller, m_stop)) < 0)
        return r;
    // The pointer is taken before the move; moving the unique_ptr into the map does not move the
    // object it owns.
    bind = fresh.get();
    m_cache.emplace(ctrlId, std::move(fresh));
    return 0;
}

// The stop is tested before the skip, so a stop ends the phase even when only skipped controllers
// remain. The skip is tested before the open, so a controller that refused a record is not
// contacted again. A skipped controller gives the same 0 as a finished step; what must follow only
// a real send belongs inside `step`.
int IncrementalRun::OnController(int ctrlId, const std::function<int(Bind&)>& step)
{
    if (Stopped())
        return ServiceError::Stopped;
    if (Skipped(ctrlId))
        return 0;
    Bind* bind = nullptr;
    const int r = Open(ctrlId, bind);
    return r < 0 ? r : step(*bind);
}

int IncrementalRun::ReadHolder(int ctrlId, int employeeId, CardHolder& holder)
{
    // The controller id is bound first because the placeholder inside HolderSelect comes before
    // the one in the appended WHERE.
    const int r = m_db2.Query(HolderSelect() + QStringLiteral(" WHERE e.EmployeeID = ?"), {ctrlId, employeeId});
    if (r < 0 || !m_db2.HasData())
        return r < 0 ? r : 0;
    holder = CardHolderOf(m_db2);
    return 1;
}

// Gives back the result of writing the mark, not `error`: a refusal yields 0 and the run goes on
// with the other controllers, while a mark that cannot be written ends the phase. The mark goes
// through m_marks and so does not depend on the stop flag.
int IncrementalRun::MarkForFullDownload(const Bind& bind, int error)
{
    m_report.Failure(ProgressCtrlFailed, bind.controller.CtrlName, error);
    m_skip.insert(bind.controller.CtrlID);
    const int r = ModifyFlagRule::MarkControllerFull(m_marks, bind.controller.CtrlID);
    return r < 0 ? r : 0;
}

int IncrementalRun::RebuildControllers()
{
    std::vector<CControllerData> controllers;
    // The list is read in full before the first download, because SetupDownload changes the very
    // ModifyFlag this query selects on.
    const int r = ControllerRows(m_db, QStringLiteral("SELECT * FROM Controller WHERE ModifyFlag = 2 ORDER BY CtrlID"), {},
                                 controllers);
    if (r < 0)
        return r;
    CAcServer server(m_stop);
    // A stop ends the run before the next controller (its full download stays pending), also
    // one asked while it waited at its line.
    for (CControllerData& c : controllers) {
        if (Stopped())
            return ServiceError::Stopped;
        // Entered before the download and whatever its result. After a success the controller
        // already holds everything; after a failure the single records of the later phases would
        // not replace the full load.
        m_skip.insert(c.CtrlID);
        m_report.Step(ProgressFullDownloadStart, c.CtrlName);
        if (Stopped())
            return ServiceError::Stopped;
        const int result = server.SetupDownload(c, m_report.Callback(), m_report.Context());
        // A failed controller is reported and the loop goes on, so one of them does not hold up
        // the others.
        if (result < 0)
            m_report.Failure(ProgressCtrlFailed, c.CtrlName, result);
    }
    return 0;
}

int IncrementalRun::AntiPassback()
{
    // A request stays asked when a controller failed its push, so the next run tries again, and
    // when it was asked again after its push began to read what it sends (an anti-passback group
    // saved meanwhile): only a push that ran answers its request.
    struct Push {
        // The request bit that asks for this push and that is answered after it.
        int bit;
        int code;
        std::function<int()> run;
    };
    const Push pushes[] = {
        {APRequest::ServiceAddress, ProgressAPServicePush, [&] { return APServiceDownload(m_report, m_stop, true); }},
        {APRequest::ReaderGroups, ProgressAPReaderPush, [&] { return APReaderDownload(m_report, m_stop); }},
    };
    // Read once for both pushes. A request first made while they run is not served in this run and
    // stays asked.
    const int asked = GetAPRequests();
    for (const Push& push : pushes) {
        if (!(asked & push.bit))
            continue;
        // A push can return 0 although a controller failed, because such failures go to the
        // report. Comparing the count shows whether this push added one: 2 before and 3 after
        // keeps the request asked.
        const int before = m_report.Failures();
        m_report.Step(push.code);
        // Must be taken before the push starts reading. Taken later, a request made in between
        // would look like the old one and be answered without its data having been sent.
        const unsigned askedBefore = APRequestsAsked(push.bit);
        const int r = push.run();
        // Leaving here skips the answer, so the request is still asked in the next run.
        if (r < 0)
            return r;
        AnswerAPRequests(push.bit, m_report.Failures() > before || APRequestsAsked(push.bit) != askedBefore);
    }
    return 0;
}

// Serves the controllers marked 1; those marked 2 belong to RebuildControllers. It calls Open
// directly instead of going through OnController, so it makes its own stop test and does not look
// at m_skip.
int IncrementalRun::Parameters()
{
    m_report.Step(ProgressChangedParameters);
    std::vector<CControllerData> controllers;
    int r = ControllerRows(m_db, QStringLiteral("SELECT * FROM Controller WHERE ModifyFlag = 1 ORDER BY CtrlID"), {},
                           controllers);
    if (r < 0)
        return r;
    for (const CControllerData& c : controllers) {
        if (Stopped())
            return ServiceError::Stopped;
        Bind* bind = nullptr;
        if ((r = Open(c.CtrlID, bind)) < 0)
            return r;
        m_report.Step(ProgressCtrlParametersOf, c.CtrlName);
        const CtrlHandle h = bind->device.Handle();
        bool formatRefused = false;
        // Two kinds of failure are told apart: a refused custom format leaves the function at
        // once, any other error falls through to the next test and costs only this controller its
        // step.
        if ((r = SendParameters(h, c, &m_report, &formatRefused)) < 0 && formatRefused)
            return r;   // a refused custom format ends the run
        // The arm schedules are sent only when the parameters were accepted. When either fails,
        // `continue` passes over the mark, and the controller gets both again next time.
        if (r < 0 || (r = SendArmSchedules(m_db2, h, c)) < 0) {
            StepFailed(*bind, r);
            continue;
        }
        WriteMark(QStringLiteral("UPDATE Controller SET ModifyFlag = 0 WHERE CtrlID = ?"), {c.CtrlID}, c.CtrlName);
    }
    return 0;
}

// The first query only names the controllers. Each row is read again when its turn comes, so what
// is sent is the newest state; a row written after the run began keeps its mark and goes out once
// more.
int IncrementalRun::AlarmPoints()
{
    m_report.Step(ProgressAlarmPoints);
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT CtrlID FROM Alarm WHERE ModifyFlag <> 0 ORDER BY CtrlID"), {}, rows, 1);
    if (r < 0)
        return r;
    for (const auto& row : rows) {
        const int ctrlId = row[0].toInt();
        r = OnController(ctrlId, [&](Bind& bind) {
            m_report.Step(ProgressAlarmPointsOf, bind.controller.CtrlName);
            int sent = m_db2.Query(QStringLiteral("SELECT * FROM Alarm WHERE CtrlID = ?"), {ctrlId});
            // A negative value is the query's error and ends the phase. Otherwise the row has gone
            // since the list was made, and there is nothing to send or to mark.
            if (sent < 0 || !m_db2.HasData())
                return sent;
            if ((sent = SendAlarmPoints(m_db2, bind.device.Handle(), bind.controller.CtrlType, false, &m_report)) < 0)
                StepFailed(bind, sent);
            else
                WriteMark(QStringLiteral("UPDATE Alarm SET ModifyFlag = 0 WHERE CtrlID = ?"), {ctrlId}, bind.controller.CtrlName);
            // A failed send also ends in 0, so the next controller gets its turn.
            return 0;
        });
        if (r < 0)
            return r;
    }
    return 0;
}

// The rows are copied whole, since SendDoor works on m_db2 while the list is walked. Marks are
// cleared door by door, so one refused door does not make its neighbours go out again.
int IncrementalRun::Doors()
{
    m_report.Step(ProgressDoors);
    std::vector<std::pair<int, DoorRow>> doors; // door id, row
    // Runs parallel to `doors`: owners[i] is the controller of doors[i], so both must grow
    // together.
    std::vector<int> owners;
    int r = m_db.Query(QStringLiteral("SELECT * FROM Door WHERE ModifyFlag <> 0 ORDER BY CtrlID, Ordinal"));
    for (; r >= 0 && m_db.HasData(); r = m_db.MoveNext()) {
        doors.emplace_back(m_db.GetField(QStringLiteral("DoorID")).toInt(), DoorRowOf(m_db));
        owners.push_back(m_db.GetField(QStringLiteral("CtrlID")).toInt());
    }
    if (r < 0)
        return r;
    // The list is ordered by controller, so comparing with the last one served gives one progress
    // line for each: doors on controllers 3, 3 and 5 give two lines. It is set inside the step, so
    // a skipped controller gives none.
    int previous = -1;
    for (size_t i = 0; i < doors.size(); ++i) {
        const int ctrlId = owners[i];
        r = OnController(ctrlId, [&](Bind& bind) {
            if (ctrlId != previous)
                m_report.Step(ProgressDoorsOf, bind.controller.CtrlName);
            previous = ctrlId;
            bool fatal = false;
            const int sent = SendDoor(m_db2, bind.device.Handle(), doors[i].second, fatal, &m_report);
            // A fatal refusal ends the whole run; any other one is reported below and the next
            // door follows.
            if (sent < 0 && fatal)
                return sent;
            if (sent < 0)
                StepFailed(bind, sent);
            else
                WriteMark(QStringLiteral("UPDATE Door SET ModifyFlag = 0 WHERE DoorID = ?"), {doors[i].first},
                          bind.controller.CtrlName);
            return 0;
        });
        if (r < 0)
            return r;
    }
    return 0;
}

int IncrementalRun::Readers()
{
    m_report.Step(ProgressReaders);
    std::vector<std::vector<QVariant>> rows;
    // A reader's controller is found through its door, hence the join; the order by controller
    // serves the progress lines as in Doors.
    int r = Ids(QStringLiteral("SELECT r.ReaderID, d.CtrlID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                               "WHERE r.ModifyFlag <> 0 ORDER BY d.CtrlID, r.Ordinal"),
                {}, rows, 2);
    if (r < 0)
        return r;
    int previous = -1;
    for (const auto& row : rows) {
        const int readerId = row[0].toInt(), ctrlId = row[1].toInt();
        r = OnController(ctrlId, [&](Bind& bind) {
            if (ctrlId != previous)
                m_report.Step(ProgressReadersOf, bind.controller.CtrlName);
            previous = ctrlId;
            int sent = m_db2.Query(QStringLiteral("SELECT * FROM Reader WHERE ReaderID = ?"), {readerId});
            if (sent < 0 || !m_db2.HasData())
                return sent;
            const int ordinal = m_db2.GetField(QStringLiteral("Ordinal")).toInt();
            // Ordinals count from 0 on the device and from 1 in the report: ordinal 0 is shown as
            // reader 1.
            m_report.Step(ProgressReaderSettings, QString::number(ordinal + 1));
            std::u16string urgency;
            const ReaderParam reader = ReaderParamOf(m_db2, urgency);
            if ((sent = QV_CT_SetReader(bind.device.Handle(), ordinal, &reader)) < 0)
                StepFailed(bind, sent);
            else
                WriteMark(QStringLiteral("UPDATE Reader SET ModifyFlag = 0 WHERE ReaderID = ?"), {readerId},
                          bind.controller.CtrlName);
            return 0;
        });
        if (r < 0)
            return r;
    }
    return 0;
}

// Handles both kinds of schedule, and sends one only to controllers where a right uses it. Rows
// are ordered by schedule first, so each table is read once and then sent to its controllers in
// turn.
int IncrementalRun::Schedules(bool week)
{
    const QString table = week ? QStringLiteral("WeekSchedule") : QStringLiteral("HolidaySchedule");
    const QString id = week ? QStringLiteral("WeekID") : QStringLiteral("HolidayID");
    m_report.Step(week ? ProgressWeekSchedules : ProgressHolidaySchedules);
    std::vector<std::vector<QVariant>> rows;
    // A right marked 3 or 4 takes its schedule along even when that is unchanged, since the
    // controller may not hold it yet. A right marked 0 or 1 does so only for a changed schedule.
    // So week 1000 with mark 0 is sent to controller 5 for a right marked 4, but not for one
    // marked 1. Rights marked 2 are on their way out and need no schedule.
    int r = Ids(QStringLiteral("SELECT DISTINCT s.%2, d.CtrlID FROM %1 s JOIN EmployeesReader er ON er.%2 = s.%2 "
                               "JOIN Reader r ON r.ReaderID = er.ReaderID JOIN Door d ON d.DoorID = r.DoorID "
                               "WHERE er.ModifyFlag IN (3, 4) OR (er.ModifyFlag IN (0, 1) AND s.ModifyFlag <> 0) "
                               "ORDER BY s.%2, d.CtrlID")
                    .arg(table, id),
                {}, rows, 2);
    if (r < 0)
        return r;
    int previous = -1;
    // The tables live outside the loop because the step fills them only when the schedule changes
    // and sends them again to the next controllers.
    WeekTable weekTable{};
    HolidayTable holidayTable{};
    for (const auto& row : rows) {
        const int scheduleId = row[0].toInt(), ctrlId = row[1].toInt();
        r = OnController(ctrlId, [&](Bind& bind) {
            if (scheduleId != previous) {
                QString name;
                const int read = week ? ReadSchedule(m_db2, true, scheduleId, weekTable, &name)
                                      : ReadSchedule(m_db2, false, scheduleId, holidayTable, &name);
                if (read < 0)
                    return read;
                m_report.Step(week ? ProgressWeekSchedule : ProgressHolidaySchedule, ScheduleName(week, scheduleId, name));
                // The list has moved on to another schedule, so the previous one has been through
                // all its controllers and can lose its mark. The last one of the list is left to
                // the update after the loop.
                if (previous != -1)
                    WriteMark(QStringLiteral("UPDATE %1 SET ModifyFlag = 0 WHERE %2 = ?").arg(table, id), {previous},
                              bind.controller.CtrlName);
                previous = scheduleId;
            }
            return MarkIfRefused(bind, week ? QV_CT_SetWeekSchedule(bind.device.Handle(), uint32_t(scheduleId), weekTable.data())
                                            : QV_CT_SetHolidaySchedule(bind.device.Handle(), uint32_t(scheduleId),
                                                                       holidayTable.data()));
        });
        if (r < 0)
            return r;
    }
    // Reached only when the whole list was walked. It clears the last schedule, those whose
    // controllers were skipped and those no right uses. The condition is on the id, so the row
    // with id 0 is left alone.
    WriteMark(QStringLiteral("UPDATE %1 SET ModifyFlag = 0 WHERE %2 <> 0").arg(table, id), {}, QString());
    return 0;
}

// Works by pairs of group and controller, not by single rights: three changed readers of one group
// on the same controller make one pair and one group record.
int IncrementalRun::GroupRights()
{
    m_report.Step(ProgressGroupRights);
    std::vector<std::vector<QVariant>> pairs;
    int r = Ids(QStringLiteral("SELECT DISTINCT er.EmployeesID, d.CtrlID FROM EmployeesReader er "
                               "JOIN Reader r ON r.ReaderID = er.ReaderID JOIN Door d ON d.DoorID = r.DoorID "
                               "WHERE er.ModifyFlag > 0 ORDER BY d.CtrlID, er.EmployeesID"),
                {}, pairs, 2);
    if (r < 0)
        return r;
    for (const auto& pair : pairs) {
        const int group = pair[0].toInt(), ctrlId = pair[1].toInt();
        if ((r = OnController(ctrlId, [&](Bind& bind) { return GroupRightsOn(bind, ctrlId, group); })) < 0)
            return r;
    }
    return 0;
}

// The group record is sent as a whole, so it is built from all rights of the group on this
// controller, changed or not. The marks of the rights are written at the very end; each earlier
// return leaves them for the next run.
int IncrementalRun::GroupRightsOn(Bind& bind, int ctrlId, int group)
{
    const CControllerData& c = bind.controller;
    const bool fingerprint = IsFingerprintController(c.CtrlType);
    m_report.Step(ProgressGroupRightsOn, c.CtrlName);

    // Starts zeroed, so a reader without a row for this group has no bit in the mask.
    GroupParam record{};
    // The group is new on the controller when it has rights added there and none in step (a right
    // added and edited again before any download keeps its 4).
    bool added = false, inStep = false;
    QString groupName;
    int r = m_db2.Query(QStringLiteral("SELECT r.Ordinal, er.WeekID, er.HolidayID, er.ModifyFlag, g.EmployeesName "
                                       "FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                       "JOIN Door d ON d.DoorID = r.DoorID JOIN Employees g ON g.EmployeesID = er.EmployeesID "
                                       "WHERE er.EmployeesID = ? AND d.CtrlID = ?"),
                        {group, ctrlId});
    for (; r >= 0 && m_db2.HasData(); r = m_db2.MoveNext()) {
        const int ordinal = m_db2.GetField(0).toInt(), mark = m_db2.GetField(3).toInt();
        groupName = GroupName(group, m_db2.GetField(4).toString());
        added |= mark == ModifyFlagRule::RightAdded;
        inStep |= mark == 0 || mark == 1;
        // The record has room for ordinals 0 to 15; any other would write past its tables. Such a
        // right still counted for `added` and `inStep` above.
        if (ordinal < 0 || ordinal >= 16)
            continue;
        // A right to be removed loses its bit and gets week 1 and holiday schedule 0. With rights
        // on ordinals 0 and 2 and a removal on 1, the mask becomes 5.
        if (mark == ModifyFlagRule::RightRemoval) {
            record.ReaderMask &= ~(1u << ordinal);
            record.WeekTable[ordinal] = 1;
            record.HolidayTable[ordinal] = 0;
        } else {
            record.ReaderMask |= 1u << ordinal;
            record.WeekTable[ordinal] = m_db2.GetField(1).toInt();
            record.HolidayTable[ordinal] = m_db2.GetField(2).toInt();
        }
    }
    if (r < 0)
        return r;
    if ((r = QV_CT_SetGroup(bind.device.Handle(), group, &record)) < 0)
        return MarkForFullDownload(bind, r);
    // Rights marked 4 and 4 mean a new group, and its members follow. With 4 and 0, or 4 and 1,
    // the controller knew the group already and its members are there.
    if (added && !inStep) {
        // A group new on the controller: its members in step follow it.
        m_report.Step(ProgressGroupGranted, groupName, c.CtrlName);
        std::vector<CardHolder> members;
        // Only members with mark 0 are taken. Those with a pending change are sent by the two
        // employee phases, which run after this one.
        r = m_db2.Query(HolderSelect()
                            + QStringLiteral(" WHERE e.EmployeesID = ? AND e.ModifyFlag = 0 AND %1 ORDER BY e.EmployeeID")
                                  .arg(CredentialCondition(fingerprint)),
                        {ctrlId, group});
        for (; r >= 0 && m_db2.HasData(); r = m_db2.MoveNext())
            members.push_back(CardHolderOf(m_db2));
        if (r < 0)
            return r;
        if (!members.empty())
            m_report.Step(ProgressGroupMembers, groupName, c.CtrlName);
        for (const CardHolder& member : members) {
            // Between two members it waits at its worker's gate while the Stop question is up.
            WaitAtWorkerGate();
            // Returns before the rights lose their marks. They still count as added in the next
            // run, which sends the group and all its members again.
            if (Stopped())
                return ServiceError::Stopped;
            if ((r = SendCardHolder(bind.device.Handle(), member, 1, fingerprint, false, false, &m_report)) < 0)
                return MarkForFullDownload(bind, r);
        }
    }
    // The group is bound first, then the controller for the subquery in kReadersOf.
    const QString rightsOfPair = QStringLiteral("EmployeesID = ? AND ReaderID IN (%1)").arg(kReadersOf);
    // Removed rights are deleted only now that the controller holds the record without them. This
    // must come before the update below, which would turn their 2 into 0 and make them look like
    // rights in force.
    WriteMark(QStringLiteral("DELETE FROM EmployeesReader WHERE ModifyFlag = 2 AND ") + rightsOfPair, {group, ctrlId},
              c.CtrlName);
    WriteMark(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ModifyFlag > 0 AND ") + rightsOfPair,
              {group, ctrlId}, c.CtrlName);
    return 0;
}

// Employees marked 1 go to the controllers where their group has a right. GroupRights ran before,
// so groups, schedules and removed rights are already settled.
int IncrementalRun::ChangedData()
{
    m_report.Step(ProgressEmployees);
    std::vector<std::vector<QVariant>> rows;
    // Each employee once, however many cards he holds.
    int r = Ids(QStringLiteral("SELECT e.EmployeeID, e.EmployeeName, e.EmployeesID FROM Employee e "
                               "WHERE e.ModifyFlag = 1 AND (EXISTS (SELECT 1 FROM Card c WHERE c.EmployeeID = e.EmployeeID) "
                               "OR e.Password <> '' OR EXISTS (SELECT 1 FROM Fingerprint f WHERE f.EmpID = e.EmployeeID)) "
                               "ORDER BY e.EmployeeID"),
                {}, rows, 3);
    if (r < 0)
        return r;
    for (const auto& row : rows) {
        if (Stopped())
            return ServiceError::Stopped;
        const int employeeId = row[0].toInt();
        m_report.Step(ProgressEmployee, row[1].toString());
        std::vector<std::vector<QVariant>> controllers;
        r = m_db2.Query(QStringLiteral("SELECT DISTINCT d.CtrlID FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                       "JOIN Door d ON d.DoorID = r.DoorID WHERE er.EmployeesID = ? ORDER BY d.CtrlID"),
                        {row[2].toInt()});
        // The controllers are copied out first, because each step below runs its own queries on
        // m_db2.
        for (; r >= 0 && m_db2.HasData(); r = m_db2.MoveNext())
            controllers.push_back({m_db2.GetField(0)});
        if (r < 0)
            return r;
        for (const auto& target : controllers) {
            const int ctrlId = target[0].toInt();
            r = OnController(ctrlId, [&](Bind& bind) {
                CardHolder holder;
                const int read = ReadHolder(ctrlId, employeeId, holder);
                // 0 means that the employee's row has gone since the list was read; a negative
                // value is the query's error and ends the phase.
                if (read <= 0)
                    return read;
                const bool fingerprint = IsFingerprintController(bind.controller.CtrlType);
                // A controller without fingerprint support has no use for a holder without a card
                // whose PIN is shorter than six characters: with only the PIN 1234 he is passed
                // over here.
                if (!fingerprint && !holder.hasCard && holder.pin.size() < 6)
                    return 0;
                return MarkIfRefused(bind, SendCardHolder(bind.device.Handle(), holder, 1, false, false, false, &m_report));
            });
            if (r < 0)
                return r;
        }
        // Written once, after all his controllers. It is cleared even when one of them refused
        // him, because that controller is now marked for a full download, which covers him.
        WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE EmployeeID = ?"), {employeeId}, row[1].toString());
    }
    // Employees marked 1 without a card, password or fingerprint were not in the list above. There
    // is nothing to send for them, so their mark goes here, under the same stamp rule as in
    // WriteMark.
    m_db.Excute(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag = 1 AND ModifyStamp <= ?"), {m_since});
    return 0;
}

// Employees marked 2 or 3 are taken to every controller, not only to those of their group, because
// they may have to be removed where they no longer have a right.
int IncrementalRun::ChangedAndDeparted()
{
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT EmployeeID, EmployeeName, ModifyFlag FROM Employee WHERE ModifyFlag IN (2, 3) "
                               "ORDER BY EmployeeID"),
                {}, rows, 3);
    if (r < 0)
        return r;
    std::vector<int> allControllers;
    std::vector<std::vector<QVariant>> ids;
    if ((r = Ids(QStringLiteral("SELECT CtrlID FROM Controller ORDER BY CtrlID"), {}, ids, 1)) < 0)
        return r;
    for (const auto& id : ids)
        allControllers.push_back(id[0].toInt());

    for (const auto& row : rows) {
        if (Stopped())
            return ServiceError::Stopped;
        const int employeeId = row[0].toInt(), mark = row[2].toInt();
        m_report.Step(ProgressEmployee, row[1].toString());
        for (int ctrlId : allControllers) {
            r = OnController(ctrlId, [&](Bind& bind) {
                CardHolder holder;
                int step = ReadHolder(ctrlId, employeeId, holder);
                if (step <= 0)
                    return step;
                // The reasons that hold on every controller: he has left, he has no card, no
                // six-character PIN and no template, or he is in group 0.
                const bool removeEverywhere = mark == ModifyFlagRule::EmployeeLeft
                                              || (!holder.hasCard && holder.pin.size() != 6 && !HolderHasTemplate(holder))
                                              || holder.group == 0;
                // Asks whether his group has a right on this controller. The holder was copied out
                // of m_db2 before, so reusing the connection is no loss.
                if ((step = m_db2.Query(QStringLiteral("SELECT 1 FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                                       "JOIN Door d ON d.DoorID = r.DoorID WHERE er.EmployeesID = ? AND d.CtrlID = ?"),
                                        {holder.group, ctrlId}))
                    < 0)
                    return step;
                const bool hasRight = m_db2.HasData() != 0;
                const bool fingerprint = IsFingerprintController(bind.controller.CtrlType);
                // Adds the reasons that depend on the controller. A holder with a template but no
                // card and no PIN stays on a fingerprint controller where his group has a right,
                // and is removed from the other kinds.
                const bool remove = removeEverywhere || !hasRight || (!fingerprint && !holder.hasCard && holder.pin.size() != 6);
                return MarkIfRefused(bind, SendCardHolder(bind.device.Handle(), holder, 1, fingerprint, remove, true, &m_report));
            });
            if (r < 0)
                return r;
        }
        // An employee who left gets the removed mark instead of 0, so his row remains but this
        // phase does not select him again; a changed one returns to 0.
        WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"),
                  {mark == ModifyFlagRule::EmployeeLeft ? ModifyFlagRule::EmployeeRemoved : 0, employeeId},
                  row[1].toString());
    }
    // The closing updates repeat the outcome for rows still marked: 2 becomes 4, 1 and 3 become 0.
    // A stop or an error returns before them, so employees not yet sent keep their marks.
    WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 4 WHERE ModifyFlag = 2"), {}, QString());
    WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag IN (1, 3)"), {}, QString());
    return 0;
}

int IncrementalRun::Run()
{
    int r = OpenBoth(m_db, m_db2);
    // m_since must be taken before any phase reads. Taken later, a row changed in between could
    // lose its mark without its new content having been sent. A failure here ends the run before
    // any controller is reached.
    if (r < 0 || (r = OpenServiceDatabase(m_marks)) < 0 || (r = ModifyFlagRule::CurrentModifyStamp(m_db, m_since)) < 0)
        return r;
    m_report.Step(ProgressIncrementalStart);
    // The order matters. Full downloads come first and fill m_skip, so the later phases spare
    // those controllers. Schedules go before the group rights that name them by id, and groups
    // before the employees who belong to them.
    const std::function<int()> phases[] = {
        [&] { return RebuildControllers(); }, [&] { return AntiPassback(); }, [&] { return Parameters(); },
        [&] { return AlarmPoints(); },        [&] { return Doors(); },        [&] { return Readers(); },
        [&] { return Schedules(false); },     [&] { return Schedules(true); }, [&] { return GroupRights(); },
        [&] { return ChangedData(); },        [&] { return ChangedAndDeparted(); },
    };
    // The first negative result ends the run, and the face phase is then not reached. Failures of
    // single controllers are in the report and do not stop the loop.
    for (const auto& phase : phases)
        if ((r = phase()) < 0)
            return r;
    // A face terminal that failed fails the run as a controller does.
    CAcServer faces(m_stop);
    // The face phase reports through the same m_report, passed as its context, so what it reports
    // is counted in the result below.
    if ((r = faces.BioSmartDownload(&ProgressReport::Forward, &m_report)) < 0)
        return r;
    return m_report.Failed();
}

} // namespace

// The run lives only for this call, so its cached controllers and skip list do not carry over to
// the next download.
int CAcServer::SmartDownload(ProgressCallback progress, void* context)
{
    IncrementalRun run(StopFlag(), progress, context);
    return run.Run();
}
