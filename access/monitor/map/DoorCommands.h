#pragma once

// The door commands of every door menu (the door icon grid, the map and video monitors, the
// camera view): which of them the operator may run, the menu items, and running one on a door or
// on every door under the wait cursor. Keeping a door open or closed, and ending that, takes
// right 21; opening takes right 22. The data service writes the operator log line of each.

class CMenuModel;

struct DoorTarget {
    int ctrlId = -1;
    int ordinal = -1;
    bool IsSet() const { return ctrlId != -1 && ordinal != -1; }
};

namespace DoorCommands {

// One door.
inline constexpr unsigned kOpen = 32872;
inline constexpr unsigned kKeepOpen = 32826;
inline constexpr unsigned kKeepClosed = 32827;
inline constexpr unsigned kEndKeep = 32828;
// Every door of every controller.
inline constexpr unsigned kOpenAll = 32880;
inline constexpr unsigned kKeepAllOpen = 32881;
inline constexpr unsigned kKeepAllClosed = 32882;
inline constexpr unsigned kEndAllKeep = 32879;

inline constexpr int kRightKeep = 21;
inline constexpr int kRightOpen = 22;
// The menu texts: type 2, this main id, the command id.
inline constexpr unsigned kMenuTexts = 0xD0001776u;
// A command the operator may not run, or no door to run it on.
inline constexpr int kRefused = -4;

bool IsDoorCommand(unsigned command);
bool IsAllDoorsCommand(unsigned command);
// Whether the logged-in operator may run the command.
bool Allowed(unsigned command);
// The one-door items the operator may run: keep open, keep closed, end, then open.
void AddDoorItems(CMenuModel& menu);
void AddAllDoorItems(CMenuModel& menu);
// Runs a one-door command on the target or an all-doors command; the service's result, or
// kRefused.
int Run(unsigned command, DoorTarget target = {});

} // namespace DoorCommands
