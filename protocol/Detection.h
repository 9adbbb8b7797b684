#pragma once

// Finding out which controller answers at a bus address: the identify command sent by a plain
// probe object over the shared channel of the link.

#include "protocol/AbortContext.h"
#include "protocol/include/Pellogen.h"

namespace pellogen {

// Attempts of the identify command in a range scan.
constexpr int kRangeAttempts = 3;
// The pause after a successful detection.
constexpr int kAfterDetectMs = 100;

// 0 with `info` filled, -301 when nobody answered (time-outs), or another negative code. The
// abort context carries the caller's cancel flag or cancel event.
int DetectOne(const CommParams& params, int busAddress, tagCtrlTypeInfo* info, const AbortContext& abort, int attempts);

// Scans first..last, one callback per address: (0, record) for a controller, (-301, null) for
// silence; -108 (the link cannot be reached) and other errors end the scan after their callback.
// The record's name buffer belongs to the scan and is valid only during the callback.
int DetectRange(const CommParams& params, int first, int last, PellogenDetectCallback callback, void* user,
                const AbortContext& abort);

}  // namespace pellogen
