// How the pixels of a Form lie in its words.
#pragma once

#include <cstdint>

namespace gorvel {

enum class FormField { Bits, Width, Height, Depth, Count };

// Rows are padded to whole 32-bit words.
struct PixelLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;                 // bits per pixel
    bool mostSignificantFirst = true;  // where the first pixel of a word lies

    // In a Form, a negative depth stands for pixels packed least significant first.
    static constexpr PixelLayout ofForm(int32_t width, int32_t height, int32_t signedDepth) {
        return {width, height, signedDepth < 0 ? -signedDepth : signedDepth, signedDepth > 0};
    }

    // What follows this test holds only for a layout that passes it.
    constexpr bool isValid() const {
        return width >= 0 && height >= 0 && depth >= 1 && depth <= 32 && 32 % depth == 0;
    }

    constexpr int32_t pixelsPerWord() const { return 32 / depth; }
    constexpr uint32_t pixelMask() const { return 0xFFFFFFFF >> (32 - depth); }
    constexpr int32_t wordsPerRow() const { return static_cast<int32_t>((int64_t{width} * depth + 31) / 32); }
    constexpr uint64_t byteSize() const { return static_cast<uint64_t>(wordsPerRow()) * 4 * height; }

    // The lowest bit of the pixel in column x, within its word.
    constexpr int32_t shiftOfColumn(int32_t x) const {
        const int32_t offset = (x & (pixelsPerWord() - 1)) * depth;
        return mostSignificantFirst ? 32 - depth - offset : offset;
    }
};

}  // namespace gorvel
