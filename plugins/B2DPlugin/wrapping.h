// The integers that the work buffer holds. They come from the image and may be anything, so their sums,
// differences and products wrap round at 32 bits. In all else they are plain int32_t.
#pragma once

#include <concepts>
#include <cstdint>

#include "gorvel/numeric.h"

namespace gorvel::b2d {

class Wrapping {
public:
    Wrapping() = default;
    constexpr Wrapping(int32_t value) : value_(value) {}
    constexpr operator int32_t() const { return value_; }

    constexpr void operator+=(int32_t other) { value_ = wrappingAdd(value_, other); }
    constexpr void operator-=(int32_t other) { value_ = wrappingSubtract(value_, other); }

private:
    int32_t value_;
};

// With a wider operand, the arithmetic is that of the wider type.
template <class T>
concept Narrow = std::same_as<T, Wrapping> || std::same_as<T, int32_t>;

constexpr Wrapping operator+(Narrow auto a, Narrow auto b) { return wrappingAdd(a, b); }
constexpr Wrapping operator-(Narrow auto a, Narrow auto b) { return wrappingSubtract(a, b); }
constexpr Wrapping operator*(Narrow auto a, Narrow auto b) { return wrappingMultiply(a, b); }

struct Point {
    Wrapping x;
    Wrapping y;

    friend constexpr bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator*(Point a, int32_t factor) { return {a.x * factor, a.y * factor}; }
    friend constexpr Point operator>>(Point a, int count) { return {a.x >> count, a.y >> count}; }
};

}  // namespace gorvel::b2d
