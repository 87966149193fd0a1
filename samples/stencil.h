// Stencils: 8-bit Forms, made with the image, whose pixels say how much ink gets through.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/imagebuilder/literal.h"

namespace gorvel::sample {

// `depthAt(x, y)` tells how many pixels inside the shape a point lies, and is negative outside it.
builder::Literal stencilOf(int width, int height, const auto& depthAt) {
    constexpr int EightBitsInByteOrder = -8;
    const int pitch = (width + 3) / 4 * 4;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < pitch; ++x) {
            const double covered = x < width ? std::clamp(depthAt(x + 0.5, y + 0.5) + 0.5, 0.0, 1.0) : 0;
            pixels.push_back(static_cast<uint8_t>(std::lround(covered * UINT8_MAX)));
        }
    }
    return builder::formOf(width, height, EightBitsInByteOrder, pixels);
}

}  // namespace gorvel::sample
