// A plain model of the output stage, pixel by pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gorvel::test {

struct Rgb {
    int r, g, b;
};

// Before clipping.
inline Rgb rgbOf(int y, int cb, int cr) {
    // The weights are scaled by 65536. A product is cut toward zero, but the sum is rounded down:
    // y = 10 and cr = 129 give (655360 + 89849) / 65536 = 11.4, so red is 11.
    const auto term = [](int chroma, double weight) { return std::trunc((chroma - 128) * weight); };
    const auto channel = [&](double sum) {
        return static_cast<int>(std::floor((y * 65536.0 + sum) / 65536));
    };
    return {channel(term(cr, 89849.856)), channel(term(cr, -45744.128) + term(cb, -22020.096)),
            channel(term(cb, 113508.352))};
}

// Unless the caller passes another bound, 0 comes out as 1.
inline Rgb clipped(Rgb c, int least = 1) {
    return {std::clamp(c.r, least, 255), std::clamp(c.g, least, 255), std::clamp(c.b, least, 255)};
}

// In decibels: how close 32-bit pixels are to the frame with which ffmpeg's planes begin.
inline double likeness(const std::vector<uint32_t>& pixels, std::string_view planes, size_t width,
                       size_t rowsToAChromaRow = 2) {
    const size_t chromaSize = pixels.size() / 2 / rowsToAChromaRow;
    const auto at = [&](size_t index) { return static_cast<uint8_t>(planes.at(index)); };
    // Keeps the division at the end from being by zero when the pixels are equal.
    double squares = 1e-9;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The planes are y, cb and cr in turn. At width 4, pixel 9 is in row 2 and column 1, so
        // with two rows to a chroma row it uses entry 1 * 2 + 0 = 2.
        const size_t chroma = pixels.size() + i / width / rowsToAChromaRow * (width / 2) + i % width / 2;
        const Rgb c = clipped(rgbOf(at(i), at(chroma), at(chroma + chromaSize)));
        // Red is not masked below, so a top byte other than 0 counts as a large error.
        const auto pixel = static_cast<int>(pixels[i]);
        for (const int error : {c.r - (pixel >> 16), c.g - (pixel >> 8 & 255), c.b - (pixel & 255)})
            squares += error * error;
    }
    return 10 * std::log10(255.0 * 255 * 3 * static_cast<double>(pixels.size()) / squares);
}

}  // namespace gorvel::test
