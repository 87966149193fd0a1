// The CRC-32 of gzip and zip. The image inverts it, before and after.
#pragma once

#include <cstdint>
#include <span>

namespace gorvel::zip {

uint32_t updateCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace gorvel::zip
