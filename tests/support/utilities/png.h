// Pictures for people to look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace gorvel::test {

// Pixels are 0xAARRGGBB, in rows from the top with no padding. Alpha is ignored.
void writePng(const std::filesystem::path& path, std::span<const uint32_t> pixels, int width, int height);

}  // namespace gorvel::test
