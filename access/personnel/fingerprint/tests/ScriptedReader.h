#pragma once

// A USB fingerprint reader that follows a script, for the enrolment tests.

#include "access/personnel/fingerprint/FingerprintEnrol.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace fingerprint {

// One capture of the script: its result, whether a finger lies on the sensor, the result of the
// template made from that image, and how many asks the finger stays on after it.
struct Press {
    int capture = 0;
    int pressed = 1;
    int create = 0;
    int heldPolls = 0;
};

// A reader that follows a script; after its last step nobody touches it.
class ScriptedReader : public IFingerprintDevice {
public:
    int Initialize() override { return init; }
    int Uninitialize() override
    {
        ++uninitialized;
        return 0;
    }
    int CaptureFingerImage(uint8_t* image, int* width, int* height, int* pressed) override
    {
        *width = kImageWidth;
        *height = kImageHeight;
        if (next >= script.size()) {
            *pressed = 0;
            return 0;
        }
        const Press step = script[next++];
        *pressed = step.pressed;
        held = step.heldPolls;
        create = step.create;
        image[0] = uint8_t(next);
        return step.capture;
    }
    int CreateTemplate(const uint8_t* image, int, int, uint8_t* templ) override
    {
        std::fill(templ, templ + kTemplateSize, image[0]);
        return create;
    }
    int IsFingerPress(int* pressed) override
    {
        *pressed = held > 0 ? 1 : 0;
        held = std::max(0, held - 1);
        return 0;
    }
    int MergeTemplate(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged) override
    {
        for (int i = 0; i < kTemplateSize; ++i)
            merged[i] = uint8_t(t1[i] * 16 + t2[i] + t3[i]);
        return merge;
    }

    int init = 0;
    int merge = 0;
    std::vector<Press> script;
    std::atomic<int> uninitialized{0};

private:
    size_t next = 0;
    int held = 0;
    int create = 0;
};

} // namespace fingerprint
