// The image's Rectangle: two Points.
#pragma once

#include <cstdint>

#include "gorvel/allocation.h"

namespace gorvel {

enum class RectangleField { Origin, Corner, Count };

struct Bounds {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Gives a Rectangle two new Points, and so may move every object.
inline void storeBounds(Value rectangle, Bounds bounds) {
    const GcSafe target{rectangle};
    target.set(RectangleField::Origin, newPoint(bounds.left, bounds.top));
    target.set(RectangleField::Corner, newPoint(bounds.right, bounds.bottom));
}

}  // namespace gorvel
