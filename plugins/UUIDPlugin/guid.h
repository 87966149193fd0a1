// Globally unique identifiers from the system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace gorvel::uuid {

// As the system's record lies in memory: the first three fields are little-endian.
using GuidBytes = std::array<uint8_t, 16>;

std::optional<GuidBytes> newGuidBytes();

}  // namespace gorvel::uuid
