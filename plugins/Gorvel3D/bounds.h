// Where a primitive lies in normalised device coordinates: its extent, and its nearest vertex.
#pragma once

#include <cstdint>
#include <span>

#include "vertex.h"

namespace gorvel::soft3d {

struct DeviceBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A vertex whose clip flags put it outside the view volume counts as lying on its border.
DeviceBounds b3dComputeDeviceBounds(std::span<const Vertex> vertices);

// The indices, which lie in 0 to the number of vertices, matter only to the indexed types.
struct Geometry {
    PrimitiveType type;
    std::span<const Vertex> vertices;
    std::span<const int32_t> indices;
};

// The depth of the nearest vertex, but at most 10.
double b3dMinZ(const Geometry& geometry);

// The position, from 1, of the first of the nearest vertices among the indices or the vertices; 0 if none.
int32_t b3dMinZIndex(const Geometry& geometry);

}  // namespace gorvel::soft3d
