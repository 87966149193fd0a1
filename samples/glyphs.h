// The shapes of the sample's letters.
#pragma once

#include <string_view>

namespace gorvel::sample {

constexpr char FirstGlyph = ' ';
constexpr char LastGlyph = '~';

// A glyph is drawn with a round pen on a grid. A point is two hexadecimal digits, x and then y, with y
// upwards: descenders end at 0, the baseline is 3, small letters reach a, capitals d and ascenders e.
// The pen passes through a plain point, curves towards one marked "*", and is lifted at "|".
std::string_view strokesOf(char character);

}  // namespace gorvel::sample
