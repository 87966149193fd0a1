// Cutting a quadratic curve into pieces that can be stepped in fixed point.
#pragma once

#include <span>

#include "work_buffer.h"

namespace gorvel::b2d {

struct Curve {
    Point start;
    Point control;
    Point end;
};

// Leaves on the stack pieces that are monotone in y (and in x if asked), less than 256 sub-pixels high and
// not too flat. Answers them, the newest first, or none if the engine stopped.
std::span<const Curve> addBezierMonotone(WorkBuffer& buffer, const Curve& curve, bool isMonotoneInX);

}  // namespace gorvel::b2d
