#include "blend.h"

#include <emmintrin.h>

#include <array>

#include "palette.h"

namespace gorvel::bitblt {
namespace {

// ---- 32-bit destinations

constexpr int32_t PixelsPerVector = 4;

void blendVector(const uint32_t* source, uint32_t* destination) {
    constexpr int AllBytes = 0xFFFF;
    auto* const target = reinterpret_cast<__m128i*>(destination);
    const __m128i colors = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i transparency = _mm_xor_si128(_mm_srli_epi32(colors, 24), _mm_set1_epi32(Opaque));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(transparency, _mm_setzero_si128())) == AllBytes)
        return _mm_storeu_si128(target, colors);
    const __m128i isClear = _mm_cmpeq_epi32(transparency, _mm_set1_epi32(Opaque));
    if (_mm_movemask_epi8(isClear) == AllBytes) return;

    // Scaling by 256 and adding nothing leaves the pixel under a clear one as it is.
    const __m128i scale = _mm_sub_epi32(transparency, isClear);
    const __m128i scales = _mm_or_si128(scale, _mm_slli_epi32(scale, 16));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i old = _mm_loadu_si128(target);
    const __m128i redAndBlue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(old, lowBytes), scales), 8);
    const __m128i alphaAndGreen = _mm_andnot_si128(lowBytes, _mm_mullo_epi16(_mm_srli_epi16(old, 8), scales));
    _mm_storeu_si128(
        target, _mm_adds_epu8(_mm_or_si128(redAndBlue, alphaAndGreen), _mm_andnot_si128(isClear, colors)));
}

void blendOver32(const Transfer& transfer, const Region& region) {
    const int32_t width = region.width;
    // Over shared bits, each pixel has to meet the one that was written just before it.
    const int32_t vectorWidth =
        transfer.sourceKind == SourceKind::Apart ? width - width % PixelsPerVector : 0;
    for (int32_t row = 0; row < region.height; ++row) {
        const uint32_t* source = transfer.source.row(region.sourceY + row) + region.sourceX;
        uint32_t* destination = transfer.destination.row(region.y + row) + region.x;
        int32_t x = 0;
        for (; x < vectorWidth; x += PixelsPerVector) blendVector(source + x, destination + x);
        for (; x < width; ++x)
            if (alphaOf(source[x]) != 0) destination[x] = blendedOver(source[x], destination[x]);
    }
}

// ---- Packed destinations

// Replaces each pixel by what `blend` makes of the source colour, the pixel, and their column and row in the
// Region.
template <int32_t Depth, class Blend>
void blendPacked(const Transfer& transfer, const Region region, Blend blend) {
    const PixelLayout layout{.depth = Depth,
                             .mostSignificantFirst = transfer.destination.mostSignificantFirst};
    for (int32_t row = 0; row < region.height; ++row) {
        const uint32_t* source = transfer.source.row(region.sourceY + row) + region.sourceX;
        uint32_t* destination = transfer.destination.row(region.y + row);
        for (int32_t column = 0; column < region.width; ++column) {
            const int32_t x = region.x + column;
            const int32_t shift = layout.shiftOfColumn(x);
            uint32_t& word = destination[static_cast<uint32_t>(x) / layout.pixelsPerWord()];
            const uint32_t old = word >> shift & layout.pixelMask();
            word ^= ((blend(source[column], old, column, row) ^ old) & layout.pixelMask()) << shift;
        }
    }
}

constexpr uint8_t DitherMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The five bits for each entry of the matrix and each eight-bit component.
constexpr auto DitheredComponents = [] {
    constexpr uint32_t Thresholds[8] = {0, 2, 4, 6, 8, 12, 14, 16};
    std::array<std::array<uint8_t, 256>, 16> table{};
    for (uint32_t level = 0; level < table.size(); ++level) {
        for (uint32_t value = 0; value < table[level].size(); ++value) {
            const uint32_t base = value < 8 ? 0 : value / 8 - 1;
            table[level][value] = static_cast<uint8_t>(level < Thresholds[value % 8] ? base + 1 : base);
        }
    }
    return table;
}();

// The dither pattern moves sideways with the source, but up and down with the destination.
void blendOver16Dithered(const Transfer& transfer, const Region& region) {
    blendPacked<16>(transfer, region, [region](uint32_t color, uint32_t old, int32_t column, int32_t row) {
        if (alphaOf(color) == 0) return old;
        if (alphaOf(color) != Opaque) color = blendedOver(color, widened(old));
        const auto& dithered =
            DitheredComponents[DitherMatrix[(region.y + row) & 3][(region.sourceX + column) & 3]];
        const uint32_t pixel =
            dithered[color >> 16 & 0xFF] << 10 | dithered[color >> 8 & 0xFF] << 5 | dithered[color & 0xFF];
        return keptVisible(pixel, true);
    });
}

// Every other pixel is brightened, as a coarse dither. The alternation runs on from row to row, with one
// extra turn at the start of each.
void blendOver8Palette(const Transfer& transfer, const Region& region) {
    constexpr uint32_t Brightening = 0x1F1F1F1F;
    constexpr uint32_t NearlyClear = 31;
    constexpr uint32_t NearlyOpaque = 224;
    const ColorMap map = transfer.map;
    blendPacked<8>(
        transfer, region, [&map, region](uint32_t color, uint32_t old, int32_t column, int32_t row) {
            const int32_t turns = region.x ^ region.y ^ (row & region.width) ^ (row + 1) ^ column;
            if ((turns & 1) != 0) color |= Brightening;
            if (alphaOf(color) <= NearlyClear) return old;
            return map.mapPixel(
                alphaOf(color) >= NearlyOpaque ? color : blendedOver(color, defaultColorPalette[old]));
        });
}

}  // namespace

bool tryBlendFastPath(const Transfer& transfer, const Region& region) {
    if (transfer.rule != Rule::Over || !transfer.hasSource() || transfer.sourceKind == SourceKind::SameForm ||
        transfer.source.depth != 32)
        return false;

    const int32_t depth = transfer.destination.depth;
    if (depth == 32)
        blendOver32(transfer, region);
    else if (depth == 16)
        blendOver16Dithered(transfer, region);
    else if (depth == 8 && transfer.map.isPresent())
        blendOver8Palette(transfer, region);
    else
        return false;
    return true;
}

}  // namespace gorvel::bitblt
