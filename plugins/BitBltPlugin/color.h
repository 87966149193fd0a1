// Arithmetic on single colours: 32-bit ones (0xAARRGGBB) and 16-bit ones (0RRRRRGGGGGBBBBB).
#pragma once

#include <cstdint>

namespace gorvel::bitblt {

constexpr uint32_t AllOnes = 0xFFFFFFFF;
constexpr uint32_t AlphaMask = 0xFF000000;
constexpr uint32_t Opaque = 255;

// Bits per colour component.
constexpr int32_t NarrowComponent = 5;
constexpr int32_t WideComponent = 8;
constexpr int32_t componentBitsAt(int32_t depth) { return depth == 32 ? WideComponent : NarrowComponent; }

constexpr uint32_t lowBits(int32_t count) { return count == 32 ? AllOnes : (1U << count) - 1; }
constexpr uint32_t alphaOf(uint32_t color) { return color >> 24; }

// The pixel value 0 is transparent, so what was made from something visible must not end up as 0.
constexpr uint32_t keptVisible(uint32_t result, bool wasVisible) {
    return result | static_cast<uint32_t>(result == 0 && wasVisible);
}

// Alpha and the low three bits of each component are left 0.
constexpr uint32_t widened(uint32_t pixel) {
    return (pixel & 0x7C00) << 9 | (pixel & 0x03E0) << 6 | (pixel & 0x001F) << 3;
}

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
