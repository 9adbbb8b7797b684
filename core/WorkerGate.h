#pragma once

// The gate of the worker the calling code runs on. A pane's worker (ui/panes/WorkerSlot) puts its
// gate on its thread; code that does many items inside one call (a walk, a service member, the
// count) looks at it between two items and waits there while the worker is held (its Stop question
// is up). On any other thread both calls return at once. Whoever waits at the gate keeps no
// transaction open meanwhile: another connection may want to write.

#include "core/HarbixApi.h"

class HARBIX_API WorkerGate {
public:
    // Waits while the gate is held.
    virtual void WaitAtGate() = 0;
    virtual bool Held() const = 0;

protected:
    ~WorkerGate() = default;
};

// Puts `gate` on the calling thread (null takes it off).
HARBIX_API void SetThreadWorkerGate(WorkerGate* gate);
// The gate of the calling thread (null on a thread without one).
HARBIX_API WorkerGate* ThreadWorkerGate();

// Waits while the worker this runs on is held.
HARBIX_API void WaitAtWorkerGate();
// Whether the worker this runs on is held now (false elsewhere): a step that does several items
// ends early, so that it waits before its next item.
HARBIX_API bool WorkerGateHeld();
