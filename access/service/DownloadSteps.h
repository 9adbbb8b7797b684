#pragma once

// The steps and queries both downloads share: the full download of one controller and the
// incremental download.
#include "access/service/DownloadRecords.h"
#include "access/service/Downloads.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

#include <QString>
#include <array>
#include <type_traits>
#include <vector>

namespace download {

constexpr int kNoAPGroup = 255;
constexpr int kHighestAPGroup = 254;

// The readers of one controller (as a subquery of reader ids).
inline const QString kReadersOf = QStringLiteral(
    "SELECT r.ReaderID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID WHERE d.CtrlID = ?");

using WeekTable = std::array<uint8_t, PELLOGEN_WEEK_BYTES>;
using HolidayTable = std::array<uint8_t, PELLOGEN_HOLIDAY_BYTES>;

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

int OpenBoth(CDataBase& a, CDataBase& b);
// The anti-passback service's address and port to one controller.
int SendAPService(CtrlHandle h, int ctrlId);
QString ScheduleName(bool week, int id, const QString& stored);
QString GroupName(int id, const QString& stored);
int SendParameters(CtrlHandle h, const CControllerData& c, const ProgressReport* report, bool* formatRefused = nullptr);
int SendArmSchedules(CDataBase& db, CtrlHandle h, const CControllerData& c);
int SendAlarmPoints(CDataBase& row, CtrlHandle h, quint32 ctrlType, bool extendedMayFail, const ProgressReport* report);

// One door from the current Door row; schedules are read on `schedules`. `fatal` tells whether
// the failure may end an incremental run (schedule queries and the normally-open tables).
struct DoorRow {
    int ordinal, lockRelay, lockDelay, openTimeout, sensorType, switchType, switchSchedule, latchMode, openSchedule,
        openHSchedule;
    QString name;
};

DoorRow DoorRowOf(CDataBase& row);
int SendDoor(CDataBase& schedules, CtrlHandle h, const DoorRow& d, bool& fatal, const ProgressReport* report);
QString CredentialCondition(bool fingerprint);
int ControllerRows(CDataBase& db, const QString& sql, const QVariantList& params, std::vector<CControllerData>& rows);

} // namespace download
