// The unit that JPEG works in: eight by eight coefficients or samples, row by row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gorvel::jpegreader {

constexpr size_t BlockSide = 8;
using Block = std::array<int32_t, BlockSide * BlockSide>;

// The sample that a coefficient of 0 stands for, and the chroma of grey.
constexpr int32_t CentreSample = 127;
constexpr int32_t MaxSample = 255;

}  // namespace gorvel::jpegreader
