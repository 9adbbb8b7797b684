/*
 * Runs clash-checked writes, turns a time into minutes, and saves the global attendance rule. Each
 * writer opens its own connection and passes database errors on as negative codes. Saving a rule
 * compares it with the cached one, writes the database and refreshes the cache last, so a failed
 * write leaves the cache as it was.
 */
#include "attendance/engine/AtServer.h"

#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"

#include <optional>

int CAtServer::WriteUnlessClash(const QString& countClashes, const QVariantList& clashParams, int clashCode,
                                const QString& write, const QVariantList& writeParams)
{
    CDataBase db(StopFlag());
    // Count and write share one transaction, so the write goes ahead on the count it was based on.
    return InTransaction(db, [&](CDataBase& open) {
        const int clashes = QueryCount(open, countClashes, clashParams);
        // A negative count is the query's error and passes through unchanged; a positive one
        // becomes clashCode.
        if (clashes != 0)
            return clashes < 0 ? clashes : clashCode;
        return open.Excute(write, writeParams);
    });
}

int CAtServer::GetTime(const QDateTime& time)
{
    if (!time.isValid())
        return AtError::InvalidTime;
    // 08:30 gives 8 * 60 + 30 = 510; seconds are dropped.
    return time.time().hour() * 60 + time.time().minute();
}

int CAtServer::SaveGlobalRegular(CGlobalRegular& rule)
{
    CDataBase db;
    int rc = OpenDatabase(db);
    if (rc < 0)
        return rc;
    CGlobalRegular cached;
    GlobalRegularCache::Instance().Read(cached);
    const bool wipe = ModeSwitchWipesPlans(cached, rule);
    // Engaged only for a wipe; an early return then leaves the deletes uncommitted along with the
    // rule.
    std::optional<Transaction> transaction;
    if (wipe) {
        transaction.emplace(db);
        if ((rc = transaction->Begun()) < 0 || (rc = db.Excute(QStringLiteral("DELETE FROM AttShift"))) < 0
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
    if (transaction && (rc = transaction->Commit()) < 0)
        return rc;
    // Must follow the commit, since the next save reads its old mode from this cache.
    GlobalRegularCache::Instance().Store(rule);
    return rc;
}
