#pragma once

// The PIN's stored forms live with the framework, which the schema upgrade and the start-up use
// too.
#include "core/crypto/PinSecret.h"
