// Painting the visible stretches of faces.
#pragma once

#include <cstdint>
#include <span>

#include "work_areas.h"

namespace gorvel::soft3d {

// Gives the face the attributes of its kinds: blue, green and red; alpha; 1/w, s/w and t/w. Answers false for
// want of room.
bool b3dAllocFaceAttributes(B3DAttrAllocator& allocator, Face& face);

// Paints pixels that start at (x, y) with a face that has its attributes. Only a face with colour and
// without alpha paints anything.
void fillSpan(std::span<uint32_t> pixels, int32_t x, int32_t y, const Face& face);

}  // namespace gorvel::soft3d
