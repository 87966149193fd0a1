// The vertex, as every stage of the software 3D engine sees it.
#pragma once

#include <cstdint>

#include "gorvel/b3d_records.h"
#include "gorvel/pixel_values.h"

namespace gorvel::soft3d {

using b3d::Matrix;
using b3d::PrimitiveType;
using Vertex = b3d::B3DPrimitiveVertex;

// The engine computes in double precision, and rounds only what it stores.
struct Vector {
    double x = 0, y = 0, z = 0;
};

constexpr Vector widened(b3d::Vector3 v) { return {v.x, v.y, v.z}; }
constexpr b3d::Vector3 narrowed(Vector v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

constexpr Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector operator*(Vector v, double factor) { return {v.x * factor, v.y * factor, v.z * factor}; }
constexpr Vector operator/(Vector v, double divisor) { return {v.x / divisor, v.y / divisor, v.z / divisor}; }
constexpr double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr double reciprocalOrZero(double value) { return value == 0 ? 0 : 1 / value; }

// A channel of a colour word is named by its lowest bit.
enum Channel { Blue = BlueShift, Green = GreenShift, Red = RedShift, Alpha = AlphaShift };

constexpr int32_t channelOf(uint32_t color, Channel channel) {
    return static_cast<int32_t>(color >> channel & FullChannel);
}

// Window positions, texel positions and the colours along a span are in fixed point.
constexpr int FractionBits = 12;
constexpr int32_t FixedOne = 1 << FractionBits;

constexpr int32_t wholePart(int32_t fixed) { return fixed >> FractionBits; }

}  // namespace gorvel::soft3d
