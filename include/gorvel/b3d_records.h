// The records that the image builds in word arrays for both 3D modules, and their checked readers.
//
// What a reader answers lies in the heap, and is good until the next allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gorvel/value.h"

namespace gorvel::b3d {

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

struct Color {
    float red, green, blue, alpha;
};

// The accelerator reads position, normal, texture coordinates and colour. The rest is the software engine's.
struct B3DPrimitiveVertex {
    Vector3 position;
    Vector3 normal;
    float s, t;      // texture coordinates
    Vector4 raster;  // the position in clip space
    uint32_t color;  // 0xAARRGGBB
    uint32_t clipFlags;
    int32_t windowX, windowY;  // fixed point, with 12 fraction bits
};

// Types 1 to 3 take the vertices in order; types 4 to 6 take them from an index array. Indices count from
// 1, and 0 names no vertex.
enum class PrimitiveType : int32_t {
    Points = 1,
    Lines,
    Polygon,  // convex: a fan from the first vertex
    IndexedLines,
    IndexedTriangles,
    IndexedQuads,
};

constexpr bool isIndexed(PrimitiveType type) { return type >= PrimitiveType::IndexedLines; }

// The flags that are passed beside a vertex buffer. Tracking puts the vertex colour in the place of one of
// the material's colours.
constexpr uint32_t B3D_VB_TRACK_AMBIENT = 0x01;
constexpr uint32_t B3D_VB_TRACK_DIFFUSE = 0x02;
constexpr uint32_t B3D_VB_TRACK_SPECULAR = 0x04;
constexpr uint32_t B3D_VB_TRACK_EMISSION = 0x08;
constexpr uint32_t B3D_VB_HAS_NORMALS = 0x10;
constexpr uint32_t B3D_VB_HAS_TEXTURES = 0x20;
constexpr uint32_t B3D_VB_TWO_SIDED = 0x40;
constexpr uint32_t B3D_VB_LOCAL_VIEWER = 0x80;

// The flags of a light. One that is both positional and directional is positional.
constexpr uint32_t B3D_LIGHT_POSITIONAL = 0x001;
constexpr uint32_t B3D_LIGHT_DIRECTIONAL = 0x002;
constexpr uint32_t B3D_LIGHT_ATTENUATED = 0x004;
constexpr uint32_t B3D_LIGHT_HAS_SPOT = 0x008;
constexpr uint32_t B3D_LIGHT_AMBIENT = 0x100;
constexpr uint32_t B3D_LIGHT_DIFFUSE = 0x200;
constexpr uint32_t B3D_LIGHT_SPECULAR = 0x400;

// In eye coordinates. A colour counts only if its flag is set.
struct B3DLight {
    Color ambient, diffuse, specular;
    Vector3 position;
    Vector3 direction;  // also the axis of a spot
    float constantAttenuation, linearAttenuation, quadraticAttenuation;
    uint32_t flags;
    float spotOuterCos, spotInnerCos;  // cosines of the cones' half-angles
    float spotCosRange;
    float spotExponent;
    std::array<uint32_t, 6> reserved;
};

struct B3DMaterial {
    Color ambient, diffuse, specular, emission;
    float shininess;
};

// Row by row, applied to column vectors: the translation is in elements 3, 7 and 11.
using Matrix = std::array<float, 16>;

constexpr Matrix IdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static_assert(sizeof(B3DPrimitiveVertex) == 16 * sizeof(uint32_t));
static_assert(sizeof(B3DLight) == 32 * sizeof(uint32_t));
static_assert(sizeof(B3DMaterial) == 17 * sizeof(uint32_t));

inline PrimitiveType readPrimitiveType(Value value) {
    return static_cast<PrimitiveType>(value.smallInteger(static_cast<int32_t>(PrimitiveType::Points),
                                                         static_cast<int32_t>(PrimitiveType::IndexedQuads)));
}

// All the vertices of a word array. Fails if there is part of one.
inline std::span<B3DPrimitiveVertex> readVertexArray(Value array) {
    require(array.words<uint8_t>().size() % sizeof(B3DPrimitiveVertex) == 0);
    return array.words<B3DPrimitiveVertex>();
}

// The first `count` of them.
inline std::span<B3DPrimitiveVertex> readVertexArray(Value array, int32_t count) {
    return slice(readVertexArray(array), 1, count);
}

// The first `count` entries of a word array. Fails unless each lies in 0 to `maxIndex`.
inline std::span<int32_t> readIndexArray(Value array, int32_t count, int32_t maxIndex) {
    const auto indices = slice(array.words<int32_t>(), 1, count);
    // Without an early exit the loop is vectorised.
    int32_t outOfRange = 0;
    for (const int32_t index : indices) outOfRange |= (index < 0) | (index > maxIndex);
    return require(outOfRange == 0) ? indices : std::span<int32_t>{};
}

// An Array of nothing but lights: unless this fails, wordRecord<B3DLight>() answers each of them.
inline Fields readLightArray(Value array) {
    const Fields lights = array.arrayElements();
    for (size_t index = 0; index < lights.size(); ++index)
        if (!lights[index].wordRecord<B3DLight>()) return {};
    return lights;
}

// A record that may be left out: null for any object but a word array of the record's size. Only a
// SmallInteger fails.
template <class Record>
const Record* readOptionalRecord(Value value) {
    require(!value.isSmallInteger());
    const bool fits = value.isWords() && value.words<uint8_t>().size() == sizeof(Record);
    return fits ? value.wordRecord<Record>() : nullptr;
}

}  // namespace gorvel::b3d
