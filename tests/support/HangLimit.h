#pragma once

// The one limit of every test wait for a state that is expected to come. It only ends a hang: a
// loaded machine (sanitizer builds, other builds beside the suite) may take many seconds for a step
// that takes milliseconds when idle, and a test fails on a wrong state or a hang, never on a slow
// machine. A check that something does NOT happen keeps a short window of its own and first waits
// (with this limit) for a sign that the thing would have happened by then.

#include <chrono>
#include <functional>
#include <thread>

namespace korvtest {

inline constexpr int kHangMs = 120000;
inline constexpr std::chrono::milliseconds kHang{kHangMs};

// Polls done() from a thread without an event loop until it holds; false only after limitMs.
inline bool PollUntil(const std::function<bool()>& done, int limitMs = kHangMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace korvtest
