// The colours that 8-bit pixels stand for, unless a colour map says otherwise.
#pragma once

#include <array>
#include <cstdint>

#include "gorvel/pixel_values.h"

namespace gorvel::bitblt {

constexpr std::array<uint32_t, 256> defaultPalette8() {
    constexpr uint32_t OpaqueBlack = 0xFF000001;
    std::array<uint32_t, 256> colors{0,          OpaqueBlack, 0xFFFFFFFF, 0xFF808080, 0xFFFF0000,
                                     0xFF00FF00, 0xFF0000FF,  0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF};
    size_t next = 10;

    // Greys in thirty-seconds: first the eighths that are still missing, then all between them.
    const auto addGrey = [&](uint32_t level) {
        colors[next++] = opaqueGrey((level * FullChannel + 16) / 32);
    };
    for (const uint32_t level : {4, 8, 12, 20, 24, 28}) addGrey(level);
    for (uint32_t level = 1; level < 32; ++level)
        if (level % 4 != 0) addGrey(level);

    constexpr uint32_t CubeStep = 51;
    const size_t cubeStart = next;
    for (uint32_t red = 0; red <= FullChannel; red += CubeStep)
        for (uint32_t blue = 0; blue <= FullChannel; blue += CubeStep)
            for (uint32_t green = 0; green <= FullChannel; green += CubeStep)
                colors[next++] = AlphaMask | rgbOf(red, green, blue);
    colors[cubeStart] = OpaqueBlack;
    return colors;
}

constexpr auto defaultColorPalette = defaultPalette8();

}  // namespace gorvel::bitblt
