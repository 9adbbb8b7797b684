/*
 * Keeps one gate pointer per thread, so each worker thread finds its own gate without locks or
 * arguments.
 */
#include "core/WorkerGate.h"

namespace {

thread_local WorkerGate* t_gate = nullptr;

} // namespace

void SetThreadWorkerGate(WorkerGate* gate)
{
    t_gate = gate;
}

WorkerGate* ThreadWorkerGate()
{
    return t_gate;
}

void WaitAtWorkerGate()
{
    if (t_gate != nullptr)
        t_gate->WaitAtGate();
}

bool WorkerGateHeld()
{
    return t_gate != nullptr && t_gate->Held();
}
