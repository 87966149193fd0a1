// The output stage: crops and scales a decoded picture, and turns its planes into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gorvel::mpeg {

// Of the chroma planes, against the luma plane.
enum class Sampling { HalfBothWays, HalfAcross, Full };

struct Picture {
    std::span<const uint8_t> luma;
    std::span<const uint8_t> blue;
    std::span<const uint8_t> red;
    size_t lumaWidth;
    size_t chromaWidth;
    Sampling sampling;
};

// Letters name bytes in memory order, Z being a zero. The "601" models first expand luma from 16-235.
enum class ColorModel {
    Bgr,
    Bgrz,
    Rgb565,
    Rgb,
    Rgbz,
    WideRgbz,  // 16 bits to a channel
    Nothing,
    Bgr601,
    Bgrz601,
    Rgb601,
    Rgbz601,
    Rgb565And601,
    Zrgb601,
    Form32,
    Form16,
    Rgb555And601,
    Swapped555,  // the first pixel of each word in its upper half
    Swapped555And601,
};

struct FrameRequest {
    // The part of the picture to show.
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;

    int32_t outputWidth;
    int32_t outputHeight;
    ColorModel model;
    int32_t bytesPerRow;
};

// Whether the model exists, the crop lies in the picture, and every row lies in the bitmap.
bool isValid(const FrameRequest& request, int32_t pictureWidth, int32_t pictureHeight, size_t bitmapSize);

// The column of the picture from which each column of the output comes; empty when the width is kept. It
// grows with the request, so it is made before the stream moves on.
std::vector<uint16_t> mpegColumnTable(const FrameRequest& request);

// The request must be valid, and the columns its own. A picture with full chroma planes writes nothing.
void mpegPresentFrame(const Picture& picture, const FrameRequest& request, std::span<const uint16_t> columns,
                      std::span<uint8_t> bitmap);

}  // namespace gorvel::mpeg
