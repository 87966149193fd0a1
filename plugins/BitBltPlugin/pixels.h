// Moving pixels between packed words and arrays with a word for each.
#pragma once

#include <cstdint>

#include "color_map.h"
#include "gorvel/pixel_layout.h"

namespace gorvel::bitblt {

// Takes `count` pixels from pixel `first` of the words on, and maps them. It reads no word that holds none of
// them.
using FetchPixels = void(const uint32_t* words, int32_t first, const ColorMap& map, uint32_t* pixels,
                         int32_t count);
FetchPixels* fetcherFor(const PixelLayout& layout, const ColorMap& map);

// Fills `wordCount` whole words, cutting each pixel to the depth.
using PackPixels = void(const uint32_t* pixels, uint32_t* words, int32_t wordCount);
PackPixels* packerFor(const PixelLayout& layout);

// Converts 32-bit colours and packs them as 16-bit pixels in one go, after `lead` pixels, which is 0 or 1.
// What is left of the first and last words becomes 0.
void narrowColors(const uint32_t* colors, int32_t count, uint32_t* words, int32_t lead,
                  bool mostSignificantFirst);

}  // namespace gorvel::bitblt
