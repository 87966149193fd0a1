// What the pixels of a Form mean. A colour is 0xAARRGGBB, as at depth 32; a pixel of depth 16 is
// 0RRRRRGGGGGBBBBB. The pixel value 0 is transparent at every depth.
#pragma once

#include <cstdint>

namespace gorvel {

constexpr int AlphaShift = 24;
constexpr int RedShift = 16;
constexpr int GreenShift = 8;
constexpr int BlueShift = 0;

constexpr uint32_t FullChannel = 0xFF;
constexpr uint32_t AlphaMask = FullChannel << AlphaShift;
constexpr uint32_t RedMask = FullChannel << RedShift;
constexpr uint32_t GreenMask = FullChannel << GreenShift;
constexpr uint32_t BlueMask = FullChannel << BlueShift;

constexpr uint32_t RedMask16 = 0x7C00;
constexpr uint32_t GreenMask16 = 0x03E0;
constexpr uint32_t BlueMask16 = 0x001F;

constexpr uint32_t alphaOf(uint32_t color) { return color >> AlphaShift; }

// Alpha is left 0.
constexpr uint32_t rgbOf(uint32_t red, uint32_t green, uint32_t blue) {
    return red << RedShift | green << GreenShift | blue << BlueShift;
}

constexpr uint32_t opaqueGrey(uint32_t level) { return AlphaMask | level * 0x010101; }

// What was made from something visible must not end up as 0.
constexpr uint32_t keptVisible(uint32_t result, bool wasVisible) {
    return result | static_cast<uint32_t>(result == 0 && wasVisible);
}

// From depth 16 to 32, for a word or a vector of words. Alpha and the low three bits of each channel are 0.
template <class Pixel>
constexpr Pixel widenedPixel(Pixel pixel) {
    return (pixel & RedMask16) << 9 | (pixel & GreenMask16) << 6 | (pixel & BlueMask16) << 3;
}

// From depth 32 to 16: the top five bits of red, green and blue.
constexpr uint32_t narrowedPixel(uint32_t color) {
    return (color >> 9 & RedMask16) | (color >> 6 & GreenMask16) | (color >> 3 & BlueMask16);
}

}  // namespace gorvel
