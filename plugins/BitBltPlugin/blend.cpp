#include "blend.h"

#include "color_vectors.h"
#include "palette.h"

namespace gorvel::bitblt {
namespace {

// Over shared bits, each pixel has to meet the one that was written just before it.
bool allowsVectors(const Transfer& transfer) { return transfer.sourceKind == SourceKind::Apart; }

const uint32_t* sourceRow(const Transfer& transfer, const Region& region, int32_t row) {
    return transfer.source.row(region.sourceY + row) + region.sourceX;
}

// Replaces pixel x of a row by what `change` makes of it.
template <int32_t Depth, class Change>
void changePixel(uint32_t* row, int32_t x, bool mostSignificantFirst, Change change) {
    const PixelLayout layout{.depth = Depth, .mostSignificantFirst = mostSignificantFirst};
    const int32_t shift = layout.shiftOfColumn(x);
    uint32_t& word = row[static_cast<uint32_t>(x) / layout.pixelsPerWord()];
    const uint32_t old = word >> shift & layout.pixelMask();
    word ^= ((change(old) ^ old) & layout.pixelMask()) << shift;
}

// ---- 32-bit destinations

void blendOver32(const Transfer& transfer, const Region& region) {
    const int32_t width = region.width;
    const int32_t vectorWidth = allowsVectors(transfer) ? width - width % Lanes : 0;
    for (int32_t row = 0; row < region.height; ++row) {
        const uint32_t* source = sourceRow(transfer, region, row);
        uint32_t* destination = transfer.destination.row(region.y + row) + region.x;
        int32_t x = 0;
        for (; x < vectorWidth; x += Lanes) {
            const Vector colors = loadVector(source + x);
            if (holdsEverywhere(isOpaque(colors)))
                storeVector(destination + x, colors);
            else if (!holdsEverywhere(isClear(colors)))
                storeVector(destination + x, blendedOver(colors, loadVector(destination + x)));
        }
        for (; x < width; ++x)
            if (alphaOf(source[x]) != 0) destination[x] = blendedOver(source[x], destination[x]);
    }
}

// ---- 16-bit destinations

// The dither levels of four pixels in a row, each in every byte of its lane.
Vector ditherLevelsAt(int32_t x, int32_t y) {
    static constexpr int Matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const auto levelOf = [=](int32_t lane) { return Matrix[y & 3][((x & 3) + lane) & 3] * 0x01010101; };
    return _mm_setr_epi32(levelOf(0), levelOf(1), levelOf(2), levelOf(3));
}

// Each component drops one five-bit step, and gets it back if its level is below the threshold that its low
// three bits choose from 0, 2, 4, 6, 8, 12, 14, 16.
Vector dithered(Vector colors, Vector levels) {
    const Vector step = _mm_set1_epi8(8);
    const Vector remainders = _mm_and_si128(colors, _mm_set1_epi8(7));
    const Vector halfThresholds = _mm_sub_epi8(remainders, _mm_cmpgt_epi8(remainders, _mm_set1_epi8(4)));
    const Vector roundsUp = _mm_cmplt_epi8(levels, _mm_add_epi8(halfThresholds, halfThresholds));
    const Vector pixels = narrowed(_mm_add_epi8(_mm_subs_epu8(colors, step), _mm_and_si128(roundsUp, step)));
    return _mm_max_epi16(pixels, inEveryLane(1));
}

// The old and new pixels are in the low halves of their lanes.
Vector blendedOver16(Vector colors, Vector old, Vector levels) {
    const Vector skipped = isClear(colors);
    const Vector pixels = dithered(blendedOver(colors, widened(old)), levels);
    return _mm_or_si128(_mm_andnot_si128(skipped, pixels), _mm_and_si128(skipped, old));
}

// Four colours onto two whole words.
void blendOverWordPair(Vector colors, Vector levels, uint32_t* words, bool mostSignificantFirst) {
    if (holdsEverywhere(isClear(colors))) return;
    auto* const pair = reinterpret_cast<Vector*>(words);
    const auto reordered = [=](Vector halves) {
        return mostSignificantFirst ? swappedHalves(halves) : halves;
    };
    // With their sign spread over the lane, pixels that have bit 15 set come through the packing unchanged.
    const Vector halves = reordered(_mm_loadl_epi64(pair));
    const Vector old = _mm_srai_epi32(_mm_unpacklo_epi16(halves, halves), 16);
    const Vector pixels = blendedOver16(colors, old, levels);
    _mm_storel_epi64(pair, reordered(_mm_packs_epi32(pixels, pixels)));
}

// The dither pattern moves sideways with the source, but up and down with the destination.
void blendOver16Dithered(const Transfer& transfer, const Region region) {
    const bool mostSignificantFirst = transfer.destination.mostSignificantFirst;
    const int32_t vectorStart = region.x & 1;
    const int32_t vectorEnd =
        vectorStart + (allowsVectors(transfer) ? (region.width - vectorStart) / Lanes * Lanes : 0);
    for (int32_t row = 0; row < region.height; ++row) {
        const int32_t y = region.y + row;
        const uint32_t* source = sourceRow(transfer, region, row);
        uint32_t* destination = transfer.destination.row(y);
        const auto blendPixel = [&](int32_t column) {
            changePixel<16>(destination, region.x + column, mostSignificantFirst, [&](uint32_t old) {
                const Vector levels = ditherLevelsAt(region.sourceX + column, y);
                return _mm_cvtsi128_si32(
                    blendedOver16(inEveryLane(source[column]), inEveryLane(old), levels));
            });
        };

        if (vectorStart != 0) blendPixel(0);
        const Vector levels = ditherLevelsAt(region.sourceX + vectorStart, y);
        for (int32_t column = vectorStart; column < vectorEnd; column += Lanes)
            blendOverWordPair(loadVector(source + column), levels, destination + (region.x + column) / 2,
                              mostSignificantFirst);
        for (int32_t column = vectorEnd; column < region.width; ++column) blendPixel(column);
    }
}

// ---- 8-bit destinations

// Every other pixel is brightened, as a coarse dither. The alternation runs on from row to row, with one
// extra turn at the start of each.
void blendOver8Palette(const Transfer& transfer, const Region& region) {
    constexpr uint32_t Brightening = 0x1F1F1F1F;
    constexpr uint32_t NearlyClear = 31;
    constexpr uint32_t NearlyOpaque = 224;
    const ColorMap map = transfer.map;
    bool brightens = ((region.x ^ region.y) & 1) != 0;
    for (int32_t row = 0; row < region.height; ++row) {
        const uint32_t* source = sourceRow(transfer, region, row);
        uint32_t* destination = transfer.destination.row(region.y + row);
        brightens = !brightens;
        for (int32_t column = 0; column < region.width; ++column, brightens = !brightens) {
            const uint32_t color = brightens ? source[column] | Brightening : source[column];
            if (alphaOf(color) <= NearlyClear) continue;
            changePixel<8>(destination, region.x + column, transfer.destination.mostSignificantFirst,
                           [&](uint32_t old) {
                               return map.mapPixel(alphaOf(color) >= NearlyOpaque
                                                       ? color
                                                       : blendedOver(color, defaultColorPalette[old]));
                           });
        }
    }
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
