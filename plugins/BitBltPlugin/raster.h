// Pixels in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "gorvel/pixel_layout.h"

namespace gorvel::bitblt {

// The pixels of a Form, or of a surface while it is locked.
struct Raster : PixelLayout {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;  // bytes from one row to the next

    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(bits + y * pitch); }

    // Dividing by the pixels per word is shifting by this.
    int32_t wordShift() const { return 5 - __builtin_ctz(static_cast<uint32_t>(depth)); }
    int32_t wordOfColumn(int32_t x) const { return x >> wordShift(); }
    int32_t placeInWord(int32_t x) const { return x & ((1 << wordShift()) - 1); }
};

// Calls `function` with the depth as a constant, for it to choose a template's instance by.
template <class Function>
constexpr auto withDepth(int32_t depth, Function function) {
    switch (depth) {
    case 1: return function(std::integral_constant<int32_t, 1>{});
    case 2: return function(std::integral_constant<int32_t, 2>{});
    case 4: return function(std::integral_constant<int32_t, 4>{});
    case 8: return function(std::integral_constant<int32_t, 8>{});
    case 16: return function(std::integral_constant<int32_t, 16>{});
    default: return function(std::integral_constant<int32_t, 32>{});
    }
}

}  // namespace gorvel::bitblt
