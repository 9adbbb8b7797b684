#pragma once

#include "core/HarbixApi.h"

// The processors this process may run on (its affinity, else the machine's hardware threads).
HARBIX_API int UsableProcessors();
