// Hidden-surface removal along one line, without a depth buffer.
#pragma once

#include <cstdint>
#include <span>

#include "work_areas.h"

namespace gorvel::soft3d {

// Draws the visible spans of line `y` into the span buffer. There must be an active edge.
Result fillLine(const WorkAreas& areas, int32_t y, std::span<uint32_t> spanBuffer);

}  // namespace gorvel::soft3d
