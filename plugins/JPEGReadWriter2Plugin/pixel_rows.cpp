/*
 * Converts rows between 32-bit colours and 16-bit pixels. To narrow, the plain and the dithered
 * conversion each become a function from column to pixel, and one loop packs what it answers.
 */
#include "pixel_rows.h"

#include <algorithm>
#include <array>

#include "gorvel/pixel_values.h"

namespace gorvel::jpeg {
namespace {

// The thresholds for four pixels of each of four rows.
using Thresholds = std::array<uint32_t, 4>;
constexpr std::array<Thresholds, 4> DitherPattern{
    {{12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}, {0, 8, 2, 10}}};

// Each component is scaled by 31 / 256, and rounded up if the sixteenths left over exceed the threshold.
uint32_t dithered(uint32_t color, uint32_t threshold) {
    const auto component = [=](int shift) {
        // A channel of 200 gives 387, which is 24 and 3 sixteenths: threshold 2 makes it 25,
        // threshold 3 leaves 24. Even 255 comes to 31 at most, so no component spills out of its
        // five bits.
        const uint32_t sixteenths = (color >> shift & FullChannel) * 31 >> 4;
        return (sixteenths + 15 - threshold) >> 4;
    };
    return component(RedShift) << 10 | component(GreenShift) << 5 | component(BlueShift);
}

void packPairs(size_t width, std::span<uint32_t> pairs, auto pixelAt) {
    const auto visible = [&](size_t x) { return std::max<uint32_t>(pixelAt(x), 1); };
    for (size_t i = 0; i < width / 2; ++i) pairs[i] = visible(2 * i) << 16 | visible(2 * i + 1);
    // The last pixel of an odd row shares its word with a filler of 1, so `pairs` needs half the
    // width, rounded up.
    if (width % 2 != 0) pairs[width / 2] = visible(width - 1) << 16 | 1;
}

}  // namespace

void narrowRow(std::span<const uint32_t> colors, std::span<uint32_t> pairs, Dithering dithering,
               int32_t row) {
    if (dithering == Dithering::Off)
        return packPairs(colors.size(), pairs, [=](size_t x) { return narrowedPixel(colors[x]); });
    const Thresholds thresholds = DitherPattern[row % DitherPattern.size()];
    packPairs(colors.size(), pairs,
              [=](size_t x) { return dithered(colors[x], thresholds[x % thresholds.size()]); });
}

void widenRow(std::span<const uint32_t> pairs, std::span<uint32_t> colors) {
    for (size_t x = 0; x < colors.size(); ++x) {
        // An odd pixel is passed with its neighbour still in the high half, which widenedPixel has
        // to ignore.
        const uint32_t pixel = x % 2 == 0 ? pairs[x / 2] >> 16 : pairs[x / 2];
        colors[x] = widenedPixel(pixel);
    }
}

}  // namespace gorvel::jpeg
