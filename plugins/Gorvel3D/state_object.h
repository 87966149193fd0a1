// Reading the objects with which the image describes a run of the rasterizer. A refusal fails the primitive.
#pragma once

#include <cstdint>
#include <span>

#include "gorvel/blitter.h"
#include "primitive_object.h"
#include "rasterizer.h"

namespace gorvel::soft3d {

// The words of an array that holds addresses, or is going to.
std::span<uint32_t> addressableWords(Value array);

Viewport b3dLoadViewport(Value viewport);

WorkArrays readWorkArrays(Value stateObject);

// Fills the state object's texture records and object table, and loads its BitBlt object into the blitter.
B3DRasterizerState loadRun(Value stateObject, Value objects, Value textures, Blitter& blitter);

// Puts the objects back into their Array, in the order of the table.
void b3dStoreObjects(const B3DRasterizerState& state, Value objects);

}  // namespace gorvel::soft3d
