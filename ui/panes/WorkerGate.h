#pragma once

// The gate of a pane's worker, as the walks running on it reach it: between two items a walk
// waits here while its worker is held (the Stop question is up). Elsewhere it returns at once.

#include "core/HarbixApi.h"

HARBIX_API void WaitAtWorkerGate();
