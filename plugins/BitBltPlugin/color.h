// Arithmetic on single colours: 32-bit ones (0xAARRGGBB) and 16-bit ones (0RRRRRGGGGGBBBBB).
#pragma once

#include <cstdint>

#include "gorvel/pixel_values.h"

namespace gorvel::bitblt {

constexpr uint32_t AllOnes = 0xFFFFFFFF;
constexpr uint32_t Opaque = FullChannel;

// Bits per colour component.
constexpr int32_t NarrowComponent = 5;
constexpr int32_t WideComponent = 8;
constexpr int32_t componentBitsAt(int32_t depth) { return depth == 32 ? WideComponent : NarrowComponent; }

constexpr uint32_t lowBits(int32_t count) { return count == 32 ? AllOnes : (1U << count) - 1; }

// Lays a premultiplied colour over another, two components at a time. The sums saturate.
constexpr uint32_t blendedOver(uint32_t source, uint32_t destination) {
    constexpr uint32_t Pair = 0x00FF00FF;
    const uint32_t transparency = Opaque - alphaOf(source);
    const auto blendPair = [&](int32_t shift) {
        const uint32_t sums =
            (source >> shift & Pair) + ((destination >> shift & Pair) * transparency >> 8 & Pair);
        const uint32_t carries = sums & ~Pair;
        return ((sums | (carries - (carries >> 8))) & Pair) << shift;
    };
    return blendPair(0) | blendPair(8);
}

}  // namespace gorvel::bitblt
