#pragma once

// What the global rule page shows, free of widgets: the rule as edited, which properties the
// mode and the overtime flags show and enable, the rates as two digits, the modified mask of
// the shown properties and the question a mode change asks before the save.

#include "attendance/engine/GlobalRegular.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace global_rule {

// Property ids: the bits of the modified mask (11 is not used).
enum PropId : int {
    kMode = 0, kFault1 = 1, kFault2 = 2, kFault3 = 3, kAbsentMode = 4, kShiftDayFlag = 5, kShiftDayRate = 6,
    kRestDayFlag = 7, kRestDayRate = 8, kHolidayFlag = 9, kHolidayRate = 10, kOTLimit = 12, kAbsentMode2 = 13,
    kDefaultTimes = 14,
};
constexpr int kLastProp = kDefaultTimes;

int ValueOf(const CGlobalRegular& rule, int id);
void SetValue(CGlobalRegular& rule, int id, int value);

// A rate in tenths as the page edits it: two digits with a point between them (15 is "15", 1.5).
QString RateDigits(int tenths);
// The two digits read back as tenths; a blank digit counts as 0.
int RateFromDigits(const QString& digits);

constexpr bool IsRate(int id) { return id == kShiftDayRate || id == kRestDayRate || id == kHolidayRate; }
constexpr bool IsFlag(int id) { return id == kShiftDayFlag || id == kRestDayFlag || id == kHolidayFlag; }

} // namespace global_rule

class GlobalRuleEditModel {
public:
    // Question texts of a mode change: to basic mode (wipes plans and day rules), to extended.
    static constexpr unsigned kAskToBasic = 10;
    static constexpr unsigned kAskToExtended = 11;

    // The rule as loaded or saved: its mode becomes the saved mode.
    void Load(const CGlobalRegular& rule);
    const CGlobalRegular& Rule() const { return m_rule; }
    int SavedMode() const { return m_savedMode; }

    bool Shown(int id) const;
    bool Enabled(int id) const;

    // The operator set a value; returns the other properties whose values the edit moved (a mode
    // change sets the three overtime flags to the new mode).
    std::vector<int> Edit(int id, int value);

    // The modified mask from the properties' own marks; a hidden property does not count.
    uint32_t TrimMask(uint32_t rowMarks) const;

    // The question a save asks first (0: none): only a changed mode asks.
    unsigned SaveQuestion() const;
    // The save went well: its mode is the saved mode now.
    void Saved() { m_savedMode = m_rule.Mode; }

private:
    CGlobalRegular m_rule;
    int m_savedMode = 0;
};
