// Steps both downloads share.
#include "access/service/DownloadSteps.h"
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

namespace download {



int OpenBoth(CDataBase& a, CDataBase& b)
{
    const int result = OpenServiceDatabase(a);
    return result < 0 ? result : OpenServiceDatabase(b);
}



int SendAPService(CtrlHandle h, int ctrlId)
{
    quint32 address = 0;
    quint16 port = 0;
    GetAPServiceParam(address, port);
    // The address is kept as it sits in memory, its first octet in the lowest byte, and the
    // controller takes the value least significant byte first: read from memory that way, the
    // first octet goes out first whatever the host's byte order.
    return QV_CT_SetGlobalPreventBack(h, uint32_t(ctrlId), qFromLittleEndian<quint32>(&address), port);
}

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

// The parameter steps both downloads send: reader protocol (a custom Wiegand format first),
// program card, LED, interlock and local anti-passback, each reported when `report` is given.
// `formatRefused`, when given, tells a failure of the custom format from the others.
int SendParameters(CtrlHandle h, const CControllerData& c, const ProgressReport* report, bool* formatRefused)
{
    const ReaderProtocolSetting protocol = ReaderProtocolOf(c.ReaderProtocol);
    int r = 0;
    if (report)
        report->Step(ProgressCtrlParameters);
    if (protocol.custom
        && (r = QV_CT_CustomWiegandFormat(h, protocol.fields[0], protocol.fields[1], protocol.fields[2],
                                          protocol.fields[3], protocol.fields[4]))
               < 0) {
        if (formatRefused)
            *formatRefused = true;
        return r;
    }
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

} // namespace download
