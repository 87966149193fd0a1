// Building and checking primitive objects.
#include "primitive_object.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "gorvel/numeric.h"

namespace gorvel::soft3d {
namespace {

using Object = B3DPrimitiveObject;

// Lays out a projected and sorted object in the caller's word array, and later checks such an
// array before it is drawn. Both tasks share the header, whose counts and addresses give the
// vertex and face spans, so these must be set before either span is used. Building copies the
// vertices behind a dummy, writes the triangles, projects and then sorts; projection has to come
// first because both sorts compare window positions. The check renews the addresses before it
// follows them.
constexpr size_t TriangleCorners = 3;
constexpr size_t QuadCorners = 4;

// The sum is made in 64 bits, since 32-bit counts from a header could wrap. With vertices of 64
// bytes, a polygon of 4 takes 84 + 5 * 64 + 2 * 12 = 428 bytes.
bool holds(std::span<uint32_t> array, uint64_t vertexCount, uint64_t faceCount) {
    return sizeof(Object) + vertexCount * sizeof(Vertex) + faceCount * sizeof(Triangle) <= array.size_bytes();
}

void setAddresses(Object& object) {
    auto* vertices = after<Vertex>(&object);
    object.self = addressOf(&object);
    object.firstVertex = addressOf(vertices);
    object.firstFace = addressOf(reinterpret_cast<Triangle*>(vertices + object.vertexCount));
}

// ---- Faces

std::optional<size_t> faceCountOf(const Geometry& geometry) {
    switch (geometry.type) {
    case PrimitiveType::Polygon:
        // The unsigned subtraction would wrap below 2. Exactly 2 vertices pass and give an object
        // without faces.
        if (geometry.vertices.size() < 2) return std::nullopt;
        return geometry.vertices.size() - 2;
    case PrimitiveType::IndexedTriangles: return geometry.indices.size() / TriangleCorners;
    // Dividing first drops an incomplete quad: 7 indices make 1 quad and so 2 triangles.
    case PrimitiveType::IndexedQuads: return geometry.indices.size() / QuadCorners * 2;
    default: return std::nullopt;
    }
}

Triangle triangleOf(std::span<const int32_t> indices, size_t a, size_t b, size_t c) {
    return {static_cast<uint32_t>(indices[a]), static_cast<uint32_t>(indices[b]),
            static_cast<uint32_t>(indices[c])};
}

void b3dBuildPolygon(std::span<Triangle> faces) {
    // A fan around vertex 1, as 0 is the dummy: 5 vertices give (1, 2, 3), (1, 3, 4) and (1, 4,
    // 5).
    for (uint32_t i = 0; i < faces.size(); ++i) faces[i] = {1, i + 2, i + 3};
}

void b3dBuildIndexedTriangles(std::span<Triangle> faces, std::span<const int32_t> indices) {
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = triangleOf(indices.subspan(i * TriangleCorners), 0, 1, 2);
}

void b3dBuildIndexedQuads(std::span<Triangle> faces, std::span<const int32_t> indices) {
    for (size_t i = 0; i < faces.size() / 2; ++i) {
        const auto quad = indices.subspan(i * QuadCorners);
        // The halves share a diagonal: 5, 6, 7, 8 becomes (5, 6, 7) and (7, 8, 5). A 0 as second
        // or fourth index spoils just one of them.
        faces[2 * i] = triangleOf(quad, 0, 1, 2);
        faces[2 * i + 1] = triangleOf(quad, 2, 3, 0);
    }
}

// ---- Projection

// Afterwards the raster position is the window position in pixels, the depth and 1/w.
void project(Vertex& vertex, const Viewport& viewport) {
    // Whole numbers are pixel centres: from 0 to 640 the centre is 319.5 and the radius 320, so an
    // x/w of -1 lands at -0.5 and 1 at 639.5.
    const auto centre = [](double low, double high) { return (low + high) / 2 - 0.5; };
    const auto radius = [](double low, double high) { return (high - low) / 2; };
    const auto [left, top, right, bottom] = viewport;
    const auto [x, y, z, w] = vertex.raster;
    const double scale = reciprocalOrZero(w);
    vertex.windowX = truncateToInt32((centre(left, right) + radius(left, right) * (x * scale)) * FixedOne);
    vertex.windowY = truncateToInt32((centre(top, bottom) - radius(top, bottom) * (y * scale)) * FixedOne);
    // Taken back from the fixed-point values, so that both forms of the position agree.
    vertex.raster = {static_cast<float>(vertex.windowX) / FixedOne,
                     static_cast<float>(vertex.windowY) / FixedOne, static_cast<float>(z * scale),
                     static_cast<float>(scale)};
}

void b3dProjectObjectVertices(Object& object, const Viewport& viewport) {
    const auto vertices = object.vertices().subspan(1);
    for (Vertex& vertex : vertices) {
        project(vertex, viewport);
        // The header starts out zeroed, so the first vertex sets both ends; otherwise an object
        // from 100 to 200 would get a minimum of 0.
        const auto widen = [isFirst = &vertex == &vertices.front()](auto& least, auto& most, auto value) {
            if (isFirst || value < least) least = value;
            if (isFirst || value > most) most = value;
        };
        widen(object.minX, object.maxX, wholePart(vertex.windowX));
        widen(object.minY, object.maxY, wholePart(vertex.windowY));
        widen(object.minZ, object.maxZ, vertex.raster.z);
    }
}

// ---- Order

bool isValid(const Triangle& face) { return face[0] != 0 && face[1] != 0 && face[2] != 0; }

// Grows line by line, and from left to right within a line.
std::pair<int32_t, int32_t> scanOrder(const Vertex& vertex) { return {vertex.windowY, vertex.windowX}; }

void b3dSortTriangleVertices(Object& object) {
    const auto vertices = object.vertices();
    const auto order = [vertices](uint32_t& upper, uint32_t& lower) {
        if (scanOrder(vertices[lower]) < scanOrder(vertices[upper])) std::swap(upper, lower);
    };
    const Vertex* previousTop = nullptr;
    for (Triangle& face : object.faces()) {
        if (!isValid(face)) {
            ++object.invalidFaceCount;
            continue;
        }
        order(face[0], face[1]);
        order(face[1], face[2]);
        order(face[0], face[1]);
        const Vertex& top = vertices[face[0]];
        if (previousTop && scanOrder(*previousTop) <= scanOrder(top)) ++object.facesAlreadyInOrder;
        previousTop = &top;
    }
}

// The sort is stable, so that faces with one top vertex come in the same order in every build.
void b3dSortFaces(Object& object) {
    const auto vertices = object.vertices();
    const auto faces = object.faces();
    // With the valid faces in front and in top order, a run can stop looking at the first face
    // that starts below its line.
    const auto firstInvalid = std::stable_partition(faces.begin(), faces.end(), isValid);
    std::stable_sort(faces.begin(), firstInvalid, [vertices](const Triangle& a, const Triangle& b) {
        return scanOrder(vertices[a[0]]) < scanOrder(vertices[b[0]]);
    });
}

// The rasterizer counts on edges that lead downwards.
bool isSound(const Triangle& face, std::span<const Vertex> vertices) {
    if (!isValid(face) || std::max({face[0], face[1], face[2]}) >= vertices.size()) return false;
    const int32_t middle = vertices[face[1]].windowY;
    return vertices[face[0]].windowY <= middle && middle <= vertices[face[2]].windowY;
}

}  // namespace

bool buildPrimitiveObject(std::span<uint32_t> array, const Geometry& geometry, const Viewport& viewport,
                          int32_t textureIndex) {
    const auto faceCount = faceCountOf(geometry);
    const size_t vertexCount = geometry.vertices.size() + 1;
    if (!faceCount || !holds(array, vertexCount, *faceCount)) return false;

    // Zeroes the header, whose face counters are later counted up. This follows the checks, so a
    // refusal leaves the array as it was.
    Object& object = *reinterpret_cast<Object*>(array.data()) = {};
    object.magic = Object::Magic;
    object.flags = HasColor;
    object.textureIndex = textureIndex;
    object.faceCount = static_cast<uint32_t>(*faceCount);
    object.vertexCount = static_cast<uint32_t>(vertexCount);
    setAddresses(object);

    Vertex& dummy = object.vertices().front() = {};
    dummy.windowX = dummy.windowY = DummyCoordinate;
    std::ranges::copy(geometry.vertices, object.vertices().begin() + 1);

    if (geometry.type == PrimitiveType::Polygon)
        b3dBuildPolygon(object.faces());
    else if (geometry.type == PrimitiveType::IndexedTriangles)
        b3dBuildIndexedTriangles(object.faces(), geometry.indices);
    else
        b3dBuildIndexedQuads(object.faces(), geometry.indices);

    b3dProjectObjectVertices(object, viewport);
    b3dSortTriangleVertices(object);
    b3dSortFaces(object);
    return true;
}

bool checkAndRelocateObject(std::span<uint32_t> array) {
    Object& object = *reinterpret_cast<Object*>(array.data());
    // The dummy must exist, and more invalid faces than faces would wrap the subtraction below.
    if (object.vertexCount == 0 || !holds(array, object.vertexCount, object.faceCount) ||
        object.invalidFaceCount > object.faceCount || object.minY > wholePart(DummyCoordinate))
        return false;
    setAddresses(object);
    return std::ranges::all_of(
        object.faces().first(object.faceCount - object.invalidFaceCount),
        [vertices = object.vertices()](const Triangle& face) { return isSound(face, vertices); });
}

}  // namespace gorvel::soft3d
