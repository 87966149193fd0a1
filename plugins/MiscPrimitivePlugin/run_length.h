// The run-length byte form of a word array, in which bitmaps are stored: the number of words, then runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gorvel::misc {

// Answers the number of bytes written, or nothing if they did not all fit.
std::optional<size_t> compressWords(std::span<const uint32_t> words, std::span<uint8_t> bytes);

// Expands the runs that follow the count. Answers false at the first that is cut short or does not fit, and
// leaves those before it written.
bool expandRuns(std::span<const uint8_t> runs, std::span<uint32_t> words);

}  // namespace gorvel::misc
