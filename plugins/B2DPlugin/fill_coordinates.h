// Where a sub-pixel lies in a ramp or a form. The coordinates have 64 bits, so that a steep ramp or a small
// form does not come round again a few hundred pixels away.
#pragma once

#include <algorithm>
#include <cstdint>

#include "records.h"

namespace gorvel::b2d {

constexpr int FractionBits = 16;
constexpr int64_t FixedOne = int64_t{1} << FractionBits;

// One coordinate of a place that moves to the right along a scan line.
struct Coordinate {
    int64_t value;
    int64_t step;  // for each sub-pixel

    int64_t whole() const { return value >> FractionBits; }
    void advance(int32_t subPixels) { value += step * subPixels; }
};

inline Coordinate coordinateAt(const OrientedFill& fill, Point slope, Point place) {
    // Within this distance, neither the sum nor any number of steps along a span can overflow.
    constexpr int64_t Farthest = int64_t{1} << 30;
    const int64_t dx = std::clamp(int64_t{place.x} - fill.origin.x, -Farthest, Farthest);
    const int64_t dy = std::clamp(int64_t{place.y} - fill.origin.y, -Farthest, Farthest);
    return {dx * slope.x + dy * slope.y, slope.x};
}

}  // namespace gorvel::b2d
