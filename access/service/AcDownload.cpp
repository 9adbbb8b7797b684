// Downloads: the full download of one controller, the complete download and the anti-passback
// pushes; the incremental download is in AcSmartDownload.cpp.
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

#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace download;


// ---- progress reports ---------------------------------------------------------------------------

void ProgressReport::Step(int code) const
{
    if (m_callback)
        m_callback(m_context, code, nullptr, nullptr);
}

void ProgressReport::Step(int code, const QString& first) const
{
    if (m_callback) {
        const std::u16string text = first.toStdU16String();
        m_callback(m_context, code, text.c_str(), nullptr);
    }
}

void ProgressReport::Step(int code, const QString& first, const QString& second) const
{
    if (m_callback) {
        const std::u16string a = first.toStdU16String(), b = second.toStdU16String();
        m_callback(m_context, code, a.c_str(), b.c_str());
    }
}

void ProgressReport::Failure(int code, const QString& name, int error)
{
    const std::u16string text = name.toStdU16String();
    Forward(this, code, text.c_str(), ProgressErrorText(error));
}

int ProgressReport::Forward(void* report, int code, const char16_t* first, const char16_t* second)
{
    auto& self = *static_cast<ProgressReport*>(report);
    if (IsProgressFailure(code) && code != ProgressMarkNotWritten)
        ++self.m_failures;
    return self.m_callback ? self.m_callback(self.m_context, code, first, second) : 0;
}

// ---- anti-passback pushes -----------------------------------------------------------------------

int APGroupDownload(CDataBase& db, int ctrlId, CtrlHandle handle)
{
    std::vector<std::pair<int, int>> readers; // ordinal, group
    int result = db.Query(QStringLiteral("SELECT r.Ordinal, g.APGroupID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                         "LEFT JOIN APGroupReader g ON g.ReaderID = r.ReaderID WHERE d.CtrlID = ? "
                                         "ORDER BY r.Ordinal"),
                          {ctrlId});
    for (; result >= 0 && db.HasData(); result = db.MoveNext())
        readers.emplace_back(db.GetField(0).toInt(),
                             db.IsNullField(1) ? kNoAPGroup : std::clamp(db.GetField(1).toInt(), 0, kHighestAPGroup));
    if (result < 0)
        return result;
    for (auto [ordinal, group] : readers)
        if ((result = QV_CT_SetGlobalPreventBackGroup(handle, ordinal, uint32_t(group))) < 0)
            return result;
    return 0;
}


int APServiceDownload(ProgressReport& report, const std::atomic<int>* stop, bool incremental)
{
    CDataBase db(const_cast<std::atomic<int>*>(stop));
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    std::vector<CControllerData> controllers;
    result = ControllerRows(db,
                            QStringLiteral("SELECT * FROM Controller WHERE CtrlID IN (SELECT d.CtrlID FROM APGroupReader g "
                                           "JOIN Reader r ON r.ReaderID = g.ReaderID JOIN Door d ON d.DoorID = r.DoorID)")
                                + (incremental ? QStringLiteral(" AND ModifyFlag <> 2") : QString())
                                + QStringLiteral(" ORDER BY CtrlID"),
                            {}, controllers);
    if (result < 0)
        return result;
    // A controller that cannot be opened has missed the push as one that refused it. Between two
    // controllers it waits at its worker's gate while the Stop question is up; a stop ends the push
    // there (the request stays asked).
    for (const CControllerData& c : controllers) {
        WaitAtWorkerGate();
        if (AnyStopRequested(stop))
            return ServiceError::Stopped;
        OpenedController device;
        int r = device.Open(c, stop);
        if (r >= 0)
            r = SendAPService(device.Handle(), c.CtrlID);
        if (r < 0 && incremental)
            report.Failure(ProgressAPServiceFailed, c.CtrlName, r);
    }
    return 0;
}

int APReaderDownload(ProgressReport& report, const std::atomic<int>* stop)
{
    CDataBase db(const_cast<std::atomic<int>*>(stop));
    int result = OpenServiceDatabase(db);
    if (result < 0)
        return result;
    std::vector<CControllerData> controllers;
    if ((result = ControllerRows(db, QStringLiteral("SELECT * FROM Controller WHERE ModifyFlag <> 2 ORDER BY CtrlID"), {},
                                 controllers))
        < 0)
        return result;
    for (const CControllerData& c : controllers) {
        WaitAtWorkerGate();
        if (AnyStopRequested(stop))
            return ServiceError::Stopped;
        OpenedController device;
        int r = device.Open(c, stop);
        if (r >= 0)
            r = APGroupDownload(db, c.CtrlID, device.Handle());
        if (r < 0)
            report.Failure(ProgressAPReaderFailed, c.CtrlName, r);
    }
    return 0;
}

// ---- full download of one controller ------------------------------------------------------------

int CAcServer::SetupDownload(CControllerData& c, ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    // The controller's own mark goes on a connection a stop does not refuse: a download stopped
    // half way must still leave the controller marked.
    CDataBase db(StopFlag()), db2(StopFlag()), marks;
    int result = OpenBoth(db, db2);
    if (result < 0 || (result = OpenServiceDatabase(marks)) < 0)
        return result;
    // The controller is sent as its row holds it now, and so are its items: the marks cleared at
    // the end are those of rows nobody wrote after this point.
    qint64 since = 0;
    if ((result = ModifyFlagRule::CurrentModifyStamp(db, since)) < 0 || (result = ReadController(db, c.CtrlID, c)) < 0)
        return result;
    OpenedController device;
    if ((result = device.Open(c, StopFlag())) < 0)
        return result;
    const CtrlHandle h = device.Handle();
    int level = ModifyFlagRule::CtrlParameters;
    bool unchanged = false;   // nobody wrote the controller's row between the read above and its mark
    qint64 ownMark = 0;       // the stamp of that mark
    auto writeMark = [&](const QString& sql) {
        const int r = db.Excute(sql + QStringLiteral(" AND ModifyStamp <= ?"), {c.CtrlID, since});
        if (r < 0)
            report.Failure(ProgressMarkNotWritten, c.CtrlName, r);
    };

    // Between two items of the download (a step, a door, a reader, a schedule, a group, a card
    // holder) it waits at its worker's gate while the Stop question is up; no transaction is open.
    auto steps = [&]() -> int {
        int r = SendAPService(h, c.CtrlID);
        if (r < 0 || (r = SendParameters(h, c, nullptr)) < 0 || (r = APGroupDownload(db, c.CtrlID, h)) < 0)
            return r;
        // From the first clearing command on, the controller holds only part of its load until the
        // last step is done: it is marked for a full download first, committed, so that neither a
        // failure, a stop nor the end of the program can leave it believed current.
        if ((r = ModifyFlagRule::MarkOwnRow(marks, QStringLiteral("Controller"), QStringLiteral("CtrlID"), c.CtrlID,
                                            ModifyFlagRule::CtrlFull, since, unchanged, ownMark))
            < 0)
            return r;
        level = ModifyFlagRule::CtrlFull;
        WaitAtWorkerGate();
        if ((r = QV_CT_Clear_Memory(h, 1)) < 0 || (r = QV_CT_Clear_Memory(h, 2)) < 0
            || (r = SendArmSchedules(db2, h, c)) < 0)
            return r;

        if ((r = db.Query(QStringLiteral("SELECT * FROM Alarm WHERE CtrlID = ?"), {c.CtrlID})) < 0)
            return r;
        if (db.HasData() && (r = SendAlarmPoints(db, h, c.CtrlType, true, nullptr)) < 0)
            return r;
        writeMark(QStringLiteral("UPDATE Alarm SET ModifyFlag = 0 WHERE CtrlID = ?"));

        std::vector<DoorRow> doors;
        r = db.Query(QStringLiteral("SELECT * FROM Door WHERE CtrlID = ? ORDER BY Ordinal"), {c.CtrlID});
        for (; r >= 0 && db.HasData(); r = db.MoveNext())
            doors.push_back(DoorRowOf(db));
        if (r < 0)
            return r;
        for (const DoorRow& d : doors) {
            WaitAtWorkerGate();
            bool fatal = false;
            if ((r = SendDoor(db2, h, d, fatal, nullptr)) < 0)
                return r;
        }
        writeMark(QStringLiteral("UPDATE Door SET ModifyFlag = 0 WHERE CtrlID = ?"));

        r = db.Query(QStringLiteral("SELECT r.* FROM Reader r JOIN Door d ON d.DoorID = r.DoorID WHERE d.CtrlID = ? "
                                    "ORDER BY r.Ordinal"),
                     {c.CtrlID});
        for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
            WaitAtWorkerGate();
            std::u16string urgency;
            const ReaderParam reader = ReaderParamOf(db, urgency);
            const int sent = QV_CT_SetReader(h, db.GetField(QStringLiteral("Ordinal")).toInt(), &reader);
            if (sent < 0)
                return sent;
        }
        if (r < 0)
            return r;
        writeMark(QStringLiteral("UPDATE Reader SET ModifyFlag = 0 WHERE ReaderID IN (%1)").arg(kReadersOf));

        // The schedules the controller's rights use, holidays first.
        for (bool week : {false, true}) {
            const QString table = week ? QStringLiteral("WeekSchedule") : QStringLiteral("HolidaySchedule");
            const QString id = week ? QStringLiteral("WeekID") : QStringLiteral("HolidayID");
            r = db.Query(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM EmployeesReader WHERE ModifyFlag <> 2 "
                                        "AND ReaderID IN (%3)) ORDER BY %2")
                             .arg(table, id, kReadersOf),
                         {c.CtrlID});
            for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
                WaitAtWorkerGate();
                const uint32_t scheduleId = uint32_t(db.GetField(id).toInt());
                const int sent = week ? QV_CT_SetWeekSchedule(h, scheduleId, WeekTableOf(db).data())
                                      : QV_CT_SetHolidaySchedule(h, scheduleId, HolidayTableOf(db).data());
                if (sent < 0)
                    return sent;
            }
            if (r < 0)
                return r;
        }
        if ((r = QV_CT_Clear_Memory(h, 0)) < 0)
            return r;

        // Groups: one record per group, a bit and the schedules per reader ordinal.
        r = db.Query(QStringLiteral("SELECT er.EmployeesID, r.Ordinal, er.WeekID, er.HolidayID FROM EmployeesReader er "
                                    "JOIN Reader r ON r.ReaderID = er.ReaderID JOIN Door d ON d.DoorID = r.DoorID "
                                    "WHERE d.CtrlID = ? AND er.ModifyFlag <> 2 ORDER BY er.EmployeesID"),
                     {c.CtrlID});
        std::map<int, GroupParam> groups;
        for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
            GroupParam& g = groups[db.GetField(0).toInt()];
            const int ordinal = db.GetField(1).toInt();
            if (ordinal < 0 || ordinal >= 16)
                continue;
            g.ReaderMask |= 1u << ordinal;
            g.WeekTable[ordinal] = db.GetField(2).toInt();
            g.HolidayTable[ordinal] = db.GetField(3).toInt();
        }
        if (r < 0)
            return r;
        for (const auto& [group, record] : groups) {
            WaitAtWorkerGate();
            if (record.ReaderMask != 0 && (r = QV_CT_SetGroup(h, group, &record)) < 0)
                return r;
        }
        db.Excute(QStringLiteral("DELETE FROM EmployeesReader WHERE ModifyFlag = 2 AND ReaderID IN (%1) "
                                 "AND ModifyStamp <= ?")
                      .arg(kReadersOf),
                  {c.CtrlID, since});
        db.Excute(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ReaderID IN (%1) AND ModifyStamp <= ?")
                      .arg(kReadersOf),
                  {c.CtrlID, since});

        const bool fingerprint = IsFingerprintController(c.CtrlType);
        if ((fingerprint && (r = QV_CT_ClearAllFingerprint(h)) < 0) || (r = QV_CT_Clear_Memory(h, 3)) < 0)
            return r;
        r = ForEachRow(db,
                       HolderSelect()
                           + QStringLiteral(" WHERE e.ModifyFlag NOT IN (2, 4) AND e.EmployeesID IN (SELECT er.EmployeesID "
                                            "FROM EmployeesReader er WHERE er.ReaderID IN (%1)) AND %2 ORDER BY e.EmployeeID")
                                 .arg(kReadersOf, CredentialCondition(fingerprint)),
                       {c.CtrlID, c.CtrlID},
                       [&] {
                           WaitAtWorkerGate();
                           return SendCardHolder(h, CardHolderOf(db), 0, fingerprint, false, false, &report);
                       });
        if (r < 0)
            return r;

        _tagCtrlTypeInfo type{};
        GetControllerTypeInfo(c.CtrlType, type, 0);
        if (type.twoReadersPerDoor != 0
            && (r = QV_CT_SetControlDirection(h, quint32(c.DoorNum) != type.doorCount ? 1 : 0)) < 0)
            return r;
        return 0;
    };

    result = steps();
    // A controller whose row was written while it was loaded keeps its mark: it holds what was read.
    const auto raise = ModifyFlagRule::RaiseTo(level);
    int marked = 0;
    if (result < 0)
        marked = marks.Excute(QStringLiteral("UPDATE Controller SET %1 WHERE CtrlID = ?").arg(raise.sql),
                              raise.params + QVariantList{c.CtrlID});
    else if (unchanged)
        marked = marks.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = 0 WHERE CtrlID = ? AND ModifyStamp = ?"),
                              {c.CtrlID, ownMark});
    if (marked < 0)
        report.Failure(ProgressMarkNotWritten, c.CtrlName, marked);
    return result;
}

// ---- complete download --------------------------------------------------------------------------

int CAcServer::AllDownload(ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    CDataBase db;
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // The marks cleared at the end are those of rows nobody wrote after this point: every
    // controller was loaded after it, so each holds them as they are.
    qint64 since = 0;
    std::vector<CControllerData> controllers;
    if ((result = ModifyFlagRule::CurrentModifyStamp(db, since)) < 0
        || (result = ControllerRows(db, QStringLiteral("SELECT * FROM Controller ORDER BY CtrlID"), {}, controllers)) < 0)
        return result;
    int failed = 0;
    for (CControllerData& c : controllers) {
        report.Step(ProgressFullDownloadStart, c.CtrlName);
        const int r = StoppedIfCancelled(SetupDownload(c, progress, context));
        if (r < 0) {
            report.Failure(ProgressStepFailed, c.CtrlName, r);
            ++failed;
            // The marks below are cleared for every controller: one that missed its download gets
            // it in full from the next incremental download.
            const int marked = ModifyFlagRule::MarkControllerFull(db, c.CtrlID);
            if (marked < 0)
                report.Failure(ProgressMarkNotWritten, c.CtrlName, marked);
            // A stop ends the run; the marks of the changes stay for the controllers not reached.
            if (r == ServiceError::Stopped)
                return r;
        }
    }
    for (const char* sql : {"UPDATE WeekSchedule SET ModifyFlag = 0 WHERE ModifyStamp <= ?",
                            "UPDATE HolidaySchedule SET ModifyFlag = 0 WHERE ModifyStamp <= ?",
                            "DELETE FROM EmployeesReader WHERE ModifyFlag = 2 AND ModifyStamp <= ?",
                            "UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ModifyFlag > 0 AND ModifyStamp <= ?",
                            "UPDATE Employee SET ModifyFlag = 4 WHERE ModifyFlag = 2 AND ModifyStamp <= ?",
                            "UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag BETWEEN 1 AND 3 AND ModifyStamp <= ?"})
        db.Excute(QString::fromLatin1(sql), {since});
    return failed;
}
