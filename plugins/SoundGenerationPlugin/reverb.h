// A stereo reverb: several taps on one circular delay line for each channel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gorvel/sample_buffer.h"

namespace gorvel::synthesis {

struct Tap {
    int32_t delay;  // in frames, from 0 to the size of the lines
    int32_t gain;
};

struct Reverb {
    std::vector<Tap> taps;
    std::span<Sample> leftLine;
    std::span<Sample> rightLine;  // of the same size
    int32_t index;                // of the slot that is written next, from 1
};

void applyReverb(Reverb& reverb, std::span<StereoFrame> frames);

}  // namespace gorvel::synthesis
