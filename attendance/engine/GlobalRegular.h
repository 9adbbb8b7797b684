#pragma once

#include <cstdint>
#include <mutex>

// The global attendance rule: row 1 of AttGlobalRegular.
struct CGlobalRegular {
    uint8_t Mode = 0;             // 0 basic counting, any other value extended
    uint16_t FaultTime1 = 10;     // grading thresholds, minutes
    uint16_t FaultTime2 = 30;
    uint16_t FaultTime3 = 60;
    uint8_t AbsentMode = 0;       // segments graded 3: 0 the graded minutes are absence, else the whole segment
    uint8_t ShiftDayOTFlag = 0;   // overtime on days with a day rule
    uint8_t ShiftDayOTRate = 15;  // rates in tenths
    uint8_t RestDayOTFlag = 0;    // overtime on days without a day rule
    uint8_t RestDayOTRate = 20;
    uint8_t HolidayOTFlag = 0;    // overtime on attendance holidays
    uint8_t HolidayOTRate = 30;
    uint16_t DefaultTimes = 480;  // minutes of a full working day
    uint16_t OTLimit = 5;         // smallest overtime recorded, minutes
    uint8_t AbsentMode2 = 0;      // free rules: 0 the missing minutes are absence, else the whole required time

    bool operator==(const CGlobalRegular&) const = default;
};

// Saving a rule wipes the shift plans and day rules when it switches from extended to basic mode.
constexpr bool ModeSwitchWipesPlans(const CGlobalRegular& cached, const CGlobalRegular& next)
{
    return next.Mode == 0 && cached.Mode != 0;
}

// The process-wide copy of the global rule: the defaults until the first successful load, then the
// rule as last loaded or saved. The rule and its loaded flag change together under one lock, so no
// reader sees half of a saved rule.
class GlobalRegularCache {
public:
    static GlobalRegularCache& Instance();

    // Copies the cached rule into `rule`; true when it was loaded.
    bool Read(CGlobalRegular& rule) const;
    void Store(const CGlobalRegular& rule);
    // Back to the defaults, not loaded (the plug-in's unload; tests).
    void Reset();

private:
    mutable std::mutex m_lock;
    CGlobalRegular m_rule;
    bool m_loaded = false;
};

// Fills `rule` with the global rule, from the cache once it has been loaded. 0; -3515 with the
// defaults when the row is missing; a database error (the open's with the defaults, the query's
// with the record as the caller filled it).
int GetGlobalRegular(CGlobalRegular& rule);
// The same read from the database whatever the cache holds (a save over what is stored now), and
// the cache takes the row read.
int ReadGlobalRegular(CGlobalRegular& rule);
