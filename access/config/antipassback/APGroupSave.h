#pragma once

// The save of one anti-passback group as a walk free of widgets: the name test, the group's own
// row, then the member readers that changed, with a line for each step.

#include "access/personnel/frame/StatusLine.h"
#include "access/service/AccessRecords.h"

#include <functional>
#include <map>
#include <vector>

namespace apgroup {

constexpr unsigned kSection = 0xD0000030;
constexpr unsigned kLogAdded = 135;
constexpr unsigned kLogChanged = 136;

// One changed reader: it joins the group, or leaves whatever group it is in.
struct MemberStep {
    int readerId = 0;
    bool join = false;
    bool operator==(const MemberStep&) const = default;
};

// The steps of the changed rows (row -> reader), in row order: a row whose member cell holds
// "no" leaves; one that holds "yes" joins while its cell still differs from the loaded value.
std::vector<MemberStep> MemberSteps(const std::map<int, int>& changedRows, const std::function<bool(int row)>& member,
                                    const std::function<bool(int row)>& modified);

struct SaveHooks {
    // A refused name (-3502): the box with the flags, answered.
    std::function<void(uint32_t errorFlags)> refused;
    // The group's row was written: the record with its id.
    std::function<void(const CAPGroupData&)> groupSaved;
    // Every step went well: the page's values are the stored ones.
    std::function<void()> committed;
};

// Saves `group` (its ChangeMask: bit 0 the name changed); `nameBefore` names it in a failure
// line. One group is saved whole: Stop does not cut the save short, but while its question is up
// the walk waits before its next reader. Returns 0, or the first failure (the walk ends there).
int RunAPGroupSave(record_frame::StatusSink& sink, CAPGroupData group, const QString& nameBefore,
                   const std::vector<MemberStep>& steps, const SaveHooks& hooks);

} // namespace apgroup
