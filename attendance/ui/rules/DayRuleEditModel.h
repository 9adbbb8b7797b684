#pragma once

// What the day rule page shows and writes, free of widgets: the rules selected in the list (the
// shared values in a working copy, a state byte per property: shown, enabled, differing), the
// couplings of an edit, the modified mask of the current type, the checks before a save and the
// record each selected rule is written as.

#include "access/personnel/frame/FieldTable.h"
#include "attendance/engine/DayRegular.h"

#include <array>
#include <cstdint>
#include <vector>

namespace day_rule {

// Property ids: the bits of the modified mask and of a rule's change mask.
enum PropId : int {
    kName = 0, kType = 1, kValidLeft = 2, kValidRight = 3, kArriveFlag = 4, kArriveLimit = 5,
    kWorkFlag = 6, kWorkTime = 7, kCountOT = 8, kShiftOTFlag = 9, kShiftOTLimit = 10, kLate = 11,
    kLeaveEarly = 12, kShiftCount = 13, kFirstSegment = 14, kLastProp = 21,
};
constexpr int kPropCount = kLastProp + 1;
constexpr int OnDutyId(int segment) { return kFirstSegment + 2 * (segment - 1); }   // segment 1..4
constexpr int OffDutyId(int segment) { return kFirstSegment + 1 + 2 * (segment - 1); }
constexpr bool IsSegmentId(int id) { return id >= kFirstSegment && id <= kLastProp; }
constexpr int SegmentOf(int id) { return (id - kFirstSegment) / 2 + 1; }

// The two groups of the page.
enum Group { kMainGroup = 0, kSegmentGroup = 1 };

// The fields of a day rule by property id, for the mixed marks and the record to write.
const record_frame::FieldTable<CDayRegular>& Fields();

// A field's value as an integer (the name is not one).
int ValueOf(const CDayRegular& rule, int id);
void SetValue(CDayRegular& rule, int id, int value);

} // namespace day_rule

class DayRuleEditModel {
public:
    // The global rule in basic mode (Mode 0) and the expert setting, as the page found them.
    struct Context {
        bool basicMode = true;
        bool expert = true;
    };
    // What the checks before a save found: error bits (-3502), and the comparisons skipped
    // because the selected rules differ there (the service then checks them per rule).
    struct Checks {
        uint32_t errors = 0;
        bool skippedSegments = false;
        bool skippedWindow = false;
        bool skipped() const { return skippedSegments || skippedWindow; }
        uint32_t checkFlags() const
        {
            return (skippedSegments ? DayRegularCheck::Segments : 0u) | (skippedWindow ? DayRegularCheck::Window : 0u);
        }
    };

    // Takes the selected rules in display order: the first one's values, the differing fields
    // (the name always, with several), the smallest segment count, and what is shown.
    void Take(const std::vector<const CDayRegular*>& selection, Context context);

    int Count() const { return m_count; }
    const CDayRegular& Working() const { return m_working; }
    const Context& Settings() const { return m_context; }
    bool Differs(int id) const { return (m_state[SlotOf(id)] & kDiffers) != 0; }
    // Shown on the page: its state says visible, and an expert-only property needs expert mode.
    bool Shown(int id) const;
    bool Enabled(int id) const { return (m_state[SlotOf(id)] & kEnabled) != 0; }
    bool GroupShown(day_rule::Group group) const;
    // The time property takes hours up to 47 (a time of the next day): the window's end and the
    // end that last received the next-day editor (the last segment's, unless the selected rules'
    // types or segment counts differ and the operator has not chosen a count).
    bool Uses48Hours(int id) const;

    // The operator set a value; returns the other properties whose values the edit moved.
    std::vector<int> Edit(int id, int value);
    void EditName(const QString& name) { m_working.RegularName = name; }

    // The modified mask from the properties' own marks: only the fields of the current type
    // (and of the segments in use) count.
    uint32_t TrimMask(uint32_t rowMarks) const;

    // The checks before a save, with the page's modified mask.
    Checks Check(uint32_t mask) const;

    // Marks in a rule to write (the stored rule with the page's modified values) what differs
    // from its stored values, and which checks the service must run; a single new rule is
    // written whole. False when nothing changes.
    bool PrepareWrite(const CDayRegular& stored, CDayRegular& written, bool singleNew, const Checks& checks) const;

    // Index of a property's state byte (0 main group, 14 segment group).
    static int SlotOf(int id);

private:
    static constexpr uint8_t kVisible = 1;
    static constexpr uint8_t kEnabled = 2;
    static constexpr uint8_t kDiffers = 4;
    static constexpr int kSlots = 24;
    static constexpr size_t kSegmentGroupSlot = 14;

    void Set(int id, bool visible, bool enabled);
    // The properties of the working type and their enabling.
    void ApplyType();
    void ApplyEnabling();
    void ApplySegments();
    bool Flag(int id) const { return day_rule::ValueOf(m_working, id) == 1; }
    // Gives the last segment's end the next-day editor when the rules agree on type and count.
    void OfferNextDayEnd();
    // The segments and window count for the checks: a segment rule, or rules of both types
    // whose type the operator left as it was (the segment rules among them must still enclose).
    bool ChecksSegments(uint32_t mask) const;

    Context m_context;
    int m_count = 0;
    CDayRegular m_working;
    std::array<uint8_t, kSlots> m_state{};
    int m_nextDayEnd = -1;   // the OffDuty id with the next-day editor (-1: none)
};
