#pragma once

// What the library noticed while it read a controller's record memory.

#include "protocol/include/Pellogen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How many record reads (events or alarms) of the handle went out and got no whole answer at
 * least once (a reply cut, late or missing), counted since the handle was opened: the controller
 * may have handed that batch out, and one that keeps its read position does not hand it out again.
 * -2 for a handle that is not open. */
PELLOGEN_API int Pellogen_UnreceivedBatches(CtrlHandle handle);

#ifdef __cplusplus
}
#endif
