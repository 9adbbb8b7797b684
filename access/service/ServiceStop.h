#pragma once

#include "access/service/ServiceTypes.h"
// A member that does many items in one call waits between two of them at its worker's gate
// (WaitAtWorkerGate) while the Stop question is up.
#include "core/WorkerGate.h"

#include <atomic>

// The caller's stop flag: another thread writes it (atomically), the member's loops read it.
// Lists and queries stop on exactly 1; the incremental download on any non-zero value.
inline bool StopRequested(const std::atomic<int>* flag) { return flag && flag->load(std::memory_order_relaxed) == 1; }
inline bool AnyStopRequested(const std::atomic<int>* flag) { return flag && flag->load(std::memory_order_relaxed) != 0; }

// The controller library's C functions take the same flag as a plain int that they read atomically.
inline const int* CancelFlagOf(const std::atomic<int>* flag)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    return reinterpret_cast<const int*>(flag);
}

// The controller library's result of a call that its cancel flag cut short.
constexpr int kLibraryCancelled = -1;
// A device call the stop flag cut short ends the member as stopped.
inline int StoppedIfCancelled(int result) { return result == kLibraryCancelled ? ServiceError::Stopped : result; }
