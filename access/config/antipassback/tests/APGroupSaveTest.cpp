// The member steps of an anti-passback group's save, from the rows whose member cell changed.
#include "access/config/antipassback/APGroupSave.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using apgroup::MemberStep;

TEST(APGroupMembers, ChangedRowsJoinOrLeaveInRowOrder)
{
    // Rows 1 and 4 now say member, row 2 says not; row 6 was set to member and back to it
    // from a loaded member, so its cell no longer differs.
    const std::map<int, int> changed = {{4, 40}, {1, 10}, {2, 20}, {6, 60}};
    const std::set<int> members = {1, 4, 6};
    const std::set<int> modified = {1, 2, 4};
    const auto steps = apgroup::MemberSteps(
        changed, [&](int row) { return members.count(row) != 0; }, [&](int row) { return modified.count(row) != 0; });
    EXPECT_EQ(steps, (std::vector<MemberStep>{{10, true}, {20, false}, {40, true}}));
    EXPECT_TRUE(apgroup::MemberSteps({}, [](int) { return true; }, [](int) { return true; }).empty());
}

} // namespace
