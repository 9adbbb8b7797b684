/*
 * Works out which readers join or leave a group and writes the group with them, reporting to a
 * sink and never touching a widget itself. The order is fixed: name test, group row, members,
 * commit. Each stage needs the one before, as a new group gets the id its members refer to only
 * when its row is added.
 */
#include "access/config/antipassback/APGroupSave.h"

#include "access/service/AcServer.h"
#include "core/WorkerGate.h"

using namespace record_frame;

namespace apgroup {

namespace {

TextRef GroupSaveText(unsigned id) { return {1, kSection, id}; }

} // namespace

// With rows 1, 2 and 6 for readers 10, 20 and 60, members 1 and 6, modified 1 and 2, the result is
// join 10, leave 20, and nothing for 60.
std::vector<MemberStep> MemberSteps(const std::map<int, int>& changedRows, const std::function<bool(int)>& member,
                                    const std::function<bool(int)>& modified)
{
    std::vector<MemberStep> steps;
    for (const auto& [row, readerId] : changedRows) {
        if (!member(row))
            steps.push_back({readerId, false});
        else if (modified(row))
            steps.push_back({readerId, true});
    }
    return steps;
}

int RunAPGroupSave(StatusSink& sink, CAPGroupData group, const QString& nameBefore,
                   const std::vector<MemberStep>& steps, const SaveHooks& hooks)
{
    sink.toTop();
    // Without the pane's stop flag: the service would end the next statement on it.
    CAcServer server;
    int r = 0;
    // Runs before anything is written, so a refused name leaves the database as it was.
    if (group.ChangeMask & APGroupChange::Name) {
        r = server.APGroupRegular(group);
        if (r == kRefusedRecord) {
            if (hooks.refused)
                hooks.refused(uint32_t(group.ErrorFlags));
            return r;
        }
        if (r < 0) {
            sink.line({GroupSaveText(14), group.APGroupName, r, kRed});
            return r;
        }
    }
    sink.line({GroupSaveText(10), {}, 0, kBlack});
    // Has to be read before the add, which gives the group its id.
    const bool isNew = group.APGroupID < 0;
    r = isNew ? server.APGroupAdd(group) : server.APGroupUpdate(group);
    if (r < 0) {
        sink.line({GroupSaveText(14), nameBefore, r, kRed});
        return r;
    }
    sink.operatorLog({0, 3, isNew ? kLogAdded : kLogChanged}, group.APGroupName);
    if (hooks.groupSaved)
        hooks.groupSaved(group);

    if (!steps.empty()) {
        sink.line({GroupSaveText(32), {}, 0, kBlack});
        for (const MemberStep& step : steps) {
            // While the Stop question is up no further reader is written; the answer does not
            // cut the save short.
            WaitAtWorkerGate();
            if (step.join) {
                CAPGroupReaderData member{group.APGroupID, step.readerId};
                r = server.APGroupAddReader(member);
            } else {
                r = server.APGroupDelReader(step.readerId);
            }
            // Nothing is rolled back: the group row and the readers written so far stay, and
            // committed is not called.
            if (r < 0) {
                sink.line({GroupSaveText(34), group.APGroupName, r, kRed});
                return r;
            }
        }
        sink.line({GroupSaveText(33), {}, 0, kBlack});
    }
    if (hooks.committed)
        hooks.committed();
    sink.line({GroupSaveText(11), group.APGroupName, 0, kGreen});
    return 0;
}

} // namespace apgroup
