// The fixed-point arithmetic that the voices and the reverb share. It is 32 bits wide, and wraps.
#pragma once

#include <cstdint>

#include "gorvel/numeric.h"
#include "gorvel/sample_buffer.h"

namespace gorvel::synthesis {

// Volumes and gains have this many fraction bits, and so have most indices.
constexpr int ScaleBits = 15;
constexpr int32_t ScaledOne = 1 << ScaleBits;

constexpr int32_t amplified(int32_t sample, int32_t volume) {
    return wrappingMultiply(sample, volume) >> ScaleBits;
}

// The range is symmetrical: -32768 is never stored.
constexpr Sample mixed(Sample old, int32_t addition) {
    const int32_t sum = old + addition;
    if (sum < -INT16_MAX || sum > INT16_MAX) [[unlikely]]
        return sum < 0 ? -INT16_MAX : INT16_MAX;
    return static_cast<Sample>(sum);
}

}  // namespace gorvel::synthesis
