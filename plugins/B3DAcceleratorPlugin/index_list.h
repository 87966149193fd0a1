// From the image's index arrays to the lists that drivers draw. The types are the indexed ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "backend.h"

namespace gorvel::b3dx {

// The lines, triangles or quads that are whole and have no index 0. The answer lies in `indices` or, if some
// had to be left out from among them, in `spare`.
std::span<const int32_t> drawableIndices(PrimitiveType type, std::span<const int32_t> indices,
                                         std::vector<int32_t>& spare);

constexpr int32_t MaxShortIndexVertices = 65536;

// Turns drawable indices into 16-bit ones that count from 0, and each quad into two triangles. Answers false
// if one does not fit.
bool buildShortIndexList(PrimitiveType type, std::span<const int32_t> drawable, std::vector<uint16_t>& list);

}  // namespace gorvel::b3dx
