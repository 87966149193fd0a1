/*
 * Unpacks words of packed pixels into arrays with a word for each pixel, and packs such arrays
 * again. A layout, and for fetching also a colour map, is turned into a function pointer once, so
 * the chosen loop tests neither depth nor pixel order as it runs. One template supplies the code
 * for every such pair. The direct route from 32-bit colours to 16-bit pixels stands apart and
 * takes eight colours at a time where it can.
 */
#include "pixels.h"

#include <algorithm>
#include <utility>

#include "color_vectors.h"
#include "raster.h"

namespace gorvel::bitblt {
namespace {

template <int32_t Depth, bool MostSignificantFirst>
struct Packing {
    static constexpr PixelLayout Layout{.depth = Depth, .mostSignificantFirst = MostSignificantFirst};
    static constexpr int32_t PerWord = Layout.pixelsPerWord();

    // Takes the first `count` pixels of a word. The shifts are constants, which matters for small glyphs.
    template <class Mapping>
    static void unpackWord(uint32_t word, uint32_t* pixels, int32_t count, Mapping mapping) {
        // Each pixel is read at column 0, and the shift then brings its neighbour there.
        for (int32_t x = 0; x < count; ++x) {
            pixels[x] = mapping(word >> Layout.shiftOfColumn(0) & Layout.pixelMask());
            word = shiftBits(word, MostSignificantFirst ? Depth : -Depth);
        }
    }

    template <class Mapping>
    static void unpack(const uint32_t* words, uint32_t first, uint32_t* pixels, int32_t count,
                       Mapping mapping) {
        words += first / PerWord;
        // With 8-bit pixels and `first` 5, one word is passed over and one pixel skipped, so at
        // most three come from this word before the whole words begin.
        if (const int32_t skipped = first % PerWord; skipped != 0) {
            const uint32_t word =
                MostSignificantFirst ? *words << skipped * Depth : *words >> skipped * Depth;
            const int32_t taken = std::min(count, PerWord - skipped);
            unpackWord(word, pixels, taken, mapping);
            ++words;
            pixels += taken;
            count -= taken;
        }
        for (; count >= PerWord; count -= PerWord, pixels += PerWord)
            unpackWord(*words++, pixels, PerWord, mapping);
        // Reading only while pixels remain keeps a run that ends on a word boundary off the word
        // after it.
        if (count > 0) unpackWord(*words, pixels, count, mapping);
    }

    static void fetchMapped(const uint32_t* words, int32_t first, const ColorMap& map, uint32_t* pixels,
                            int32_t count) {
        // At this depth a word is a pixel already, so the map can read the source directly.
        if constexpr (Depth == 32) return map.mapPixels(words + first, pixels, count);
        unpack(words, first, pixels, count, [](uint32_t pixel) { return pixel; });
        map.mapPixels(pixels, pixels, count);
    }

    static void fetchLookedUp(const uint32_t* words, int32_t first, const ColorMap& map, uint32_t* pixels,
                              int32_t count) {
        // The mask keeps an index inside the table only if the size is a power of two. An empty
        // table would give a mask of all ones, so fetcherFor must not choose this for one.
        unpack(words, first, pixels, count,
               [entries = map.table.data(), indexMask = map.table.size() - 1](uint32_t pixel) {
                   return entries[pixel & indexMask];
               });
    }

    static void fetchWidened(const uint32_t* words, int32_t first, const ColorMap&, uint32_t* pixels,
                             int32_t count) {
        unpack(words, first, pixels, count,
               [](uint32_t pixel) { return keptVisible(widenedPixel(pixel), pixel != 0); });
    }

    static FetchPixels* fetcherFor(const ColorMap& map) {
        if constexpr (Depth == 16) {
            if (map.onlyConverts(NarrowComponent, WideComponent)) return fetchWidened;
        }
        return map.moves || map.table.empty() ? fetchMapped : fetchLookedUp;
    }

    // Reads a full word's worth of pixels for every word, so the caller must pad both ends of a
    // partial run.
    static void pack(const uint32_t* pixels, uint32_t* words, int32_t wordCount) {
        for (int32_t i = 0; i < wordCount; ++i) {
            uint32_t word = 0;
            for (int32_t x = 0; x < PerWord; ++x)
                word |= (*pixels++ & Layout.pixelMask()) << Layout.shiftOfColumn(x);
            words[i] = word;
        }
    }
};

// Eight colours become eight 16-bit pixels in the order of their addresses.
Vector narrowedVectors(Vector low, Vector high) {
    const Vector pixels = _mm_packs_epi32(narrowed(low), narrowed(high));
    // Packing saturates, so it leaves 0 only where there was 0.
    const Vector wasZero = _mm_cmpeq_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
    // The sum is 0 where the colour was 0 and 1 elsewhere, so a colour that narrows to 0 without
    // being 0 ends as 1. The comparison is signed and needs pixels below 0x8000.
    return _mm_max_epi16(pixels, _mm_add_epi16(wasZero, _mm_set1_epi16(1)));
}

}  // namespace

FetchPixels* fetcherFor(const PixelLayout& layout, const ColorMap& map) {
    return withDepth(layout.depth, [&](auto depth) {
        return layout.mostSignificantFirst ? Packing<depth, true>::fetcherFor(map)
                                           : Packing<depth, false>::fetcherFor(map);
    });
}

PackPixels* packerFor(const PixelLayout& layout) {
    return withDepth(layout.depth, [&](auto depth) {
        return layout.mostSignificantFirst ? Packing<depth, true>::pack : Packing<depth, false>::pack;
    });
}

void narrowColors(const uint32_t* colors, int32_t count, uint32_t* words, int32_t lead,
                  bool mostSignificantFirst) {
    const auto wordOf = [=](uint32_t first, uint32_t second) {
        constexpr ComponentMoves Narrowing = computeDepthMasks(WideComponent, NarrowComponent);
        if (mostSignificantFirst) std::swap(first, second);
        return Narrowing.applyTo(second) << 16 | Narrowing.applyTo(first);
    };

    // `lead` is also the number of colours used up here, hence the start of `x`. With a lead of 1
    // and 12 colours, this word takes colour 0, the vectors 1 to 8, and the last loop 9 to 11 with
    // a 0 after them.
    if (lead != 0) *words++ = wordOf(0, colors[0]);
    int32_t x = lead;
    for (; x + 2 * Lanes <= count; x += 2 * Lanes, words += Lanes) {
        const Vector pixels = narrowedVectors(loadVector(colors + x), loadVector(colors + x + Lanes));
        storeVector(words, mostSignificantFirst ? swappedHalves(pixels) : pixels);
    }
    for (; x < count; x += 2) *words++ = wordOf(colors[x], x + 1 < count ? colors[x + 1] : 0);
}

}  // namespace gorvel::bitblt
