// Downloads: the full download of one controller, the incremental download of everything the
// change marks name, the complete download, and the anti-passback pushes.
#include "access/service/APRequests.h"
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

namespace {

constexpr int kNoAPGroup = 255;
constexpr int kHighestAPGroup = 254;

// The readers of one controller (as a subquery of reader ids).
const QString kReadersOf = QStringLiteral(
    "SELECT r.ReaderID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID WHERE d.CtrlID = ?");

int OpenBoth(CDataBase& a, CDataBase& b)
{
    const int result = OpenServiceDatabase(a);
    return result < 0 ? result : OpenServiceDatabase(b);
}

// The week or holiday table of a schedule: 1 read, 0 no row, or the query's error.
template <class Table>
int ReadSchedule(CDataBase& db, bool week, int id, Table& table, QString* name = nullptr)
{
    const int result = week ? db.Query(QStringLiteral("SELECT * FROM WeekSchedule WHERE WeekID = ?"), {id})
                            : db.Query(QStringLiteral("SELECT * FROM HolidaySchedule WHERE HolidayID = ?"), {id});
    if (result < 0)
        return result;
    if (!db.HasData())
        return 0;
    if constexpr (std::is_same_v<Table, std::array<uint8_t, PELLOGEN_WEEK_BYTES>>)
        table = WeekTableOf(db);
    else
        table = HolidayTableOf(db);
    if (name)
        *name = db.GetField(week ? QStringLiteral("WeekName") : QStringLiteral("HolidayName")).toString();
    return 1;
}

using WeekTable = std::array<uint8_t, PELLOGEN_WEEK_BYTES>;
using HolidayTable = std::array<uint8_t, PELLOGEN_HOLIDAY_BYTES>;

QString ScheduleName(bool week, int id, const QString& stored)
{
    if (week && (id == 0 || id == 1))
        return LangText(1, 0xD0000005, unsigned(id) + 3, stored);
    if (!week && id == 0)
        return LangText(1, 0xD0000007, 3, stored);
    return stored;
}

QString GroupName(int id, const QString& stored)
{
    return id == 0 || id == 1 ? LangText(1, 0xD000000D, unsigned(id) + 3, stored) : stored;
}

// The parameter steps both downloads send: reader protocol, program card, LED, interlock and
// local anti-passback, each reported when `report` is given.
int SendCustomFormat(CtrlHandle h, const ReaderProtocolSetting& protocol)
{
    return protocol.custom ? QV_CT_CustomWiegandFormat(h, protocol.fields[0], protocol.fields[1], protocol.fields[2],
                                                       protocol.fields[3], protocol.fields[4])
                           : 0;
}

// The incremental download sends the custom format itself (its failure ends the run there).
int SendParameters(CtrlHandle h, const CControllerData& c, const ProgressReport* report, bool customFormat = true)
{
    const ReaderProtocolSetting protocol = ReaderProtocolOf(c.ReaderProtocol);
    int r = 0;
    if (report)
        report->Step(ProgressCtrlParameters);
    if (customFormat && protocol.custom
        && (r = QV_CT_CustomWiegandFormat(h, protocol.fields[0], protocol.fields[1], protocol.fields[2],
                                          protocol.fields[3], protocol.fields[4]))
               < 0)
        return r;
    const std::u16string led = c.LED.toStdU16String();
    if ((r = QV_CT_SetReaderProtocol(h, protocol.protocol)) < 0 || (r = QV_CT_SetProgramCardMode(h, c.ProgCard)) < 0
        || (r = QV_CT_SetLED(h, led.c_str())) < 0)
        return r;
    if (report)
        report->Step(ProgressInterlock);
    if ((r = QV_CT_SetInterlock(h, c.Interlock & 0xFF, c.Interlock >> 8)) < 0)
        return r;
    if (report)
        report->Step(ProgressLocalAntiPassback);
    return QV_CT_SetPreventBack(h, c.Passback & 0xFF, c.Passback >> 8);
}

// Arm schedules: the week (when its row exists) and the holiday table.
int SendArmSchedules(CDataBase& db, CtrlHandle h, const CControllerData& c)
{
    WeekTable week{};
    int r = ReadSchedule(db, true, c.ArmSchedule, week);
    if (r < 0 || (r == 1 && (r = QV_CT_SetDismissArmSchedule(h, week.data())) < 0))
        return r;
    HolidayTable holidays{};
    if ((r = ReadSchedule(db, false, c.ArmHSchedule, holidays)) < 0)
        return r;
    return QV_CT_SetArmHSchedule(h, holidays.data());
}

// Alarm inputs and output links from the current Alarm row. Extended inputs: a refusal ends
// their loop only when `extendedMayFail`.
int SendAlarmPoints(CDataBase& row, CtrlHandle h, quint32 ctrlType, bool extendedMayFail, const ProgressReport* report)
{
    _tagCtrlTypeInfo type{};
    GetControllerTypeInfo(ctrlType, type, 0);
    auto number = [&row](const QString& name) { return quint32(row.GetField(name).toLongLong()); };
    const quint32 inType = number(QStringLiteral("InType")), inTypeEx = number(QStringLiteral("InTypeEx"));
    const quint32 mode = number(QStringLiteral("OutInMode"));
    int r = 0;
    if (report)
        report->Step(ProgressAlarmInputTypes);
    for (quint32 i = 0; i < type.alarmInputs; ++i)
        if ((r = QV_CT_SetAlarmInput(h, int32_t(i), (inType >> i) & 1)) < 0)
            return r;
    if (report)
        report->Step(ProgressExtAlarmInputTypes);
    for (quint32 i = 0; i < type.extInputs; ++i) {
        if ((r = QV_CT_SetAlarmInputEx(h, int32_t(i), (inTypeEx >> i) & 1)) < 0) {
            if (!extendedMayFail)
                return r;
            r = 0;
            break;
        }
    }
    if (report)
        report->Step(ProgressOutputLinks);
    for (quint32 n = 0; n < type.relays && n < 8; ++n) {
        const OutputLink link = OutputLinkOf(mode, int(2 * n), quint8(number(QStringLiteral("OutDelay%1").arg(n + 1))),
                                             number(QStringLiteral("OutIn%1").arg(n + 1)));
        if ((r = QV_CT_AssociateInOut(h, int32_t(n), &link.mode, &link.inputs)) < 0)
            return r;
    }
    if (report)
        report->Step(ProgressExtOutputLinks);
    for (quint32 i = 1; i <= type.extOutputs && i <= 4; ++i) {
        const OutputLink link = OutputLinkOf(mode, int(16 + 2 * (i - 1)),
                                             quint8(number(QStringLiteral("OutDelayEx%1").arg(i))),
                                             number(QStringLiteral("OutInEx%1").arg(i)));
        if ((r = QV_CT_AssociateInOut(h, int32_t(i + 7), &link.mode, &link.inputs)) < 0)
            return r;
    }
    return 0;
}

// One door from the current Door row; schedules are read on `schedules`. `fatal` tells whether
// the failure may end an incremental run (schedule queries and the normally-open tables).
struct DoorRow {
    int ordinal, lockRelay, lockDelay, openTimeout, sensorType, switchType, switchSchedule, latchMode, openSchedule,
        openHSchedule;
    QString name;
};

DoorRow DoorRowOf(CDataBase& row)
{
    auto n = [&row](const char* name) { return row.GetField(QString::fromLatin1(name)).toInt(); };
    return {n("Ordinal"),        n("LockRelay"),  n("LockDelay"),    n("OpenTimeout"),  n("SensorType"),
            n("SwitchType"),     n("SwitchSchedule"), n("LatchMode"), n("OpenSchedule"), n("OpenHSchedule"),
            row.GetField(QStringLiteral("DoorName")).toString()};
}

int SendDoor(CDataBase& schedules, CtrlHandle h, const DoorRow& d, bool& fatal, const ProgressReport* report)
{
    fatal = false;
    auto step = [&](int code) {
        if (report)
            report->Step(code, d.name);
    };
    int r = 0;
    step(ProgressDoorLockRelay);
    if ((r = QV_CT_SetLockRelay(h, d.ordinal, d.lockRelay)) < 0)
        return r;
    step(ProgressDoorLockTime);
    if ((r = QV_CT_SetLockDelay(h, d.ordinal, d.lockDelay)) < 0)
        return r;
    step(ProgressDoorSensor);
    if ((r = QV_CT_SetDoorStateInput(h, d.ordinal, d.openTimeout, d.sensorType == 1 ? 1 : 0)) < 0)
        return r;
    step(ProgressDoorExitSwitch);
    if ((r = QV_CT_SetDoorSwitch(h, d.ordinal, d.switchType == 1 ? 1 : 0, d.switchSchedule != 1 ? 1 : 0)) < 0)
        return r;
    if (d.switchSchedule != 1) {
        WeekTable week{};
        if ((r = ReadSchedule(schedules, true, d.switchSchedule, week)) < 0) {
            fatal = true;
            return r;
        }
        if (r == 1 && (r = QV_CT_SetSwitchSchedule(h, d.ordinal, week.data())) < 0)
            return r;
    }
    step(ProgressDoorOpenMode);
    if ((r = QV_CT_SetDoorOpenMode(h, d.ordinal, d.latchMode)) < 0)
        return r;
    if (d.latchMode == 2 || d.latchMode == 3) {
        fatal = true;
        WeekTable week{};
        if ((r = ReadSchedule(schedules, true, d.openSchedule, week)) < 0
            || (r == 1 && (r = QV_CT_SetOpenSchedule(h, d.ordinal, week.data())) < 0))
            return r;
        HolidayTable holidays{};
        if ((r = ReadSchedule(schedules, false, d.openHSchedule, holidays)) < 0
            || (r == 1 && (r = QV_CT_SetOpenHSchdulde(h, d.ordinal, holidays.data())) < 0))
            return r;
        fatal = false;
    }
    return 0;
}

// The holder query of the members of one group or of everyone on a controller: credential
// holders only (a card or a PIN; on a fingerprint controller a fingerprint too).
QString CredentialCondition(bool fingerprint)
{
    return fingerprint ? QStringLiteral("(c.CardLow IS NOT NULL OR e.Password <> '' OR f.EmpID IS NOT NULL)")
                       : QStringLiteral("(c.CardLow IS NOT NULL OR e.Password <> '')");
}

} // namespace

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
    if (code != ProgressMarkNotWritten)
        ++m_failures;
    if (m_callback) {
        const std::u16string text = name.toStdU16String();
        m_callback(m_context, code, text.c_str(), ProgressErrorText(error));
    }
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

namespace {

// The controller rows of a query, read whole before any device is reached.
int ControllerRows(CDataBase& db, const QString& sql, const QVariantList& params, std::vector<CControllerData>& rows)
{
    CAcServer reader;
    rows.clear();
    int result = db.Query(sql, params);
    for (; result >= 0 && db.HasData(); result = db.MoveNext()) {
        CControllerData c;
        reader.ControllerFromRow(db, c);
        rows.push_back(c);
    }
    return result < 0 ? result : 0;
}

} // namespace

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
    quint32 address = 0;
    quint16 port = 0;
    GetAPServiceParam(address, port);
    for (const CControllerData& c : controllers) {
        OpenedController device;
        if (device.Open(c, stop) < 0)
            continue;
        const int r = QV_CT_SetGlobalPreventBack(device.Handle(), uint32_t(c.CtrlID), qFromBigEndian(address), port);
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
        OpenedController device;
        if (device.Open(c, stop) < 0)
            continue;
        const int r = APGroupDownload(db, c.CtrlID, device.Handle());
        if (r < 0)
            report.Failure(ProgressAPReaderFailed, c.CtrlName, r);
    }
    return 0;
}

// ---- full download of one controller ------------------------------------------------------------

int CAcServer::SetupDownload(CControllerData& c, ProgressCallback progress, void* context)
{
    ProgressReport report(progress, context);
    CDataBase db(StopFlag()), db2(StopFlag());
    int result = OpenBoth(db, db2);
    if (result < 0)
        return result;
    OpenedController device;
    if ((result = device.Open(c, StopFlag())) < 0)
        return result;
    const CtrlHandle h = device.Handle();
    int level = ModifyFlagRule::CtrlParameters;
    auto writeMark = [&](const QString& sql) {
        const int r = db.Excute(sql, {c.CtrlID});
        if (r < 0)
            report.Failure(ProgressMarkNotWritten, c.CtrlName, r);
    };

    auto steps = [&]() -> int {
        quint32 address = 0;
        quint16 port = 0;
        GetAPServiceParam(address, port);
        int r = QV_CT_SetGlobalPreventBack(h, uint32_t(c.CtrlID), qFromBigEndian(address), port);
        if (r < 0 || (r = SendParameters(h, c, nullptr)) < 0 || (r = APGroupDownload(db, c.CtrlID, h)) < 0
            || (r = QV_CT_Clear_Memory(h, 1)) < 0 || (r = QV_CT_Clear_Memory(h, 2)) < 0
            || (r = SendArmSchedules(db2, h, c)) < 0)
            return r;
        level = ModifyFlagRule::CtrlFull;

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
            bool fatal = false;
            if ((r = SendDoor(db2, h, d, fatal, nullptr)) < 0)
                return r;
        }
        writeMark(QStringLiteral("UPDATE Door SET ModifyFlag = 0 WHERE CtrlID = ?"));

        r = db.Query(QStringLiteral("SELECT r.* FROM Reader r JOIN Door d ON d.DoorID = r.DoorID WHERE d.CtrlID = ? "
                                    "ORDER BY r.Ordinal"),
                     {c.CtrlID});
        for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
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
        for (const auto& [group, record] : groups)
            if (record.ReaderMask != 0 && (r = QV_CT_SetGroup(h, group, &record)) < 0)
                return r;
        db.Excute(QStringLiteral("DELETE FROM EmployeesReader WHERE ModifyFlag = 2 AND ReaderID IN (%1)").arg(kReadersOf),
                  {c.CtrlID});
        db.Excute(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ReaderID IN (%1)").arg(kReadersOf),
                  {c.CtrlID});

        const bool fingerprint = IsFingerprintController(c.CtrlType);
        if ((fingerprint && (r = QV_CT_ClearAllFingerprint(h)) < 0) || (r = QV_CT_Clear_Memory(h, 3)) < 0)
            return r;
        r = ForEachRow(db,
                       HolderSelect()
                           + QStringLiteral(" WHERE e.ModifyFlag NOT IN (2, 4) AND e.EmployeesID IN (SELECT er.EmployeesID "
                                            "FROM EmployeesReader er WHERE er.ReaderID IN (%1)) AND %2 ORDER BY e.EmployeeID")
                                 .arg(kReadersOf, CredentialCondition(fingerprint)),
                       {c.CtrlID, c.CtrlID},
                       [&] { return SendCardHolder(h, CardHolderOf(db), 0, fingerprint, false, false); });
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
    const auto raise = ModifyFlagRule::RaiseTo(level);
    const int marked = result >= 0 ? db.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = 0 WHERE CtrlID = ?"), {c.CtrlID})
                                   : db.Excute(QStringLiteral("UPDATE Controller SET %1 WHERE CtrlID = ?").arg(raise.sql),
                                               raise.params + QVariantList{c.CtrlID});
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
    std::vector<CControllerData> controllers;
    if ((result = ControllerRows(db, QStringLiteral("SELECT * FROM Controller ORDER BY CtrlID"), {}, controllers)) < 0)
        return result;
    int failed = 0;
    for (CControllerData& c : controllers) {
        report.Step(ProgressFullDownloadStart, c.CtrlName);
        const int r = SetupDownload(c, progress, context);
        if (r < 0) {
            report.Failure(ProgressStepFailed, c.CtrlName, r);
            ++failed;
        }
    }
    for (const char* sql : {"UPDATE WeekSchedule SET ModifyFlag = 0", "UPDATE HolidaySchedule SET ModifyFlag = 0",
                            "DELETE FROM EmployeesReader WHERE ModifyFlag = 2",
                            "UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ModifyFlag > 0",
                            "UPDATE Employee SET ModifyFlag = 4 WHERE ModifyFlag = 2",
                            "UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag BETWEEN 1 AND 3"})
        db.Excute(QString::fromLatin1(sql));
    return failed;
}

// ---- incremental download -----------------------------------------------------------------------

namespace {

// One SmartDownload run: its connections, its cache of open controllers, the controllers it no
// longer serves, and its reports.
class IncrementalRun {
public:
    IncrementalRun(std::atomic<int>* stop, ProgressCallback progress, void* context)
        : m_stop(stop), m_db(stop), m_db2(stop), m_report(progress, context)
    {
    }

    int Run();

private:
    struct Bind {
        CControllerData controller;
        OpenedController device;
    };

    bool Stopped() const { return AnyStopRequested(m_stop); }
    bool Skipped(int ctrlId) const { return m_skip.count(ctrlId) != 0; }
    // The cached handle of a controller, opened at most once per run: 0, or the open's error.
    int Open(int ctrlId, Bind*& bind);
    // Records a refused record: the controller gets a full download next time.
    int MarkForFullDownload(const Bind& bind, int error);
    void StepFailed(const Bind& bind, int error) { m_report.Failure(ProgressStepFailed, bind.controller.CtrlName, error); }
    void WriteMark(const QString& sql, const QVariantList& params, const QString& name)
    {
        const int r = m_db.Excute(sql, params);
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
    int ChangedData();
    int ChangedAndDeparted();

    std::atomic<int>* m_stop;
    CDataBase m_db, m_db2;
    ProgressReport m_report;
    std::map<int, std::unique_ptr<Bind>> m_cache;
    std::set<int> m_skip;
};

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

int IncrementalRun::Open(int ctrlId, Bind*& bind)
{
    auto found = m_cache.find(ctrlId);
    if (found != m_cache.end()) {
        bind = found->second.get();
        return 0;
    }
    auto fresh = std::make_unique<Bind>();
    int r = m_db2.Query(QStringLiteral("SELECT * FROM Controller WHERE CtrlID = ?"), {ctrlId});
    if (r < 0)
        return r;
    CAcServer reader;
    reader.ControllerFromRow(m_db2, fresh->controller);
    if ((r = fresh->device.Open(fresh->controller, m_stop)) < 0)
        return r;
    bind = fresh.get();
    m_cache.emplace(ctrlId, std::move(fresh));
    return 0;
}

int IncrementalRun::MarkForFullDownload(const Bind& bind, int error)
{
    m_report.Failure(ProgressCtrlFailed, bind.controller.CtrlName, error);
    m_skip.insert(bind.controller.CtrlID);
    const int r = m_db.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = ? WHERE CtrlID = ?"),
                              {ModifyFlagRule::CtrlFull, bind.controller.CtrlID});
    return r < 0 ? r : 0;
}

int IncrementalRun::RebuildControllers()
{
    std::vector<CControllerData> controllers;
    const int r = ControllerRows(m_db, QStringLiteral("SELECT * FROM Controller WHERE ModifyFlag = 2 ORDER BY CtrlID"), {},
                                 controllers);
    if (r < 0)
        return r;
    CAcServer server(m_stop);
    for (CControllerData& c : controllers) {
        m_skip.insert(c.CtrlID);
        m_report.Step(ProgressFullDownloadStart, c.CtrlName);
        const int result = server.SetupDownload(c, nullptr, nullptr);
        if (result < 0)
            m_report.Failure(ProgressCtrlFailed, c.CtrlName, result);
    }
    return 0;
}

int IncrementalRun::AntiPassback()
{
    const int asked = GetAPRequests();
    // A request stays asked when a controller failed its push, so the next run tries again.
    struct Push {
        int bit;
        int code;
        std::function<int()> run;
    };
    const Push pushes[] = {
        {APRequest::ServiceAddress, ProgressAPServicePush, [&] { return APServiceDownload(m_report, m_stop, true); }},
        {APRequest::ReaderGroups, ProgressAPReaderPush, [&] { return APReaderDownload(m_report, m_stop); }},
    };
    for (const Push& push : pushes) {
        const int before = m_report.Failures();
        if (asked & push.bit) {
            m_report.Step(push.code);
            const int r = push.run();
            if (r < 0)
                return r;
        }
        SetAPRequests(push.bit, m_report.Failures() > before);
    }
    return 0;
}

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
        if ((r = SendCustomFormat(h, ReaderProtocolOf(c.ReaderProtocol))) < 0)
            return r;
        if ((r = SendParameters(h, c, &m_report, false)) < 0 || (r = SendArmSchedules(m_db2, h, c)) < 0) {
            StepFailed(*bind, r);
            continue;
        }
        WriteMark(QStringLiteral("UPDATE Controller SET ModifyFlag = 0 WHERE CtrlID = ?"), {c.CtrlID}, c.CtrlName);
    }
    return 0;
}

int IncrementalRun::AlarmPoints()
{
    m_report.Step(ProgressAlarmPoints);
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT CtrlID FROM Alarm WHERE ModifyFlag <> 0 ORDER BY CtrlID"), {}, rows, 1);
    if (r < 0)
        return r;
    for (const auto& row : rows) {
        if (Stopped())
            return ServiceError::Stopped;
        const int ctrlId = row[0].toInt();
        if (Skipped(ctrlId))
            continue;
        Bind* bind = nullptr;
        if ((r = Open(ctrlId, bind)) < 0)
            return r;
        m_report.Step(ProgressAlarmPointsOf, bind->controller.CtrlName);
        if ((r = m_db2.Query(QStringLiteral("SELECT * FROM Alarm WHERE CtrlID = ?"), {ctrlId})) < 0)
            return r;
        if (!m_db2.HasData())
            continue;
        if ((r = SendAlarmPoints(m_db2, bind->device.Handle(), bind->controller.CtrlType, false, &m_report)) < 0) {
            StepFailed(*bind, r);
            continue;
        }
        WriteMark(QStringLiteral("UPDATE Alarm SET ModifyFlag = 0 WHERE CtrlID = ?"), {ctrlId}, bind->controller.CtrlName);
    }
    return 0;
}

int IncrementalRun::Doors()
{
    m_report.Step(ProgressDoors);
    std::vector<std::pair<int, DoorRow>> doors; // door id, row
    std::vector<int> owners;
    int r = m_db.Query(QStringLiteral("SELECT * FROM Door WHERE ModifyFlag <> 0 ORDER BY CtrlID, Ordinal"));
    for (; r >= 0 && m_db.HasData(); r = m_db.MoveNext()) {
        doors.emplace_back(m_db.GetField(QStringLiteral("DoorID")).toInt(), DoorRowOf(m_db));
        owners.push_back(m_db.GetField(QStringLiteral("CtrlID")).toInt());
    }
    if (r < 0)
        return r;
    int previous = -1;
    for (size_t i = 0; i < doors.size(); ++i) {
        if (Stopped())
            return ServiceError::Stopped;
        const int ctrlId = owners[i];
        if (Skipped(ctrlId))
            continue;
        Bind* bind = nullptr;
        if ((r = Open(ctrlId, bind)) < 0)
            return r;
        if (ctrlId != previous)
            m_report.Step(ProgressDoorsOf, bind->controller.CtrlName);
        previous = ctrlId;
        bool fatal = false;
        if ((r = SendDoor(m_db2, bind->device.Handle(), doors[i].second, fatal, &m_report)) < 0) {
            if (fatal)
                return r;
            StepFailed(*bind, r);
            continue;
        }
        WriteMark(QStringLiteral("UPDATE Door SET ModifyFlag = 0 WHERE DoorID = ?"), {doors[i].first},
                  bind->controller.CtrlName);
    }
    return 0;
}

int IncrementalRun::Readers()
{
    m_report.Step(ProgressReaders);
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT r.ReaderID, d.CtrlID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                               "WHERE r.ModifyFlag <> 0 ORDER BY d.CtrlID, r.Ordinal"),
                {}, rows, 2);
    if (r < 0)
        return r;
    int previous = -1;
    for (const auto& row : rows) {
        if (Stopped())
            return ServiceError::Stopped;
        const int readerId = row[0].toInt(), ctrlId = row[1].toInt();
        if (Skipped(ctrlId))
            continue;
        Bind* bind = nullptr;
        if ((r = Open(ctrlId, bind)) < 0)
            return r;
        if (ctrlId != previous)
            m_report.Step(ProgressReadersOf, bind->controller.CtrlName);
        previous = ctrlId;
        if ((r = m_db2.Query(QStringLiteral("SELECT * FROM Reader WHERE ReaderID = ?"), {readerId})) < 0)
            return r;
        if (!m_db2.HasData())
            continue;
        const int ordinal = m_db2.GetField(QStringLiteral("Ordinal")).toInt();
        m_report.Step(ProgressReaderSettings, QString::number(ordinal + 1));
        std::u16string urgency;
        const ReaderParam reader = ReaderParamOf(m_db2, urgency);
        if ((r = QV_CT_SetReader(bind->device.Handle(), ordinal, &reader)) < 0) {
            StepFailed(*bind, r);
            continue;
        }
        WriteMark(QStringLiteral("UPDATE Reader SET ModifyFlag = 0 WHERE ReaderID = ?"), {readerId},
                  bind->controller.CtrlName);
    }
    return 0;
}

int IncrementalRun::Schedules(bool week)
{
    const QString table = week ? QStringLiteral("WeekSchedule") : QStringLiteral("HolidaySchedule");
    const QString id = week ? QStringLiteral("WeekID") : QStringLiteral("HolidayID");
    m_report.Step(week ? ProgressWeekSchedules : ProgressHolidaySchedules);
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT DISTINCT s.%2, d.CtrlID FROM %1 s JOIN EmployeesReader er ON er.%2 = s.%2 "
                               "JOIN Reader r ON r.ReaderID = er.ReaderID JOIN Door d ON d.DoorID = r.DoorID "
                               "WHERE er.ModifyFlag IN (3, 4) OR (er.ModifyFlag IN (0, 1) AND s.ModifyFlag <> 0) "
                               "ORDER BY s.%2, d.CtrlID")
                    .arg(table, id),
                {}, rows, 2);
    if (r < 0)
        return r;
    int previous = -1;
    WeekTable weekTable{};
    HolidayTable holidayTable{};
    for (const auto& row : rows) {
        if (Stopped())
            return ServiceError::Stopped;
        const int scheduleId = row[0].toInt(), ctrlId = row[1].toInt();
        if (Skipped(ctrlId))
            continue;
        Bind* bind = nullptr;
        if ((r = Open(ctrlId, bind)) < 0)
            return r;
        if (scheduleId != previous) {
            QString name;
            r = week ? ReadSchedule(m_db2, true, scheduleId, weekTable, &name)
                     : ReadSchedule(m_db2, false, scheduleId, holidayTable, &name);
            if (r < 0)
                return r;
            m_report.Step(week ? ProgressWeekSchedule : ProgressHolidaySchedule, ScheduleName(week, scheduleId, name));
            if (previous != -1)
                WriteMark(QStringLiteral("UPDATE %1 SET ModifyFlag = 0 WHERE %2 = ?").arg(table, id), {previous},
                          bind->controller.CtrlName);
            previous = scheduleId;
        }
        r = week ? QV_CT_SetWeekSchedule(bind->device.Handle(), uint32_t(scheduleId), weekTable.data())
                 : QV_CT_SetHolidaySchedule(bind->device.Handle(), uint32_t(scheduleId), holidayTable.data());
        if (r < 0 && (r = MarkForFullDownload(*bind, r)) < 0)
            return r;
    }
    WriteMark(QStringLiteral("UPDATE %1 SET ModifyFlag = 0 WHERE %2 <> 0").arg(table, id), {}, QString());
    return 0;
}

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
        if (Stopped())
            return ServiceError::Stopped;
        const int group = pair[0].toInt(), ctrlId = pair[1].toInt();
        if (Skipped(ctrlId))
            continue;
        Bind* bind = nullptr;
        if ((r = Open(ctrlId, bind)) < 0)
            return r;
        const CControllerData& c = bind->controller;
        const bool fingerprint = IsFingerprintController(c.CtrlType);
        m_report.Step(ProgressGroupRightsOn, c.CtrlName);

        GroupParam record{};
        bool added = false, inStep = false;
        QString groupName;
        r = m_db2.Query(QStringLiteral("SELECT r.Ordinal, er.WeekID, er.HolidayID, er.ModifyFlag, g.EmployeesName "
                                       "FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                       "JOIN Door d ON d.DoorID = r.DoorID JOIN Employees g ON g.EmployeesID = er.EmployeesID "
                                       "WHERE er.EmployeesID = ? AND d.CtrlID = ?"),
                        {group, ctrlId});
        for (; r >= 0 && m_db2.HasData(); r = m_db2.MoveNext()) {
            const int ordinal = m_db2.GetField(0).toInt(), mark = m_db2.GetField(3).toInt();
            groupName = GroupName(group, m_db2.GetField(4).toString());
            added |= mark == ModifyFlagRule::RightAdded;
            inStep |= mark == 0 || mark == 1;
            if (ordinal < 0 || ordinal >= 16)
                continue;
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
        if ((r = QV_CT_SetGroup(bind->device.Handle(), group, &record)) < 0) {
            if ((r = MarkForFullDownload(*bind, r)) < 0)
                return r;
            continue;
        }
        if (added && !inStep) {
            // A group new on the controller: its members in step follow it.
            m_report.Step(ProgressGroupGranted, groupName, c.CtrlName);
            std::vector<CardHolder> members;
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
            bool refused = false;
            for (const CardHolder& member : members) {
                if (Stopped())
                    return ServiceError::Stopped;
                if ((r = SendCardHolder(bind->device.Handle(), member, 1, fingerprint, false, false)) < 0) {
                    if ((r = MarkForFullDownload(*bind, r)) < 0)
                        return r;
                    refused = true;
                    break;
                }
            }
            if (refused)
                continue;
        }
        const QString rightsOfPair = QStringLiteral("EmployeesID = ? AND ReaderID IN (%1)").arg(kReadersOf);
        WriteMark(QStringLiteral("DELETE FROM EmployeesReader WHERE ModifyFlag = 2 AND ") + rightsOfPair, {group, ctrlId},
                  c.CtrlName);
        WriteMark(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 0 WHERE ModifyFlag > 0 AND ") + rightsOfPair,
                  {group, ctrlId}, c.CtrlName);
    }
    return 0;
}

int IncrementalRun::ChangedData()
{
    m_report.Step(ProgressEmployees);
    std::vector<std::vector<QVariant>> rows;
    int r = Ids(QStringLiteral("SELECT e.EmployeeID, e.EmployeeName, e.EmployeesID FROM Employee e "
                               "LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID LEFT JOIN Fingerprint f ON f.EmpID = e.EmployeeID "
                               "WHERE e.ModifyFlag = 1 AND (c.CardLow IS NOT NULL OR e.Password <> '' OR f.EmpID IS NOT NULL) "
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
        for (; r >= 0 && m_db2.HasData(); r = m_db2.MoveNext())
            controllers.push_back({m_db2.GetField(0)});
        if (r < 0)
            return r;
        for (const auto& target : controllers) {
            if (Stopped())
                return ServiceError::Stopped;
            const int ctrlId = target[0].toInt();
            if (Skipped(ctrlId))
                continue;
            Bind* bind = nullptr;
            if ((r = Open(ctrlId, bind)) < 0)
                return r;
            if ((r = m_db2.Query(HolderSelect() + QStringLiteral(" WHERE e.EmployeeID = ?"), {ctrlId, employeeId})) < 0)
                return r;
            if (!m_db2.HasData())
                continue;
            const CardHolder holder = CardHolderOf(m_db2);
            const bool fingerprint = IsFingerprintController(bind->controller.CtrlType);
            if (!fingerprint && !holder.hasCard && holder.pin.size() < 6)
                continue;
            if ((r = SendCardHolder(bind->device.Handle(), holder, 1, false, false, false)) < 0
                && (r = MarkForFullDownload(*bind, r)) < 0)
                return r;
        }
        WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE EmployeeID = ?"), {employeeId}, row[1].toString());
    }
    m_db.Excute(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag = 1"));
    return 0;
}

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
            if (Skipped(ctrlId))
                continue;
            Bind* bind = nullptr;
            if ((r = Open(ctrlId, bind)) < 0)
                return r;
            if ((r = m_db2.Query(HolderSelect() + QStringLiteral(" WHERE e.EmployeeID = ?"), {ctrlId, employeeId})) < 0)
                return r;
            if (!m_db2.HasData())
                continue;
            const CardHolder holder = CardHolderOf(m_db2);
            const bool removeEverywhere = mark == ModifyFlagRule::EmployeeLeft
                                          || (!holder.hasCard && holder.pin.size() != 6 && !HolderHasTemplate(holder))
                                          || holder.group == 0;
            if ((r = m_db2.Query(QStringLiteral("SELECT 1 FROM EmployeesReader er JOIN Reader r ON r.ReaderID = er.ReaderID "
                                                "JOIN Door d ON d.DoorID = r.DoorID WHERE er.EmployeesID = ? AND d.CtrlID = ?"),
                                 {holder.group, ctrlId}))
                < 0)
                return r;
            const bool hasRight = m_db2.HasData() != 0;
            const bool fingerprint = IsFingerprintController(bind->controller.CtrlType);
            const bool remove = removeEverywhere || !hasRight || (!fingerprint && !holder.hasCard && holder.pin.size() != 6);
            if ((r = SendCardHolder(bind->device.Handle(), holder, 1, fingerprint, remove, true)) < 0
                && (r = MarkForFullDownload(*bind, r)) < 0)
                return r;
        }
        WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"),
                  {mark == ModifyFlagRule::EmployeeLeft ? ModifyFlagRule::EmployeeRemoved : 0, employeeId},
                  row[1].toString());
    }
    WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 4 WHERE ModifyFlag = 2"), {}, QString());
    WriteMark(QStringLiteral("UPDATE Employee SET ModifyFlag = 0 WHERE ModifyFlag IN (1, 3)"), {}, QString());
    return 0;
}

int IncrementalRun::Run()
{
    int r = OpenBoth(m_db, m_db2);
    if (r < 0)
        return r;
    m_report.Step(ProgressIncrementalStart);
    const std::function<int()> phases[] = {
        [&] { return RebuildControllers(); }, [&] { return AntiPassback(); }, [&] { return Parameters(); },
        [&] { return AlarmPoints(); },        [&] { return Doors(); },        [&] { return Readers(); },
        [&] { return Schedules(false); },     [&] { return Schedules(true); }, [&] { return GroupRights(); },
        [&] { return ChangedData(); },        [&] { return ChangedAndDeparted(); },
    };
    for (const auto& phase : phases)
        if ((r = phase()) < 0)
            return r;
    CAcServer faces(m_stop);
    if ((r = faces.BioSmartDownload(m_report.Callback(), m_report.Context())) < 0)
        return r;
    return m_report.Failed();
}

} // namespace

int CAcServer::SmartDownload(ProgressCallback progress, void* context)
{
    IncrementalRun run(StopFlag(), progress, context);
    return run.Run();
}
