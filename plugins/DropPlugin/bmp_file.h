// The header that makes a BMP file of a packed bitmap: an info header, a colour table and the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gorvel::drop {

using BmpFileHeader = std::array<uint8_t, 14>;

// The bitmap comes from another program. Nothing if it is too short for what its info header promises to
// put before the pixels.
std::optional<BmpFileHeader> bmpFileHeaderFor(std::span<const uint8_t> packedBitmap);

}  // namespace gorvel::drop
