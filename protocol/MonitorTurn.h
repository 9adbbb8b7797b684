#pragma once

// What the three monitor threads share: the pause between turns and one turn of a controller's
// monitor (greeting, poll or pause). Each thread owns a BatchBuffer (RecordFormats.h).

#include "protocol/Event.h"
#include "protocol/Monitor.h"
#include "protocol/RecordFormats.h"
#include "protocol/include/Pellogen.h"

namespace pellogen {

class CTamritController;

// Waits up to `ms` for the stop event or the wake event; a wake is used up.
void Pause(int ms, int stopFd, Event* wake);
// The controller's monitor was told to stop (or its caller cancelled).
bool Stopped(const CTamritController& c);
// One turn of a controller's monitor: the greeting when it is due, else the poll when the poll
// interval has passed, else a pause for the rest of it. -1 when the controller's monitor must end.
int ServeController(CTamritController& c, bool bus, Event* wake);
// The thread's batch buffer becomes the controller's.
void StartSlot(CTamritController& c, MonitorRecord* batch);

}  // namespace pellogen
