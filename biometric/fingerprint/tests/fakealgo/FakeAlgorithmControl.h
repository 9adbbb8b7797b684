#pragma once

#include <cstdint>

// Knobs of the fake algorithm component, reached by tests through dlsym.
struct FakeAlgorithmControl {
    int prepareResult = 0;
    int workAreaResult = 0;
    int extractResult = 0;
    int mergeResult = 0;
    int deriveResult = 0;
    int searchResult = 0;      // returned instead of the real comparison when non-zero
    bool updateOnMatch = false; // touch the matched template when allowed to
    int openWorkAreas = 0;     // acquired and not yet released
    uint32_t preparedSizes[4] = {};
    int32_t lastSearchCount = -1;
    uint16_t lastThreshold = 0;
};

#define FAKE_ALGORITHM_CONTROL "fake_kr9100_control"
using FakeAlgorithmControlGetter = FakeAlgorithmControl* (*)();

// The fake's rules, shared with the tests that predict its output.
namespace fakealgo {
constexpr int kCore = 450;
constexpr int kPixels = 256 * 288;
inline uint8_t CorePixel(const uint8_t* pixels, int i) { return pixels[(i * 163) % kPixels]; }
// Score: core bytes that differ by 8 or less.
inline int Score(const uint8_t* a, const uint8_t* b)
{
    int score = 0;
    for (int i = 0; i < kCore; ++i)
        score += (a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]) <= 8;
    return score;
}
} // namespace fakealgo
