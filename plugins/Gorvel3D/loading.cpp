// Gathering the separate arrays of a mesh into a vertex array and an index array.
#include "loading.h"

#include "gorvel/numeric.h"

namespace gorvel::soft3d {

// Builds each vertex from matching elements of the mesh's arrays, and copies indices with a range
// check and a shift. Arrays that are not empty must be at least as long as `vertices`. Vertex
// fields not assigned here keep their values.
void loadVertices(std::span<Vertex> vertices, const MeshArrays& mesh, Vertex defaults) {
    for (size_t i = 0; i < vertices.size(); ++i) {
        const auto ownOr = [i](auto elements, auto fallback) {
            return elements.empty() ? fallback : elements[i];
        };
        const auto [s, t] = ownOr(mesh.textureCoordinates, TextureCoordinates{defaults.s, defaults.t});
        Vertex& vertex = vertices[i];
        vertex.position = mesh.positions[i];
        vertex.normal = ownOr(mesh.normals, defaults.normal);
        vertex.color = ownOr(mesh.colors, defaults.color);
        vertex.s = s;
        vertex.t = t;
    }
}

bool loadIndices(std::span<int32_t> destination, std::span<const int32_t> source, int32_t largest,
                 int32_t offset) {
    for (size_t i = 0; i < source.size(); ++i) {
        // The check comes before the shift: with `largest` 4 and offset 10, 3 becomes 13 and 5
        // stops the copy. Entries written before that stay.
        if (source[i] < 1 || source[i] > largest) return false;
        destination[i] = wrappingAdd(source[i], offset);
    }
    return true;
}

}  // namespace gorvel::soft3d
