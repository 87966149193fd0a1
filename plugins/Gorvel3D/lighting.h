// Lighting, vertex by vertex.
#pragma once

#include <cstdint>
#include <span>

#include "vertex.h"

namespace gorvel::soft3d {

// Replaces the colour of each vertex by its lit colour. Vertices and lights are in eye space.
void shadeVertices(std::span<Vertex> vertices, std::span<const b3d::B3DLight> lights,
                   const b3d::B3DMaterial& material, uint32_t flags);

}  // namespace gorvel::soft3d
