// Rows of 32-bit colours, and rows of 16-bit pixels two to a word, the first in the high half.
#pragma once

#include <cstdint>
#include <span>

namespace gorvel::jpeg {

enum class Dithering { Off, On };

// No pixel becomes 0, which would be transparent. The row's number moves the dither pattern.
void narrowRow(std::span<const uint32_t> colors, std::span<uint32_t> pairs, Dithering dithering, int32_t row);
void widenRow(std::span<const uint32_t> pairs, std::span<uint32_t> colors);

}  // namespace gorvel::jpeg
