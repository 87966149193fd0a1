// A primitive object: vertices and triangles in one word array, projected and sorted for the rasterizer.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "address.h"
#include "bounds.h"
#include "texture.h"
#include "vertex.h"

namespace gorvel::soft3d {

// Which values are interpolated across a face. Objects and faces have these bits among their flags.
enum AttributeKinds : uint32_t { HasColor = 0x100, HasAlpha = 0x200, HasTexture = 0x400, AllKinds = 0x700 };

// Vertex numbers, the top vertex first and the bottom one last. A triangle with a 0 is invalid.
using Triangle = std::array<uint32_t, 3>;

// The header. After it come a dummy vertex 0, the vertices and the triangles.
struct B3DPrimitiveObject {
    static constexpr uint32_t Magic = 0x4F443342;
    static constexpr uint32_t Active = 0x10;
    static constexpr uint32_t Done = 0x20;

    uint32_t magic;
    Address<B3DPrimitiveObject> self;
    Oop reference;  // good during a run, as are the links and the texture
    Address<B3DPrimitiveObject> next, previous;
    uint32_t flags;
    int32_t textureIndex;  // from 1
    Address<const B3DPrimitiveTexture> texture;
    int32_t minX, maxX, minY, maxY;  // in pixels
    float minZ, maxZ;
    uint32_t facesAlreadyInOrder;
    uint32_t invalidFaceCount;  // the last ones, until a run drops them
    uint32_t nextFace;
    uint32_t faceCount;
    Address<Triangle> firstFace;
    uint32_t vertexCount;  // with the dummy
    Address<Vertex> firstVertex;

    std::span<Triangle> faces() const { return {firstFace.get(), faceCount}; }
    std::span<Vertex> vertices() const { return {firstVertex.get(), vertexCount}; }
};

static_assert(sizeof(B3DPrimitiveObject) == 21 * sizeof(uint32_t));

// What the image is told to allow for the header and the dummy, in words. It is one more than they take.
constexpr int32_t AdvertisedObjectSize = 38;

// The ends of the fixed-point range stand for no position: the dummy has one, and a coordinate that is too
// large or not a number gets the other.
constexpr int32_t DummyCoordinate = std::numeric_limits<int32_t>::max();
constexpr int32_t UnfitCoordinate = std::numeric_limits<int32_t>::min();

constexpr bool hasWindowPosition(const Vertex& vertex) {
    const auto fits = [](int32_t value) { return value != DummyCoordinate && value != UnfitCoordinate; };
    return fits(vertex.windowX) && fits(vertex.windowY);
}

constexpr int32_t lineOf(const Vertex& vertex) { return wholePart(vertex.windowY); }

struct Viewport {
    int32_t left, top, right, bottom;
};

// Answers false, changing nothing, if the primitive has no faces by its type or the array is too small.
bool buildPrimitiveObject(std::span<uint32_t> array, const Geometry& geometry, const Viewport& viewport,
                          int32_t textureIndex);

// Brings the addresses in a header up to date. Answers false if the array does not hold what the header says,
// or holds a face that cannot be drawn safely.
bool checkAndRelocateObject(std::span<uint32_t> array);

}  // namespace gorvel::soft3d
