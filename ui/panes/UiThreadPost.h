#pragma once

// A worker's call to the user-interface thread that it does not wait for (its progress, its end).

#include "core/HarbixApi.h"

#include <QObject>

#include <functional>

// Queues call on context's thread. Like RunOnUiThread (WorkerSlot.h) it hands the call over on a
// lock of our own, which thread checkers can follow (Qt's own queue is hidden from them).
HARBIX_API void PostToUiThread(QObject* context, std::function<void()> call);
