#pragma once

// The door commands of the door pane as a walk free of widgets: one command per selected door,
// a line for each, and the final line of the command's texts.

#include "access/personnel/frame/RecordWalks.h"
#include "controller/ControllerData.h"

#include <functional>
#include <vector>

namespace gate {

// The start texts of the four commands in the pane's section.
enum DoorCommandText : unsigned {
    kKeepOpenTexts = 16,
    kKeepClosedTexts = 21,
    kCancelKeepTexts = 26,
    kOpenOnceTexts = 37,
};

record_frame::TextIds DoorCommandIds(DoorCommandText start);

using DoorCommand = std::function<int(const CGateData& door)>;
// Runs command for each door in order; a failure goes on with the next door, the stop flag ends
// the walk before the next one. Returns 0, the last failure, or -53 when stopped.
int RunDoorCommands(DoorCommandText start, const std::atomic<int>& stop, record_frame::StatusSink& sink,
                    const std::vector<CGateData>& doors, const DoorCommand& command);

} // namespace gate
