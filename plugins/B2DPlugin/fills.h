// Making fill records. Each function answers the new record's index, which is void if the engine stopped.
#pragma once

#include <cstdint>
#include <span>

#include "gorvel/pixel_layout.h"
#include "work_buffer.h"

namespace gorvel::b2d {

// Where a ramp or a form lies in the image's coordinates. It reaches from the origin along both vectors.
struct Orientation {
    Point origin;
    Point direction;
    Point normal;
};

struct BitmapSource {
    int32_t formIndex;  // counted from 0
    PixelLayout layout;
    std::span<const uint32_t> colorMap;
    bool isTiled;
};

int32_t addGradientFill(WorkBuffer& buffer, Kind kind, std::span<const uint32_t> ramp,
                        const Orientation& orientation);
int32_t addBitmapFill(WorkBuffer& buffer, const BitmapSource& source, const Orientation& orientation);
int32_t addExternalFill(WorkBuffer& buffer, int32_t imageIndex);

// A colour map is empty, or has an entry for every pixel value.
constexpr bool suitsDepth(size_t colorCount, int32_t depth) {
    return colorCount == 0 || colorCount == uint64_t{1} << depth;
}

}  // namespace gorvel::b2d
