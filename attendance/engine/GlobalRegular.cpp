/*
 * Serves the global attendance rule from memory and goes to the database only while nothing has
 * been loaded or when a fresh read is asked for. A successful read replaces the cached rule, while
 * a failed one leaves it as it was.
 */
#include "attendance/engine/GlobalRegular.h"

#include "access/service/DataService.h"
#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"

GlobalRegularCache& GlobalRegularCache::Instance()
{
    static GlobalRegularCache cache;
    return cache;
}

bool GlobalRegularCache::Read(CGlobalRegular& rule) const
{
    // The copy is made even when nothing was loaded, so the caller then holds the defaults and
    // only the return value tells the difference.
    std::lock_guard lock(m_lock);
    rule = m_rule;
    return m_loaded;
}

void GlobalRegularCache::Store(const CGlobalRegular& rule)
{
    std::lock_guard lock(m_lock);
    m_rule = rule;
    m_loaded = true;
}

void GlobalRegularCache::Reset()
{
    std::lock_guard lock(m_lock);
    m_rule = CGlobalRegular();
    m_loaded = false;
}

namespace {

// While the mode is basic the three overtime switches read as off, whatever the row holds.
void ReadRuleRow(CDataBase& db, CGlobalRegular& rule)
{
    rule.Mode = FieldU8(db, "Mode");
    rule.OTLimit = FieldU16(db, "OTLimit");
    rule.FaultTime1 = FieldU16(db, "FaultTime1");
    rule.FaultTime2 = FieldU16(db, "FaultTime2");
    rule.FaultTime3 = FieldU16(db, "FaultTime3");
    rule.AbsentMode = FieldU8(db, "AbsentMode");
    rule.AbsentMode2 = FieldU8(db, "AbsentMode2");
    rule.DefaultTimes = FieldU16(db, "DefaultTimes");
    // Mode has to be read before this test. The rates below are read in both modes.
    const bool extended = rule.Mode != 0;
    rule.ShiftDayOTFlag = extended ? FieldU8(db, "ShiftDayOTFlag") : 0;
    rule.RestDayOTFlag = extended ? FieldU8(db, "RestDayOTFlag") : 0;
    rule.HolidayOTFlag = extended ? FieldU8(db, "HolidayOTFlag") : 0;
    rule.ShiftDayOTRate = FieldU8(db, "ShiftDayOTRate");
    rule.RestDayOTRate = FieldU8(db, "RestDayOTRate");
    rule.HolidayOTRate = FieldU8(db, "HolidayOTRate");
}

} // namespace

int GetGlobalRegular(CGlobalRegular& rule)
{
    CGlobalRegular cached;
    if (GlobalRegularCache::Instance().Read(cached)) {
        rule = cached;
        return 0;
    }
    // The lock is not held across the query, so two threads that both miss here each read the row,
    // and the later Store stands.
    return ReadGlobalRegular(rule);
}

int ReadGlobalRegular(CGlobalRegular& rule)
{
    GlobalRegularCache& cache = GlobalRegularCache::Instance();
    CGlobalRegular cached;
    // The result can be ignored: the copy holds the last stored rule or the defaults, and either
    // serves as the fallback when the open fails or the row is missing.
    cache.Read(cached);
    CDataBase db;
    int rc = OpenServiceDatabase(db);
    if (rc < 0) {
        rule = cached;
        return rc;
    }
    rc = db.Query(QStringLiteral("SELECT * FROM AttGlobalRegular WHERE GRegularID = 1"), {});
    if (rc < 0)
        return rc;
    if (!db.HasData()) {
        rule = cached;
        return AtError::RuleMissing;
    }
    CGlobalRegular loaded;
    ReadRuleRow(db, loaded);
    rule = loaded;
    cache.Store(loaded);
    return 0;
}
