// The sample's colours: an evening sky. All of this is computed while the image is built.
#pragma once

#include <cstdint>
#include <vector>

namespace gorvel::sample {

using Color = uint32_t;  // 0xAARRGGBB
using Colors = std::vector<Color>;

constexpr Color Clear = 0;
constexpr Color Night = 0xFF0E1120;
constexpr Color Navy = 0xFF1A1F38;
constexpr Color Slate = 0xFF2C3358;
constexpr Color Mist = 0xFF98A2C8;
constexpr Color Cream = 0xFFF6F0E2;
constexpr Color Amber = 0xFFFFBC5C;
constexpr Color Coral = 0xFFFF6F6C;
constexpr Color Violet = 0xFF8A70F0;
constexpr Color Teal = 0xFF48D4C0;

// The colour that lies `amount`, from 0 to 1, of the way along evenly spaced stops. To blend with Clear is to
// scale by alpha, which is the form that Rule::Overlay expects.
Color blend(const Colors& stops, double amount);

// The 256 steps of a gradient.
Colors ramp(const Colors& stops);

// A colour map that turns the pixels of a stencil into this colour, more or less opaque.
Colors inkOf(Color color);

}  // namespace gorvel::sample
