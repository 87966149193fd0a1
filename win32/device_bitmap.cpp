/*
 * Describes the image's bitmaps to GDI and reorders their pixels for it. A header carries either
 * the fixed palette or the colour masks, depending on the depth. InDeviceOrder swaps the words
 * that cover an area when it is made and again when it is destroyed; the swap is its own inverse,
 * so the second pass restores the bitmap.
 */
#include "win32/device_bitmap.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "gorvel/numeric.h"
#include "gorvel/pixel_layout.h"
#include "gorvel/pixel_values.h"

namespace gorvel::host {
namespace {

// Blue is the lowest byte, as in RGBQUAD, so 0xFF0000 gives rgbRed 255. The same cast stores whole
// colour masks in palette slots.
constexpr RGBQUAD color(uint32_t rgb) { return std::bit_cast<RGBQUAD>(rgb); }

// The parts fill the table exactly: 10 named colours, 30 greys and 6 * 6 * 6 = 216 of the cube.
// The cube starts at 40, so pure green is entry 40 + 5 = 45 and pure red 40 + 5 * 36 = 220.
constexpr std::array<RGBQUAD, PaletteSize> makePalette() {
    constexpr uint32_t Named[] = {0xFFFFFF, 0x000000, 0xFFFFFF, 0x808080, 0xFF0000,
                                  0x00FF00, 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF};
    constexpr uint32_t Greys[] = {32,  64,  96,  159, 191, 223, 8,   16,  24,  40,  48,  56,  72,  80,  88,
                                  104, 112, 120, 135, 143, 151, 167, 175, 183, 199, 207, 215, 231, 239, 247};
    constexpr uint32_t CubeLevels[] = {0, 51, 102, 153, 204, 255};

    std::array<RGBQUAD, PaletteSize> palette{};
    auto entry = palette.begin();
    for (const uint32_t rgb : Named) *entry++ = color(rgb);
    for (const uint32_t grey : Greys) *entry++ = color(rgbOf(grey, grey, grey));
    // In the cube, green runs fastest.
    for (const uint32_t red : CubeLevels)
        for (const uint32_t blue : CubeLevels)
            for (const uint32_t green : CubeLevels) *entry++ = color(rgbOf(red, green, blue));
    return palette;
}

constexpr auto Palette = makePalette();

// Exchanges the halves of each word and, for pixels of a byte or less, the bytes of each half.
template <bool SwapsBytes>
void swapWords(std::span<uint32_t> words) {
    constexpr size_t WordsPerVector = sizeof(__m128i) / sizeof(uint32_t);
    constexpr int Pairwise = _MM_SHUFFLE(2, 3, 0, 1);
    // 0x11223344 becomes 0x44332211 with bytes swapped, else 0x33441122. Loads are unaligned
    // because a span may start at any word; up to three words are left for the loop below.
    for (; words.size() >= WordsPerVector; words = words.subspan(WordsPerVector)) {
        auto* const place = reinterpret_cast<__m128i*>(words.data());
        __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_loadu_si128(place), Pairwise), Pairwise);
        if constexpr (SwapsBytes) halves = _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
        _mm_storeu_si128(place, halves);
    }
    for (uint32_t& word : words) word = SwapsBytes ? reverseBytes(word) : std::rotl(word, 16);
}

}  // namespace

const std::array<RGBQUAD, PaletteSize>& paletteColors() { return Palette; }

std::optional<BitmapHeader> bitmapHeader(int32_t width, int32_t height, int32_t depth) {
    BitmapHeader result{};
    result.header.biSize = sizeof result.header;
    result.header.biWidth = width;
    result.header.biHeight = height;
    result.header.biPlanes = 1;
    result.header.biBitCount = static_cast<WORD>(depth);
    result.header.biCompression = depth <= 8 ? BI_RGB : BI_BITFIELDS;
    // Negative depths end in the default case, so callers pass the absolute value.
    switch (depth) {
    case 1:
    case 4:
    case 8: result.colors = Palette; return result;
    case 16: result.colors = {color(RedMask16), color(GreenMask16), color(BlueMask16)}; return result;
    case 32: result.colors = {color(RedMask), color(GreenMask), color(BlueMask)}; return result;
    default: return std::nullopt;
    }
}

std::span<uint32_t> wordsOfRow(const Bitmap& bitmap, int32_t y, int32_t left, int32_t right) {
    const auto layout = PixelLayout::ofForm(bitmap.width, bitmap.height, bitmap.depth);
    // Rounds outwards to whole words: at 4 pixels per word, columns 5 up to 9 need words 1 and 2.
    // Nothing is clamped, so the columns and the row must lie within the bitmap.
    const auto first = static_cast<size_t>(left / layout.pixelsPerWord());
    const auto end = static_cast<size_t>((right + layout.pixelsPerWord() - 1) / layout.pixelsPerWord());
    return bitmap.bits.subspan(static_cast<size_t>(y) * layout.wordsPerRow() + first, end - first);
}

void InDeviceOrder::swapPixels() const {
    // A negative depth needs no swap, nor does 32, where each word is a single pixel.
    if (bitmap_.depth < 0 || bitmap_.depth == 32) return;
    const auto swap = bitmap_.depth == 16 ? swapWords<false> : swapWords<true>;
    for (int32_t y = area_.top; y < area_.bottom; ++y) swap(wordsOfRow(bitmap_, y, area_.left, area_.right));
}

}  // namespace gorvel::host
