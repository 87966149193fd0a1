// The sample's colours: an evening sky. All of this is computed while the image is built.
#pragma once

#include <cstdint>
#include <vector>

namespace gorvel::sample {

using Colour = uint32_t;  // 0xAARRGGBB
using Colours = std::vector<Colour>;

constexpr Colour Clear = 0;
constexpr Colour Night = 0xFF0E1120;
constexpr Colour Navy = 0xFF1A1F38;
constexpr Colour Slate = 0xFF2C3358;
constexpr Colour Mist = 0xFF98A2C8;
constexpr Colour Cream = 0xFFF6F0E2;
constexpr Colour Amber = 0xFFFFBC5C;
constexpr Colour Coral = 0xFFFF6F6C;
constexpr Colour Violet = 0xFF8A70F0;
constexpr Colour Teal = 0xFF48D4C0;

// The colour that lies `amount`, from 0 to 1, of the way along evenly spaced stops. To blend with Clear is to
// scale by alpha, which is the form that Rule::Overlay expects.
Colour blend(const Colours& stops, double amount);

// The 256 steps of a gradient.
Colours ramp(const Colours& stops);

// A colour map that turns the pixels of a stencil into this colour, more or less opaque.
Colours inkOf(Colour colour);

}  // namespace gorvel::sample
