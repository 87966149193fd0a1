// The two halves of hashing one block with SHA-1 (FIPS 180-1). Padding is the image's business.
#pragma once

#include <array>
#include <cstdint>

namespace gorvel::dsa {

using Block = std::array<uint8_t, 64>;
using Schedule = std::array<uint32_t, 80>;
using HashState = std::array<uint32_t, 5>;

void expandBlock(const Block& block, Schedule& schedule);
void hashBlock(const Schedule& schedule, HashState& state);

}  // namespace gorvel::dsa
