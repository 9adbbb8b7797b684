#pragma once

// The gate of a pane's worker, as the walks running on it reach it: between two items a walk
// waits here while its worker is held (the Stop question is up). Elsewhere it returns at once.

#include "core/HarbixApi.h"

HARBIX_API void WaitAtWorkerGate();
// Whether the worker this runs on is held at its gate now (false elsewhere): a walk that does
// several items in one step ends the step early, so that it waits before its next item.
HARBIX_API bool WorkerGateHeld();
