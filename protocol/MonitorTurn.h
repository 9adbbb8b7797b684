#pragma once

// What the three monitor threads share: the batch buffer each thread owns, the pause between
// turns and one turn of a controller's monitor (greeting, poll or pause).

#include "protocol/Event.h"
#include "protocol/Monitor.h"
#include "protocol/include/Pellogen.h"

#include <algorithm>

namespace pellogen {

class CTamritController;

// Every monitor thread's batch buffer holds the largest batch of a reply and the state record.
constexpr size_t kBatchBytes =
    std::max(PELLOGEN_BATCH_BUFFER_SIZE, sizeof(MonitorRecord) + sizeof(CtrlStateRecord));

struct BatchBuffer {
    alignas(CtrlEventRecord) unsigned char bytes[kBatchBytes];
    MonitorRecord* Get() { return reinterpret_cast<MonitorRecord*>(bytes); }
};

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
