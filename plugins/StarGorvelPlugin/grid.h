// Grids of cells, stored row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::stargorvel {

// Each cell of the target becomes the mean of the square that reaches `delta` cells from it in the source.
// What lies beyond the border counts as 0. The grids have the same size, a multiple of the width, and may be
// the same.
void diffuse(std::span<const int32_t> source, std::span<int32_t> target, size_t width, int32_t delta);

// Scales every cell by rate / 1024. The product wraps round.
void evaporate(std::span<uint32_t> cells, int32_t rate);

enum ColorFlag { Blue = 1, Green = 2, Red = 4 };

struct PatchStyle {
    size_t size;         // of a patch's side, in pixels
    int32_t colorFlags;  // the channels that light up
    int32_t shift;       // from a cell's value to its brightness
};

// Draws a square for each cell, as far as whole ones fit. There are cells enough.
void drawPatches(std::span<const uint32_t> cells, std::span<uint32_t> pixels, size_t width,
                 const PatchStyle& style);

}  // namespace gorvel::stargorvel
