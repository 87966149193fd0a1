// Gathering the separate arrays of a mesh into a vertex array and an index array.
#pragma once

#include <cstdint>
#include <span>

#include "vertex.h"

namespace gorvel::soft3d {

struct TextureCoordinates {
    float s, t;
};

// One element for each vertex. All but the positions may be empty.
struct MeshArrays {
    std::span<const b3d::Vector3> positions;
    std::span<const b3d::Vector3> normals;
    std::span<const uint32_t> colors;
    std::span<const TextureCoordinates> textureCoordinates;
};

// What the mesh lacks comes from `defaults`.
void loadVertices(std::span<Vertex> vertices, const MeshArrays& mesh, Vertex defaults);

// Adds `offset` to each index. Stops, answering false, at the first that does not lie in 1 to `largest`.
bool loadIndices(std::span<int32_t> destination, std::span<const int32_t> source, int32_t largest,
                 int32_t offset);

}  // namespace gorvel::soft3d
