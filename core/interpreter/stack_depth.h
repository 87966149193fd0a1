// How deep a method's operand stack is at a given point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace gorvel::core {

// The number of slots above the frame link before the byte with index `pc`, counted from 1. Nothing when no
// forward path leads there, or when too many branches are open at once.
std::optional<int32_t> stackDepthAtPc(std::span<const uint8_t> bytecodes, int32_t pc);

}  // namespace gorvel::core
