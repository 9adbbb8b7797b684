#include "attendance/engine/AtServer.h"

#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "core/db/RecordId.h"

CAtServer::CAtServer(int* stopFlag) : m_stop(stopFlag) {}

bool CAtServer::StopRequested() const
{
    return StopFlagSet(m_stop);
}

int CAtServer::NewId(int& id, CDataBase& db, const char* table, const char* column, int lowest, int highest)
{
    return GetID(id, &db, QLatin1String(table), QLatin1String(column), lowest, highest);
}

int CAtServer::GetTime(const QDateTime& time)
{
    if (!time.isValid())
        return AtError::InvalidTime;
    return time.time().hour() * 60 + time.time().minute();
}

int CAtServer::SaveGlobalRegular(CGlobalRegular& rule)
{
    CDataBase db;
    int rc = OpenAttendanceDb(db);
    if (rc < 0)
        return rc;
    CGlobalRegular cached;
    GlobalRegularCache::Instance().Read(cached);
    TransactionScope transaction(db);
    const bool wipe = ModeSwitchWipesPlans(cached, rule);
    if (wipe) {
        if ((rc = transaction.Begin()) < 0 || (rc = db.Excute(QStringLiteral("DELETE FROM AttShift"))) < 0
            || (rc = db.Excute(QStringLiteral("DELETE FROM AttDayRegular"))) < 0)
            return rc;
    }
    rc = db.Excute(QStringLiteral("UPDATE AttGlobalRegular SET Mode = ?, OTLimit = ?, FaultTime1 = ?, FaultTime2 = ?, "
                                  "FaultTime3 = ?, AbsentMode = ?, AbsentMode2 = ?, DefaultTimes = ?, "
                                  "ShiftDayOTFlag = ?, ShiftDayOTRate = ?, RestDayOTFlag = ?, RestDayOTRate = ?, "
                                  "HolidayOTFlag = ?, HolidayOTRate = ? WHERE GRegularID = 1"),
                   {uint(rule.Mode), uint(rule.OTLimit), uint(rule.FaultTime1), uint(rule.FaultTime2),
                    uint(rule.FaultTime3), uint(rule.AbsentMode), uint(rule.AbsentMode2), uint(rule.DefaultTimes),
                    uint(rule.ShiftDayOTFlag), uint(rule.ShiftDayOTRate), uint(rule.RestDayOTFlag),
                    uint(rule.RestDayOTRate), uint(rule.HolidayOTFlag), uint(rule.HolidayOTRate)});
    if (rc < 0)
        return rc;
    if (wipe && (rc = transaction.Commit()) < 0)
        return rc;
    GlobalRegularCache::Instance().Store(rule);
    return rc;
}
