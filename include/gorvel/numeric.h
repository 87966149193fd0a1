// Arithmetic that C++ leaves undefined, defined once and alike in every build.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace gorvel {

// Rounds toward zero. Not-a-number and values that do not fit give INT32_MIN.
inline int32_t truncateToInt32(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }

constexpr int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrappingSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t wrappingMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Shifts left by a positive count and right by a negative one; from 32 places on, nothing is left.
constexpr uint32_t shiftBits(uint32_t word, int32_t count) {
    if (count <= -32 || count >= 32) return 0;
    return count >= 0 ? word << count : word >> -count;
}

constexpr uint32_t reverseBytes(uint32_t word) { return __builtin_bswap32(word); }

// Four bytes at any address, most significant first.
inline uint32_t loadBigEndian32(const uint8_t* bytes) {
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return reverseBytes(word);
}

inline void storeBigEndian32(uint8_t* bytes, uint32_t value) {
    const uint32_t word = reverseBytes(value);
    std::memcpy(bytes, &word, sizeof word);
}

}  // namespace gorvel
