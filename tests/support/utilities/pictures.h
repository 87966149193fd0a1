// Small pictures, as the tools of others read and write them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace gorvel::test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels{};  // opaque, 0xFFRRGGBB
};

// Ramps and ripples, with a black corner and a white one.
inline Picture samplePicture(int width, int height) {
    Picture picture{width, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto ripple = static_cast<uint32_t>(128 + 120 * std::sin(x * y / 97.0));
            const uint32_t color = (x * 255 / width) << 16 | (y * 255 / height) << 8 | ripple;
            const bool isTop = y < height / 3;
            picture.pixels.push_back(0xFF000000 | (isTop && x < width / 3       ? 0
                                                   : isTop && x > width * 3 / 4 ? 0xFFFFFF
                                                                                : color));
        }
    }
    return picture;
}

// Of the four 8-bit channels of two pixels, the one in which they differ most.
inline int greatestChannelDifference(uint32_t a, uint32_t b) {
    int greatest = 0;
    for (const int shift : {0, 8, 16, 24})
        greatest = std::max(
            greatest, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return greatest;
}

inline std::string toPpm(const Picture& picture) {
    std::string ppm =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    for (const uint32_t pixel : picture.pixels)
        for (const int shift : {16, 8, 0}) ppm += static_cast<char>(pixel >> shift);
    return ppm;
}

// Reads a binary PPM or PGM with eight bits to a sample.
inline Picture fromPnm(const std::string& pnm) {
    std::istringstream in{pnm};
    std::string kind;
    int brightest = 0;
    Picture picture;
    in >> kind >> picture.width >> picture.height >> brightest;
    in.get();
    for (int i = 0; i < picture.width * picture.height; ++i) {
        uint32_t color = kind == "P5" ? in.get() * 0x010101 : in.get();
        for (int more = kind == "P5" ? 0 : 2; more > 0; --more) color = color << 8 | in.get();
        picture.pixels.push_back(0xFF000000 | color);
    }
    return picture;
}

}  // namespace gorvel::test
