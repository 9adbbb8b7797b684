#pragma once

// The door commands of every door menu (the door icon grid, the map and video monitors, the
// camera view): which of them the operator may run, the menu items, and running one on a door or
// on every door (DoorCommandRunner runs them beside the window). Keeping a door open or closed,
// and ending that, takes right 21; opening takes right 22. The data service writes the operator
// log line of each.

#include <QStringList>

#include <atomic>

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
// The report texts (type 1) of failed commands: a door ("controller-door") or the doors of a
// controller that could not be opened, kept open or closed, or returned to normal.
inline constexpr unsigned kReportTexts = 0xD000001Au;
inline constexpr unsigned kDoorNotOpened = 21;
inline constexpr unsigned kDoorNotKeptOpen = 40;
inline constexpr unsigned kDoorNotKeptClosed = 41;
inline constexpr unsigned kDoorNotEnded = 42;
inline constexpr unsigned kDoorsNotOpened = 43;
inline constexpr unsigned kDoorsNotKeptOpen = 44;
inline constexpr unsigned kDoorsNotKeptClosed = 45;
inline constexpr unsigned kDoorsNotEnded = 46;
// What the doors' texts name when the controllers could not even be listed.
inline constexpr unsigned kEveryController = 47;
// The same eight lines where the command went out and no answer came: whether the door opened (was
// kept open or closed, returned to normal) is not known. In the order of the failure texts.
inline constexpr unsigned kDoorOpenedUnknown = 48;
inline constexpr unsigned kDoorsOpenedUnknown = 52;

bool IsDoorCommand(unsigned command);
bool IsAllDoorsCommand(unsigned command);
// Whether the logged-in operator may run the command.
bool Allowed(unsigned command);
// The one-door items the operator may run: keep open, keep closed, end, then open.
void AddDoorItems(CMenuModel& menu);
void AddAllDoorItems(CMenuModel& menu);
// Runs a one-door command on the target or an all-doors command on the calling thread, with the
// stop flag, and gives the report lines of what failed, each naming the door or the controller
// whose doors it failed on: none when everything went well. The caller checks the rights
// (Allowed) and gives a one-door command its door.
QStringList RunAndSayFailures(unsigned command, DoorTarget target, std::atomic<int>* stop);
// The report line of a failed command on a door ("controller-door") or on the doors of a
// controller: that it could not be done, with the error; or, for a command that went out without
// an answer (-118), that whether it was done is not known.
QString FailureLine(unsigned command, const QString& what, int error);

} // namespace DoorCommands
