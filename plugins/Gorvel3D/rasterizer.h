// A run of the rasterizer: primitive objects in, scan lines out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "primitive_object.h"
#include "texture.h"
#include "work_areas.h"

namespace gorvel::soft3d {

// Everything here lies in the heap. No two of the arrays are the same, and `flush` writes into none of them.
struct B3DRasterizerState {
    WorkArrays workArrays;
    std::vector<std::span<uint32_t>> objectArrays;  // each begins with an object's header
    std::span<Address<B3DPrimitiveObject>> objects;
    std::span<B3DPrimitiveTexture> textures;
    std::span<uint32_t> spanBuffer;
    // Takes the span buffer's pixels from `left` up to `right` as line `y`. May be empty.
    std::function<void(int32_t left, int32_t right, int32_t y)> flush;
};

// Sorts the objects from the top down, and draws them. A run that stops has flushed the lines before.
Result b3dRunScanlines(const B3DRasterizerState& state);

}  // namespace gorvel::soft3d
