#include "access/config/door/GateCommands.h"

#include "access/config/door/GateRules.h"

using namespace record_frame;

namespace gate {

namespace {

struct DoorWalk : CommandWalkTarget {
    DoorWalk(const std::vector<CGateData>& doors, const DoorCommand& command) : doors(doors), command(command) {}
    int count() const override { return int(doors.size()); }
    QString name(int index) const override { return doors[size_t(index)].DoorName; }
    int run(int index) override { return command(doors[size_t(index)]); }

    const std::vector<CGateData>& doors;
    const DoorCommand& command;
};

} // namespace

TextIds DoorCommandIds(DoorCommandText start)
{
    TextIds ids;
    ids.section = kPaneSection;
    ids.begin = start;
    if (start == kOpenOnceTexts) {
        ids.itemDone = 38;
        ids.itemFailed = 39;
        ids.done = 40;
        ids.anyFailed = 41;
    } else {
        ids.done = start + 1;
        ids.itemFailed = start + 2;
        ids.itemDone = start + 3;
        ids.anyFailed = start + 4;
    }
    // The "not known" pair of each command, from 42 in the order keep open, keep closed, normal, open.
    const unsigned order = start == kOpenOnceTexts ? 3 : (start - kKeepOpenTexts) / 5;
    ids.itemUnknown = 42 + 2 * order;
    ids.anyUnknown = ids.itemUnknown + 1;
    return ids;
}

int RunDoorCommands(DoorCommandText start, const std::atomic<int>& stop, StatusSink& sink,
                    const std::vector<CGateData>& doors, const DoorCommand& command)
{
    // The data service logs each door it reached; the walk logs nothing itself.
    DoorWalk walk(doors, command);
    return runCommandWalk(DoorCommandIds(start), stop, sink, walk);
}

} // namespace gate
