// Clipping against the view volume, in homogeneous coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vertex.h"

namespace gorvel::soft3d {

// A vertex has one bit of each plane's pair.
// clang-format off
enum B3DClipFlags : uint32_t {
    InsideMinX = 0x001, OutsideMinX = 0x002,
    InsideMaxX = 0x004, OutsideMaxX = 0x008,
    InsideMaxY = 0x010, OutsideMaxY = 0x020,
    InsideMinY = 0x040, OutsideMinY = 0x080,
    InsideMinZ = 0x100, OutsideMinZ = 0x200,
    InsideMaxZ = 0x400, OutsideMaxZ = 0x800,
    InsideAll = 0x555, OutsideAny = 0xAAA,
};
// clang-format on

// How many vertices beyond a polygon's own both of its arrays must hold. Six planes can add more than that.
constexpr int32_t ClipReserve = 4;

// Stores the flags of each vertex, and answers those that all have in common.
uint32_t b3dComputeClipFlags(std::span<Vertex> vertices);

// The position in `indices` of the first triangle from `position` on that needs clipping, or 0. Positions
// count from 1. Invisible triangles on the way have their indices zeroed.
int32_t nextClippedTriangle(std::span<const Vertex> vertices, std::span<int32_t> indices, int32_t position);

// Clips a polygon of `count` vertices, leaves the result in `vertices` and answers its count. A mask that is
// one outside bit clips the polygon in `temporary` against that plane; any other clips the polygon in
// `vertices` against all six. Answers none, changing nothing, if the result does not fit.
std::optional<size_t> b3dClipPolygonPlanes(std::span<Vertex> vertices, std::span<Vertex> temporary,
                                           size_t count, uint32_t mask);

}  // namespace gorvel::soft3d
