// What the accelerator and its bare peer are both asked to draw.
#pragma once

#include <cstdint>
#include <vector>

namespace gorvel::bench {

constexpr int BufferSize = 256;
constexpr int VertexWords = 16;
// The quickest batch counts. A batch must be shorter than the scheduler's time slice, or on a busy machine
// none runs undisturbed and the figure is that of the other programs.
constexpr int BatchCount = 100;
constexpr int drawingsPerBatch(int cells) { return 320 / cells; }

// A small square of triangles, with normals. Its indices count from 1.
struct Mesh {
    std::vector<float> vertices;
    std::vector<int32_t> indices;
    int drawings;

    explicit Mesh(int cells) : drawings{drawingsPerBatch(cells)} {
        constexpr float Side = 0.25F;
        const int stride = cells + 1;
        for (int row = 0; row <= cells; ++row) {
            for (int column = 0; column <= cells; ++column) {
                vertices.insert(vertices.end(), {Side * column / cells, Side * row / cells, 0.5F, 0, 0, 1});
                vertices.resize((row * stride + column + 1) * VertexWords);
                if (row == cells || column == cells) continue;
                const int corner = row * stride + column + 1;
                indices.insert(indices.end(), {corner, corner + 1, corner + stride, corner + 1,
                                               corner + stride + 1, corner + stride});
            }
        }
    }

    int vertexCount() const { return int(vertices.size()) / VertexWords; }
};

}  // namespace gorvel::bench
