// Where a primitive lies in normalised device coordinates: its extent, and its nearest vertex.
#include "bounds.h"

#include <algorithm>

#include "clipping.h"

namespace gorvel::soft3d {
namespace {

// Reduces the vertices of a primitive to a bounding rectangle, a least depth or the position of
// the nearest vertex. The rectangle relies on clip flags that were set beforehand, while both
// depth queries share one walk over the indices or vertices.
constexpr double GreatestDepth = 10;

double deviceCoordinate(const Vertex& vertex, float coordinate, uint32_t belowBit, uint32_t aboveBit) {
    // The flags come before the division, so a vertex marked as outside gets exactly -1 or 1
    // whatever its w is.
    if (vertex.clipFlags & belowBit) return -1;
    if (vertex.clipFlags & aboveBit) return 1;
    return coordinate * reciprocalOrZero(vertex.raster.w);
}

double depthOf(const Vertex& vertex) {
    const double z = vertex.raster.z;
    return vertex.raster.w == 0 ? z : z / vertex.raster.w;
}

// Calls visit(position, depth) for each vertex that the primitive uses.
template <class Visitor>
void forEachDepth(const Geometry& geometry, Visitor visit) {
    int32_t position = 0;
    if (b3d::isIndexed(geometry.type)) {
        for (const int32_t index : geometry.indices) {
            // Counts skipped entries too: with indices 0, 3, 5 the first visit has position 2 and
            // uses vertices[2].
            ++position;
            if (index != 0) visit(position, depthOf(geometry.vertices[index - 1]));
        }
    } else {
        for (const Vertex& vertex : geometry.vertices) visit(++position, depthOf(vertex));
    }
}

}  // namespace

DeviceBounds b3dComputeDeviceBounds(std::span<const Vertex> vertices) {
    DeviceBounds bounds;
    for (const Vertex& vertex : vertices) {
        const double x = deviceCoordinate(vertex, vertex.raster.x, OutsideMinX, OutsideMaxX);
        const double y = deviceCoordinate(vertex, vertex.raster.y, OutsideMinY, OutsideMaxY);
        // The first vertex replaces the zeros, which would otherwise stretch the rectangle to the
        // origin. Without vertices the zeros remain.
        if (&vertex == &vertices.front()) bounds = {x, y, x, y};
        bounds = {std::min(bounds.minX, x), std::min(bounds.minY, y), std::max(bounds.maxX, x),
                  std::max(bounds.maxY, y)};
    }
    return bounds;
}

double b3dMinZ(const Geometry& geometry) {
    double least = GreatestDepth;
    forEachDepth(geometry, [&least](int32_t, double depth) { least = std::min(least, depth); });
    return least;
}

int32_t b3dMinZIndex(const Geometry& geometry) {
    int32_t nearest = 0;
    double least = 0;
    forEachDepth(geometry, [&](int32_t position, double depth) {
        // Position 0 means that nothing has been visited yet, so the first depth is taken whatever
        // its value, with no limit of 10. The strict comparison keeps the earliest of equal
        // depths.
        if (nearest == 0 || depth < least) {
            nearest = position;
            least = depth;
        }
    });
    return nearest;
}

}  // namespace gorvel::soft3d
