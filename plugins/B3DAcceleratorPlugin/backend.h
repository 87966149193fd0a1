// The contract between the primitives and the two back ends, Direct3D 7 and OpenGL.
//
// A back end knows nothing of objects, and keeps no pointer that it is given. Once it has found the renderer,
// it only logs what the driver refuses: images do not expect a failure in the middle of a frame.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "gorvel/b3d_records.h"

namespace gorvel::b3dx {

using namespace b3d;

// The answer of an operation that should have given a handle or a measure.
constexpr int32_t None = -1;

// The flags with which a renderer is created.
constexpr uint32_t AllowSoftware = 1;
constexpr uint32_t AllowHardware = 2;
constexpr uint32_t RequireStencil = 4;

// In the main window's client coordinates.
struct Area {
    int32_t x, y, width, height;

    bool operator==(const Area&) const = default;
};

struct Extent {
    int32_t width, height, depth;
};

constexpr bool isTextureSize(const Extent& extent) {
    const auto isPowerOfTwo = [](int32_t n) {
        return n > 0 && std::has_single_bit(static_cast<uint32_t>(n));
    };
    return isPowerOfTwo(extent.width) && isPowerOfTwo(extent.height);
}

// Red, green, blue and alpha.
using ColorMasks = std::array<uint32_t, 4>;

enum class Property : int32_t {
    Culling = 1,  // 0 none, 1 faces that run clockwise, -1 those that run counter-clockwise
    PolygonMode,  // 0 filled, 1 outlines, 2 points
    PointSize,
    LineWidth,
    Blending,
    SourceFactor,  // 0 to 10; None for a factor without a code
    DestinationFactor,
};

// The image's codes for a setting are positions in a table of the driver's values.
template <class T, size_t Count>
std::optional<T> valueOfCode(const std::array<T, Count>& values, int32_t code) {
    if (static_cast<uint32_t>(code) >= Count) return std::nullopt;
    return values[code];
}

template <class T, size_t Count>
std::optional<int32_t> codeOfValue(const std::array<T, Count>& values, T value) {
    const auto found = std::ranges::find(values, value);
    if (found == values.end()) return std::nullopt;
    return static_cast<int32_t>(found - values.begin());
}

struct Fog {
    int32_t type;  // 0 none, 1 linear, 2 exponential, 3 exponential squared
    float density, start, end;
    uint32_t color;  // 0xAARRGGBB
};

constexpr uint32_t TrackingFlags =
    B3D_VB_TRACK_AMBIENT | B3D_VB_TRACK_DIFFUSE | B3D_VB_TRACK_SPECULAR | B3D_VB_TRACK_EMISSION;

struct VertexBuffer {
    PrimitiveType type;
    uint32_t flags;
    int32_t texture;
    std::span<const B3DPrimitiveVertex> vertices;
    std::span<const int32_t> indices;  // each is 0, or the number of one of the vertices
};

// Drivers want their matrices column by column. No matrix is the identity.
constexpr Matrix transposeOf(const Matrix* matrix) {
    constexpr size_t Order = 4;
    if (matrix == nullptr) return IdentityMatrix;
    Matrix transpose{};
    for (size_t row = 0; row < Order; ++row)
        for (size_t column = 0; column < Order; ++column)
            transpose[column * Order + row] = (*matrix)[row * Order + column];
    return transpose;
}

// A light fades with distance only where it says so: constant, linear and quadratic factors.
constexpr Vector3 attenuationOf(const B3DLight& light) {
    if (!(light.flags & B3D_LIGHT_ATTENUATED)) return {1, 0, 0};
    return {light.constantAttenuation, light.linearAttenuation, light.quadraticAttenuation};
}

// A spot's cones are given by the cosines of their half-angles. In radians.
inline double halfAngleOf(float cosine) { return std::acos(double{cosine}); }

struct Backend {
    bool isOverlay;  // whether renderers lie above the image's screen

    bool (*initialize)();
    void (*shutdown)();

    int32_t (*createRenderer)(const Area& buffer, uint32_t flags);
    bool (*destroyRenderer)(int32_t renderer);
    bool (*setBufferRect)(int32_t renderer, const Area& buffer);
    int32_t (*surfaceHandle)(int32_t renderer);
    std::optional<Extent> (*surfaceExtent)(int32_t renderer);
    std::optional<ColorMasks> (*colorMasks)(int32_t renderer);

    int32_t (*allocateTexture)(int32_t renderer, const Extent& extent);
    bool (*destroyTexture)(int32_t renderer, int32_t texture);
    int32_t (*textureDepth)(int32_t renderer, int32_t texture);
    int32_t (*textureByteSex)(int32_t renderer);
    int32_t (*textureSurfaceHandle)(int32_t renderer, int32_t texture);
    std::optional<ColorMasks> (*textureColorMasks)(int32_t renderer, int32_t texture);
    bool (*uploadTexture)(int32_t renderer, int32_t texture, const Extent& extent,
                          std::span<const uint32_t> pixels);
    bool (*compositeTexture)(int32_t renderer, int32_t texture, const Area& area, bool isTranslucent);

    bool (*setViewport)(int32_t renderer, const Area& viewport);
    bool (*clearDepthBuffer)(int32_t renderer);
    bool (*clearViewport)(int32_t renderer, uint32_t color);
    bool (*setTransform)(int32_t renderer, const Matrix* modelView, const Matrix* projection);
    bool (*disableLights)(int32_t renderer);
    // Without a light, switches that index off.
    bool (*loadLight)(int32_t renderer, int32_t index, const B3DLight* light);
    // Without a material, switches lighting off.
    bool (*setMaterial)(int32_t renderer, const B3DMaterial* material);
    bool (*setFog)(int32_t renderer, const Fog& fog);
    // Answers 0 for what it does not know.
    int32_t (*getIntProperty)(int32_t renderer, Property property);
    bool (*setIntProperty)(int32_t renderer, Property property, int32_t value);
    bool (*renderVertexBuffer)(int32_t renderer, const VertexBuffer& buffer);

    bool (*finish)(int32_t renderer);
    bool (*flush)(int32_t renderer);
    bool (*swapBuffers)(int32_t renderer);
};

extern const Backend Direct3DBackend;
extern const Backend OpenGLBackend;

}  // namespace gorvel::b3dx
