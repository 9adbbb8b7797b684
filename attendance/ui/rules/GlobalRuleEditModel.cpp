/*
 * Load copies a rule in and notes its mode; edits then go into that copy, and visibility,
 * enabling, the trimmed mask and the save question are worked out from it on each call, so nothing
 * has to be refreshed after an edit. Saved must follow a successful save, or SaveQuestion keeps
 * asking about a mode that is already stored.
 */
#include "attendance/ui/rules/GlobalRuleEditModel.h"

using namespace global_rule;

namespace global_rule {

// An id without a field, such as the unused 11, reads as 0. ValueOf and SetValue must cover the
// same ids.
int ValueOf(const CGlobalRegular& r, int id)
{
    switch (id) {
    case kMode: return r.Mode;
    case kFault1: return r.FaultTime1;
    case kFault2: return r.FaultTime2;
    case kFault3: return r.FaultTime3;
    case kAbsentMode: return r.AbsentMode;
    case kShiftDayFlag: return r.ShiftDayOTFlag;
    case kShiftDayRate: return r.ShiftDayOTRate;
    case kRestDayFlag: return r.RestDayOTFlag;
    case kRestDayRate: return r.RestDayOTRate;
    case kHolidayFlag: return r.HolidayOTFlag;
    case kHolidayRate: return r.HolidayOTRate;
    case kOTLimit: return r.OTLimit;
    case kAbsentMode2: return r.AbsentMode2;
    case kDefaultTimes: return r.DefaultTimes;
    default: return 0;
    }
}

// The value is cut to the width of its cast with no range check, so callers must pass one that
// fits; an unknown id changes nothing.
void SetValue(CGlobalRegular& r, int id, int v)
{
    switch (id) {
    case kMode: r.Mode = uint8_t(v); break;
    case kFault1: r.FaultTime1 = uint16_t(v); break;
    case kFault2: r.FaultTime2 = uint16_t(v); break;
    case kFault3: r.FaultTime3 = uint16_t(v); break;
    case kAbsentMode: r.AbsentMode = uint8_t(v); break;
    case kShiftDayFlag: r.ShiftDayOTFlag = uint8_t(v); break;
    case kShiftDayRate: r.ShiftDayOTRate = uint8_t(v); break;
    case kRestDayFlag: r.RestDayOTFlag = uint8_t(v); break;
    case kRestDayRate: r.RestDayOTRate = uint8_t(v); break;
    case kHolidayFlag: r.HolidayOTFlag = uint8_t(v); break;
    case kHolidayRate: r.HolidayOTRate = uint8_t(v); break;
    case kOTLimit: r.OTLimit = uint16_t(v); break;
    case kAbsentMode2: r.AbsentMode2 = uint8_t(v); break;
    case kDefaultTimes: r.DefaultTimes = uint16_t(v); break;
    default: break;
    }
}

QString RateDigits(int tenths)
{
    // Padding gives 5 as "05"; right(2) holds the text to two digits, so 123 would give "23".
    return QStringLiteral("%1").arg(tenths, 2, 10, QLatin1Char('0')).right(2);
}

int RateFromDigits(const QString& digits)
{
    int tenths = 0;
    for (int i = 0; i < 2; ++i) {
        // Missing and non-digit characters count as 0 in their place: "1" gives 10 and " 5" gives
        // 5.
        const QChar c = i < digits.size() ? digits[i] : QLatin1Char('0');
        tenths = tenths * 10 + (c.isDigit() ? c.digitValue() : 0);
    }
    return tenths;
}

} // namespace global_rule

void GlobalRuleEditModel::Load(const CGlobalRegular& rule)
{
    m_rule = rule;
    m_savedMode = rule.Mode;
}

bool GlobalRuleEditModel::Shown(int id) const
{
    switch (id) {
    case kOTLimit:
    case kAbsentMode2:
    case kDefaultTimes:
        return m_rule.Mode != 0;
    case kShiftDayRate:
    case kRestDayRate:
    case kHolidayRate:
        // Each rate id directly follows the id of its flag (6 after 5, 8 after 7, 10 after 9), so
        // id - 1 finds the flag; renumbering the ids breaks this.
        return ValueOf(m_rule, id - 1) != 0;
    default:
        return true;
    }
}

bool GlobalRuleEditModel::Enabled(int id) const
{
    return IsFlag(id) ? m_rule.Mode != 0 : true;
}

std::vector<int> GlobalRuleEditModel::Edit(int id, int value)
{
    SetValue(m_rule, id, value);
    if (id != kMode)
        return {};
    // Any nonzero mode switches the flags on as 1, whatever its number. All three ids are returned
    // even where a flag already had that value.
    const int flag = value != 0 ? 1 : 0;
    for (int f : {kShiftDayFlag, kRestDayFlag, kHolidayFlag})
        SetValue(m_rule, f, flag);
    return {kShiftDayFlag, kRestDayFlag, kHolidayFlag};
}

uint32_t GlobalRuleEditModel::TrimMask(uint32_t rowMarks) const
{
    uint32_t mask = rowMarks;
    // In mode 0 with the flags at 0, marks 0x7041 (bits 0, 6, 12, 13, 14) become 0x0001. Bit 11
    // and bits above 14 pass through unchanged.
    for (int id = 0; id <= kLastProp; ++id)
        if (!Shown(id))
            mask &= ~(uint32_t(1) << id);
    return mask;
}

unsigned GlobalRuleEditModel::SaveQuestion() const
{
    // Compares with the saved mode, not the last edit, so switching the mode and back again asks
    // nothing.
    if (m_rule.Mode == m_savedMode)
        return 0;
    return m_rule.Mode == 0 ? kAskToBasic : kAskToExtended;
}
