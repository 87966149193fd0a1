// Things to draw, and a camera and a light to draw them with.
#pragma once

#include <cmath>
#include <numbers>

#include "stage.h"

namespace gorvel::test {

// A ring round the z axis, with a radius of 1 to the middle of its tube.
inline Mesh torus(int32_t segments, int32_t sides, uint32_t color, int32_t textureIndex = 0) {
    constexpr float TubeRadius = 0.42F;
    constexpr float Turn = 2 * std::numbers::pi_v<float>;
    Mesh mesh{{}, {}, b3d::PrimitiveType::IndexedTriangles, textureIndex};
    for (int32_t segment = 0; segment <= segments; ++segment) {
        for (int32_t side = 0; side <= sides; ++side) {
            const float around = Turn * (segment % segments) / segments;
            const float across = Turn * (side % sides) / sides;
            Vertex vertex{};
            const auto [x, y, z] = vertex.normal = {std::cos(around) * std::cos(across),
                                                    std::sin(around) * std::cos(across), std::sin(across)};
            vertex.position = {std::cos(around) + TubeRadius * x, std::sin(around) + TubeRadius * y,
                               TubeRadius * z};
            vertex.s = 3.0F * segment / segments;
            vertex.t = 1.0F * side / sides;
            vertex.color = color;
            mesh.vertices.push_back(vertex);
            if (segment == segments || side == sides) continue;
            const auto here = static_cast<int32_t>(mesh.vertices.size());
            const int32_t beyond = here + sides + 1;
            mesh.indices.insert(mesh.indices.end(), {here, beyond, beyond + 1, beyond + 1, here + 1, here});
        }
    }
    return mesh;
}

// Smooth, and the same at opposite borders, so that a small error of position is a small error of colour.
inline Texture ripples(int32_t width, int32_t height) {
    const auto wave = [](double phase) {
        return static_cast<uint32_t>(170 + 85 * std::sin(2 * std::numbers::pi * phase));
    };
    Texture texture{width, height, {}};
    for (double y = 0; y < height; ++y)
        for (double x = 0; x < width; ++x)
            texture.texels.push_back(wave(x / width) << 16 | wave(y / height) << 8 |
                                     wave(x / width + y / height));
    return texture;
}

// Tilts about the x axis, then moves.
inline b3d::Matrix placement(float tilt, b3d::Vector3 at) {
    const float cosine = std::cos(tilt);
    const float sine = std::sin(tilt);
    return {1, 0, 0, at.x, 0, cosine, -sine, at.y, 0, sine, cosine, at.z, 0, 0, 0, 1};
}

// Looks down the negative z axis, from 1 to 21 units, through a window of 4 by 3.
constexpr b3d::Matrix Camera{1.5F, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.1F, -2.1F, 0, 0, -1, 0};

constexpr b3d::B3DMaterial Matte{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
constexpr uint32_t LitByOwnColor =
    b3d::B3D_VB_HAS_NORMALS | b3d::B3D_VB_TRACK_AMBIENT | b3d::B3D_VB_TRACK_DIFFUSE | b3d::B3D_VB_TWO_SIDED;

inline b3d::B3DLight sunlight() {
    b3d::B3DLight light{};
    light.ambient = {0.3F, 0.3F, 0.3F, 1};
    light.diffuse = {0.7F, 0.7F, 0.7F, 1};
    light.direction = {0.36F, 0.48F, 0.8F};
    light.flags = b3d::B3D_LIGHT_DIRECTIONAL | b3d::B3D_LIGHT_AMBIENT | b3d::B3D_LIGHT_DIFFUSE;
    return light;
}

// Takes a vertex array through the stages before the rasterizer.
inline void transformAndLight(const Handle& vertices, const b3d::Matrix& modelView) {
    const size_t count = vertices.body<Vertex>().size();
    call3d("b3dTransformVertexBuffer", vertices, count, modelView, Camera, LitByOwnColor);
    call3d("b3dShadeVertexBuffer", vertices, count, arrayOf({wordsOfOne(sunlight())}), wordsOfOne(Matte),
           LitByOwnColor);
    call3d("b3dDetermineClipFlags", vertices, count);
}

}  // namespace gorvel::test
