#include "pixels.h"

namespace gorvel::bitblt {
namespace {

template <int32_t Depth, bool MostSignificantFirst>
struct Packing {
    static constexpr PixelLayout Layout{.depth = Depth, .mostSignificantFirst = MostSignificantFirst};
    static constexpr int32_t PerWord = Layout.pixelsPerWord();

    static uint32_t pixelIn(uint32_t word, int32_t x) {
        return word >> Layout.shiftOfColumn(x) & Layout.pixelMask();
    }

    static void unpack(const uint32_t* words, int32_t first, uint32_t* pixels, int32_t count) {
        words += first / PerWord;
        if (int32_t x = first % PerWord; x != 0) {
            for (const uint32_t word = *words++; x < PerWord && count > 0; ++x, --count)
                *pixels++ = pixelIn(word, x);
        }
        for (; count >= PerWord; count -= PerWord) {
            const uint32_t word = *words++;
            for (int32_t x = 0; x < PerWord; ++x) *pixels++ = pixelIn(word, x);
        }
        for (int32_t x = 0; x < count; ++x) pixels[x] = pixelIn(*words, x);
    }

    static void pack(const uint32_t* pixels, uint32_t* words, int32_t wordCount) {
        for (int32_t i = 0; i < wordCount; ++i) {
            uint32_t word = 0;
            for (int32_t x = 0; x < PerWord; ++x)
                word |= (*pixels++ & Layout.pixelMask()) << Layout.shiftOfColumn(x);
            words[i] = word;
        }
    }
};

}  // namespace

UnpackPixels* unpackerFor(const PixelLayout& layout) {
    return withDepth(layout.depth, [&](auto depth) {
        return layout.mostSignificantFirst ? Packing<depth, true>::unpack : Packing<depth, false>::unpack;
    });
}

PackPixels* packerFor(const PixelLayout& layout) {
    return withDepth(layout.depth, [&](auto depth) {
        return layout.mostSignificantFirst ? Packing<depth, true>::pack : Packing<depth, false>::pack;
    });
}

}  // namespace gorvel::bitblt
