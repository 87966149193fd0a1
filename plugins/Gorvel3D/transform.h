// Taking vertices from object space to eye space, and on to clip space.
#pragma once

#include <cstdint>
#include <span>

#include "vertex.h"

namespace gorvel::soft3d {

// With `rescale`, the normal comes out at unit length.
void b3dTransformNormal(Vertex& vertex, const Matrix& m, bool rescale);

// Transforms the position in place, and divides it by the w that results.
void b3dTransformPoint(Vertex& vertex, const Matrix& m);

// Computes the raster position from the position.
void b3dTransformRasterPosition(Vertex& vertex, const Matrix& m);

// All three steps, leaving out those that the matrices make needless.
void b3dTransformVertices(std::span<Vertex> vertices, Matrix modelView, Matrix projection, uint32_t flags);

}  // namespace gorvel::soft3d
