// Taking vertices from object space to eye space, and on to clip space.
#include "transform.h"

#include <cmath>

#include "matrix.h"

namespace gorvel::soft3d {
namespace {

// Compared with a squared length, so normals shorter than 1e-10 become zero instead of being
// divided by almost nothing.
constexpr double LeastSquaredNormalLength = 1e-20;

// Each row is named by its first element.
enum Row { RowX = 0, RowY = 4, RowZ = 8, RowW = 12 };

// Leaves out the row's fourth element, so translation doesn't affect directions: RowY reads m[4]
// to m[6], and only timesPoint adds m[7].
double timesDirection(const Matrix& m, Row row, Vector v) { return dot({m[row], m[row + 1], m[row + 2]}, v); }
double timesPoint(const Matrix& m, Row row, Vector p) { return timesDirection(m, row, p) + m[row + 3]; }

inline Vector affineImage(const Matrix& m, Vector p) {
    return {timesPoint(m, RowX, p), timesPoint(m, RowY, p), timesPoint(m, RowZ, p)};
}

}  // namespace

void b3dTransformNormal(Vertex& vertex, const Matrix& m, bool rescale) {
    const Vector n = widened(vertex.normal);
    Vector normal{timesDirection(m, RowX, n), timesDirection(m, RowY, n), timesDirection(m, RowZ, n)};
    if (rescale) {
        // For example, (0, 3, 4) has squared length 25 and is divided by 5, giving (0, 0.6, 0.8).
        const double squaredLength = dot(normal, normal);
        normal = squaredLength < LeastSquaredNormalLength ? Vector{} : normal / std::sqrt(squaredLength);
    }
    vertex.normal = narrowed(normal);
}

void b3dTransformPoint(Vertex& vertex, const Matrix& m) {
    const Vector position = widened(vertex.position);
    // Both w and the image come from the old position, which is overwritten only afterwards. A w
    // of exactly 0 puts the vertex at the origin, avoiding a division by zero.
    const double w = timesPoint(m, RowW, position);
    vertex.position = narrowed(w == 0 ? Vector{} : affineImage(m, position) / w);
}

// Doesn't divide by w, but stores it beside x, y and z.
void b3dTransformRasterPosition(Vertex& vertex, const Matrix& m) {
    const Vector position = widened(vertex.position);
    const auto [x, y, z] = narrowed(affineImage(m, position));
    vertex.raster = {x, y, z, static_cast<float>(timesPoint(m, RowW, position))};
}

void b3dTransformVertices(std::span<Vertex> vertices, Matrix modelView, Matrix projection, uint32_t flags) {
    const uint32_t modelViewClass = b3dClassifyMatrix(modelView);
    const uint32_t projectionClass = b3dClassifyMatrix(projection);
    // Under a perspective projection, the usual case, not even the identity is singled out.
    const bool movesVertices = !(modelViewClass & IsIdentity) || !(projectionClass & IsAffine);
    // When vertices stay put, normals are left as they are too, whatever `rescale` says.
    const bool movesNormals = movesVertices && (flags & b3d::B3D_VB_HAS_NORMALS);
    const bool rescale = scalesNormals(modelView);

    for (Vertex& vertex : vertices) {
        if (movesNormals) b3dTransformNormal(vertex, modelView, rescale);

        // The position must reach eye space first, because the raster position below is computed
        // from it. An affine matrix needs no division by w.
        if (!(modelViewClass & IsAffine))
            b3dTransformPoint(vertex, modelView);
        else if (movesVertices)
            vertex.position = narrowed(affineImage(modelView, widened(vertex.position)));

        if (projectionClass & IsIdentity)
            vertex.raster = {vertex.position.x, vertex.position.y, vertex.position.z, 1};
        else
            b3dTransformRasterPosition(vertex, projection);
    }
}

}  // namespace gorvel::soft3d
