/*
 * Averages, scales and draws grids of cells, keeping no state between calls. The averaging nests
 * one sliding window in another: the outer one moves down the rows and maintains a sum for each
 * column, and the inner one moves along those sums to get the total of a square. Drawing takes the
 * cells in order and turns each into a colour for one square of pixels. Sizes are not checked
 * here, so callers must pass grids that match.
 */
#include "grid.h"

#include <algorithm>
#include <vector>

#include "gorvel/numeric.h"
#include "gorvel/pixel_values.h"

namespace gorvel::stargorvel {
namespace {

// Slides a window that reaches `reach` places to either side along `count` places. It calls `change` with
// each place that enters (1) or leaves (-1), and `visit` with each place on which the window is centred.
void slideWindow(size_t count, size_t reach, auto change, auto visit) {
    // With 5 places and a reach of 1, place 0 enters here; then 1 enters, 0 is visited, 2 enters,
    // 1 is visited and 0 leaves.
    for (size_t i = 0; i < std::min(reach, count); ++i) change(i, 1);
    for (size_t i = 0; i < count; ++i) {
        if (i + reach < count) change(i + reach, 1);
        visit(i);
        if (i >= reach) change(i - reach, -1);
    }
}

uint32_t colorOfCell(uint32_t cell, const PatchStyle& style) {
    // Capped so that a bright cell cannot spill into the neighbouring channel; the multiplication
    // below then copies the level into each chosen channel.
    const uint32_t level = std::min(shiftBits(cell, style.shift), FullChannel);
    const auto channel = [&](ColorFlag flag, int shift) {
        return (style.colorFlags & flag) != 0 ? 1U << shift : 0;
    };
    const uint32_t channels = channel(Red, RedShift) | channel(Green, GreenShift) | channel(Blue, BlueShift);
    // The pixel value 0 would be transparent.
    return level != 0 ? level * channels : 1;
}

}  // namespace

// Running sums make the cost independent of the window's size.
void diffuse(std::span<const int32_t> source, std::span<int32_t> target, size_t width, int32_t delta) {
    if (delta < 0 || source.empty()) return std::fill(target.begin(), target.end(), 0);
    std::vector<int32_t> copy;
    // Rows that leave the window are subtracted after their targets were written, so working in
    // place needs the old values.
    if (source.data() == target.data()) source = copy = {source.begin(), source.end()};

    const auto reach = static_cast<size_t>(delta);
    // The divisor is the whole square even at the border: with delta 1, a large grid full of 9s
    // gives 36 / 9 = 4 in a corner.
    const int64_t side = 2 * int64_t{delta} + 1;
    std::vector<int64_t> columnSums(width);
    const auto changeRow = [&](size_t y, int64_t sign) {
        for (size_t x = 0; x < width; ++x) columnSums[x] += sign * source[y * width + x];
    };
    slideWindow(source.size() / width, reach, changeRow, [&](size_t y) {
        int64_t sum = 0;
        slideWindow(
            width, reach, [&](size_t x, int64_t sign) { sum += sign * columnSums[x]; },
            [&](size_t x) { target[y * width + x] = static_cast<int32_t>(sum / (side * side)); });
    });
}

void evaporate(std::span<uint32_t> cells, int32_t rate) {
    constexpr int RateBits = 10;
    // Rounds down: 1000 at a rate of 900 gives 900000 >> 10 = 878.
    for (uint32_t& cell : cells) cell = cell * static_cast<uint32_t>(rate) >> RateBits;
}

void drawPatches(std::span<const uint32_t> cells, std::span<uint32_t> pixels, size_t width,
                 const PatchStyle& style) {
    // An empty picture may have a width of 0, by which the next line would divide.
    if (pixels.empty()) return;
    const size_t height = pixels.size() / width;
    auto cell = cells.begin();
    // The size must not be 0, or the loop would never advance. Pixels to the right of or below the
    // last whole square are left as they were.
    for (size_t top = 0; top + style.size <= height; top += style.size) {
        for (size_t left = 0; left + style.size <= width; left += style.size) {
            const uint32_t color = colorOfCell(*cell++, style);
            for (size_t y = top; y < top + style.size; ++y)
                std::ranges::fill(pixels.subspan(y * width + left, style.size), color);
        }
    }
}

}  // namespace gorvel::stargorvel
