// Filling a rectangle from any quadrilateral of the source.
#pragma once

#include <cstdint>
#include <span>

#include "geometry.h"
#include "transfer.h"

namespace gorvel::bitblt {

// A position in the source, or a step through it, in fixed point.
struct WarpPoint {
    static constexpr int32_t FractionBits = 14;

    int64_t x = 0;
    int64_t y = 0;

    constexpr WarpPoint operator+(const WarpPoint& other) const { return {x + other.x, y + other.y}; }
    constexpr WarpPoint operator*(int64_t factor) const { return {x * factor, y * factor}; }
};

struct Warp {
    // With more samples, the sum of a component could overflow.
    static constexpr int32_t MostSmoothing = 4096;

    // Where the corners of the requested rectangle lie in the source.
    WarpPoint topLeft;
    WarpPoint bottomLeft;
    WarpPoint bottomRight;
    WarpPoint topRight;
    // Each pixel is the average of this many samples, squared.
    int32_t smoothing = 1;
    // The colour of every pixel value, for smoothing a source below 16 bits.
    std::span<const uint32_t> sourceColors;
};

// The Region is not empty, and has not been clipped against the source: what lies outside that reads as 0.
void warpRows(const Transfer& transfer, const Warp& warp, const Request& request, const Region& region);

}  // namespace gorvel::bitblt
