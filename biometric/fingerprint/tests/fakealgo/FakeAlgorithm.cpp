// A deterministic stand-in for the reader's algorithm component.
#include "FakeAlgorithmControl.h"
#include "KR9100Algorithm.h"

#include <algorithm>

namespace {

FakeAlgorithmControl control;
// Only the addresses of these two tokens matter: they serve as the opaque handles given to the
// caller.
int preparedToken;
int areaToken;

int Prepare(const uint8_t* const blocks[4], const uint32_t sizes[4], void** state)
{
    // Sizes are recorded before the forced result is looked at, so a test can read them after a
    // failure too. A null block counts as size 0.
    for (int i = 0; i < 4; ++i)
        control.preparedSizes[i] = blocks[i] ? sizes[i] : 0;
    if (control.prepareResult != 0)
        return control.prepareResult;
    *state = &preparedToken;
    return 0;
}

void Release(void*) {}

int AcquireWorkArea(void* state, void** area)
{
    // A foreign state fails with 1 unless the test has set a code of its own.
    if (state != &preparedToken || control.workAreaResult != 0)
        return control.workAreaResult ? control.workAreaResult : 1;
    ++control.openWorkAreas;
    *area = &areaToken;
    return 0;
}

void ReleaseWorkArea(void*)
{
    // Back at 0 once each acquired area has been released.
    --control.openWorkAreas;
}

int Extract(const FingerImageDesc* image, uint8_t* templ, int32_t value, void*)
{
    if (control.extractResult != 0)
        return control.extractResult;
    if (image->width != 256 || image->height != 288 || value != KR9100_ALGORITHM_EXTRACT_VALUE)
        return 99;
    // Samples every 163rd pixel; the last index is 449 * 163 = 73187, still inside the 73728
    // pixels.
    for (int i = 0; i < fakealgo::kCore; ++i)
        templ[i] = fakealgo::CorePixel(image->pixels, i);
    return 0;
}

// Takes three cores laid end to end and leaves their bytewise median in the first: 10, 200 and 12
// give 12. Each step reads its three bytes before overwriting one, so working in place is fine.
int Merge(uint8_t* cores, void*)
{
    if (control.mergeResult != 0)
        return control.mergeResult;
    for (int i = 0; i < fakealgo::kCore; ++i) {
        uint8_t v[3] = {cores[i], cores[fakealgo::kCore + i], cores[2 * fakealgo::kCore + i]};
        std::sort(v, v + 3);
        cores[i] = v[1];
    }
    return 0;
}

int Derive(const uint8_t* templ, uint8_t* derived, void*)
{
    if (control.deriveResult != 0)
        return control.deriveResult;
    // Reads template bytes 0 to 235, pairing each byte with the one 118 further on.
    for (int j = 0; j < 118; ++j)
        derived[j] = uint8_t(templ[j] ^ templ[j + 118] ^ 0x5A);
    return 0;
}

// Returns 0 with the index of the first enabled template that reaches the threshold, not the best
// one, or 1 with index -1 when none does.
int Search(const uint8_t* probe, uint8_t* templates, const uint8_t* enable, int32_t count, uint16_t threshold,
           int32_t* result, int32_t* updated, void*)
{
    control.lastSearchCount = count;
    control.lastThreshold = threshold;
    if (control.searchResult != 0)
        return control.searchResult;
    // The flag is both input and output, so the permission must be read before it is cleared.
    const bool mayUpdate = *updated != 0;
    *updated = 0;
    *result = -1;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* candidate = templates + i * 570;
        if (enable[i] && fakealgo::Score(probe, candidate) >= threshold) {
            *result = i;
            if (mayUpdate && control.updateOnMatch) {
                candidate[0] = probe[0];
                *updated = 1;
            }
            return 0;
        }
    }
    return 1;
}

// Filled by position, so the order must follow the struct's fields.
const Kr9100AlgorithmApi api = {KR9100_ALGORITHM_VERSION, Prepare, Release, AcquireWorkArea, ReleaseWorkArea,
                                Extract, Merge, Derive, Search};

} // namespace

// C linkage and default visibility keep the plain name findable through dlsym.
extern "C" __attribute__((visibility("default"))) const Kr9100AlgorithmApi* kr9100_algorithm_api()
{
    return &api;
}

extern "C" __attribute__((visibility("default"))) FakeAlgorithmControl* fake_kr9100_control()
{
    return &control;
}
