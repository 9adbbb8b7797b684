/*
 * Holds the state behind the day rule page: one working rule for the whole selection, and a byte
 * per row saying whether it is visible, enabled and differing between the rules. Take sets both up
 * from the selection, Edit changes the working rule and recomputes the states that depend on it,
 * and TrimMask, Check and PrepareWrite serve the save. A rule of type 0 uses the arrival and work
 * time properties, other types use segments with on and off duty times. Property ids are bit
 * numbers in the masks, so they have to stay below 32.
 */
#include "attendance/ui/rules/DayRuleEditModel.h"

#include <algorithm>

using namespace day_rule;

namespace {

constexpr ClockTime kLastMinuteOfDay = MakeClock(23, 59);

uint32_t Bit(int id) { return uint32_t(1) << id; }

// The window bounds and the free rule's and overtime properties show in expert mode only.
bool ExpertOnly(int id) { return id >= kValidLeft && id <= kShiftOTLimit; }

} // namespace

namespace day_rule {

int ValueOf(const CDayRegular& r, int id)
{
    switch (id) {
    case kType: return r.RegularType;
    case kValidLeft: return r.ValidRecLeft;
    case kValidRight: return r.ValidRecRight;
    case kArriveFlag: return r.ArriveLimitFlag;
    case kArriveLimit: return r.ArriveLimit;
    case kWorkFlag: return r.WorkTimeFlag;
    case kWorkTime: return r.WorkTime;
    case kCountOT: return r.CountOTFlag;
    case kShiftOTFlag: return r.ShiftOTFlag;
    case kShiftOTLimit: return r.ShiftOTLimit;
    case kLate: return r.LateFlag;
    case kLeaveEarly: return r.LeaveEarlyFlag;
    case kShiftCount: return r.ShiftCount;
    default: break;
    }
    // An id that is neither a listed property nor a segment time, such as the name, reads as 0;
    // SetValue ignores it in the same way.
    if (!IsSegmentId(id))
        return 0;
    const int i = SegmentOf(id) - 1;
    // On and off duty ids alternate from kFirstSegment: an even distance is an on duty time, an
    // odd one an off duty time. The arrays count from 0, segments from 1.
    return (id - kFirstSegment) % 2 == 0 ? r.OnDuty[i] : r.OffDuty[i];
}

void SetValue(CDayRegular& r, int id, int v)
{
    switch (id) {
    case kType: r.RegularType = uint8_t(v); return;
    case kValidLeft: r.ValidRecLeft = ClockTime(v); return;
    case kValidRight: r.ValidRecRight = ClockTime(v); return;
    case kArriveFlag: r.ArriveLimitFlag = v; return;
    case kArriveLimit: r.ArriveLimit = ClockTime(v); return;
    case kWorkFlag: r.WorkTimeFlag = v; return;
    case kWorkTime: r.WorkTime = uint16_t(v); return;
    case kCountOT: r.CountOTFlag = v; return;
    case kShiftOTFlag: r.ShiftOTFlag = v; return;
    case kShiftOTLimit: r.ShiftOTLimit = uint16_t(v); return;
    case kLate: r.LateFlag = v; return;
    case kLeaveEarly: r.LeaveEarlyFlag = v; return;
    case kShiftCount: r.ShiftCount = uint8_t(v); return;
    default: break;
    }
    if (!IsSegmentId(id))
        return;
    const int i = SegmentOf(id) - 1;
    ((id - kFirstSegment) % 2 == 0 ? r.OnDuty[i] : r.OffDuty[i]) = ClockTime(v);
}

const record_frame::FieldTable<CDayRegular>& Fields()
{
    static const record_frame::FieldTable<CDayRegular> table = [] {
        std::vector<record_frame::FieldRow<CDayRegular>> rows;
        rows.push_back({kName, record_frame::FieldCompare::Exact,
                        [](const CDayRegular& r) { return QVariant(r.RegularName); },
                        [](CDayRegular& r, const QVariant& v) { r.RegularName = v.toString(); }});
        // Each row's functions carry their own id, so one pair of lambdas serves all numeric
        // properties through ValueOf and SetValue.
        for (int id = kType; id <= kLastProp; ++id)
            rows.push_back({id, record_frame::FieldCompare::Exact,
                            [id](const CDayRegular& r) { return QVariant(ValueOf(r, id)); },
                            [id](CDayRegular& r, const QVariant& v) { SetValue(r, id, v.toInt()); }});
        return record_frame::FieldTable<CDayRegular>(std::move(rows));
    }();
    return table;
}

} // namespace day_rule

// The state bytes also hold the two groups: slot 0 is the main group, so id 0 is in slot 1, and
// ids after kLeaveEarly move one further to leave room for the segment group.
int DayRuleEditModel::SlotOf(int id)
{
    if (id <= kLeaveEarly)
        return id + 1;
    return id + 2;   // after the segment group's byte
}

void DayRuleEditModel::Set(int id, bool visible, bool enabled)
{
    // The differing mark survives, because showing or hiding a row does not change what the
    // selected rules hold.
    uint8_t& state = m_state[size_t(SlotOf(id))];
    state = uint8_t((state & kDiffers) | (visible ? kVisible : 0) | (enabled ? kEnabled : 0));
}

void DayRuleEditModel::Take(const std::vector<const CDayRegular*>& selection, Context context)
{
    m_context = context;
    m_count = int(selection.size());
    m_state.fill(0);
    m_nextDayEnd = -1;
    m_working = selection.empty() ? CDayRegular{} : *selection.front();
    if (selection.empty())
        return;
    uint32_t mixed = Fields().mixedMarks(selection);
    // Names count as differing with several rules, even if they happen to be equal.
    if (m_count > 1)
        mixed |= Bit(kName);
    for (int id = 0; id < kPropCount; ++id)
        if (mixed & Bit(id))
            m_state[size_t(SlotOf(id))] |= kDiffers;
    // The smallest count is shown, so every segment row on the page exists in each selected rule:
    // rules with 3 and 1 segments show one pair.
    int count = m_working.SegmentsUsed();
    for (const CDayRegular* rule : selection)
        count = std::min(count, rule->SegmentsUsed());
    m_working.ShiftCount = uint8_t(count);
    // Basic mode has no next-day times, so a window that ends on the following day is cut to
    // 23:59.
    if (context.basicMode && m_working.ValidRecRight > kLastMinuteOfDay)
        m_working.ValidRecRight = kLastMinuteOfDay;

    m_state[0] = kVisible | kEnabled;
    Set(kName, true, m_count == 1);
    Set(kType, !context.basicMode, !context.basicMode);
    Set(kValidLeft, true, true);
    Set(kValidRight, true, true);
    // While the types differ, the rows that depend on the type stay hidden, as their states were
    // cleared above. Choosing a type in Edit brings them up.
    if (!(m_count > 1 && Differs(kType)))
        ApplyType();
    OfferNextDayEnd();
}

void DayRuleEditModel::OfferNextDayEnd()
{
    const int last = OffDutyId(m_working.SegmentsUsed());
    // Next-day times are offered only for an end that is the last one in every selected rule, so
    // type and segment count must both be shared.
    if (!m_context.basicMode && !Differs(kType) && !Differs(kShiftCount) && (m_state[size_t(SlotOf(last))] & kVisible))
        m_nextDayEnd = last;
}

void DayRuleEditModel::ApplyType()
{
    // Everything after the window bounds is hidden first, so nothing of the former type remains
    // visible.
    for (int id = kArriveFlag; id < kPropCount; ++id)
        Set(id, false, false);
    m_state[kSegmentGroupSlot] = 0;
    if (m_working.RegularType == 0) {
        for (int id : {kArriveFlag, kArriveLimit, kWorkFlag, kWorkTime, kCountOT})
            Set(id, true, true);
    } else {
        if (!m_context.basicMode)
            for (int id : {kCountOT, kShiftOTFlag, kShiftOTLimit})
                Set(id, true, true);
        for (int id : {kLate, kLeaveEarly, kShiftCount})
            Set(id, true, true);
        m_state[kSegmentGroupSlot] = kVisible | kEnabled;
        ApplySegments();
    }
    // Must come last: the Set calls above enable each row they show, and this takes the bit away
    // again where a flag is off.
    ApplyEnabling();
}

void DayRuleEditModel::ApplyEnabling()
{
    const auto enable = [this](int id, bool on) {
        uint8_t& state = m_state[size_t(SlotOf(id))];
        state = uint8_t(on ? (state | kEnabled) : (state & ~kEnabled));
    };
    // A flag that differs between the rules counts as off, so what depends on it stays disabled
    // until the operator sets the flag for all.
    const auto set = [this](int id) { return Flag(id) && !Differs(id); };
    if (m_working.RegularType == 0) {
        enable(kArriveLimit, set(kArriveFlag));
        enable(kWorkTime, set(kWorkFlag));
        enable(kCountOT, set(kWorkFlag));
    } else {
        enable(kCountOT, true);
        enable(kShiftOTFlag, set(kCountOT));
        // The overtime limit needs both flags, as its own flag can itself be disabled by kCountOT.
        enable(kShiftOTLimit, set(kCountOT) && set(kShiftOTFlag));
    }
}

void DayRuleEditModel::ApplySegments()
{
    for (int segment = 1; segment <= CDayRegular::kMaxSegments; ++segment) {
        const bool used = segment <= m_working.SegmentsUsed();
        Set(OnDutyId(segment), used, used);
        Set(OffDutyId(segment), used, used);
    }
}

bool DayRuleEditModel::Shown(int id) const
{
    if (!(m_state[size_t(SlotOf(id))] & kVisible))
        return false;
    // Hiding by expert mode is applied here and not stored, so the visible bit still tells what
    // the type and count call for.
    return m_context.expert || !ExpertOnly(id);
}

bool DayRuleEditModel::GroupShown(day_rule::Group group) const
{
    const size_t slot = group == kMainGroup ? 0 : kSegmentGroupSlot;
    return (m_state[slot] & kVisible) != 0;
}

bool DayRuleEditModel::Uses48Hours(int id) const
{
    if (m_context.basicMode)
        return false;
    return id == kValidRight || id == m_nextDayEnd;
}

// Applies one edit and returns the ids of other properties it changed, whose rows the caller has
// to refresh.
std::vector<int> DayRuleEditModel::Edit(int id, int value)
{
    const auto clearDiffers = [this](int which) { m_state[size_t(SlotOf(which))] &= uint8_t(~kDiffers); };
    switch (id) {
    case kType:
        m_working.RegularType = uint8_t(value ? 1 : 0);
        ApplyType();
        OfferNextDayEnd();
        return {};
    case kValidLeft:
        m_working.ValidRecLeft = ClockTime(value);
        // The window must not end before it starts. Moving the start to 09:00 with an end at 08:00
        // sets the end to 09:00. A differing end cannot be compared, so it takes the new start as
        // well and becomes shared.
        if (Differs(kValidRight) || m_working.ValidRecRight < value) {
            m_working.ValidRecRight = ClockTime(value);
            clearDiffers(kValidRight);
            return {kValidRight};
        }
        return {};
    case kValidRight:
        m_working.ValidRecRight = ClockTime(value);
        if (Differs(kValidLeft) || m_working.ValidRecLeft > value) {
            m_working.ValidRecLeft = ClockTime(value);
            clearDiffers(kValidLeft);
            return {kValidLeft};
        }
        return {};
    case kArriveFlag:
    case kWorkFlag:
    case kCountOT:
    case kShiftOTFlag:
        // The mark has to go before ApplyEnabling runs, which would otherwise still treat the flag
        // as off.
        clearDiffers(id);
        SetValue(m_working, id, value ? 1 : 0);
        ApplyEnabling();
        return {};
    case kShiftCount:
        // The chosen count holds for every selected rule: its last end takes next-day times.
        m_working.ShiftCount = uint8_t(std::clamp(value, 1, CDayRegular::kMaxSegments));
        m_nextDayEnd = m_context.basicMode ? -1 : OffDutyId(m_working.SegmentsUsed());
        // Rows past the new count are hidden, but their times stay in the working rule; TrimMask
        // drops their marks.
        ApplySegments();
        return {};
    default:
        SetValue(m_working, id, value);
        return {};
    }
}

// Removes the marks of rows that the current type and segment count do not use, so edits made
// before a switch are not saved.
uint32_t DayRuleEditModel::TrimMask(uint32_t rowMarks) const
{
    // One less than the next higher bit sets all bits up to and including kCountOT, just as 8 - 1
    // gives bits 0 to 2.
    if (m_working.RegularType == 0)
        return rowMarks & (Bit(kCountOT + 1) - 1);
    uint32_t keep = Bit(kName) | Bit(kType) | Bit(kValidLeft) | Bit(kValidRight);
    for (int id = kCountOT; id <= kShiftCount; ++id)
        keep |= Bit(id);
    for (int segment = 1; segment <= m_working.SegmentsUsed(); ++segment)
        keep |= Bit(OnDutyId(segment)) | Bit(OffDutyId(segment));
    return rowMarks & keep;
}

bool DayRuleEditModel::ChecksSegments(uint32_t mask) const
{
    if (m_working.RegularType == 1)
        return true;
    // If the types differ and none was chosen, some selected rule may use segments, so they are
    // checked. A chosen type is in the mask and decides by itself.
    return Differs(kType) && !(mask & Bit(kType));
}

DayRuleEditModel::Checks DayRuleEditModel::Check(uint32_t mask) const
{
    Checks checks;
    if ((mask & Bit(kName)) && m_working.RegularName.trimmed().isEmpty())
        checks.errors |= DayRegularError::NameEmpty;
    if (!ChecksSegments(mask))
        return checks;
    // Starting below zero lets a first time of 0 pass the strict comparison.
    int previous = -1;
    for (int segment = 1; segment <= m_working.SegmentsUsed(); ++segment) {
        bool broken = false;
        for (int id : {OnDutyId(segment), OffDutyId(segment)}) {
            // A differing time has no single value to test. It is noted as skipped and previous
            // stays, so the shared times around it are still compared with each other.
            if (Differs(id)) {
                checks.skippedSegments = true;
                continue;
            }
            const int time = ValueOf(m_working, id);
            // Times must rise strictly: 08:00 to 12:00 followed by a segment starting at 12:00 is
            // refused.
            if (time <= previous) {
                checks.errors |= DayRegularError::SegmentOrder;
                broken = true;
                break;
            }
            previous = time;
        }
        if (broken)
            break;
    }
    const int lastOff = OffDutyId(m_working.SegmentsUsed());
    // Each bound is compared with the nearest duty time, and equality passes: a window from 08:00
    // fits a first duty at 08:00. A differing value on either side skips that bound alone.
    if (Differs(kValidLeft) || Differs(OnDutyId(1)))
        checks.skippedWindow = true;
    else if (m_working.ValidRecLeft > m_working.OnDuty[0])
        checks.errors |= DayRegularError::WindowTooSmall;
    if (Differs(kValidRight) || Differs(lastOff))
        checks.skippedWindow = true;
    else if (m_working.ValidRecRight < ValueOf(m_working, lastOff))
        checks.errors |= DayRegularError::WindowTooSmall;
    return checks;
}

bool DayRuleEditModel::PrepareWrite(const CDayRegular& stored, CDayRegular& written, bool singleNew,
                                    const Checks& checks) const
{
    written.CheckMask = checks.checkFlags();
    // A single new rule has nothing stored to compare with, so all fields are marked and it is
    // always written.
    if (singleNew) {
        written.ChangeMask = written.ChangeMask2 = 0xFFFFFFFFu;
        return true;
    }
    // The mask comes from comparing the rules, not from the page's marks: setting a value a rule
    // already has marks nothing, and a rule without changes returns false.
    uint32_t changed = 0;
    for (const auto& row : Fields().rows())
        if (!Fields().same(row, row.get(stored), row.get(written)))
            changed |= Bit(row.id);
    written.ChangeMask = changed;
    written.ChangeMask2 = 0;
    return changed != 0;
}
