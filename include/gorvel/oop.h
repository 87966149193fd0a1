// Object references and the tagging of SmallIntegers.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gorvel/operations.h"

namespace gorvel {

// With bit 0 set, a SmallInteger; otherwise the position of an object in the heap. 0 is no object at all.
using Oop = GorvelOop;

constexpr int32_t MinSmallInteger = -(1 << 30);
constexpr int32_t MaxSmallInteger = (1 << 30) - 1;

constexpr bool isSmallInteger(Oop oop) { return (oop & 1) != 0; }
constexpr bool fitsSmallInteger(int64_t value) {
    return value >= MinSmallInteger && value <= MaxSmallInteger;
}
constexpr Oop tagInteger(int32_t value) { return static_cast<Oop>(value) << 1 | 1; }
constexpr int32_t untagInteger(Oop oop) { return static_cast<int32_t>(oop) >> 1; }

// Fields are named by enumerations, and counted by integers.
template <class T>
concept FieldIndex = std::is_enum_v<T> || std::is_integral_v<T>;

enum class PointField { X, Y };

// How many references the GC-safe stack can hold.
constexpr int GcSafeStackCapacity = 27;

}  // namespace gorvel
